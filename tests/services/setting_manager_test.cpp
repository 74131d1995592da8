// SettingManager: the settings panel of data/Services/SettingsPanel.json in
// the services tree the game builds, driven by clicking its buttons.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/audio/audio_silent.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/core/log.h"
#include "engine/data/resources.h"
#include "engine/data/template.h"
#include "engine/outside/ad_mediation.h"
#include "engine/outside/browser.h"
#include "engine/outside/device_facts.h"
#include "engine/outside/haptics.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "services/gdpr_manager.h"
#include "services/qv_data_manager.h"
#include "services/setting_manager.h"
#include "services/sound_manager.h"
#include "services_fixture.h"

namespace fs = std::filesystem;
using namespace services_test;

namespace {

struct Features {
  bool soundEffect = true, soundMusic = true, vibration = true;
};

// Writes the three flags over the default configuration, so the keys from BaseConfig stay in
// place. Features is an aggregate, so a call such as WithFeatures({false, true, false}) fills
// soundEffect, soundMusic and vibration in that order; reordering the fields would silently change
// what the cases below mean.
LaunchOptions WithFeatures(Features f = {}) {
  LaunchOptions o;
  o.config["SoundEffect"] = f.soundEffect;
  o.config["SoundMusic"] = f.soundMusic;
  o.config["Vibration"] = f.vibration;
  return o;
}

// The game's own sounds in the launch's data root.
void WithGameSounds(const TempDir& data) {
  // Launch copies just the Services folder into its data root, so a test that plays sounds passes
  // this as its `files` hook, which runs before the root is set and the scene is loaded. The
  // folder is linked, not copied: remove_all in ~TempDir deletes the link and leaves the game's
  // own clips alone.
  fs::create_directory_symlink(fs::path(DINOHERD_SOURCE_DATA_DIR) / "Sounds", data.Path() / "Sounds");
}

// A launch whose settings panel has been opened and has started.
struct Opened : Launch {
  // The base constructor has already loaded the services tree here. Show is followed by one frame
  // so that the panel has both been created and started before a test clicks it. When there is no
  // panel the constructor returns early and panel() stays null.
  explicit Opened(LaunchOptions o = WithFeatures()) : Launch(std::move(o)) {
    if (!panel()) return;
    panel()->Show();
    Frames(1);
  }
  SettingManager* panel() const { return qv ? qv->settingManager() : nullptr; }
  // A cast to a reference throws std::bad_cast when the installed service is of another type, so a
  // wrong setup ends the test at this point instead of passing a null pointer on.
  engine::LocalHaptics& haptics() { return dynamic_cast<engine::LocalHaptics&>(outside().GetHaptics()); }
  engine::LocalAdMediation& mediation() { return dynamic_cast<engine::LocalAdMediation&>(outside().AdMediation()); }
  // Advances real (and game) time by `seconds` in frames of 0.01 s.
  void Wait(double seconds) {
    // The 1e-6 margin absorbs the rounding that builds up in `t`, which could otherwise add a
    // frame. Wait(0.05) runs five frames, at t = 0 to 0.04, and Wait(0) runs none.
    for (double t = 0; t < seconds - 1e-6; t += 0.01) world.Step(0.01f);
  }
};

// An unset reference counts as not shown, and ActiveInHierarchy makes a button under a hidden
// parent count as not shown too.
bool Shown(const engine::Ref<engine::Button>& b) { return b && b->Owner().ActiveInHierarchy(); }

// Reads the colour from the Image on the button's own object. Neither the reference nor the Image
// is checked, so the button must be set and carry one.
engine::Color Tint(const engine::Ref<engine::Button>& b) { return b->Owner().GetComponent<engine::Image>()->color; }

// Builds the parameterised test's name, which googletest wants unique and made of letters, digits
// and underscores. A space starts a new capital and other signs are dropped: "two taps 0.2 s
// apart" becomes "TwoTaps02SApart". Two descriptions that differ in punctuation alone would
// therefore clash.
const auto CaseName = [](const auto& info) {
  std::string out;
  bool upper = true;
  for (const char* p = info.param.what; *p; ++p) {
    const unsigned char ch = static_cast<unsigned char>(*p);
    if (std::isalnum(ch)) {
      out += upper ? static_cast<char>(std::toupper(ch)) : static_cast<char>(ch);
      upper = false;
    } else if (ch == ' ') {
      upper = true;
    }
  }
  return out;
};

}  // namespace

// ---- showing and hiding ---------------------------------------------------

TEST(SettingManager, IsFoundHiddenAndOpensAndClosesWithoutLosingItsState) {
  // A plain Launch is used, not Opened, because the test has to look at the panel before its first
  // Show.
  Launch l(WithFeatures());
  SettingManager* panel = l.qv->settingManager();
  ASSERT_TRUE(panel) << "found although its object is inactive";
  EXPECT_FALSE(panel->Owner().ActiveInHierarchy());
  l.Frames(1);
  EXPECT_TRUE(panel->tVersion->text.empty()) << "its creation step waits for the first Show";

  // No frame is stepped between Show and the check of the version label, so the label must be
  // filled before Show returns.
  panel->Show();
  EXPECT_TRUE(panel->Owner().ActiveInHierarchy());
  EXPECT_FALSE(panel->tVersion->text.empty());
  l.Frames(1);
  ASSERT_TRUE(panel->bClose->Click());
  EXPECT_FALSE(panel->Owner().ActiveInHierarchy());

  panel->Show();
  l.Frames(1);
  EXPECT_EQ(l.qv->settingManager(), panel) << "kept alive while hidden";
  // The switch starts on, so one toggle leaves it off. Had the second Show attached the click
  // handler again, a single tap would toggle twice and the preference would read on.
  panel->bSoundEffect->Click();
  EXPECT_FALSE(l.qv->dataManager()->GetSoundEffect()) << "one toggle per tap after a second Show";
}

namespace {

// `row` is the expected state of panelBts, the object that holds the switches: active as long as
// one feature is configured, inactive when all three are off and there is no second language to
// choose.
struct VisibilityCase {
  const char* what;
  Features features;
  bool row;
};

// googletest finds this by argument-dependent lookup, so it has to live in the namespace of its
// type. Without it a failing case would be printed as raw bytes instead of its description.
void PrintTo(const VisibilityCase& c, std::ostream* os) { *os << c.what; }

}  // namespace

class SettingVisibility : public ::testing::TestWithParam<VisibilityCase> {};

TEST_P(SettingVisibility, ASwitchIsShownOnlyForAConfiguredFeature) {
  const VisibilityCase& c = GetParam();
  Opened l(WithFeatures(c.features));
  SettingManager* p = l.panel();
  ASSERT_TRUE(p);
  EXPECT_EQ(Shown(p->bSoundEffect), c.features.soundEffect);
  EXPECT_EQ(Shown(p->bSoundMusic), c.features.soundMusic);
  EXPECT_EQ(Shown(p->bVibration), c.features.vibration);
  EXPECT_FALSE(Shown(p->bLang)) << "no language tables";
  EXPECT_EQ(p->panelBts->ActiveSelf(), c.row);
  // In the last case panelBts is inactive and these three must still be shown, so in the template
  // they cannot sit below that row.
  EXPECT_TRUE(Shown(p->bClose) && Shown(p->bDataPrivacy) && Shown(p->bVersion));
}

INSTANTIATE_TEST_SUITE_P(Settings, SettingVisibility,
                         ::testing::Values(VisibilityCase{"every feature", {true, true, true}, true},
                                           VisibilityCase{"music only", {false, true, false}, true},
                                           VisibilityCase{"vibration only", {false, false, true}, true},
                                           VisibilityCase{"no feature and one language", {false, false, false}, false}),
                         CaseName);

// ---- switches ---------------------------------------------------------------

namespace {

// The button is held as a pointer to member, so one test body serves all three switches:
// `l.panel()->*c.button` picks the field once a panel exists.
struct SwitchCase {
  const char* what;
  engine::Ref<engine::Button> SettingManager::*button;
  const char* storedKey;  // as QVDataManager stores it: key + version digit
};

void PrintTo(const SwitchCase& c, std::ostream* os) { *os << c.what; }

}  // namespace

class SettingSwitch : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(SettingSwitch, ATapStoresTheToggledPreferenceAtOnceAndRepaints) {
  const SwitchCase& c = GetParam();
  LaunchOptions o = WithFeatures();
  // Capturing by reference is enough because Launch runs this hook inside its constructor, while
  // `c` is alive. The value is stored before the services start, so the panel has to pick it up as
  // an earlier run's choice.
  o.before = [&](engine::Preferences& p) { p.SetInt(c.storedKey, 0); };  // off since an earlier run
  Opened l(o);
  const engine::Ref<engine::Button>& button = l.panel()->*c.button;
  EXPECT_EQ(Tint(button), SettingManager::COLOR_OFF);
  // Starting from the stored 0, three taps must give 1, 0 and 1, which covers both directions and
  // a return to on.
  for (int expected : {1, 0, 1}) {
    l.Wait(0.05);
    ASSERT_TRUE(button->Click());
    // The fallback of -1 tells a key that was not written from a stored "off", which is 0.
    EXPECT_EQ(l.prefs().GetInt(c.storedKey, -1), expected);
    EXPECT_EQ(Tint(button), expected ? SettingManager::COLOR_ON : SettingManager::COLOR_OFF);
  }
  // The other two switches have no stored value and come up on, so a tap that repainted or toggled
  // the wrong button would show here.
  for (auto other : {&SettingManager::bSoundEffect, &SettingManager::bSoundMusic, &SettingManager::bVibration}) {
    if (other != c.button) {
      EXPECT_EQ(Tint(l.panel()->*other), SettingManager::COLOR_ON) << "untouched";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Settings, SettingSwitch,
                         ::testing::Values(SwitchCase{"sound effects", &SettingManager::bSoundEffect, "SOUNDEFFECT1"},
                                           SwitchCase{"music", &SettingManager::bSoundMusic, "SOUNDMUSIC1"},
                                           SwitchCase{"vibration", &SettingManager::bVibration, "VIBRATION1"}),
                         CaseName);

TEST(SettingManager, TheSwitchesReachTheSoundManagerAtOnceOrAtTheNextEffect) {
  LaunchOptions o = WithFeatures();
  o.files = WithGameSounds;
  Opened l(o);
  SoundManager* sound = l.qv->soundManager();
  engine::SilentAudioDevice& device = *l.world.GetSystem<engine::AudioSystem>().Silent();
  sound->PlayMusic("Theme");
  engine::AudioSource* music = sound->audioSourceMusics();
  ASSERT_TRUE(music && music->IsPlaying());

  // No frame is stepped between a click and its check, so the music must be paused or resumed
  // within the click itself.
  l.panel()->bSoundMusic->Click();
  EXPECT_TRUE(music->IsPaused()) << "music follows at once";
  l.panel()->bSoundMusic->Click();
  EXPECT_TRUE(music->IsPlaying());

  l.panel()->bSoundEffect->Click();
  sound->PlayEffect("Win");
  EXPECT_EQ(device.PlayCount("Win"), 0) << "effects off";
  l.panel()->bSoundEffect->Click();
  // No game time has passed since the dropped request, so this play is heard only if a request
  // made while effects are off does not open the anti-repeat window.
  sound->PlayEffect("Win");
  EXPECT_EQ(device.PlayCount("Win"), 1);
}

TEST(SettingManager, TurningVibrationOnPulsesOnceAndTurningItOffDoesNot) {
  // Vibration is on by default, so the first tap below turns it off and the second turns it on
  // again. The single pulse counted at the end belongs to the second tap.
  Opened l;
  l.panel()->bVibration->Click();
  EXPECT_FALSE(l.qv->dataManager()->GetVibration());
  EXPECT_TRUE(l.haptics().Received().empty()) << "the preference is already off when the pulse is asked for";
  l.Wait(0.05);
  l.panel()->bVibration->Click();
  ASSERT_EQ(l.haptics().Received().size(), 1u);
  EXPECT_EQ(l.haptics().Received()[0].preset, engine::HapticPreset::LightImpact);
}

TEST(SettingManager, ThePrivacyButtonOpensTheDataPrivacyPageThroughTheAdsManager) {
  LaunchOptions o = WithFeatures();
  o.config["DATA_PRIVACY_URL"] = "https://privacy.test/dinoherd";
  Opened l(o);
  auto browser = std::make_shared<engine::RecordingBrowser>();
  // The browser is replaced after the panel has opened, so the page must be requested from the
  // browser installed at the moment of the click, not from one remembered at start.
  l.outside().SetBrowser(browser);
  ASSERT_TRUE(l.panel()->bDataPrivacy->Click());
  EXPECT_EQ(browser->Opened(), std::vector<std::string>{"https://privacy.test/dinoherd"});
}

TEST(SettingManager, WithoutAPrivacyPageThePrivacyButtonOpensTheConsentDialog) {
  Opened l;  // no DATA_PRIVACY_URL, no consent rules reported
  auto browser = std::make_shared<engine::RecordingBrowser>();
  l.outside().SetBrowser(browser);
  GdprManager* gdpr = l.qv->gdprManager();
  // The dialog has to exist and be hidden beforehand, or finding it shown after the click would
  // prove nothing.
  ASSERT_TRUE(gdpr && !gdpr->IsShown());
  ASSERT_TRUE(l.panel()->bDataPrivacy->Click());
  EXPECT_TRUE(gdpr->IsShown());
  // Both lists are checked, so an attempt to open an empty address fails the test even if the
  // browser turned it down.
  EXPECT_TRUE(browser->Opened().empty() && browser->Refused().empty());
  gdpr->Accept();
  EXPECT_FALSE(gdpr->IsShown());
}

// The words on each switch, in the panel's language, following the switch and a language change.
TEST(SettingManager, EachSwitchReadsOnOrOffInThePlayersLanguage) {
  LaunchOptions o = WithFeatures();
  // Two tables under I18n give the panel two languages. The hook below then stores French and
  // vibration off, so the first paint must already combine the saved language with the saved
  // switch.
  o.files = [](const TempDir& data) {
    data.Write("I18n/EN.json", R"({"ON": "ON", "OFF": "OFF"})");
    data.Write("I18n/FR.json", R"({"ON": "OUI", "OFF": "NON"})");
  };
  o.before = [](engine::Preferences& p) {
    p.SetString("LANGUAGE1", "FR");
    p.SetInt("VIBRATION1", 0);
  };
  Opened l(o);
  SettingManager* p = l.panel();
  // Looks the label up afresh on each call. If it is missing, the returned text makes the
  // comparison fail with a readable message; `back` has no such fallback and needs the label to
  // exist.
  auto words = [](const engine::Ref<engine::Button>& b) {
    engine::SceneObject* state = b->Owner().Find(SettingManager::STATE_LABEL);
    return state ? state->GetComponent<engine::Text>()->text : std::string("<no state label>");
  };
  auto back = [](const engine::Ref<engine::Button>& b) {
    return b->Owner().Find(SettingManager::STATE_LABEL)->GetComponent<engine::Image>()->color;
  };
  EXPECT_EQ(words(p->bSoundEffect), "OUI");
  EXPECT_EQ(words(p->bVibration), "NON");
  EXPECT_EQ(back(p->bSoundEffect), SettingManager::STATE_ON_COLOR);
  EXPECT_EQ(back(p->bVibration), SettingManager::STATE_OFF_COLOR);
  p->bSoundMusic->Click();
  EXPECT_EQ(words(p->bSoundMusic), "NON");
  // Music was turned off just before, so after the language change its label must go from "NON" to
  // "OFF" while sound effects go from "OUI" to "ON": the repaint has to use each switch's current
  // state.
  p->bLang->Click();  // FR -> EN
  EXPECT_EQ(words(p->bSoundEffect), "ON");
  EXPECT_EQ(words(p->bSoundMusic), "OFF");
}

TEST(SettingManager, WithSeveralLanguagesTheLanguageButtonShowsTheFlagAndSwitchesLanguage) {
  LaunchOptions o = WithFeatures({false, false, false});
  o.files = [](const TempDir& data) {
    data.Write("I18n/EN.json", R"({"SETTINGS": "SETTINGS"})");
    data.Write("I18n/FR.json", R"({"SETTINGS": "REGLAGES"})");
  };
  o.before = [](engine::Preferences& p) { p.SetString("LANGUAGE1", "EN"); };
  Opened l(o);
  SettingManager* p = l.panel();
  ASSERT_TRUE(Shown(p->bLang));
  EXPECT_TRUE(p->panelBts->ActiveSelf()) << "the language button alone keeps the row";
  engine::Image* flag = p->bLang->Owner().GetComponent<engine::Image>();
  // The sprite path ends in the language code, so a new language needs an image of the same name
  // as its table.
  EXPECT_EQ(flag->sprite, "Sprites/I18n/EN");
  ASSERT_TRUE(p->bLang->Click());
  EXPECT_EQ(l.qv->dataManager()->GetLanguage(), "FR");
  EXPECT_EQ(flag->sprite, "Sprites/I18n/FR");
  p->bLang->Click();
  EXPECT_EQ(flag->sprite, "Sprites/I18n/EN") << "wraps to the first language";
}

// ---- version label ----------------------------------------------------------

TEST(SettingManager, TheVersionLabelJoinsItsPiecesWithNothingBetweenThem) {
  struct Case {
    const char* what;
    std::vector<std::string> samples;
    std::string stored, suffix;
  };
  // With a stored sample of "1-B" the label ends in " (1-B)". With no samples configured and
  // nothing stored, it stops after the sdk number.
  const Case cases[] = {{"no A/B test", {}, "", ""}, {"sample B", {"B"}, "1-B", " (1-B)"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LaunchOptions o = WithFeatures();
    o.config["ABSamples"] = c.samples;
    o.before = [&](engine::Preferences& p) {
      if (!c.stored.empty()) p.SetString("QV_PLAYER_SAMPLE", c.stored);
    };
    Opened l(o);
    // The expected text is built from what the device reports, so the test does not depend on a
    // fixed version. The check for an empty string keeps the comparison from passing with nothing
    // after the "v".
    const std::string version = l.outside().Device().ApplicationVersion();
    ASSERT_FALSE(version.empty());
    EXPECT_EQ(l.panel()->tVersion->text, "v" + version + "  sdk" + "1.33.2" + c.suffix);
  }
}

namespace {

struct TapCase {
  const char* what;
  std::vector<double> gaps;  // seconds of game time before each tap, the first after opening
  int debuggers;
};

void PrintTo(const TapCase& c, std::ostream* os) { *os << c.what; }

}  // namespace

class SettingVersionTaps : public ::testing::TestWithParam<TapCase> {};

TEST_P(SettingVersionTaps, TwoQuickTapsOpenTheMediationDebugger) {
  const TapCase& c = GetParam();
  Opened l;
  for (double gap : c.gaps) {
    // A gap of 0.0 steps no frame, so that tap comes right after the single frame run by Opened.
    l.Wait(gap);
    ASSERT_TRUE(l.panel()->bVersion->Click());
  }
  EXPECT_EQ(l.mediation().Received().debuggerShown, c.debuggers);
}

// The cases place the limit between 0.2 and 0.4 s. Of three quick taps the second and the third
// each follow another closely, hence two openings. The tap at the start of the run guards against
// an initial "last tap" time of zero being taken for a real first tap.
INSTANTIATE_TEST_SUITE_P(
    Settings, SettingVersionTaps,
    ::testing::Values(TapCase{"two taps 0.2 s apart", {1.0, 0.2}, 1},
                      TapCase{"two taps 0.4 s apart", {1.0, 0.4}, 0},
                      TapCase{"one tap", {1.0}, 0},
                      TapCase{"one tap in the first 0.3 s of the run", {0.0}, 0},
                      TapCase{"three quick taps", {1.0, 0.1, 0.1}, 2}),
    CaseName);

// ---- bad data ---------------------------------------------------------------

TEST(SettingManager, APanelWithoutItsWidgetsNamesEachMissingFieldAndStillOpensAndCloses) {
  // Capturing starts before the scene is loaded, so messages logged while the panel is found,
  // created or started are all counted.
  engine::LogCapture log;
  TempDir data;
  RegisterServicesComponents();
  data.Write("Services/Bare.json", R"({"name": "QVServices", "components": [{"type": "QVManager"}],
    "children": [{"name": "QVDataManager", "components": [{"type": "QVDataManager"}]},
                 {"name": "Panel", "active": false, "components": [{"type": "SettingManager"}]}]})");
  engine::World world;
  world.GetSystem<engine::Resources>().SetRoot(data.Path());
  std::string error;
  engine::SceneObject* root = engine::LoadScene(world, "Services/Bare", &error);
  ASSERT_TRUE(root) << error;
  SettingManager* panel = root->GetComponent<QVManager>()->settingManager();
  ASSERT_TRUE(panel);
  panel->Show();
  world.Step(kFrame);
  for (const char* field :
       {"bClose", "bDataPrivacy", "bSoundEffect", "bSoundMusic", "bVibration", "panelBts", "bLang", "tVersion",
        "bVersion"})
    EXPECT_EQ(log.Count(std::string("[Morvane] SettingManager : field ") + field + " is not set on 'Panel'"), 1)
        << field;
  // A further refresh with every widget unset must neither crash nor hide the panel.
  panel->UpdateIHM();
  EXPECT_TRUE(panel->Owner().ActiveInHierarchy());
}
