#pragma once
#include <vector>

#include "engine/core/math.h"
#include "foundation/qv_singleton.h"

// A marker; Point is the world position of its node.
class WayPoint : public QVBehaviour {
 public:
  engine::Vec3 Point() const;
};

// The player's spawn point (added to one waypoint by the layout).
class SpawnPoint : public QVBehaviour {
 public:
  engine::Vec3 Point() const;
};

class WayPoints : public QVSingleton<WayPoints> {
 public:
  WayPoint* RandomWaypoint() const;
  std::vector<WayPoint*> RandomOrderWaypoints() const;
  const std::vector<engine::Ref<WayPoint>>& All() const { return _waypoints; }

 protected:
  void Awake() override;

 private:
  std::vector<engine::Ref<WayPoint>> _waypoints;
};
