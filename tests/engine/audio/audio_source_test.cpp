/*
 * Drives AudioSource and AudioSystem through a real World with a silent device in place of sound
 * output. Sources start, pause and stop voices on the device; stepping the world advances those
 * voices and carries over volume, position and listener changes. Tests then compare the source's
 * own view (IsPlaying, Time, OneShotCount) with the device's (play records, voice states, gains).
 * Since time moves only by whole frames of 1/8 s, positions and end frames can be checked exactly.
 */
#include <gtest/gtest.h>

#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_silent.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/core/log.h"
#include "engine/scene/world.h"

using namespace engine;

namespace {

// 1/8 s frames add up exactly, so a clip ends on a known frame.
constexpr float kFrame = 0.125f;

// Builds a clip in memory at 1000 frames per second, so 0.25 s is 250 frames, and the vector holds
// that many samples for each channel. The constant sample value is irrelevant here: the tests look
// at timing and gain, not at the waveform.
std::shared_ptr<const AudioClip> Clip(const std::string& name, double seconds, int channels = 1) {
  constexpr int kRate = 1000;
  return AudioClip::FromInt16(name, channels, kRate,
                              std::vector<int16_t>(static_cast<size_t>(seconds * kRate) * channels, 100));
}

// A world whose audio system owns a silent device. `device` is borrowed and is valid only while
// that device stays installed.
struct AudioWorld {
  World world;
  SilentAudioDevice* device = nullptr;

  explicit AudioWorld(int maxVoices = 128) {
    auto d = std::make_unique<SilentAudioDevice>(AudioDeviceOptions{"", maxVoices});
    device = d.get();
    world.GetSystem<AudioSystem>().SetDevice(std::move(d));
  }
  // Turning playOnAwake off after AddComponent is early enough, because the new source has no clip
  // to start with. Setting the clip last means that nothing sounds until a test calls Play or
  // PlayOneShot.
  AudioSource* Source(const std::string& name = "speaker", std::shared_ptr<const AudioClip> clip = nullptr) {
    auto* s = world.CreateObject(name)->AddComponent<AudioSource>();
    s->playOnAwake = false;
    s->SetClip(std::move(clip));
    return s;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) world.Step(kFrame);
  }
};

TEST(AudioSource, PlayAndPlayOneShotRecordWhatStartedWithItsSettings) {
  AudioWorld w;
  AudioSource* s = w.Source("music", Clip("Theme", 2.0));
  s->volume = 0.5f;
  s->pitch = 1.25f;
  s->loop = true;
  s->spatialBlend = 0.75f;
  s->Play();
  s->volume = 0.8f;
  s->pitch = 0.9f;
  s->PlayOneShot(Clip("Punch1", 0.25), 0.5f);

  const auto& plays = w.device->Plays();
  ASSERT_EQ(plays.size(), 2u);
  EXPECT_EQ(plays[0].clip, "Theme");
  EXPECT_FLOAT_EQ(plays[0].volume, 0.5f);
  EXPECT_FLOAT_EQ(plays[0].pitch, 1.25f);
  EXPECT_TRUE(plays[0].loop);
  EXPECT_FALSE(plays[0].oneShot);
  EXPECT_FLOAT_EQ(plays[0].spatialBlend, 0.75f);
  EXPECT_EQ(plays[1].clip, "Punch1");
  EXPECT_FLOAT_EQ(plays[1].volume, 0.4f) << "source volume x one-shot scale";
  EXPECT_FLOAT_EQ(plays[1].pitch, 0.9f);
  EXPECT_FALSE(plays[1].loop) << "a one-shot never loops, whatever the source's loop";
  EXPECT_TRUE(plays[1].oneShot);
  EXPECT_TRUE(s->IsPlaying());

  w.Frames(2);
  EXPECT_DOUBLE_EQ(w.device->Clock(), 0.25);
  // Starts are stamped with the device clock, which stands at 2 x 0.125 = 0.25 s here.
  s->PlayOneShot(Clip("Punch2", 0.25));
  EXPECT_DOUBLE_EQ(w.device->Plays().back().time, 0.25);
}

// The real length is duration / pitch: 0.5 s at pitch 2 lasts 0.25 s, or 2 frames, and at pitch
// 0.5 it lasts 1 s, or 8 frames.
TEST(AudioSource, ClipEndsAfterItsDurationOverPitchInRealTime) {
  struct Case {
    float pitch;
    float timeScale;
    int framesToEnd;  // 0.5 s clip, 1/8 s frames
  };
  for (const Case& c : {Case{1.0f, 1.0f, 4}, Case{2.0f, 1.0f, 2}, Case{0.5f, 1.0f, 8},
                        // sound follows real time: a frozen game does not hold it
                        Case{1.0f, 0.0f, 4}}) {
    SCOPED_TRACE(testing::Message() << "pitch " << c.pitch << " time scale " << c.timeScale);
    AudioWorld w;
    w.world.GetTime().SetTimeScale(c.timeScale);
    AudioSource* s = w.Source("s", Clip("Boom", 0.5));
    s->pitch = c.pitch;
    s->Play();
    // Stops one frame short, so that the end is pinned to a single frame. Time() counts clip
    // seconds, not real ones: at pitch 0.5, 7 frames give 7 x 0.125 x 0.5 = 0.4375.
    w.Frames(c.framesToEnd - 1);
    EXPECT_TRUE(s->IsPlaying());
    EXPECT_DOUBLE_EQ(s->Time(), (c.framesToEnd - 1) * kFrame * c.pitch);
    w.Frames(1);
    EXPECT_FALSE(s->IsPlaying());
    EXPECT_EQ(s->Time(), 0.0);
    EXPECT_EQ(w.device->VoiceCount(), 0) << "a finished sound gives its voice back";
  }
}

TEST(AudioSource, LoopingClipWrapsUntilStopped) {
  AudioWorld w;
  AudioSource* s = w.Source("s", Clip("Engine", 0.5));
  s->loop = true;
  s->Play();
  // Five frames are 0.625 s, one full pass of 0.5 s plus 0.125 s.
  w.Frames(5);
  EXPECT_TRUE(s->IsPlaying());
  EXPECT_DOUBLE_EQ(s->Time(), 0.125);
  s->loop = false;  // read at the end of the frame: the clip now ends at its next end
  // From 0.125 the position reaches 0.375, still inside the clip; the next frame brings it to 0.5,
  // where it now ends.
  w.Frames(2);
  EXPECT_TRUE(s->IsPlaying());
  w.Frames(1);
  EXPECT_FALSE(s->IsPlaying());
  EXPECT_EQ(w.device->Plays().size(), 1u) << "wrapping is not a new start";
}

// Pause, UnPause and Stop act on the source's clip and its one-shots together.
TEST(AudioSource, PauseFreezesPositionUnPauseResumesStopEnds) {
  AudioWorld w;
  AudioSource* s = w.Source("s", Clip("Song", 1.0));
  s->Play();
  s->PlayOneShot(Clip("Cheer", 0.5));
  w.Frames(2);
  s->Pause();
  EXPECT_FALSE(s->IsPlaying());
  EXPECT_TRUE(s->IsPaused());
  // Ten frames are 1.25 s, longer than either sound, so a voice that kept running would have ended
  // by now.
  w.Frames(10);
  EXPECT_DOUBLE_EQ(s->Time(), 0.25) << "paused sounds do not advance";
  EXPECT_EQ(s->OneShotCount(), 1) << "a paused one-shot is kept, not finished";

  s->UnPause();
  EXPECT_TRUE(s->IsPlaying());
  // The 0.5 s one-shot had played 0.25 s before the pause, so these two frames use up exactly the
  // rest.
  w.Frames(2);
  EXPECT_DOUBLE_EQ(s->Time(), 0.5);
  EXPECT_EQ(s->OneShotCount(), 0) << "the one-shot resumed with its source and ended";

  s->Stop();
  EXPECT_FALSE(s->IsPlaying());
  EXPECT_FALSE(s->IsPaused());
  EXPECT_EQ(w.device->VoiceCount(), 0);
  s->Play();
  EXPECT_DOUBLE_EQ(s->Time(), 0.0) << "after Stop, Play starts over";
  // Moves the position to 0.125, so that the restart by the second Play can be seen.
  w.Frames(1);
  s->Play();
  EXPECT_DOUBLE_EQ(s->Time(), 0.0) << "Play on a playing clip starts over";
}

TEST(AudioSource, OneShotsOverlapAndFollowTheSourceVolume) {
  AudioWorld w;
  AudioSource* s = w.Source();
  auto punch = Clip("Punch", 0.5);
  s->PlayOneShot(punch);
  w.Frames(1);
  s->PlayOneShot(punch, 0.5f);
  w.Frames(1);
  s->PlayOneShot(Clip("Roar", 1.0));
  EXPECT_EQ(w.device->PlayingVoices().size(), 3u) << "no one-shot cuts another off";
  EXPECT_EQ(w.device->PlayCount("Punch"), 2);

  s->volume = 0.5f;
  w.Frames(1);
  std::vector<float> gains;
  // Each one-shot keeps its own scale, and the source volume is multiplied in anew: 0.5 x 1, 0.5 x
  // 0.5, 0.5 x 1, in starting order. These values are exact in binary, so comparing with == works.
  for (const auto& v : w.device->PlayingVoices()) gains.push_back(v.gain);
  EXPECT_EQ(gains, (std::vector<float>{0.5f, 0.25f, 0.5f})) << "volume changes reach one-shots already playing";

  w.Frames(1);  // the first Punch has had its 0.5 s
  EXPECT_EQ(s->OneShotCount(), 2);
  EXPECT_EQ(w.device->VoiceCount(), 2);
  // Brings the clock to 10 frames, or 1.25 s, the moment Roar ends.
  w.Frames(6);
  EXPECT_EQ(s->OneShotCount(), 0);
  EXPECT_FALSE(s->IsPlaying());
}

// Both sounds outlast the two frames run here, the clip by looping and the shot by its 1 s length,
// so a stopped voice can only be the effect of the chosen action.
TEST(AudioSource, DestroyedOrDeactivatedSourceStopsItsSounds) {
  enum class How { Destroy, DestroyImmediate, DestroyParent, Deactivate, Disable };
  for (How how : {How::Destroy, How::DestroyImmediate, How::DestroyParent, How::Deactivate, How::Disable}) {
    SCOPED_TRACE(static_cast<int>(how));
    AudioWorld w;
    SceneObject* parent = w.world.CreateObject("parent");
    SceneObject* holder = w.world.CreateObject("holder", parent);
    auto* s = holder->AddComponent<AudioSource>();
    s->SetClip(Clip("Loop", 1.0));
    s->loop = true;
    s->Play();
    s->PlayOneShot(Clip("Shot", 1.0));
    // Voice ids are copied now because some of the actions destroy the source; `s` must not be
    // used after the switch. The device still answers for an id whose voice has been given back.
    const VoiceId clipVoice = s->ClipVoice();
    const VoiceId shotVoice = s->OneShotVoices().at(0);
    w.Frames(1);
    switch (how) {
      case How::Destroy: w.world.Destroy(holder); break;
      case How::DestroyImmediate: w.world.DestroyImmediate(holder); break;
      case How::DestroyParent: w.world.Destroy(parent); break;
      case How::Deactivate: holder->SetActive(false); break;
      case How::Disable: s->SetEnabled(false); break;
    }
    // All five ways are judged after one more frame, which leaves room for a stop that is not
    // carried out within the call itself.
    w.Frames(1);
    EXPECT_EQ(w.device->State(clipVoice), VoiceState::Stopped);
    EXPECT_EQ(w.device->State(shotVoice), VoiceState::Stopped);
    EXPECT_EQ(w.device->VoiceCount(), 0) << "the voices went back to the pool";
    EXPECT_TRUE(w.device->PlayingVoices().empty());
  }
}

TEST(AudioSource, ReactivatedSourceStaysStoppedUnlessItPlaysOnAwake) {
  AudioWorld w;
  AudioSource* s = w.Source("s", Clip("Wind", 1.0));
  // A looping clip cannot run out, so only the deactivation can have stopped it.
  s->loop = true;
  s->Play();
  s->Owner().SetActive(false);
  s->Owner().SetActive(true);
  EXPECT_FALSE(s->IsPlaying());
  EXPECT_EQ(w.device->Plays().size(), 1u);

  // The flag is read on each activation, not just when the component is created, so setting it
  // late still counts. The second play record is this automatic start.
  s->playOnAwake = true;
  s->Owner().SetActive(false);
  s->Owner().SetActive(true);
  EXPECT_TRUE(s->IsPlaying());
  EXPECT_EQ(w.device->Plays().size(), 2u);

  // A source made in code with no clip yet: playOnAwake has nothing to play, quietly.
  LogCapture log;
  w.world.CreateObject("bare")->AddComponent<AudioSource>();
  EXPECT_TRUE(log.Lines().empty());
}

TEST(AudioSource, CannotStartWithoutClipOrWhileInactiveAndSaysWhy) {
  AudioWorld w;
  AudioSource* s = w.Source("Menu", nullptr);
  struct Case {
    std::function<void()> call;
    const char* message;
  };
  // The cases share one source and depend on their order: the third gives it a clip and
  // deactivates its object, and the fourth relies on that inactive state. The lambdas run in the
  // loop below, not while the table is built.
  const Case cases[] = {
      {[&] { s->Play(); }, "Play() on the AudioSource of 'Menu' has no clip to play"},
      {[&] { s->PlayOneShot(nullptr); }, "PlayOneShot() on the AudioSource of 'Menu' was given no clip"},
      {[&] {
         s->SetClip(Clip("Click", 0.1));
         s->Owner().SetActive(false);
         s->Play();
       },
       "Play() on the AudioSource of 'Menu' is ignored: the source is disabled or its object inactive"},
      {[&] { s->PlayOneShot(Clip("Click", 0.1)); },
       "PlayOneShot() on the AudioSource of 'Menu' is ignored"},
  };
  for (const Case& c : cases) {
    // A new capture for each case, so the total of one line also shows that SetClip and SetActive
    // log nothing themselves.
    LogCapture log;
    c.call();
    EXPECT_EQ(log.Count(c.message), 1) << c.message;
    EXPECT_EQ(log.Lines().size(), 1u);
  }
  EXPECT_TRUE(w.device->Plays().empty());
  // A refused start must not keep a voice reserved.
  EXPECT_EQ(w.device->VoiceCount(), 0);
}

// The clip can be replaced through SetClip or by writing the public field. A plain field write
// calls no code, so the source can notice it only later; both routes are therefore checked after a
// frame.
TEST(AudioSource, ChangingOrClearingTheClipStopsItButNotOneShots) {
  for (bool throughField : {false, true}) {
    SCOPED_TRACE(throughField ? "clip field" : "SetClip");
    AudioWorld w;
    AudioSource* s = w.Source("music", Clip("Theme", 2.0));
    s->loop = true;
    s->Play();
    s->PlayOneShot(Clip("Sting", 1.0));
    // Remembered beforehand, so the old voice can be looked up once the source has dropped it.
    const VoiceId music = s->ClipVoice();
    if (throughField) {
      s->clip.asset = nullptr;
    } else {
      s->SetClip(nullptr);
    }
    w.Frames(1);
    EXPECT_EQ(w.device->State(music), VoiceState::Stopped);
    EXPECT_EQ(s->Time(), 0.0);
    EXPECT_TRUE(s->IsPlaying()) << "the one-shot plays on";
    ASSERT_EQ(w.device->PlayingVoices().size(), 1u);
    EXPECT_EQ(w.device->PlayingVoices()[0].clip->Name(), "Sting");
  }
}

TEST(AudioSource, LoudnessFollowsDistanceToTheListener) {
  // Listener at the origin; the source 6 m away along +X. Linear 2..10 m → 0.5.
  struct Case {
    RolloffMode mode;
    float blend;
    float x;
    float expected;
  };
  // With distances 2 and 10, Linear at 6 m gives (10 - 6) / (10 - 2) = 0.5. Blend mixes full
  // volume with the distance gain: at 25 m and blend 0.5 that is 0.5 x 1 + 0.5 x 0 = 0.5. Custom
  // looks up distance / maxDistance, so 5 m reads the curve at 0.5 and 15 m is past its end.
  const Case cases[] = {
      {RolloffMode::Linear, 1.0f, 6.0f, 0.5f},
      {RolloffMode::Linear, 1.0f, 1.0f, 1.0f},   // inside minDistance
      {RolloffMode::Linear, 1.0f, 25.0f, 0.0f},  // beyond maxDistance: silent
      {RolloffMode::Linear, 0.5f, 25.0f, 0.5f},  // half 2D, half silent
      {RolloffMode::Linear, 0.0f, 25.0f, 1.0f},  // 2D ignores distance
      {RolloffMode::Logarithmic, 1.0f, 8.0f, 0.25f},   // 2 / 8
      {RolloffMode::Logarithmic, 1.0f, 50.0f, 0.2f},   // held at 2 / 10 past maxDistance
      {RolloffMode::Custom, 1.0f, 5.0f, 0.5f},   // default curve: 1 → 0 over maxDistance
      {RolloffMode::Custom, 1.0f, 15.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << ToString(c.mode) << " blend " << c.blend << " at " << c.x);
    AudioWorld w;
    w.world.CreateObject("ears")->AddComponent<AudioListener>();
    AudioSource* s = w.Source("dino", Clip("Roar", 10.0));
    s->rolloffMode = c.mode;
    s->spatialBlend = c.blend;
    s->minDistance = 2;
    s->maxDistance = 10;
    s->loop = true;
    s->Play();
    // Moved only after Play, so the voice must pick up the position during the frame rather than
    // keep the one it started with.
    s->GetTransform().SetPosition(Vec3(c.x, 0, 0));
    w.Frames(1);
    const auto voice = w.device->Inspect(s->ClipVoice());
    ASSERT_TRUE(voice);
    EXPECT_EQ(voice->spatial.position, Vec3(c.x, 0, 0)) << "the voice follows its object";
    EXPECT_NEAR(voice->audibleGain, c.expected, 1e-5f);
  }
}

// Distance is taken between the two objects, not from the origin, and is divided by maxDistance
// before the curve is read: 4 / 8 = 0.5 lies midway between the points at 0.25 and 0.75, hence
// 0.6.
TEST(AudioSource, CustomCurveAndListenerTakenFromTheirObjects) {
  AudioWorld w;
  SceneObject* camera = w.world.CreateObject("camera");
  camera->AddComponent<AudioListener>();
  camera->GetTransform().SetPosition(Vec3(100, 0, 0));
  AudioSource* s = w.Source("dino", Clip("Roar", 10.0));
  s->GetTransform().SetPosition(Vec3(100, 0, 4));  // 4 m in front of the camera
  s->spatialBlend = 1;
  s->maxDistance = 8;
  s->rolloffMode = RolloffMode::Custom;
  s->rolloffCurve = {{0.0f, 1.0f}, {0.25f, 1.0f}, {0.75f, 0.2f}};  // 0.5 → 0.6; past 0.75 holds 0.2
  s->Play();
  w.Frames(1);
  AudioSystem& audio = w.world.GetSystem<AudioSystem>();
  EXPECT_EQ(audio.ActiveListener().Get(), camera->GetComponent<AudioListener>());
  EXPECT_EQ(w.device->ListenerPosition(), Vec3(100, 0, 0));
  EXPECT_NEAR(w.device->Inspect(s->ClipVoice())->audibleGain, 0.6f, 1e-5f);

  camera->GetTransform().SetPosition(Vec3(100, 0, -4));  // now 8 m away
  w.Frames(1);
  EXPECT_NEAR(w.device->Inspect(s->ClipVoice())->audibleGain, 0.2f, 1e-5f);

  // Two changes are checked at once. Without the camera the source is about 100 m from the origin,
  // where the curve still holds 0.2, and the system volume halves that to 0.1.
  audio.SetVolume(0.5f);
  w.world.Destroy(camera);
  w.Frames(1);
  EXPECT_FALSE(audio.ActiveListener());
  EXPECT_EQ(w.device->ListenerPosition(), Vec3(0.0f)) << "with no listener the world hears from the origin";
  EXPECT_NEAR(w.device->Inspect(s->ClipVoice())->audibleGain, 0.5f * 0.2f, 1e-5f);
}

// An application pause must remember which sounds it stopped itself, so that ending it does not
// wake a source that the game had paused.
TEST(AudioSource, ApplicationPauseHoldsOnlyWhatWasPlaying) {
  AudioWorld w;
  AudioSource* music = w.Source("music", Clip("Theme", 4.0));
  AudioSource* effect = w.Source("effect", Clip("Wind", 4.0));
  music->Play();
  effect->Play();
  effect->Pause();  // the game's own pause
  w.world.SetApplicationPaused(true);
  EXPECT_FALSE(music->IsPlaying());
  // The world is still stepped while paused; the half second must not move the music from 0.
  w.Frames(4);
  EXPECT_EQ(music->Time(), 0.0);
  w.world.SetApplicationPaused(false);
  EXPECT_TRUE(music->IsPlaying());
  EXPECT_TRUE(effect->IsPaused()) << "what the game paused stays paused";
}

TEST(AudioSource, VoiceShortageDropsSoundsWithOneWarningUntilVoicesFree) {
  AudioWorld w(/*maxVoices=*/2);
  AudioSource* s = w.Source();
  auto click = Clip("Click", 0.25);
  LogCapture log;
  // Two of the five starts get a voice and three are dropped, yet only one warning is logged.
  for (int i = 0; i < 5; ++i) s->PlayOneShot(click);
  EXPECT_EQ(w.device->PlayCount("Click"), 2);
  EXPECT_EQ(log.Count("voices of the silent device are in use"), 1);
  // Two frames end the 0.25 s clicks and free both voices, which also rearms the warning. Of the
  // next three starts two succeed, making 4 in total, and the third is reported.
  w.Frames(2);
  EXPECT_EQ(w.device->VoiceCount(), 0);
  s->PlayOneShot(click);
  s->PlayOneShot(click);
  s->PlayOneShot(click);
  EXPECT_EQ(w.device->PlayCount("Click"), 4);
  EXPECT_EQ(log.Count("voices of the silent device are in use"), 2) << "a new shortage is reported again";
}

TEST(AudioSystem, DefaultDeviceComesFromTheFactoryAndSwappingDeviceStopsSounds) {
  int made = 0;
  // The factory is shared by all worlds and captures `made` by reference, so it must not outlive
  // this test; the last line resets it.
  AudioSystem::SetDefaultDeviceFactory([&made] {
    ++made;
    return std::make_unique<SilentAudioDevice>(AudioDeviceOptions{"", 3});
  });
  {
    World world;
    AudioSystem& audio = world.GetSystem<AudioSystem>();
    EXPECT_EQ(made, 1);
    ASSERT_NE(audio.Silent(), nullptr);
    auto* s = world.CreateObject("s")->AddComponent<AudioSource>();
    s->PlayOneShot(Clip("Beep", 1.0));
    EXPECT_EQ(audio.Silent()->VoiceCount(), 1);

    // The sounds belonged to the old device, so the source must forget them at once, without a
    // frame passing. The new device starts with empty records, which is why Beep is counted once
    // below, not twice.
    audio.SetDevice(nullptr);  // a fresh silent device
    EXPECT_FALSE(s->IsPlaying());
    EXPECT_EQ(s->OneShotCount(), 0);
    s->PlayOneShot(Clip("Beep", 1.0));
    EXPECT_EQ(audio.Silent()->PlayCount("Beep"), 1);
  }
  // A factory that returns null must not leave the system without a device. The log capture is set
  // up before the World, so it sees the warning whenever the device is made.
  AudioSystem::SetDefaultDeviceFactory([] { return std::unique_ptr<AudioDevice>(); });
  {
    LogCapture log;
    World world;
    EXPECT_NE(world.GetSystem<AudioSystem>().Silent(), nullptr);
    EXPECT_EQ(log.Count("made no device; using the silent device"), 1);
  }
  AudioSystem::SetDefaultDeviceFactory(nullptr);
}

}  // namespace
