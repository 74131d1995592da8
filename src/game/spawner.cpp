/*
 * Places dinosaurs on the current map while the game is in the Playing state. Each change to
 * Playing adds a repeating timer and scatters a starting group. The shorter Spawn overloads fill
 * in a radius, a centre or a weighted choice of template, and all end in the overload that takes a
 * template. That one checks state, cap and map, then looks for a free point and counts what it
 * created.
 */
#include "game/spawner.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/core/log.h"
#include "engine/navigation/nav_mesh_system.h"
#include "engine/data/template.h"
#include "engine/scene/world.h"
#include "game/game.h"
#include "game/map.h"

void Spawner::Start() {
  // Subscribing here, after the Game's own start step, skips the launch-time
  // Playing/Home pair, when no map exists yet.
  if (auto* g = game()) {
    g->onStateChange.Subscribe(this, [this](States s) { OnStateChange(s); });
  } else {
    engine::log::Error("Spawner: no Game to follow");
  }
}

void Spawner::OnStateChange(States s) {
  if (s != States::Playing) return;
  if (_spawnRate > 0) {
    // One more timer per level, never stopped: each keeps its own phase.
    const float delay = GetWorld().Rng().Range(0.0f, _spawnRate);
    InvokeRepeating("Spawn" + std::to_string(_timers++), delay, _spawnRate, [this] { Spawn(); });
  }
  StartSpawn();
}

namespace {
// Farther than this from the navigation mesh a point is inside a building. [Units: m]
constexpr float OPEN_GROUND_TOLERANCE = 0.3f;

bool OnOpenGround(const engine::NavMeshSystem& nav, const engine::Vec3& p) {
  // The search is widened by the point's height so that a raised candidate still finds the ground;
  // only the horizontal offset then decides. At height 2 the search reaches 2.3 m, yet a hit 0.5 m
  // to the side is refused.
  const auto hit = nav.SamplePosition(p, OPEN_GROUND_TOLERANCE + std::abs(p.y));
  return hit && std::hypot(hit->position.x - p.x, hit->position.z - p.z) < OPEN_GROUND_TOLERANCE;
}
}  // namespace

engine::SceneObject* Spawner::Spawn() { return Spawn(_spawnRadius, GetTransform().Position()); }

engine::SceneObject* Spawner::SpawnAtPos(const engine::Vec3& position) { return Spawn(_spawnRadius, position); }

engine::SceneObject* Spawner::Spawn(float radius, const engine::Vec3& position) {
  int64_t total = 0;  // 32-bit weights from data may add up past the int range
  for (int32_t w : _chancesToSpawn) total += w;
  if (total <= 0 || total > std::numeric_limits<int32_t>::max()) {
    engine::log::Error("Spawner: spawn weights add up to " + std::to_string(total) +
                       " (expected 1.." + std::to_string(std::numeric_limits<int32_t>::max()) + "); nothing to spawn");
    return nullptr;
  }
  // Walks the weights until the draw drops below zero. With weights 50, 30, 20 and a draw of 65:
  // 65 - 50 = 15, then 15 - 30 = -15, so index 1 is chosen.
  int r = GetWorld().Rng().Range(0, static_cast<int>(total));
  size_t index = 0;
  for (; index < _chancesToSpawn.size(); ++index) {
    r -= _chancesToSpawn[index];
    if (r < 0) break;
  }
  // Reached when there are more weights than templates and the draw lands on one of the extra
  // weights.
  if (index >= _objectsToSpawn.size()) {
    engine::log::Error("Spawner: weight " + std::to_string(index) + " has no template to spawn");
    return nullptr;
  }
  return Spawn(_objectsToSpawn[index], radius, position);
}

engine::SceneObject* Spawner::Spawn(const engine::TemplateRef<engine::SceneObject>& tpl, float radius,
                                    const engine::Vec3& position) {
  Game* g = game();
  // Timers keep firing after a level ends; this check makes those calls do nothing until the game
  // is Playing again.
  if (!g || g->state() != States::Playing) return nullptr;
  if (_limitToSpawn != 0 && _cpt >= _limitToSpawn) return nullptr;
  Map* map = g->map();
  if (!map) {
    engine::log::Error("Spawner: no map to spawn on");
    return nullptr;
  }
  auto& rng = GetWorld().Rng();
  const auto* nav = GetWorld().FindSystem<engine::NavMeshSystem>();
  // A navigation system with no mesh loaded counts as none, otherwise every candidate would fail
  // the open ground test.
  if (nav && !nav->GetNavMesh()) nav = nullptr;
  engine::Vec3 candidate;
  bool inside = false;
  for (int tries = 0; tries < MAX_BOUNDS_TRIES && !inside; ++tries) {
    // For a centre at x 10, z 5, a radius of 10 and a draw of (0.5, -0.2), the candidate lies at x
    // 15, z 3.
    const engine::Vec2 c = rng.InsideUnitCircle();
    // Twice the centre's height, as the level data expects.
    candidate = engine::Vec3(position.x + c.x * radius, 2 * position.y, position.z + c.y * radius);
    inside = map->IsInBounds(candidate) && (!nav || OnOpenGround(*nav, candidate));
  }
  if (!inside) {
    engine::log::Debug("Spawner: no point within " + std::to_string(radius) + " m of (" + std::to_string(position.x) +
                       ", " + std::to_string(position.z) + ") lies inside the map; nothing spawned");
    return nullptr;
  }
  engine::InstantiateOptions options;
  options.position = candidate;
  options.parent = &map->Owner();
  engine::SceneObject* o = engine::Instantiate(GetWorld(), tpl.tpl, options);
  if (o) ++_cpt;
  return o;
}

void Spawner::StartSpawn() {
  const engine::Vec3 centre = GetTransform().Position();
  // A failed attempt is not repeated, so fewer than _spawnAtStart may appear.
  for (int i = 0; i < _spawnAtStart; ++i) Spawn(_spawnRadiusStart, centre);
}
