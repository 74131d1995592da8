// Map layout: spawn point, rival leaders, dragon, bounds and the win count.
#include <set>

#include <gtest/gtest.h>

#include "engine/core/random.h"
#include "game/way_points.h"
#include "game_fixture.h"

using game_test::LocalGame;
using game_test::Options;

namespace {

// The permutation RandomOrderWaypoints / RandomOrderColors draw from `rng`.
std::vector<int> Permutation(engine::Random& rng, int n) {
  // Each draw picks an index among the values still left, and the erase closes the gap while
  // keeping their order. Range() excludes its upper bound, so the index is valid. There is one
  // draw per value, even for the last one, and rng is advanced by reference: a different number of
  // draws would put a following permutation out of step.
  std::vector<int> remaining;
  for (int i = 0; i < n; ++i) remaining.push_back(i);
  std::vector<int> out;
  while (!remaining.empty()) {
    const int pick = rng.Range(0, static_cast<int>(remaining.size()));
    out.push_back(remaining[static_cast<size_t>(pick)]);
    remaining.erase(remaining.begin() + pick);
  }
  return out;
}

// Compares by distance with a small tolerance, since positions that pass through transforms carry
// float rounding.
bool Near(const engine::Vec3& a, const engine::Vec3& b) { return glm::length(a - b) < 1e-4f; }

}  // namespace

TEST(MapLayout, LevelOneSpawnsOneRivalAtTheSecondWaypointWithTheSecondColour) {
  for (uint64_t seed : {1u, 7u, 99u}) {
    SCOPED_TRACE(seed);
    LocalGame g;
    auto& s = g.scene;
    // Seeded before the first frame, in which the map is laid out. The replay is a copy of the
    // generator at that point, so it yields the same draws without advancing the world's own.
    s.world.Rng().Seed(seed);
    engine::Random replay = s.world.Rng();
    s.Frames(1);
    Map* map = s.game->map();
    ASSERT_NE(map, nullptr);
    const auto& all = WayPoints::Instance()->All();
    ASSERT_EQ(all.size(), 10u);
    // The map draws its ten waypoints first and its eight colours second. Swapping these two lines
    // would change both results.
    const std::vector<int> w = Permutation(replay, 10);
    const std::vector<int> c = Permutation(replay, 8);

    EXPECT_NE(all[static_cast<size_t>(w[0])]->Owner().GetComponent<SpawnPoint>(), nullptr) << "W[0] is the spawn point";
    EXPECT_TRUE(Near(map->GetSpawnPoint(), all[static_cast<size_t>(w[0])]->Point()));
    const auto rivals = s.OnMap<DinoLeader>();
    ASSERT_EQ(rivals.size(), 1u);
    EXPECT_EQ(map->NbIA(), 1);
    // Index 0 of both permutations is passed over: the first waypoint is the spawn point, and the
    // first rival takes entry 1 of each.
    EXPECT_TRUE(Near(rivals[0]->GetTransform().Position(), all[static_cast<size_t>(w[1])]->Point()));
    EXPECT_EQ(rivals[0]->Color(), game_test::PaletteColor(c[1]));

    const auto dragons = s.OnMap<Dragon>();
    ASSERT_EQ(dragons.size(), 1u);
    EXPECT_EQ(map->SpawnedDragon(), dragons[0]);
    const int value = dragons[0]->DragonValue();
    // At level 1 the factor is 2 and the drawn integer lies between 15 and 19, which gives 30 to
    // 38.
    EXPECT_GE(value, 30);
    EXPECT_LE(value, 38);
    EXPECT_EQ(value % 2, 0) << "(level + 1) times an integer";
    EXPECT_TRUE(Near(dragons[0]->GetTransform().Position(), {5, 0, 7}));
  }
}

TEST(MapLayout, RivalCountFollowsTheLevelUpToTheWaypointAndColourLimits) {
  // Both limits lie two below what is available. At level 20, 8 colours allow 6 rivals, and with
  // 20 colours the 10 waypoints allow 8. With 2 colours none is left, whatever the level, and
  // below the limits the count equals the level.
  struct Case {
    int level, colors, expected;
  };
  // 10 waypoints on the map: at most 8 rivals from them.
  for (const Case& c : {Case{2, 8, 2}, Case{20, 8, 6}, Case{20, 20, 8}, Case{5, 2, 0}}) {
    Options o;
    o.level = c.level;
    o.colors = c.colors;
    LocalGame g(o);
    g.scene.Frames(1);
    EXPECT_EQ(g.scene.OnMap<DinoLeader>().size(), static_cast<size_t>(c.expected))
        << "level " << c.level << ", " << c.colors << " colours";
    EXPECT_EQ(g.scene.game->map()->NbIA(), c.expected);
    // Two rivals on the same waypoint would have equal coordinates and collapse into one entry,
    // making the set smaller than the count.
    std::set<std::tuple<float, float, float>> places;
    for (DinoLeader* l : g.scene.OnMap<DinoLeader>()) {
      const auto p = l->GetTransform().Position();
      places.insert({p.x, p.y, p.z});
    }
    EXPECT_EQ(places.size(), static_cast<size_t>(c.expected)) << "each rival on its own waypoint";
  }
}

TEST(MapLayout, DragonValueScalesWithTheLevel) {
  Options o;
  o.level = 4;
  LocalGame g(o);
  g.scene.Frames(1);
  const int value = g.scene.game->map()->SpawnedDragon()->DragonValue();
  // Level 4 gives a factor of 5, so the value lies between 75 and 95 and divides by 5.
  EXPECT_GE(value, 5 * 15);
  EXPECT_LE(value, 5 * 19);
  EXPECT_EQ(value % 5, 0);
}

// The test water map carries a tuning (from level 9: rivals +3, dragon +10 a
// level), the test city none.
TEST(MapLayout, PastTheRivalCapTheMapsTuningMakesRivalsAndTheDragonBigger) {
  // Each rival's crowd starts at 1. In biome 1, level 9 is the first tuned step, giving 1 + 3 = 4
  // and 10 extra for the dragon. Level 12 is the fourth, giving 1 + 12 = 13 and 40 extra. Biome 0
  // has no tuning, so level 12 changes nothing there.
  struct Case {
    int biome, level, rivalCount, extraDragon;
  };
  for (const Case& c : {Case{1, 8, 1, 0}, Case{1, 9, 4, 10}, Case{1, 12, 13, 40}, Case{0, 12, 1, 0}}) {
    SCOPED_TRACE("biome " + std::to_string(c.biome) + ", level " + std::to_string(c.level));
    Options o;
    o.biome = c.biome;
    o.level = c.level;
    LocalGame g(o);
    g.scene.Frames(1);
    const auto rivals = g.scene.OnMap<DinoLeader>();
    ASSERT_EQ(rivals.size(), 6u) << "the cap of 8 colours";
    for (DinoLeader* r : rivals) EXPECT_EQ(r->CrowdCount(), c.rivalCount);
    // Taking the extra off leaves the untuned value. For level 12 it must then be a multiple of 13
    // between 195 and 247.
    const int value = g.scene.game->map()->SpawnedDragon()->DragonValue() - c.extraDragon;
    EXPECT_GE(value, (c.level + 1) * 15);
    EXPECT_LE(value, (c.level + 1) * 19);
    EXPECT_EQ(value % (c.level + 1), 0);
  }
}

TEST(MapLayout, RemovingTheLastRivalWinsOnce) {
  Options o;
  o.level = 3;
  LocalGame g(o);
  auto& s = g.scene;
  s.Frames(1);
  s.game->state(States::Playing);
  int wins = 0;
  s.game->onStateChange.Subscribe([&](States st) { wins += st == States::Win; });
  Map* map = s.game->map();
  ASSERT_EQ(map->NbIA(), 3);
  // Called directly, in place of rivals being beaten. The count goes from 3 to 1 without a win,
  // and the third call brings it to 0.
  map->RemoveIA();
  map->RemoveIA();
  EXPECT_EQ(s.game->state(), States::Playing);
  map->RemoveIA();
  EXPECT_EQ(s.game->state(), States::Win);
  // The level is already won, so one more removal must neither announce a second win nor advance
  // the level again: 3 becomes 4, not 5.
  map->RemoveIA();
  EXPECT_EQ(wins, 1);
  EXPECT_EQ(s.data->GetLevel(), 4);
}

TEST(MapLayout, BoundsAreInclusiveAndIgnoreHeight) {
  LocalGame g;
  g.scene.Frames(1);
  Map* map = g.scene.game->map();
  EXPECT_FLOAT_EQ(map->XMin(), -50);
  EXPECT_FLOAT_EQ(map->ZMax(), 50);
  struct Case {
    engine::Vec3 p;
    bool inside;
  };
  // Exactly 50 or -50 counts as inside on x and z, and 50.01 is already outside. A height of 1000
  // makes no difference.
  for (const Case& c : {Case{{50, 0, 50}, true}, Case{{-50, 0, -50}, true}, Case{{0, 1000, 0}, true},
                        Case{{50.01f, 0, 0}, false}, Case{{0, 0, -50.01f}, false}, Case{{60, 0, 10}, false}})
    EXPECT_EQ(map->IsInBounds(c.p), c.inside) << c.p.x << ", " << c.p.y << ", " << c.p.z;
}

TEST(MapLayout, WaypointPermutationsAreUniform) {
  LocalGame g;
  g.scene.Frames(1);
  WayPoints* wps = WayPoints::Instance();
  ASSERT_NE(wps, nullptr);
  const auto& all = wps->All();
  // How often waypoint 0 lands first and last over many draws: about 1 in 10 each.
  int first = 0, last = 0;
  const int draws = 5000;
  for (int i = 0; i < draws; ++i) {
    const auto order = wps->RandomOrderWaypoints();
    ASSERT_EQ(order.size(), all.size());
    // The comparison is by address, and its result adds 0 or 1 to the tally.
    first += order.front() == all[0].Get();
    last += order.back() == all[0].Get();
  }
  // The expected count is 500 with a standard deviation of about 21, the square root of 5000 × 0.1
  // × 0.9. A tolerance of 90 is over four deviations, so a uniform shuffle rarely fails, while a
  // clear bias toward one place does.
  EXPECT_NEAR(first, draws / 10, 90);
  EXPECT_NEAR(last, draws / 10, 90);
  const auto order = wps->RandomOrderWaypoints();
  EXPECT_EQ(std::set<WayPoint*>(order.begin(), order.end()).size(), all.size()) << "each waypoint once";
}

TEST(MapLayout, ColourPermutationsHoldEachColourOnce) {
  LocalGame g;
  g.scene.Frames(1);
  const auto colours = ColorsData::Instance()->RandomOrderColors();
  ASSERT_EQ(colours.size(), 8u);
  // The palette colours differ in their red channel, so eight distinct reds are enough to show
  // that no colour repeats.
  std::set<float> reds;
  for (const auto& c : colours) reds.insert(c.r);
  EXPECT_EQ(reds.size(), 8u);
  int firstIsColourZero = 0;
  for (int i = 0; i < 4000; ++i) firstIsColourZero += ColorsData::Instance()->RandomOrderColors()[0] == game_test::PaletteColor(0);
  // One in eight of 4000 draws is 500, again with a deviation of about 21, so the same tolerance
  // fits.
  EXPECT_NEAR(firstIsColourZero, 500, 90);
}
