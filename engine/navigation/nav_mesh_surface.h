#pragma once
// NavMeshSurface: builds (or takes from the process-wide cache) the navigation mesh
// of the level it sits on, when it is created. Ground is one rectangle; obstacles
// are the box colliders among its descendants on `obstacleLayers`.
#include <limits>
#include <string>

#include "engine/core/math.h"
#include "engine/physics/physics_query.h"
#include "engine/scene/component.h"

namespace engine {

class NavMeshSurface : public Component {
 public:
  Vec3 center{0.0f};        // world centre of the walkable ground
  Vec2 size{200.0f, 200.0f};  // extent along X and Z [m]
  LayerMask obstacleLayers = 0;
  std::string cacheKey;     // one mesh per key (the map template's path)
  float cellSize = 0.3f;
  float agentRadius = 0.5f;
  // Agents the crowd holds at once (crowd-steered agents near the focus).
  int maxAgents = 12288;
  // Handed to NavMeshSystem::SetCrowdRange: crowd-steered agents farther than
  // this from the focus walk by corners. +infinity: every one in the crowd. [Units: m]
  float crowdRange = std::numeric_limits<float>::infinity();

  bool Built() const { return _built; }

 protected:
  void Awake() override;

 private:
  bool _built = false;
};

}  // namespace engine
