#pragma once
// NavMeshSurface: builds (or takes from the process-wide cache) the navigation mesh
// of the level it sits on, when it is created. Ground is one rectangle; obstacles
// are the box colliders among its descendants on `obstacleLayers`.
//
// With a `cacheKey` that is a resource path ("Maps/Map0"), the mesh is loaded
// from the baked file "<data root>/<cacheKey>.navmesh" when that file was baked
// from the same input and settings (tools/nav_bake writes them); otherwise it
// is built.
#include <filesystem>
#include <limits>
#include <string>

#include "engine/core/math.h"
#include "engine/navigation/nav_mesh_build_input.h"
#include "engine/navigation/nav_mesh_build_settings.h"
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
  // The mesh came from the baked file, not from a build.
  bool FromBakedFile() const { return _fromBakedFile; }

  // What the mesh is built from, as the surface stands now.
  void CollectBuild(NavMeshBuildInput& input, NavMeshBuildSettings& settings) const;
  // "<data root>/<cacheKey>.navmesh", or empty when the key is not a plain
  // resource path (letters, digits, '_', '-', '/'-separated names) or there is
  // no data root.
  std::filesystem::path BakedFile() const;

 protected:
  void Awake() override;

 private:
  bool _built = false;
  bool _fromBakedFile = false;
};

}  // namespace engine
