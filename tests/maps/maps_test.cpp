// The level maps and the game scene as committed under data/: their structure,
// their navigation meshes and a launch of the whole scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/data/resources.h"
#include "engine/data/template.h"
#include "engine/navigation/nav_mesh_path.h"
#include "engine/navigation/nav_mesh_surface.h"
#include "engine/navigation/nav_mesh_system.h"
#include "engine/physics/box_collider.h"
#include "engine/prefs/preferences.h"
#include "engine/scene/world.h"
#include "control/scenery.h"
#include "game/game.h"
#include "game/leader_spawn.h"
#include "game/map.h"
#include "game/spawner.h"
#include "game/way_points.h"
#include "herd/dino_follower.h"
#include "herd/dragon.h"
#include "powers/power_datas.h"
#include "progression/colors_data.h"
#include "register_components.h"
#include "maps/game_scene.h"

using engine::NavMeshPath;
using engine::NavMeshPathStatus;
using engine::NavMeshSystem;
using engine::SceneObject;
using engine::Vec3;

namespace {

// Length of one World::Step, so the loop counts below read as time: 300 steps are 5 s of play, 120
// are 2 s.
constexpr float kFrame = 1.0f / 60.0f;
constexpr int kBuildingsLayer = 12;

// Leaves height out, so a mesh point slightly above or below a spot still counts as that spot.
float Horizontal(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

std::string Where(Vec3 p) { return "(" + std::to_string(p.x) + ", " + std::to_string(p.z) + ")"; }

// One map and what to expect of it; `city` raises the obstacle minimum from 15 to 40 and makes
// parked cars compulsory.
struct MapCase {
  const char* path;
  bool city;
  const char* followerKind;  // template prefix of its neutral dinosaurs
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of MapCase;
// failures then name the map by its path.
void PrintTo(const MapCase& c, std::ostream* os) { *os << c.path; }

const MapCase kMaps[] = {
    {"Maps/Map0", true, "Dinos/Follower"},
    {"Maps/Map1", false, "Dinos/Swimmer"},
    {"MapsAB/Map0", true, "Dinos/Swimmer"},  // the A/B sample plays water dinosaurs in the city
    {"MapsAB/Map1", false, "Dinos/Swimmer"},
};

// Each test loads its own scene and swaps in the map under test. None of them steps the world
// afterwards, so they read the map as instantiated, before its start step lays out the level.
class MapData : public ::testing::TestWithParam<MapCase> {
 protected:
  void SetUp() override {
    ASSERT_NE(scene.root, nullptr) << scene.error;
    map = scene.Place(GetParam().path);
    ASSERT_NE(map, nullptr) << scene.error;
  }
  GameScene scene;
  Map* map = nullptr;
};

}  // namespace

TEST_P(MapData, HoldsTheLevelLayoutTheGameExpects) {
  const MapCase& c = GetParam();
  // Bounds near the 200 m square's edges, in order.
  EXPECT_LT(map->XMin(), map->XMax());
  EXPECT_LT(map->ZMin(), map->ZMax());
  // Only the magnitude is tested, so one range serves all four sides: -92 and 92 pass, 80 and 101
  // fail.
  for (float b : {map->XMin(), map->XMax(), map->ZMin(), map->ZMax()}) {
    EXPECT_GE(std::abs(b), 85.0f);
    EXPECT_LE(std::abs(b), 100.0f);
  }

  ASSERT_NE(WayPoints::Instance(), nullptr);
  EXPECT_EQ(&WayPoints::Instance()->Owner(), &map->Owner()) << "the waypoint set of this copy registered";
  const auto& waypoints = WayPoints::Instance()->All();
  EXPECT_GE(waypoints.size(), 10u);
  for (const auto& w : waypoints) {
    const Vec3 p = w->Point();
    EXPECT_TRUE(p.x > map->XMin() + 5 && p.x < map->XMax() - 5 && p.z > map->ZMin() + 5 && p.z < map->ZMax() - 5)
        << "waypoint " << Where(p) << " is not well inside the bounds";
  }

  // A set of template pointers that skips empty slots: entries sharing one template object count
  // once, so a list repeating a single dragon fails.
  std::set<const engine::Template*> dragons;
  for (const auto& d : map->_dragons)
    if (d) dragons.insert(d.tpl.get());
  EXPECT_GE(dragons.size(), 2u) << "two distinct dragon kinds";
  ASSERT_NE(LeaderSpawn::Instance(), nullptr);
  EXPECT_EQ(LeaderSpawn::Instance()->_prefabToSpawn.size(), 2u) << "one leader template per biome";

  const std::vector<DinoFollower*> followers = Followers(map->Owner());
  std::map<int, int> byValue;
  for (DinoFollower* f : followers) ++byValue[f->Value()];
  EXPECT_GE(followers.size(), 100u);
  // Must come before the lookup of value 1 below, since operator[] would insert a missing key and
  // raise this size by one.
  EXPECT_GE(byValue.size(), 3u) << "followers of at least three values";
  // Doubling avoids the rounding of an integer division: of 100 followers, 50 of value 1 fail and
  // 51 pass.
  EXPECT_GT(byValue[1] * 2, static_cast<int>(followers.size())) << "mostly followers of value 1";

  // The biome of the neutral dinosaurs, from the file itself.
  auto tpl = scene.world.GetSystem<engine::Resources>().LoadTemplate(c.path);
  ASSERT_NE(tpl, nullptr);
  int copies = 0;
  for (const auto& group : tpl->Json().at("children"))
    if (group.value("name", "") == "Followers")
      for (const auto& f : group.at("children")) {
        ++copies;
        // rfind with start 0 is a prefix test, so any template whose path begins with the kind
        // passes; an entry without a template yields an empty string and fails.
        EXPECT_EQ(f.value("template", "").rfind(c.followerKind, 0), 0u) << f.dump();
      }
  // Ties the file to the built map: a listed copy that produced no follower, or a follower placed
  // outside the "Followers" group, makes the counts differ.
  EXPECT_EQ(copies, static_cast<int>(followers.size()));

  // Every obstacle the camera and the navigation mesh know is a Building.
  int obstacles = 0;
  for (engine::BoxCollider* box : map->Owner().GetComponentsInChildren<engine::BoxCollider>(true)) {
    if (box->Owner().Layer() != kBuildingsLayer) continue;
    ++obstacles;
    EXPECT_NE(box->Owner().GetComponent<Building>(), nullptr) << box->Owner().Name();
    EXPECT_FALSE(box->AttachedRigidbody()) << box->Owner().Name() << " must be static";
  }
  EXPECT_GE(obstacles, c.city ? 40 : 15);
  // The reverse of the loop above, which only starts from colliders on the layer; a Building put
  // on another layer would slip past it.
  for (Building* b : map->Owner().GetComponentsInChildren<Building>(true))
    EXPECT_EQ(b->Owner().Layer(), kBuildingsLayer) << b->Owner().Name();
}

// A car touched by a dinosaur bursts, so none may start against a follower; nor
// may one stand inside a building.
TEST_P(MapData, ParkedCarsStandClearOfBuildingsAndFollowers) {
  std::vector<engine::Bounds> cars, buildings;
  for (DestuctibleCar* car : map->Owner().GetComponentsInChildren<DestuctibleCar>(true))
    if (auto* box = car->Owner().GetComponent<engine::BoxCollider>()) cars.push_back(box->WorldBounds());
  for (Building* b : map->Owner().GetComponentsInChildren<Building>(true))
    if (auto* box = b->Owner().GetComponent<engine::BoxCollider>()) buildings.push_back(box->WorldBounds());
  // The water maps may have no cars at all, in which case the loops below have nothing to check
  // and the test passes.
  if (GetParam().city) {
    EXPECT_GE(cars.size(), 20u) << "cars parked along the streets";
  }

  constexpr float kBodyRadius = 0.5f;
  for (const engine::Bounds& car : cars) {
    // An assertion, because a box without size would overlap next to nothing and the clearance
    // checks below would pass without proving anything.
    ASSERT_GT(car.extents.x, 0.0f) << "the car's collider is in the physics world";
    for (const engine::Bounds& b : buildings)
      EXPECT_FALSE(car.Intersects(b)) << "car at " << Where(car.center) << " inside a building at " << Where(b.center);
    for (DinoFollower* f : Followers(map->Owner())) {
      const Vec3 p = f->GetTransform().Position();
      // Clear on one axis is enough. With a car at x 10 of half-width 1, a follower at x 11.4 is
      // within 1.5 and needs clearance on z; at x 11.6 it passes whatever its z.
      const bool clear = std::abs(p.x - car.center.x) > car.extents.x + kBodyRadius ||
                         std::abs(p.z - car.center.z) > car.extents.z + kBodyRadius;
      EXPECT_TRUE(clear) << f->Owner().Name() << " at " << Where(p) << " touches the car at " << Where(car.center);
    }
  }
}

TEST_P(MapData, EveryWaypointReachesEveryOtherAndEveryFollowerStandsOnTheMesh) {
  auto* surface = map->Owner().GetComponent<engine::NavMeshSurface>();
  ASSERT_NE(surface, nullptr);
  ASSERT_TRUE(surface->Built());
  ASSERT_EQ(surface->cacheKey, GetParam().path);
  NavMeshSystem& nav = scene.Nav();

  std::vector<Vec3> points;
  for (const auto& w : WayPoints::Instance()->All()) points.push_back(w->Point());
  for (const Vec3& p : points) {
    // The search reaches 0.5 m but the result may lie only 0.1 m aside, so a waypoint 0.3 m off
    // the mesh edge is found and then rejected. The assertion also guards the dereference of
    // `hit`.
    auto hit = nav.SamplePosition(p, 0.5f);
    ASSERT_TRUE(hit) << "waypoint " << Where(p) << " is off the mesh";
    EXPECT_LT(Horizontal(hit->position, p), 0.1f) << Where(p);
  }
  // Every ordered pair is tried, so each route is checked in both directions; 10 waypoints make 90
  // paths.
  for (size_t i = 0; i < points.size(); ++i)
    for (size_t j = 0; j < points.size(); ++j) {
      if (i == j) continue;
      NavMeshPath path;
      ASSERT_TRUE(nav.CalculatePath(points[i], points[j], path)) << Where(points[i]) << " -> " << Where(points[j]);
      // CalculatePath can succeed with a path that stops short of its goal, so the status and the
      // last corner are checked as well as the return value.
      EXPECT_EQ(path.Status(), NavMeshPathStatus::Complete) << Where(points[i]) << " -> " << Where(points[j]);
      EXPECT_LT(Horizontal(path.Corners().back(), points[j]), 1.0f);
    }

  for (DinoFollower* f : Followers(map->Owner())) {
    const Vec3 p = f->GetTransform().Position();
    auto hit = nav.SamplePosition(p, 0.5f);
    EXPECT_TRUE(hit && Horizontal(hit->position, p) < 0.1f) << f->Owner().Name() << " at " << Where(p);
  }
}

// The spawner drops dinosaurs anywhere within its start radius of the centre:
// that whole disc must be open ground, or new dinosaurs would start in a wall.
TEST_P(MapData, TheSpawnersDiscIsOpenGround) {
  Spawner* spawner = scene.GetGame()->spawner.Get();
  ASSERT_NE(spawner, nullptr);
  const Vec3 centre = spawner->GetTransform().Position();
  // The larger of the two radii, so one pass covers both the start spawns and the later ones.
  const float radius = std::max(spawner->_spawnRadius, spawner->_spawnRadiusStart);
  int probes = 0;
  // Probes a 1 m grid over the enclosing square and drops the points outside the circle.
  for (float dx = -radius; dx <= radius; dx += 1.0f)
    for (float dz = -radius; dz <= radius; dz += 1.0f) {
      if (dx * dx + dz * dz > radius * radius) continue;
      const Vec3 p = centre + Vec3(dx, 0, dz);
      ++probes;
      auto hit = scene.Nav().SamplePosition(p, 0.3f);
      EXPECT_TRUE(hit && Horizontal(hit->position, p) < 0.3f) << "spawn point " << Where(p) << " is off the mesh";
    }
  // Keeps a shrunken radius from passing on a handful of probes: 10 m would give only a little
  // over 300.
  EXPECT_GT(probes, 1000);
}

// Test names may not contain a slash, so "Maps/Map0" becomes "MapsMap0"; keeping the folder part
// tells it from "MapsABMap0".
INSTANTIATE_TEST_SUITE_P(Committed, MapData, ::testing::ValuesIn(kMaps), [](const auto& info) {
  std::string name = info.param.path;
  name.erase(std::remove(name.begin(), name.end(), '/'), name.end());
  return name;
});

TEST(GameSceneData, PaletteAndPowerTableAreComplete) {
  GameScene scene;
  ASSERT_NE(scene.root, nullptr) << scene.error;
  ASSERT_NE(ColorsData::Instance(), nullptr);
  const auto& colors = ColorsData::Instance()->colors;
  std::set<std::vector<float>> distinct;
  for (const auto& c : colors) {
    // Alpha is left out of the key, so two entries with the same red, green and blue count as
    // duplicates and fail the size comparison below.
    distinct.insert({c.r, c.g, c.b});
    // Judged by the strongest channel: (0.1, 0.6, 0.2) passes, a grey of 0.4 fails.
    EXPECT_GE(std::max({c.r, c.g, c.b}), 0.5f) << "a bright colour";
    EXPECT_EQ(c.a, 1.0f);
  }
  EXPECT_GE(distinct.size(), 8u);
  EXPECT_EQ(distinct.size(), colors.size());

  ASSERT_NE(PowerDatas::Instance(), nullptr);
  // The powers are listed by hand, so a new one is checked only once it is added here.
  for (Powers p : {Powers::Speed, Powers::Giant, Powers::Fly, Powers::Magnet, Powers::Vision}) {
    const PowerData* d = PowerDatas::Instance()->GetData(p);
    ASSERT_NE(d, nullptr) << "power " << static_cast<int>(p);
    EXPECT_FALSE(d->Sprite().empty());
  }
}

// The scene as the program runs it: the launch builds the first level, play
// starts, the biome switch rebuilds on the water map; nothing logs an error.
TEST(GameSceneData, LaunchesBuildsTheFirstLevelAndPlays) {
  // Declared before the scene so that it also captures what loading logs, and outlives the scene.
  engine::LogCapture log;
  GameScene scene;
  ASSERT_NE(scene.root, nullptr) << scene.error;
  // The first level is laid out during this step, so the rival and dragon checks must come after
  // it.
  scene.world.Step(kFrame);
  Game* game = scene.GetGame();
  ASSERT_NE(game, nullptr);
  EXPECT_EQ(game->state(), States::Home);
  Map* map = game->map();
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->Owner().Name(), "Map0");
  EXPECT_GE(Followers(map->Owner()).size(), 100u);
  EXPECT_EQ(map->NbIA(), 1) << "one rival on level 1";
  ASSERT_NE(map->SpawnedDragon(), nullptr);
  EXPECT_GE(map->SpawnedDragon()->DragonValue(), 30);
  EXPECT_LE(map->SpawnedDragon()->DragonValue(), 38);

  game->state(States::Playing);
  for (int i = 0; i < 300; ++i) scene.world.Step(kFrame);
  ASSERT_NE(game->spawner.Get(), nullptr);
  EXPECT_GE(game->spawner->Count(), game->spawner->_spawnAtStart) << "the start spawns landed";

  game->state(States::Home);
  // The biome has to be set before Reset, which picks the map to rebuild from it; the step after
  // that lets the new map lay itself out.
  game->biome = 1;
  game->Reset();
  scene.world.Step(kFrame);
  // The map is fetched again because Reset replaced the one `map` points to.
  ASSERT_NE(game->map(), nullptr);
  EXPECT_EQ(game->map()->Owner().Name(), "Map1");
  EXPECT_EQ(game->map()->NbIA(), 1);
  for (int i = 0; i < 120; ++i) scene.world.Step(kFrame);

  std::vector<std::string> errors;
  for (const auto& line : log.Lines())
    if (line.level == engine::LogLevel::Error) errors.push_back(line.text);
  // The streamed text is evaluated only when the expectation fails, so front() is never called on
  // an empty list.
  EXPECT_TRUE(errors.empty()) << errors.size() << " errors, the first: " << errors.front();
}

