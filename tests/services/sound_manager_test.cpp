// SoundManager through its public behaviour: a services tree built from a
// template (as the game builds it) whose configuration and clips come from a
// temporary data root, played on the silent audio device.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/audio/audio_silent.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/core/log.h"
#include "engine/data/resources.h"
#include "engine/data/template.h"
#include "engine/scene/world.h"
#include "services/qv_data_manager.h"
#include "services/register_services.h"
#include "services/sound_manager.h"
#include "services/sound_resources_manager.h"
#include "services_fixture.h"

namespace fs = std::filesystem;
using services_test::TempDir;

namespace {

// Coarser frames could not tell the cases apart: with a window of 0.03 s, two frames end inside it
// and five end past it.
constexpr float kStep = 0.01f;  // seconds per frame: fine enough to place game time inside or past a window

// Tests fill this with designated initialisers, which C++ requires in declaration order, so the
// order of the fields is part of how it is used.
struct Setup {
  bool soundEffect = true;  // the configuration's switches
  bool soundMusic = true;
  // Fills <root>/Sounds; by default it is the game's own folder.
  std::function<void(const fs::path& root)> sounds = nullptr;
};

// The services root with its data store and the sound manager, from a template.
class SoundServices {
 public:
  // The clips, the configuration and the template are all written before the root is set and the
  // scene loaded, so the components find them as they start. If loading fails, the constructor
  // returns with `data` and `sound` null.
  explicit SoundServices(Setup setup = {}) {
    RegisterServicesComponents();
    RegisterSoundComponents();
    if (setup.sounds) {
      setup.sounds(dir.Path());
    } else {
      fs::create_directory_symlink(fs::path(DINOHERD_SOURCE_DATA_DIR) / "Sounds", dir.Path() / "Sounds");
    }
    dir.Write("QVConfigData.json",
              nlohmann::json{{"SoundEffect", setup.soundEffect}, {"SoundMusic", setup.soundMusic}}.dump());
    dir.Write("Services/Sound.json", R"({
      "name": "QVServices",
      "components": [{"type": "QVManager"}],
      "children": [
        {"name": "QVDataManager", "components": [{"type": "QVDataManager"}]},
        {"name": "SoundManager", "components": [{"type": "SoundManager"}]}
      ]})");
    world.GetSystem<engine::Resources>().SetRoot(dir.Path());
    std::string error;
    engine::SceneObject* root = engine::LoadScene(world, "Services/Sound", &error);
    EXPECT_TRUE(root) << error;
    if (!root) return;
    data = root->GetComponentInChildren<QVDataManager>();
    sound = root->GetComponentInChildren<SoundManager>();
  }

  engine::SilentAudioDevice& Device() { return *world.GetSystem<engine::AudioSystem>().Silent(); }

  // Objects named `name` directly under the sound manager's object.
  std::vector<engine::SceneObject*> Children(const std::string& name) const {
    // Looks at direct children only. A 3D effect's source hangs under the object it was played on,
    // so it does not appear here.
    std::vector<engine::SceneObject*> out;
    for (engine::SceneObject* c : sound->Owner().Children())
      if (c->Name() == name) out.push_back(c);
    return out;
  }
  // Children whose name starts with `prefix`.
  int ChildrenStartingWith(const std::string& prefix) const {
    int n = 0;
    for (engine::SceneObject* c : sound->Owner().Children()) n += c->Name().starts_with(prefix);
    return n;
  }

  // Advances real time by `seconds` in small frames (game time follows the time scale).
  void Wait(double seconds) {
    // The margin is needed because 0.01f is slightly less than 0.01. After five frames `t` is
    // about 0.049999999, and without the 1e-6 a Wait(0.05) would run a sixth frame.
    for (double t = 0; t < seconds - 1e-6; t += kStep) world.Step(kStep);
  }

  TempDir dir;
  engine::World world;
  QVDataManager* data = nullptr;
  SoundManager* sound = nullptr;
};

// A test name from a case's description: "same key, 0.02 s later" -> "SameKey002SLater".
const auto CaseName = [](const auto& info) {
  std::string out;
  bool upper = true;
  for (const char* p = info.param.what; *p; ++p) {
    const char ch = *p;
    // std::isalnum is undefined for a negative char, hence the cast. Punctuation is dropped
    // without starting a new word, so "player's switch off" becomes "PlayersSwitchOff".
    if (std::isalnum(static_cast<unsigned char>(ch))) {
      out += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(ch))) : ch;
      upper = false;
    } else if (ch == ' ') {
      upper = true;
    }
  }
  return out;
};

// Returns a snapshot of the source's clip voice, not of its one-shots, so it must be taken again
// after each change. It is empty when the device has no such voice; check it before reading a
// state.
std::optional<engine::VoiceSnapshot> ClipVoice(SoundServices& s, const engine::AudioSource& source) {
  return s.Device().Inspect(source.ClipVoice());
}

}  // namespace

// ---- anti-repeat ----------------------------------------------------------

struct RepeatCase {
  const char* what;
  std::string secondSong;
  std::string firstKey, secondKey;
  // Length in game seconds of the window that the first request opens. The second request passes
  // none, so a case with 0.5 shows that the first request's value decides.
  float firstDelta;
  double wait;      // real seconds between the two requests
  float timeScale;  // during the wait
  int starts;       // clip starts in all
  int winSources;   // objects "AudioSourceEffects-Win" made
};

void PrintTo(const RepeatCase& c, std::ostream* os) { *os << c.what; }

class SoundAntiRepeat : public ::testing::TestWithParam<RepeatCase> {};

TEST_P(SoundAntiRepeat, WindowIsPerNameAndKeyInGameTime) {
  const RepeatCase& c = GetParam();
  SoundServices s;
  s.sound->PlayEffect("Win", 1, c.firstKey, c.firstDelta);
  s.world.GetTime().SetTimeScale(c.timeScale);
  s.Wait(c.wait);
  // The scale is restored before the second request, so what differs between the cases is just how
  // much game time the wait produced.
  s.world.GetTime().SetTimeScale(1);
  s.sound->PlayEffect(c.secondSong, 1, c.secondKey);
  EXPECT_EQ(static_cast<int>(s.Device().Plays().size()), c.starts) << c.what;
  const auto sources = s.Children("AudioSourceEffects-Win");
  EXPECT_EQ(static_cast<int>(sources.size()), c.winSources) << c.what;
  for (engine::SceneObject* o : sources) EXPECT_TRUE(o->GetComponent<engine::AudioSource>()) << c.what;
}

// With a window of 0.03 s, a repeat after 0.02 s is dropped and one after 0.05 s is heard. A
// window of 0.5 s still blocks at 0.2 s. At time scale 0 one real second adds no game time, so the
// window stays open. Another key or another name has a window of its own; "Lose" leaves a single
// "Win" source.
INSTANTIATE_TEST_SUITE_P(
    Sound, SoundAntiRepeat,
    ::testing::Values(
        RepeatCase{"same name and key in the same frame", "Win", "", "", 0.03f, 0, 1, 1, 1},
        RepeatCase{"same name and key 0.02 s later", "Win", "", "", 0.03f, 0.02, 1, 1, 1},
        RepeatCase{"same name and key 0.05 s later", "Win", "", "", 0.03f, 0.05, 1, 2, 1},
        RepeatCase{"another key: a second source with the same object name", "Win", "", "b", 0.03f, 0, 1, 2, 2},
        RepeatCase{"another name", "Lose", "", "", 0.03f, 0, 1, 2, 1},
        RepeatCase{"a longer window set by the first request", "Win", "", "", 0.5f, 0.2, 1, 1, 1},
        RepeatCase{"time scale 0: a second of real time does not end the window", "Win", "", "", 0.03f, 1.0, 0, 1,
                   1}),
    CaseName);

TEST(SoundEffects, AnEffectNameFollowedByAKeyIsNotAnotherEffect) {
  // "Hit" with key "2" and "Hit2" with no key would share one element if name
  // and key were simply joined: the second request would be taken as a repeat.
  SoundServices s({.sounds = [](const fs::path& root) {
    const fs::path game = fs::path(DINOHERD_SOURCE_DATA_DIR) / "Sounds/Effects";
    fs::create_directories(root / "Sounds/Effects");
    // Two different game clips are copied under the new names, since the game has no pair in which
    // one name is another plus a digit.
    fs::copy_file(game / "Punch1.wav", root / "Sounds/Effects/Hit.wav");
    fs::copy_file(game / "Punch2.wav", root / "Sounds/Effects/Hit2.wav");
  }});
  s.sound->PlayEffect("Hit", 1, "2");
  s.sound->PlayEffect("Hit2");
  EXPECT_EQ(s.Device().PlayCount("Hit"), 1);
  EXPECT_EQ(s.Device().PlayCount("Hit2"), 1);
  EXPECT_EQ(s.Children("AudioSourceEffects-Hit").size(), 1u);
  EXPECT_EQ(s.Children("AudioSourceEffects-Hit2").size(), 1u);
  s.sound->StopEffect("Hit2");
  EXPECT_EQ(s.sound->GetEffectAudioSource("Hit2")->OneShotCount(), 0);
  // The source played with a key is reached through the object tree, because a lookup by effect
  // name finds the one without a key.
  EXPECT_EQ(s.Children("AudioSourceEffects-Hit")[0]->GetComponent<engine::AudioSource>()->OneShotCount(), 1)
      << "stopping Hit2 leaves Hit with key 2 alone";
}

// ---- switches and errors --------------------------------------------------

struct SwitchCase {
  const char* what;
  bool config;      // the configuration's SoundEffect
  bool preference;  // the player's effects switch
};

void PrintTo(const SwitchCase& c, std::ostream* os) { *os << c.what; }

class SoundEffectsOff : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(SoundEffectsOff, EveryRequestIsDroppedSilently) {
  const SwitchCase& c = GetParam();
  SoundServices s({.soundEffect = c.config});
  s.data->SetSoundEffect(c.preference);
  engine::SceneObject* parent = s.world.CreateObject("Dino");
  // Capturing starts after the services are built, so messages from loading are not counted. The
  // calls below go through the plain, pitched, looping and 3D forms, then an unknown name.
  engine::LogCapture log;
  s.sound->PlayEffect("Win");
  s.sound->PlayEffect("Punch1", 1, 1.1f);
  s.sound->PlayEffect("Giant", 1, 1, true);
  s.sound->PlayEffect("Explosion", 1, 1, parent, 20);
  s.sound->PlayEffect("NoSuchEffect");
  // Lets a few frames pass, so a sound that was merely delayed would be caught as well.
  s.Wait(0.05);
  EXPECT_TRUE(s.Device().Plays().empty()) << c.what;
  EXPECT_TRUE(log.Lines().empty()) << c.what << ": not even the unknown name is reported";
  EXPECT_EQ(s.ChildrenStartingWith("AudioSourceEffects-"), 0) << c.what;
  // A 3D source would be made under "Dino", where the count of the manager's own children would
  // miss it.
  EXPECT_EQ(parent->ChildCount(), 0) << c.what;
}

// Each gate is closed on its own and then both together, so neither switch can override the other.
INSTANTIATE_TEST_SUITE_P(Sound, SoundEffectsOff,
                         ::testing::Values(SwitchCase{"configuration off", false, true},
                                           SwitchCase{"player's switch off", true, false},
                                           SwitchCase{"both off", false, false}),
                         CaseName);

TEST(SoundEffects, ThePlayersSwitchIsReadOnEveryRequest) {
  SoundServices s;
  s.data->SetSoundEffect(false);
  s.sound->PlayEffect("Win");
  s.data->ToggleSoundEffect();
  s.sound->PlayEffect("Win");
  EXPECT_EQ(s.Device().PlayCount("Win"), 1) << "the request made while off left no window behind";
}

TEST(SoundEffects, AMissingEffectIsReportedEveryTimeAndMakesNoSource) {
  SoundServices s;
  engine::LogCapture log;
  s.sound->PlayEffect("Roar");
  // This comes in the same frame as the first request and must still be reported, so the
  // anti-repeat window does not apply to a name without a clip.
  s.sound->PlayEffect("Roar", 1, 1.2f);
  ASSERT_EQ(log.Count("[SOUNDMANAGER] EFFECT NOT FOUND Roar"), 2);
  for (const engine::LogLine& line : log.Lines()) {
    EXPECT_EQ(line.text, "[SOUNDMANAGER] EFFECT NOT FOUND Roar");
    EXPECT_EQ(line.level, engine::LogLevel::Error);
  }
  EXPECT_EQ(s.ChildrenStartingWith("AudioSourceEffects-"), 0);
  s.sound->PlayEffect("Win");
  EXPECT_EQ(s.Device().PlayCount("Win"), 1);
}

// ---- what reaches the source ----------------------------------------------

TEST(SoundEffects, VolumeAndPitchReachTheSourceAndEarlierOneShotsFollowThem) {
  SoundServices s;
  s.sound->PlayEffect("Win");
  s.sound->PlayEffect("Punch1", 0.4f, 1.15f, "", 0.03f);  // as the game calls it
  // Kept as a reference to the device's own record, so the third play further down appears in it
  // without asking again.
  const auto& plays = s.Device().Plays();
  ASSERT_EQ(plays.size(), 2u);
  EXPECT_EQ(plays[0].clip, "Win");
  EXPECT_FLOAT_EQ(plays[0].volume, 1);
  EXPECT_FLOAT_EQ(plays[0].pitch, 1);
  EXPECT_EQ(plays[1].clip, "Punch1");
  EXPECT_FLOAT_EQ(plays[1].volume, 0.4f);
  EXPECT_FLOAT_EQ(plays[1].pitch, 1.15f);
  EXPECT_TRUE(plays[1].oneShot);
  EXPECT_FALSE(plays[1].loop);
  EXPECT_FLOAT_EQ(plays[1].spatialBlend, 0) << "an ordinary effect is 2D";

  s.Wait(0.05);
  // In C++ a string literal converts to bool more readily than to std::string. Without an overload
  // that takes the literal as a key, this call would pick the looping form and oneShot would be
  // false.
  s.sound->PlayEffect("Punch1", 0.8f, 0.9f, "");  // a literal key must not be taken for `loop`
  ASSERT_EQ(plays.size(), 3u);
  EXPECT_TRUE(plays[2].oneShot);
  engine::Ref<engine::AudioSource> source = s.sound->GetEffectAudioSource("Punch1");
  ASSERT_TRUE(source);
  // The 0.05 s waited above is past the 0.03 s window but shorter than the clip, so both punches
  // sound together on one source.
  EXPECT_EQ(source->OneShotCount(), 2) << "the first punch is not cut off";
  s.world.Step(kStep);
  // Volume and pitch belong to the source, so the first punch, started at 0.4 and 1.15, must now
  // report 0.8 and 0.9 like the second.
  for (engine::VoiceId v : source->OneShotVoices()) {
    auto voice = s.Device().Inspect(v);
    ASSERT_TRUE(voice);
    EXPECT_FLOAT_EQ(voice->gain, 0.8f);
    EXPECT_FLOAT_EQ(voice->pitch, 0.9f);
  }
}

TEST(SoundEffects, ALoopingEffectRestartsPausesResumesAndStops) {
  SoundServices s;
  s.sound->PlayEffect("Giant", 0.7f, 1.0f, true);
  ASSERT_EQ(s.Device().Plays().size(), 1u);
  EXPECT_TRUE(s.Device().Plays()[0].loop);
  EXPECT_FALSE(s.Device().Plays()[0].oneShot);
  engine::Ref<engine::AudioSource> source = s.sound->GetEffectAudioSource("Giant");
  ASSERT_TRUE(source);

  s.Wait(1.2);  // longer than the clip: it is looping, not done
  // The snapshot is optional and the lines below read through it, so a voice that had ended has to
  // stop the test here.
  ASSERT_TRUE(ClipVoice(s, *source));
  EXPECT_EQ(ClipVoice(s, *source)->state, engine::VoiceState::Playing);
  s.sound->PauseEffect("Giant");
  EXPECT_EQ(ClipVoice(s, *source)->state, engine::VoiceState::Paused);
  s.sound->UnPauseEffect("Giant");
  EXPECT_EQ(ClipVoice(s, *source)->state, engine::VoiceState::Playing);

  // The position is taken before the replay and must be clearly past the start. Otherwise a
  // position near zero afterwards would not show that the clip was restarted.
  const double before = source->Time();
  s.sound->PlayEffect("Giant", 0.7f, 1.0f, true);
  EXPECT_GT(before, 0.05);
  EXPECT_LT(source->Time(), 1e-6) << "a looping play restarts from the beginning";
  EXPECT_EQ(s.Device().PlayCount("Giant"), 2);

  s.sound->StopEffect("Giant");
  EXPECT_FALSE(source->IsPlaying());
}

TEST(SoundEffects, OperationsOnEffectsNeverPlayedOrNotLooping) {
  SoundServices s;
  engine::LogCapture log;
  s.sound->PauseEffect("Win");
  s.sound->UnPauseEffect("Win");
  EXPECT_TRUE(log.Lines().empty()) << "pausing an effect never played does nothing";

  // Unlike the pause calls, StopEffect and GetEffectAudioSource each report an effect that was
  // never played, which makes the two messages counted below.
  s.sound->StopEffect("Win");
  EXPECT_FALSE(s.sound->GetEffectAudioSource("Win"));
  EXPECT_EQ(log.Count("[SOUNDMANAGER] EFFECT NOT FOUND Win"), 2);

  log.Clear();
  s.sound->PlayEffect("Win");
  s.sound->PauseEffect("Win");
  s.sound->UnPauseEffect("Win");
  // The effect now has a source but plays as a one-shot, so both pause calls log this other
  // message and leave the sound running.
  EXPECT_EQ(log.Count("[SOUNDMANAGER] EFFECT NOT FOUND OR NOT LOOPING Win"), 2);
  engine::Ref<engine::AudioSource> source = s.sound->GetEffectAudioSource("Win");
  ASSERT_TRUE(source);
  EXPECT_TRUE(source->IsPlaying()) << "a one-shot is not paused by PauseEffect";

  // Only a copy with the key "copy" is played, so there is still no "Giant" without a key, and
  // pausing that name must stay as silent as for an effect never played.
  s.sound->PlayEffect("Giant", 1, 1, true, "copy");
  log.Clear();
  s.sound->PauseEffect("Giant");
  EXPECT_TRUE(log.Lines().empty()) << "the keyed copy is not the effect of that name";
}

TEST(SoundEffects, ASpatialEffectFollowsItsParentAndIsRemadeWhenTheParentGoes) {
  SoundServices s;
  engine::SceneObject* dino = s.world.CreateObject("Dino");
  dino->GetTransform().SetPosition({5, 0, 2});
  s.sound->PlayEffect("Explosion", 1, 1, dino, 25);

  engine::Ref<engine::AudioSource> source = s.sound->GetEffectAudioSource("Explosion");
  ASSERT_TRUE(source);
  EXPECT_EQ(source->Owner().Parent(), dino);
  EXPECT_EQ(source->Owner().Name(), "AudioSourceEffects-Explosion");
  // The source is at the parent's own world position, so it was attached with no offset.
  EXPECT_EQ(source->GetTransform().Position(), engine::Vec3(5, 0, 2));
  EXPECT_FLOAT_EQ(source->spatialBlend, 1);
  EXPECT_FLOAT_EQ(source->maxDistance, 25);
  EXPECT_EQ(source->rolloffMode, engine::RolloffMode::Custom);
  ASSERT_EQ(s.Device().Plays().size(), 1u);
  EXPECT_FLOAT_EQ(s.Device().Plays()[0].spatialBlend, 1);

  s.Wait(0.05);
  // This request names no parent, yet it reuses the existing source and so stays 3D under the
  // dinosaur. The wait before it lets the anti-repeat window pass.
  s.sound->PlayEffect("Explosion");
  EXPECT_EQ(source->Owner().Parent(), dino) << "later plays stay where the first 3D play put the source";
  EXPECT_FLOAT_EQ(s.Device().Plays().back().spatialBlend, 1);

  s.world.Destroy(dino);
  s.Wait(0.05);
  // Destroying the parent takes the source with it. The Ref then reads as unset, which is how a
  // holder can tell; a raw pointer would be left dangling.
  EXPECT_FALSE(source);
  s.sound->PlayEffect("Explosion");
  // The three starts are the 3D play, the reuse of its source and the play after the parent has
  // gone. The last one gets a fresh source, which hangs under the manager and is 2D again.
  EXPECT_EQ(s.Device().PlayCount("Explosion"), 3);
  engine::Ref<engine::AudioSource> remade = s.sound->GetEffectAudioSource("Explosion");
  ASSERT_TRUE(remade);
  EXPECT_EQ(remade->Owner().Parent(), &s.sound->Owner());
  EXPECT_FLOAT_EQ(remade->spatialBlend, 0);
}

// ---- music ----------------------------------------------------------------

struct MusicCase {
  const char* what;
  bool config, preference, plays;
};

void PrintTo(const MusicCase& c, std::ostream* os) { *os << c.what; }

class SoundMusicGate : public ::testing::TestWithParam<MusicCase> {};

TEST_P(SoundMusicGate, MusicPlaysOnlyWhenTheConfigurationAndThePlayerAllowIt) {
  const MusicCase& c = GetParam();
  SoundServices s({.soundMusic = c.config});
  s.data->SetSoundMusic(c.preference);
  EXPECT_EQ(s.sound->CanMusic(), c.plays) << c.what;
  s.sound->PlayMusic("Theme");
  // A blocked request must leave no trace at all, so these cases end here; the checks further down
  // need a source and a recorded play.
  if (!c.plays) {
    EXPECT_TRUE(s.Device().Plays().empty()) << c.what;
    EXPECT_TRUE(s.Children("AudioSourceMusics").empty()) << c.what << ": no source is made";
    EXPECT_FALSE(s.sound->audioSourceMusics()) << c.what;
    return;
  }
  ASSERT_EQ(s.Device().Plays().size(), 1u);
  const engine::PlayRecord& play = s.Device().Plays()[0];
  EXPECT_EQ(play.clip, "Theme");
  EXPECT_TRUE(play.loop);
  EXPECT_FLOAT_EQ(play.volume, 0.5f) << "the default music volume";
  EXPECT_EQ(s.Children("AudioSourceMusics").size(), 1u);
}

// Turning off either switch alone is enough to block the music, which shows that both are
// consulted.
INSTANTIATE_TEST_SUITE_P(Sound, SoundMusicGate,
                         ::testing::Values(MusicCase{"both on", true, true, true},
                                           MusicCase{"configuration off", false, true, false},
                                           MusicCase{"player's switch off", true, false, false}),
                         CaseName);

TEST(SoundMusic, FollowsAdsAndThePlayersSwitch) {
  SoundServices s;
  s.sound->PlayMusic("Theme", 0.3f);
  engine::AudioSource* music = s.sound->audioSourceMusics();
  ASSERT_TRUE(music);
  EXPECT_FLOAT_EQ(s.Device().Plays().back().volume, 0.3f);
  s.Wait(0.1);
  EXPECT_TRUE(music->IsPlaying());

  // Two separate reasons can pause the music, an ad and the player's switch. The test crosses
  // them: after the switch is turned off, a full pause and resume for an ad must not bring the
  // music back.
  s.sound->PauseMusic();  // a full-screen ad opens
  EXPECT_TRUE(music->IsPaused());
  s.sound->UnPauseMusic();  // and closes
  EXPECT_TRUE(music->IsPlaying());

  s.data->ToggleSoundMusic();  // the settings panel turns music off
  s.sound->CheckStartStopMusic();
  EXPECT_TRUE(music->IsPaused());
  s.sound->PauseMusic();
  s.sound->UnPauseMusic();  // an ad while music is off
  EXPECT_TRUE(music->IsPaused()) << "resuming after an ad respects the player's switch";

  s.data->ToggleSoundMusic();  // and back on
  s.sound->CheckStartStopMusic();
  EXPECT_TRUE(music->IsPlaying());
  // About 0.1 s had played before the first pause and no frame has run since, so a position above
  // 0.05 means that the clip went on from there. The play count of 1 confirms it.
  EXPECT_GT(music->Time(), 0.05) << "resumed where it paused, not restarted";
  EXPECT_EQ(s.Device().PlayCount("Theme"), 1);
}

TEST(SoundMusic, StopUnknownNamesAndCallsBeforeAnySource) {
  SoundServices s;
  engine::LogCapture log;
  // Before any source exists, each of these four calls must do nothing: no source is made and no
  // message is logged.
  s.sound->PauseMusic();
  s.sound->UnPauseMusic();
  s.sound->StopMusic();
  s.sound->CheckStartStopMusic();
  EXPECT_FALSE(s.sound->audioSourceMusics());
  EXPECT_TRUE(log.Lines().empty());

  s.sound->PlayMusic("NoSuchMusic");
  EXPECT_EQ(log.Count("[SOUNDMANAGER] MUSIC NOT FOUND NoSuchMusic"), 1);
  EXPECT_TRUE(s.Device().Plays().empty());

  s.sound->PlayMusic("Theme");
  engine::AudioSource* music = s.sound->audioSourceMusics();
  ASSERT_TRUE(music);
  EXPECT_TRUE(music->IsPlaying());
  s.sound->StopMusic();
  EXPECT_FALSE(music->IsPlaying());
  // Stopping also takes the clip off the source, which sets it apart from a pause that can be
  // resumed.
  EXPECT_FALSE(music->Clip());
  s.sound->UnPauseMusic();
  // CheckStartStopMusic can start music from a remembered request, as the next test shows, so
  // StopMusic must also drop that request for this check to stay silent.
  s.sound->CheckStartStopMusic();
  EXPECT_FALSE(music->IsPlaying()) << "stopped music stays stopped";
}

TEST(SoundMusic, ARequestMadeWhileMusicWasOffPlaysWhenThePlayerTurnsItOn) {
  SoundServices s;
  s.data->SetSoundMusic(false);
  // The request is refused for now and makes no source, but its name and its volume of 0.4 must be
  // remembered for later.
  s.sound->PlayMusic("Theme", 0.4f);
  EXPECT_FALSE(s.sound->audioSourceMusics());

  s.data->SetSoundMusic(true);
  s.sound->CheckStartStopMusic();
  ASSERT_TRUE(s.sound->audioSourceMusics());
  EXPECT_TRUE(s.sound->audioSourceMusics()->IsPlaying());
  ASSERT_EQ(s.Device().Plays().size(), 1u);
  EXPECT_FLOAT_EQ(s.Device().Plays()[0].volume, 0.4f);
  // The second check finds the music already playing and must leave it alone; starting it again
  // would add a second record.
  s.sound->CheckStartStopMusic();
  EXPECT_EQ(s.Device().Plays().size(), 1u) << "played once, not on every check";
}
