// How the game plays on the committed maps: closed edges, leaders and herds that
// slide along walls and buildings, settled herds that keep their members apart
// and in their colour, spawns that never land inside a building.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "control/scenery.h"
#include "engine/navigation/nav_mesh_agent.h"
#include "engine/navigation/nav_mesh_path.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/collider.h"
#include "engine/render/mesh_renderer.h"
#include "game/player.h"
#include "game/spawner.h"
#include "herd/dino_leader.h"
#include "maps/game_scene.h"
#include "progression/colors_data.h"

using engine::Vec3;

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kBuildingsLayer = 12;

std::string Where(Vec3 p) { return "(" + std::to_string(p.x) + ", " + std::to_string(p.z) + ")"; }

float Flat(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

float BodyRadius(const DinoFollower& f) {
  const auto* c = f.Owner().GetComponent<engine::Collider>();
  return c ? c->Shape(f.GetTransform().LossyScale()).radius : 0.5f;
}

// The footprints of the map's obstacles (buildings, islands and the edge).
std::vector<engine::Bounds> Obstacles(const Map& map) {
  std::vector<engine::Bounds> out;
  for (engine::BoxCollider* box : map.Owner().GetComponentsInChildren<engine::BoxCollider>(true))
    if (box->Owner().Layer() == kBuildingsLayer) out.push_back(box->WorldBounds());
  return out;
}

// Whether `p` stands on the footprint of `b`, edges included, or more than
// `margin` inside it.
bool InsideFootprint(const engine::Bounds& b, Vec3 p, float margin = 0) {
  return std::abs(p.x - b.center.x) <= b.extents.x - margin && std::abs(p.z - b.center.z) <= b.extents.z - margin;
}

// A map copy in the scene whose level layout has run, and the player's leader on it.
class OnMap : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    ASSERT_NE(scene.root, nullptr) << scene.error;
    scene.world.Step(kFrame);
    game = scene.GetGame();
    ASSERT_NE(game, nullptr);
    const std::string path = GetParam();
    if (path == "Maps/Map1") {
      // The water map, as the game rebuilds it for a water dinosaur.
      game->biome = 1;
      game->Reset();
      scene.world.Step(kFrame);
      map = game->map();
    } else if (path != "Maps/Map0") {
      // A copy without the level layout, enough for its geometry.
      map = scene.Place(path);
      scene.world.Step(kFrame);
    } else {
      map = game->map();
    }
    ASSERT_NE(map, nullptr) << scene.error;
    ASSERT_EQ(map->Owner().Name(), path.substr(path.rfind('/') + 1));
    Character* c = QVBehaviour::player()->GetCharacter();
    ASSERT_NE(c, nullptr);
    leader = c->Leader();
    ASSERT_NE(leader, nullptr);
  }

  // `n` of the map's neutral dinosaurs of value 1 join the leader, standing at `at`.
  void Recruit(int n, Vec3 at) {
    for (DinoFollower* f : Followers(map->Owner())) {
      if (n == 0) break;
      if (f->Value() != 1 || f->HasLeader()) continue;
      f->GetTransform().SetPosition(at);
      f->JoinTeam(leader);
      --n;
    }
    ASSERT_EQ(n, 0) << "not enough neutral dinosaurs on the map";
  }

  bool Inside(Vec3 p) const {
    constexpr float kTolerance = 0.05f;
    return p.x >= map->XMin() - kTolerance && p.x <= map->XMax() + kTolerance && p.z >= map->ZMin() - kTolerance &&
           p.z <= map->ZMax() + kTolerance;
  }

  // Steers the leader toward `yaw` for `seconds`, checking every frame that the
  // leader and its herd stay inside the map.
  void Steer(float yaw, float seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
      leader->RotateToward(yaw);
      scene.world.Step(kFrame);
      ASSERT_TRUE(Inside(leader->GetTransform().Position())) << Where(leader->GetTransform().Position());
      for (const auto& m : leader->Followers())
        if (const DinoFollower* f = m.Get()) {
          ASSERT_TRUE(Inside(f->GetTransform().Position())) << f->Owner().Name() << " left the map at "
                                                           << Where(f->GetTransform().Position());
        }
    }
  }

  GameScene scene;
  Game* game = nullptr;
  Map* map = nullptr;
  DinoLeader* leader = nullptr;
};

std::string MapName(const ::testing::TestParamInfo<const char*>& info) {
  std::string name = info.param;
  name.erase(std::remove(name.begin(), name.end(), '/'), name.end());
  return name;
}

}  // namespace

// ---- the edge ----

class ClosedEdge : public OnMap {};

TEST_P(ClosedEdge, EveryStretchOfTheEdgeIsAVisibleWallAndTheMeshEndsThere) {
  const std::vector<engine::Bounds> obstacles = Obstacles(*map);
  auto walled = [&](Vec3 p) {
    return std::any_of(obstacles.begin(), obstacles.end(), [&](const engine::Bounds& b) { return InsideFootprint(b, p); });
  };
  for (float along = -95; along <= 95; along += 2.5f) {
    for (Vec3 p : {Vec3(map->XMax() + 0.3f, 0, along), Vec3(map->XMin() - 0.3f, 0, along),
                   Vec3(along, 0, map->ZMax() + 0.3f), Vec3(along, 0, map->ZMin() - 0.3f)})
      EXPECT_TRUE(walled(p)) << "no wall just outside the bounds at " << Where(p);
  }
  int visible = 0;
  for (Building* b : map->Owner().GetComponentsInChildren<Building>(true))
    if (b->Owner().Name().rfind("Wall", 0) == 0 || b->Owner().Name().rfind("Shore", 0) == 0)
      visible += b->Meshes().empty() ? 0 : 1;
  EXPECT_EQ(visible, 4) << "four drawn sides";

  // Nothing walkable outside: the nearest mesh point to a spot beyond the wall,
  // and the end of a path there, lie inside.
  const Vec3 centre(0, 0, 0);
  for (Vec3 out : {Vec3(120, 0, 10), Vec3(-10, 0, -130), Vec3(110, 0, 110)}) {
    if (auto hit = scene.Nav().SamplePosition(out, 100.0f)) {
      EXPECT_TRUE(Inside(hit->position)) << "mesh outside the map at " << Where(hit->position);
    }
    engine::NavMeshPath path;
    if (scene.Nav().CalculatePath(centre, out, path) && !path.Corners().empty()) {
      EXPECT_NE(path.Status(), engine::NavMeshPathStatus::Complete) << Where(out);
      EXPECT_TRUE(Inside(path.Corners().back())) << Where(path.Corners().back());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Committed, ClosedEdge,
                         ::testing::Values("Maps/Map0", "Maps/Map1", "MapsAB/Map0", "MapsAB/Map1"), MapName);

// ---- sliding along walls ----

class Sliding : public OnMap {};

TEST_P(Sliding, ALeaderSteeredIntoACornerSlidesOutAlongTheWallAndItsHerdFollows) {
  game->state(States::Playing);
  const Vec3 corner(map->XMax(), 0, map->ZMax());
  leader->GetTransform().SetPosition(corner - Vec3(10, 0, 10));
  Recruit(30, corner - Vec3(14, 0, 14));

  // Straight into the corner: the walls hold it there.
  ASSERT_NO_FATAL_FAILURE(Steer(45, 3));
  Vec3 p = leader->GetTransform().Position();
  EXPECT_LT(Flat(p, corner), 1.5f) << "the leader reached the corner: " << Where(p);
  EXPECT_LE(p.x, map->XMax() - 0.5f) << "the wall stopped the body";
  EXPECT_LE(p.z, map->ZMax() - 0.5f);

  // Steered 30 degrees into the east wall: it slides along it, out of the corner.
  ASSERT_NO_FATAL_FAILURE(Steer(150, 2));
  const Vec3 slid = leader->GetTransform().Position();
  EXPECT_LT(slid.z, p.z - 8) << "slid only from " << Where(p) << " to " << Where(slid);
  EXPECT_GT(slid.x, map->XMax() - 1.5f) << "it stayed along the wall";

  // Steered away: within 2 s no member is left behind in the corner.
  ASSERT_NO_FATAL_FAILURE(Steer(225, 2));
  for (const auto& m : leader->Followers()) {
    const DinoFollower* f = m.Get();
    ASSERT_NE(f, nullptr);
    EXPECT_GT(Flat(f->GetTransform().Position(), corner), 8.0f)
        << f->Owner().Name() << " is still pinned in the corner at " << Where(f->GetTransform().Position());
  }
}

INSTANTIATE_TEST_SUITE_P(Committed, Sliding, ::testing::Values("Maps/Map0", "Maps/Map1"), MapName);

// ---- buildings ----

class Buildings : public OnMap {
 protected:
  // The building nearest the map's centre.
  engine::Bounds NearBuilding() const {
    std::vector<engine::Bounds> all;
    for (Building* b : map->Owner().GetComponentsInChildren<Building>(true))
      if (auto* box = b->Owner().GetComponent<engine::BoxCollider>(); box && b->Owner().Name().rfind("Building", 0) == 0)
        all.push_back(box->WorldBounds());
    EXPECT_FALSE(all.empty());
    return *std::min_element(all.begin(), all.end(), [](const auto& a, const auto& b) {
      return glm::length(a.center) < glm::length(b.center);
    });
  }
};

TEST_P(Buildings, AMemberCaughtInsideABuildingWalksOutAndRejoinsItsHerd) {
  const engine::Bounds b = NearBuilding();
  const Vec3 ground(b.center.x, 0, b.center.z);
  // Its leader near enough for the member to walk, and far enough for its agent.
  for (float beyond : {6.0f, 16.0f}) {
    SCOPED_TRACE("leader " + std::to_string(beyond) + " m beyond the building");
    // The leader stands still (Home: nothing runs) beside the building.
    leader->GetTransform().SetPosition(ground + Vec3(b.extents.x + beyond, 0, 0));
    Recruit(1, ground);
    DinoFollower* f = leader->Followers().back().Get();
    ASSERT_NE(f, nullptr);
    for (int i = 0; i < 240; ++i) scene.world.Step(kFrame);
    EXPECT_FALSE(InsideFootprint(b, f->GetTransform().Position(), 0.1f)) << Where(f->GetTransform().Position());
    EXPECT_LE(f->DistToLeader(), f->RestDistance() + 0.5f) << Where(f->GetTransform().Position());
  }
}

TEST_P(Buildings, NewMembersOfAWinnerNextToABuildingNeverStartInsideIt) {
  game->state(States::Playing);
  Spawner* spawner = game->spawner.Get();
  ASSERT_NE(spawner, nullptr);
  const engine::Bounds b = NearBuilding();
  const std::vector<engine::Bounds> obstacles = Obstacles(*map);
  for (int i = 0; i < 40; ++i) {
    engine::SceneObject* o = spawner->SpawnAtPos(Vec3(b.center.x + b.extents.x, 0, b.center.z));
    ASSERT_NE(o, nullptr) << "open ground lies within the spawn radius";
    const Vec3 p = o->GetTransform().Position();
    for (const engine::Bounds& ob : obstacles)
      EXPECT_FALSE(InsideFootprint(ob, p, 0.01f)) << "spawned inside at " << Where(p);
  }
}

INSTANTIATE_TEST_SUITE_P(City, Buildings, ::testing::Values("Maps/Map0"), MapName);

// ---- settled herds ----

class SettledHerd : public OnMap {};

TEST_P(SettledHerd, KeepsItsMembersApartAroundAndBehindTheLeaderInItsColour) {
  // A rival's colour from the palette, as the layout gives one.
  leader->Color(ColorsData::Instance()->colors.at(2));
  const Vec3 at = leader->GetTransform().Position();
  // Everyone piled onto a few spots behind the leader, the worst start.
  int n = 0;
  for (DinoFollower* f : Followers(map->Owner())) {
    f->GetTransform().SetPosition(at + Vec3(0.1f * static_cast<float>(n % 4), 0, -2.0f));
    f->JoinTeam(leader);
    ++n;
  }
  ASSERT_GE(leader->FollowerCount(), 100);
  // Home: the leader stands still while its herd settles.
  for (int i = 0; i < 8 * 60; ++i) scene.world.Step(kFrame);

  std::vector<const DinoFollower*> members;
  for (const auto& m : leader->Followers()) members.push_back(m.Get());
  for (const DinoFollower* f : members) {
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(f->Agent() && f->Agent()->Enabled()) << f->Owner().Name() << " is still chasing";
    // The rim of a resting crowd may stand a step out while it keeps its room.
    EXPECT_LT(f->DistToLeader(), DinoFollower::DIST_BEFORE_NAVMESH) << f->Owner().Name() << " has not settled";
  }
  int worstPair = 0;
  float worst = 0;
  for (size_t i = 0; i < members.size(); ++i)
    for (size_t j = i + 1; j < members.size(); ++j) {
      const float ri = BodyRadius(*members[i]), rj = BodyRadius(*members[j]);
      const float d = Flat(members[i]->GetTransform().Position(), members[j]->GetTransform().Position());
      const float overlap = (ri + rj - d) / std::min(ri, rj);
      if (overlap > worst) worst = overlap, worstPair = static_cast<int>(i);
    }
  EXPECT_LE(worst, 1.0f / 3) << "two bodies overlap by " << worst << " of a radius, one of them "
                              << members[static_cast<size_t>(worstPair)]->Owner().Name();
  // Clear of the leader too, and mostly behind it (it faces +Z).
  int behind = 0;
  for (const DinoFollower* f : members) {
    const Vec3 p = f->GetTransform().Position();
    EXPECT_GT(Flat(p, leader->GetTransform().Position()), BodyRadius(*f)) << f->Owner().Name();
    behind += p.z < at.z;
  }
  EXPECT_GT(behind * 2, static_cast<int>(members.size())) << "most of the herd trails its leader";

  // Every part of every body wears the herd colour, eyes, shadows and a playable
  // dinosaur's markings ("Accent" parts) excepted.
  const engine::Color herd = leader->Color();
  std::vector<const Dino*> dinos(members.begin(), members.end());
  dinos.push_back(leader);
  for (const Dino* d : dinos)
    for (const engine::MeshRenderer* r : d->Owner().GetComponentsInChildren<engine::MeshRenderer>(true)) {
      auto expect = [&](const std::string& part, const engine::Color& drawn) {
        if (part.rfind("Eye", 0) == 0 || part.rfind("Accent", 0) == 0 || part == "Shadow" || part == "Ring" ||
            part == "Blinker")
          return;
        EXPECT_EQ(drawn, herd) << d->Owner().Name() << "'s " << part;
      };
      if (r->parts.empty()) expect(r->Owner().Name(), r->GetColor());
      for (const engine::MeshPart& p : r->parts) expect(p.name, r->ColorOf(p));
    }
}

INSTANTIATE_TEST_SUITE_P(Committed, SettledHerd, ::testing::Values("Maps/Map0", "Maps/Map1"), MapName);
