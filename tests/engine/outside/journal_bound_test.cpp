#include <gtest/gtest.h>

#include <string>

#include "engine/core/bounded_journal.h"
#include "engine/outside/analytics_sdk.h"
#include "engine/outside/outside_services.h"
#include "engine/scene/world.h"

// A long run (or an install whose analytics refusal is stored, so everything
// is held) keeps the most recent entries, never all of them.
TEST(StandInJournals, StayBoundedAndKeepTheMostRecentEntries) {
  engine::World world;
  engine::LocalAnalyticsSdk sdk(world.GetSystem<engine::OutsideServices>());
  sdk.SetAnalyticsCollectionEnabled(false);
  const int n = 3 * static_cast<int>(engine::JOURNAL_CAPACITY);
  for (int i = 0; i < n; ++i) sdk.LogEvent("e" + std::to_string(i));
  EXPECT_LE(sdk.Received().size(), engine::JOURNAL_CAPACITY);
  EXPECT_GE(sdk.Received().size(), engine::JOURNAL_CAPACITY * 3 / 4);
  EXPECT_EQ(sdk.Received().back().name, "e" + std::to_string(n - 1));
  sdk.SetAnalyticsCollectionEnabled(true);
  EXPECT_LE(sdk.Uploaded().size(), engine::JOURNAL_CAPACITY) << "held events are bounded too";
  EXPECT_EQ(sdk.Uploaded().back().name, "e" + std::to_string(n - 1));
}
