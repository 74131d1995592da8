// VibrationManager over the haptics stand-in, in the services tree the game
// builds (data/Services/QVServices.json).
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/outside/haptics.h"
#include "services/qv_data_manager.h"
#include "services/vibration_manager.h"
#include "services_fixture.h"

using namespace services_test;
using engine::HapticPreset;

namespace {

// The entry goes into the options because each test passes them to Launch's constructor, so the
// configuration is fixed before the service tree is used.
LaunchOptions WithVibration(bool configured = true) {
  LaunchOptions o;
  o.config["Vibration"] = configured;
  return o;
}

// The cast is to a reference, so a different haptics implementation throws std::bad_cast and fails
// the test at once instead of giving a null pointer to check.
engine::LocalHaptics& Haptics(Launch& l) { return dynamic_cast<engine::LocalHaptics&>(l.outside().GetHaptics()); }

// Copies the presets out in the order they were received. The result is a snapshot, so requests
// made afterwards do not show up in it.
std::vector<HapticPreset> Played(Launch& l) {
  std::vector<HapticPreset> out;
  for (const auto& p : Haptics(l).Received()) out.push_back(p.preset);
  return out;
}

// A test name from a case's description: "same key, 0.02 s later" -> "SameKey002SLater".
const auto CaseName = [](const auto& info) {
  std::string out;
  bool upper = true;
  for (const char* p = info.param.what; *p; ++p) {
    // The character functions are undefined for negative values, which a plain char may hold,
    // hence the cast.
    const unsigned char ch = static_cast<unsigned char>(*p);
    if (std::isalnum(ch)) {
      // Digits also clear the flag, and punctuation is dropped without setting it, so "0.02"
      // becomes "002". GoogleTest needs these names to be unique and free of spaces and
      // punctuation.
      out += upper ? static_cast<char>(std::toupper(ch)) : static_cast<char>(ch);
      upper = false;
    } else if (ch == ' ') {
      upper = true;
    }
  }
  return out;
};

// Advances real time by `seconds` in frames of 0.01 s.
void Wait(Launch& l, double seconds) {
  // The small tolerance absorbs rounding in the summed steps: 0.05 gives exactly five frames, not
  // a sixth. With 0 seconds no frame runs, so both requests fall at the same instant.
  for (double t = 0; t < seconds - 1e-6; t += 0.01) l.world.Step(0.01f);
}

}  // namespace

// No time passes between the calls, yet all nine must play, because the anti-repeat window is
// separate for each preset. The expected list follows the call order and pins the numeric value of
// each enumerator, so reordering the enum breaks it.
TEST(VibrationManager, EachPresetPlaysItsCodeOnTheHaptics) {
  Launch l(WithVibration());
  VibrationManager* v = l.qv->vibrationManager();
  ASSERT_TRUE(v);
  v->SoftImpact();
  v->LightImpact();
  v->MediumImpact();
  v->HeavyImpact();
  v->RigidImpact();
  v->Failure();
  v->Selection();
  v->Success();
  v->Warning();
  std::vector<int> codes;
  for (HapticPreset p : Played(l)) codes.push_back(static_cast<int>(p));
  EXPECT_EQ(codes, (std::vector<int>{8, 4, 5, 6, 7, 3, 0, 1, 2}));
}

// ---- anti-repeat ----------------------------------------------------------

namespace {

// One pair of requests. The first is always LightImpact, and `pulses` counts both, so 1 means the
// second was suppressed.
struct RepeatCase {
  const char* what;
  bool secondIsHeavy;  // else LightImpact again
  std::string firstKey, secondKey;
  float firstDelta;
  double wait;      // real seconds between the requests
  float timeScale;  // during the wait
  int pulses;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// RepeatCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const RepeatCase& c, std::ostream* os) { *os << c.what; }

}  // namespace

class VibrationRepeat : public ::testing::TestWithParam<RepeatCase> {};

TEST_P(VibrationRepeat, OnePulsePerPresetAndKeyWithinDeltaOfGameTime) {
  const RepeatCase& c = GetParam();
  Launch l(WithVibration());
  VibrationManager* v = l.qv->vibrationManager();
  // The first request sets the length of the window, while the second passes the default delta.
  // With 0.5 here and a wait of 0.2 the second is still swallowed, although 0.2 would outlast a
  // 0.03 window.
  v->LightImpact(c.firstDelta, c.firstKey);
  l.world.GetTime().SetTimeScale(c.timeScale);
  Wait(l, c.wait);
  // The scale is put back before the second request, so it affects only the wait. At scale 0 the
  // hundred frames of a one-second wait add no game time and the window stays open.
  l.world.GetTime().SetTimeScale(1);
  if (c.secondIsHeavy) {
    v->HeavyImpact(VibrationManager::DEFAULT_DELTA, c.secondKey);
  } else {
    v->LightImpact(VibrationManager::DEFAULT_DELTA, c.secondKey);
  }
  EXPECT_EQ(static_cast<int>(Haptics(l).Received().size()), c.pulses) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Vibration, VibrationRepeat,
    ::testing::Values(RepeatCase{"same preset and key at once", false, "", "", 0.03f, 0, 1, 1},
                      RepeatCase{"same preset and key 0.02 s later", false, "", "", 0.03f, 0.02, 1, 1},
                      RepeatCase{"same preset and key 0.05 s later", false, "", "", 0.03f, 0.05, 1, 2},
                      RepeatCase{"another key", false, "", "hit", 0.03f, 0, 1, 2},
                      RepeatCase{"another preset, same key", true, "", "", 0.03f, 0, 1, 2},
                      RepeatCase{"a longer delta set by the first request", false, "a", "a", 0.5f, 0.2, 1, 1},
                      RepeatCase{"time scale 0: real seconds do not end the window", false, "", "", 0.03f, 1.0, 0,
                                 1}),
    CaseName);

// ---- switches -------------------------------------------------------------

TEST(VibrationManager, NothingPlaysWhileTheFeatureOrThePlayersSwitchIsOff) {
  struct Case {
    const char* what;
    bool configured, preference;
    int pulses;
  };
  const Case cases[] = {{"both on", true, true, 1},
                        {"feature not configured", false, true, 0},
                        {"player's switch off", true, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new launch per case keeps received pulses and open windows from leaking into the next one.
    Launch l(WithVibration(c.configured));
    l.qv->dataManager()->SetVibration(c.preference);
    l.qv->vibrationManager()->Success();
    EXPECT_EQ(static_cast<int>(Haptics(l).Received().size()), c.pulses);
    EXPECT_EQ(l.qv->vibrationManager()->CanVibrate(), c.pulses == 1);
  }
}

TEST(VibrationManager, ARequestRefusedByTheSwitchDoesNotStartAWindow) {
  Launch l(WithVibration());
  l.qv->dataManager()->SetVibration(false);
  // The preset and key match the later request and no frame runs between them, so a ten-second
  // window opened here would swallow the second call and leave the list empty.
  l.qv->vibrationManager()->LightImpact(10.0f);
  l.qv->dataManager()->SetVibration(true);
  l.qv->vibrationManager()->LightImpact();
  EXPECT_EQ(Played(l), std::vector<HapticPreset>{HapticPreset::LightImpact});
}

// ---- SmartImpact ----------------------------------------------------------

TEST(VibrationManager, SmartImpactChoosesByStrengthAndKeepsDeltaAndKey) {
  struct Case {
    float impact;
    HapticPreset expected;
  };
  // The values bracket both thresholds: the change to heavy lies between 0.66 and 0.67, the change
  // to medium between 0.33 and 0.34.
  const Case cases[] = {{1.0f, HapticPreset::HeavyImpact},  {0.67f, HapticPreset::HeavyImpact},
                        {0.66f, HapticPreset::MediumImpact}, {0.34f, HapticPreset::MediumImpact},
                        {0.33f, HapticPreset::LightImpact},  {0.0f, HapticPreset::LightImpact}};
  Launch l(WithVibration());
  VibrationManager* v = l.qv->vibrationManager();
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].impact);
    // Neighbouring cases pick the same preset with no time between them, so each needs its own key
    // or every second one would be suppressed.
    v->SmartImpact(cases[i].impact, 0.03f, "case" + std::to_string(i));
    // This must be an ASSERT, since the next line calls back(), which is undefined on an empty
    // list.
    ASSERT_EQ(Haptics(l).Received().size(), i + 1);
    EXPECT_EQ(Haptics(l).Received().back().preset, cases[i].expected);
  }
  // The window belongs to the chosen preset and the given key.
  v->SmartImpact(0.9f, 1.0f, "k");
  // Strength 0.9 chose heavy and opened a one-second window on "k", so this call is swallowed. The
  // medium one has a window of its own and plays, which makes two extra pulses, not three.
  v->HeavyImpact(0.03f, "k");
  v->MediumImpact(0.03f, "k");
  EXPECT_EQ(Played(l).size(), std::size(cases) + 2);
  EXPECT_EQ(Played(l).back(), HapticPreset::MediumImpact);
}

// ---- the haptics stand-in ---------------------------------------------------

TEST(LocalHaptics, PlaysThePatternInRealTimeAndANewPresetReplacesIt) {
  engine::World w;
  auto& haptics = dynamic_cast<engine::LocalHaptics&>(w.GetSystem<engine::OutsideServices>().GetHaptics());
  EXPECT_FALSE(haptics.Vibrating());
  ASSERT_TRUE(haptics.PlayPreset(HapticPreset::Success));
  const float length = engine::HapticPatternSeconds(HapticPreset::Success);
  ASSERT_GT(engine::HapticPattern(HapticPreset::Success).size(), 1u) << "a notification is a sequence";
  EXPECT_TRUE(haptics.Vibrating());
  EXPECT_GT(haptics.Amplitude(), 0.0f) << "the first pulse starts at once";
  const engine::HapticPulse first = engine::HapticPattern(HapticPreset::Success)[0];
  // Ends 0.01 s after the first pulse, inside the gap before the second. The pattern is therefore
  // still running while the amplitude is zero.
  w.Step(first.seconds + 0.01f);
  EXPECT_TRUE(haptics.Vibrating());
  EXPECT_EQ(haptics.Amplitude(), 0.0f) << "still between the pulses";
  w.GetTime().SetTimeScale(0);  // haptics run in real time
  // A whole pattern length on top of the time already elapsed passes the end, even though game
  // time stands still.
  w.Step(length);
  EXPECT_FALSE(haptics.Vibrating());

  haptics.PlayPreset(HapticPreset::HeavyImpact);
  haptics.PlayPreset(HapticPreset::Selection);
  // No step is taken after the two calls, so the amplitude shows that the new preset takes over
  // immediately and is not queued. The replaced one still counts as received.
  EXPECT_EQ(haptics.Amplitude(), engine::HapticPattern(HapticPreset::Selection)[0].amplitude);
  EXPECT_EQ(haptics.Count(HapticPreset::HeavyImpact), 1);
  EXPECT_EQ(haptics.Received().size(), 3u);
}

TEST(LocalHaptics, ADeviceWithoutAMotorAndUnknownCodesPlayNothing) {
  engine::LogCapture log;
  Launch l(WithVibration());
  Haptics(l).SetSupported(false);
  l.qv->vibrationManager()->Warning();
  // The codes run from 0 to 8, so 9 is the first value outside the enum.
  EXPECT_FALSE(Haptics(l).PlayPreset(static_cast<HapticPreset>(9)));
  EXPECT_TRUE(Haptics(l).Received().empty());
  // Refused requests are kept as plain integers in call order: 2 is Warning, turned down for lack
  // of a motor, and 9 is the unknown code.
  EXPECT_EQ(Haptics(l).Refused(), (std::vector<int>{2, 9}));
  EXPECT_EQ(log.Count("no vibration motor"), 1);
  EXPECT_EQ(log.Count("no preset 9"), 1);
  EXPECT_FALSE(Haptics(l).Vibrating());
}
