// The theme in the whole game scene: started by the first home screen, kept
// across levels, off while the player's music switch is off, and paused under
// full-screen adverts, all heard through the silent audio device.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/audio/audio_silent.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/ui/button.h"
#include "game/game.h"
#include "register_components.h"
#include "services/ads_fixture.h"
#include "services/setting_manager.h"
#include "services/sound_manager.h"

namespace fs = std::filesystem;
using engine::AdFormat;

namespace {

// The game scene over the game's data, with advertising configured and the
// local ad stand-in set to short timings.
struct MusicGame {
  // The order matters: components are registered before the scene that names them is loaded, and
  // the data root, the music switch and the ad timings are in place before the game starts
  // running.
  explicit MusicGame(bool musicSwitch) {
    RegisterAllComponents();
    // Written as a real file, and the loop skips this name, because creating a link over an
    // existing file would throw.
    data.Write("QVConfigData.json", ads_test::AdsConfig().dump(2));
    for (const auto& entry : fs::directory_iterator(DINOHERD_SOURCE_DATA_DIR))
      if (entry.path().filename() != "QVConfigData.json")
        fs::create_symlink(entry.path(), data.Path() / entry.path().filename());
    world.GetSystem<engine::Resources>().SetRoot(data.Path());
    world.GetPreferences().SetInt("SOUNDMUSIC1", musicSwitch ? 1 : 0);
    engine::LocalAdMediation& m = mediation();
    m.SetInitLatency(0.0f);
    m.Settings(AdFormat::Rewarded).loadSeconds = 0.1f;
    m.Settings(AdFormat::Rewarded).showSeconds = 1.0f;
    std::string error;
    EXPECT_TRUE(engine::LoadScene(world, "Scenes/Game", &error)) << error;
    Frames(2);
  }
  engine::LocalAdMediation& mediation() {
    return dynamic_cast<engine::LocalAdMediation&>(world.GetSystem<engine::OutsideServices>().AdMediation());
  }
  QVManager* qv() const { return QVBehaviour::qvManager(); }
  engine::SilentAudioDevice& device() { return *world.GetSystem<engine::AudioSystem>().Silent(); }
  // The source can be null, so the tests check it before use.
  engine::AudioSource* music() { return qv()->soundManager()->audioSourceMusics(); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) world.Step(ads_test::kFrame);
  }
  // Steps one frame at a time, 600 at most. The condition is asked once more at the end, so one
  // that comes true on the last frame still counts. It is called repeatedly and should have no
  // side effects.
  bool Until(const std::function<bool()>& done) {
    for (int i = 0; i < 600 && !done(); ++i) Frames(1);
    return done();
  }

  // Declared before the world because members are destroyed in reverse order: the world goes
  // first, while its data directory still exists.
  services_test::TempDir data;
  engine::World world;
};

}  // namespace

TEST(GameMusic, TheThemePlaysFromTheHomeScreenOnAndPausesUnderAFullScreenAd) {
  MusicGame g(true);
  ASSERT_EQ(Game::Instance()->state(), States::Home);
  ASSERT_TRUE(g.music());
  EXPECT_TRUE(g.music()->IsPlaying());
  EXPECT_TRUE(g.music()->loop);
  EXPECT_EQ(g.device().PlayCount(Game::MUSIC_THEME), 1);

  // A level and back: the theme carries on, it does not start over.
  Game::Instance()->state(States::Playing);
  Game::Instance()->state(States::Home);
  g.Frames(2);
  // Play counts go up when a clip starts, so a count still at 1 with the source playing means the
  // same playback has carried on.
  EXPECT_EQ(g.device().PlayCount(Game::MUSIC_THEME), 1);
  EXPECT_TRUE(g.music()->IsPlaying());

  // The ad needs its 0.1 seconds of loading before it can be shown, so the test waits for it to be
  // ready first.
  ASSERT_TRUE(g.Until([&] { return g.mediation().IsAdReady(AdFormat::Rewarded, ads_test::kRewardedUnit); }));
  bool done = false;
  ASSERT_TRUE(g.qv()->adsManager()->ShowRewarded([&](bool) { done = true; }));
  ASSERT_TRUE(g.Until([&] { return g.qv()->adsManager()->IsInterstitialOrRewardedVisible(); }));
  EXPECT_TRUE(g.music()->IsPaused());
  // The ad's callback marks its end, not a fixed number of frames. The theme must be playing again
  // by the end of the frame in which the callback ran.
  ASSERT_TRUE(g.Until([&] { return done; }));
  EXPECT_TRUE(g.music()->IsPlaying()) << "back when the ad closed";
  EXPECT_EQ(g.device().PlayCount(Game::MUSIC_THEME), 1) << "resumed, not restarted";
}

TEST(GameMusic, WithTheMusicSwitchOffNothingPlaysUntilThePlayerSwitchesItOn) {
  MusicGame g(false);
  EXPECT_EQ(g.device().PlayCount(Game::MUSIC_THEME), 0);
  // Having no source at all is as good as having one that is not playing.
  EXPECT_FALSE(g.music() && g.music()->IsPlaying());

  SettingManager* settings = g.qv()->settingManager();
  ASSERT_TRUE(settings);
  settings->Show();
  g.Frames(1);
  ASSERT_TRUE(settings->bSoundMusic);
  // The theme never started while the switch was off, so this click brings its first start and a
  // count of 1.
  settings->bSoundMusic->Click();
  g.Frames(1);
  EXPECT_EQ(g.device().PlayCount(Game::MUSIC_THEME), 1);
  ASSERT_TRUE(g.music());
  EXPECT_TRUE(g.music()->IsPlaying());

  // No frame is stepped before the check, so the click itself has to pause the source.
  settings->bSoundMusic->Click();
  EXPECT_TRUE(g.music()->IsPaused()) << "switched off again";
}
