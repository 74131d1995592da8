/*
 * Gathers the enabled waypoints below this node once, in Awake, and hands them out at random,
 * singly or as a shuffled list. Draws use the world's generator.
 */
#include "game/way_points.h"

#include "engine/scene/world.h"

engine::Vec3 WayPoint::Point() const { return GetTransform().Position(); }

engine::Vec3 SpawnPoint::Point() const { return GetTransform().Position(); }

void WayPoints::Awake() {
  // Each map copy brings its own waypoint set; it replaces the previous map's.
  ResetInstance();
  QVSingleton<WayPoints>::Awake();
  _waypoints.clear();
  for (WayPoint* w : Owner().GetComponentsInChildren<WayPoint>())
    if (w->Enabled()) _waypoints.emplace_back(w);
}

WayPoint* WayPoints::RandomWaypoint() const {
  // An empty set has nothing to draw from, so callers must handle null.
  if (_waypoints.empty()) return nullptr;
  const int n = static_cast<int>(_waypoints.size());
  return _waypoints[static_cast<size_t>(GetWorld().Rng().Range(0, n))].Get();
}

std::vector<WayPoint*> WayPoints::RandomOrderWaypoints() const {
  std::vector<size_t> remaining(_waypoints.size());
  for (size_t i = 0; i < remaining.size(); ++i) remaining[i] = i;
  std::vector<WayPoint*> out;
  out.reserve(remaining.size());
  auto& rng = GetWorld().Rng();
  // Draws indices without repeats: from 0, 1, 2, a pick of 1 takes waypoint 1 and leaves 0, 2.
  // References that no longer resolve are skipped, so the result can be shorter than the set.
  while (!remaining.empty()) {
    const auto pick = static_cast<size_t>(rng.Range(0, static_cast<int>(remaining.size())));
    if (WayPoint* w = _waypoints[remaining[pick]].Get()) out.push_back(w);
    remaining.erase(remaining.begin() + static_cast<std::ptrdiff_t>(pick));
  }
  return out;
}
