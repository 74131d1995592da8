/*
 * Checks how a player is placed into an A/B sample and how that choice is kept, named and
 * overridden. Each test builds a small services root around a QVConfig, may write a stored sample
 * straight into the preferences, and then queries ABTestingManager. The stored sample must be
 * written before the first query or frame, because the manager then reads it or draws a new one.
 * Full sample names carry the generation, as in "1-B", and the tests compare them with the short
 * names from the configuration.
 */
#include <gtest/gtest.h>

#include <map>

#include "services/ab_testing_manager.h"
#include "services/mmp_manager.h"
#include "services/qv_config.h"
#include "services/qv_manager.h"
#include "services/register_services.h"
#include "services_fixture.h"

using namespace services_test;

namespace {

// A services root with only the A/B manager, built in code: fast enough to
// make thousands of installs.
struct Install {
  // The generator is seeded before the root is attached, so a draw depends only on the seed. The
  // tree is completed while detached, so the configuration is in place when it enters the world.
  explicit Install(const QVConfig& config, uint64_t seed = 1) {
    RegisterServicesComponents();
    world.Rng().Seed(seed);
    auto root = world.CreateDetached("services");
    root->AddComponent<QVManager>()->qvConfig = std::make_shared<QVConfig>(config);
    ab = world.CreateChild(*root, "ab")->AddComponent<ABTestingManager>();
    world.CreateChild(*root, "mmp")->AddComponent<MmpManager>();
    world.Attach(std::move(root));
  }
  engine::World world;
  ABTestingManager* ab = nullptr;
};

// The list holds the variants only: {"B", "C"} with version 1 gives the three samples "1-control",
// "1-B" and "1-C".
QVConfig Samples(std::vector<std::string> samples, int version = 1) {
  QVConfig c;
  c.ABSamples = std::move(samples);
  c.ABVersion = version;
  c.MmpTokenAttribution = c.MmpCampaignAttribution = false;
  return c;
}

// Silences stderr for a scope (thousands of start-up lines).
struct Quiet {
  Quiet() { engine::log::SetStderrEnabled(false); }
  ~Quiet() { engine::log::SetStderrEnabled(true); }
};

}  // namespace

TEST(ABTestingManager, SamplesAreDrawnWithEqualWeights) {
  // Fixed seeds, so the outcome is the same on every run; the bound is the
  // chi-square value a fair three-way draw exceeds once in a thousand.
  Quiet quiet;
  const QVConfig config = Samples({"B", "C"});
  std::map<std::string, int> counts;
  constexpr int kInstalls = 3000;
  for (uint64_t seed = 1; seed <= kInstalls; ++seed) {
    Install i(config, seed);
    const std::string s = i.ab->GetPlayerSample();
    ++counts[s];
    // A second query must repeat the first answer and not draw again.
    EXPECT_EQ(i.ab->GetPlayerSample(), s);
    EXPECT_EQ(i.world.GetPreferences().GetString(ABTestingManager::PLAYER_SAMPLE, ""), s) << "kept for good";
  }
  // Checked before the sum because counts[name] would quietly insert a zero for a name that was
  // never drawn.
  ASSERT_EQ(counts.size(), 3u);
  double chi2 = 0;
  // With 3000 installs each name is expected 1000 times. Counts of 1050, 980 and 970 would give
  // 2.5 + 0.4 + 0.9 = 3.8, well under the bound.
  for (const char* name : {"1-control", "1-B", "1-C"}) {
    const double expected = kInstalls / 3.0, d = counts[name] - expected;
    chi2 += d * d / expected;
  }
  EXPECT_LT(chi2, 13.8) << counts["1-control"] << " " << counts["1-B"] << " " << counts["1-C"];
}

TEST(ABTestingManager, FullNamesCarryTheGenerationAndTrimmedNames) {
  Install i(Samples({" B ", "C\t"}, 1));
  EXPECT_EQ(i.ab->GetABSamples(), (std::vector<std::string>{"1-control", "1-B", "1-C"}));
  EXPECT_FLOAT_EQ(i.ab->GetABPercent(), 1.0f / 3.0f);
  // Only the outer blanks go; the one inside the name stays.
  EXPECT_EQ(i.ab->ConvertSample("  water dinos "), "1-water dinos");
  EXPECT_EQ(i.ab->ConvertSample(" x ", /*allVersion=*/true), "x");
  i.ab->SetSample("1-B");
  EXPECT_TRUE(i.ab->IsPlayerSample("B"));
  EXPECT_TRUE(i.ab->IsPlayerSample(" B "));
  EXPECT_FALSE(i.ab->IsPlayerSample("C"));
  EXPECT_FALSE(i.ab->IsPlayerSample("control"));
  EXPECT_TRUE(i.ab->IsPlayerSampleContaine("B"));
  EXPECT_FALSE(i.ab->IsPlayerSampleContaine("C"));
  EXPECT_TRUE(ABTestingManager::ABSamplesContain(i.ab->GetABSamples(), "1-C"));
  // This lookup compares full names and adds no generation, unlike IsPlayerSample.
  EXPECT_FALSE(ABTestingManager::ABSamplesContain(i.ab->GetABSamples(), "C"));
}

// An empty list removes the control group too, and the share is 0 instead of a division by the
// number of samples. The empty name matches nothing, although GetPlayerSample returns it.
TEST(ABTestingManager, WithoutSamplesThePlayerIsInNoneAndNothingIsStored) {
  Install i(Samples({}));
  EXPECT_EQ(i.ab->GetPlayerSample(), "");
  EXPECT_FALSE(i.ab->IsPlayerSample("force-water-city-dinos"));
  EXPECT_FALSE(i.ab->IsPlayerSample(""));
  EXPECT_FALSE(i.ab->IsSample());
  EXPECT_TRUE(i.ab->GetABSamples().empty());
  EXPECT_EQ(i.ab->GetABPercent(), 0.0f);
}

TEST(ABTestingManager, ANewGenerationPutsThePlayerIntoAFreshDraw) {
  std::map<std::string, int> seen;
  for (uint64_t seed = 1; seed <= 30; ++seed) {
    Install i(Samples({"B", "C"}, 2), seed);
    i.world.GetPreferences().SetString(ABTestingManager::PLAYER_SAMPLE, "1-B");
    const std::string s = i.ab->GetPlayerSample();
    ++seen[s];
    EXPECT_TRUE(ABTestingManager::ABSamplesContain(i.ab->GetABSamples(), s)) << s;
    EXPECT_EQ(i.ab->GetSample(), s) << "the new draw is stored";
    // The short name is completed with the current generation, so a stored "1-B" does not count as
    // "B" in generation 2.
    EXPECT_EQ(i.ab->IsPlayerSample("B"), s == "2-B");
  }
  EXPECT_EQ(seen.size(), 3u) << "a real draw, not a carried-over sample";
  // A sample of the current generation is kept.
  Install same(Samples({"B", "C"}, 2), 7);
  same.world.GetPreferences().SetString(ABTestingManager::PLAYER_SAMPLE, "2-C");
  EXPECT_EQ(same.ab->GetPlayerSample(), "2-C");
}

TEST(ABTestingManager, TheForcedSampleAppliesOnlyToDevelopmentBuilds) {
  for (bool development : {false, true}) {
    SCOPED_TRACE(development);
    // Set before the install, so the build kind already holds when the manager starts.
    DevelopmentBuild dev(development);
    QVConfig c = Samples({"B", "C"});
    c.ABForcedSample = " C ";
    Install i(c);
    i.world.GetPreferences().SetString(ABTestingManager::PLAYER_SAMPLE, "1-B");
    EXPECT_EQ(i.ab->GetPlayerSample(), development ? "1-C" : "1-B");
    EXPECT_EQ(i.ab->IsPlayerSample("C"), development);
    // GetSample reads the stored value, while GetPlayerSample puts the forced one in front of it.
    EXPECT_EQ(i.ab->GetSample(), "1-B") << "the forced sample is never stored";
  }
}

TEST(ABTestingManager, TheSampleIsLoggedAtStartInDevelopmentBuildsOnly) {
  for (bool development : {false, true}) {
    SCOPED_TRACE(development);
    DevelopmentBuild dev(development);
    engine::LogCapture log;
    QVConfig c = Samples({"B"});
    c.ABDebugLog = true;
    Install i(c);
    // Written before the first frame, so that the start-up line shows this sample and not a drawn
    // one.
    i.world.GetPreferences().SetString(ABTestingManager::PLAYER_SAMPLE, "1-B");
    i.world.Step(kFrame);
    EXPECT_EQ(log.Count("[AB Testing] : 1-B"), development ? 1 : 0);
  }
}
