/*
 * Gathers a level's ground rectangle and box colliders into build input when the component awakes,
 * then has the world's navigation system load or build the mesh and install it. Awake ties the
 * steps together: collect, choose a key, set the crowd range, request the mesh, record the
 * outcome.
 */
#include "engine/navigation/nav_mesh_surface.h"

#include <cmath>
#include <cstdio>

#include "engine/core/log.h"
#include "engine/data/resources.h"
#include "engine/navigation/nav_mesh_build_input.h"
#include "engine/navigation/nav_mesh_build_settings.h"
#include "engine/navigation/nav_mesh_system.h"
#include "engine/physics/box_collider.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/world.h"

namespace engine {

namespace {

// Starts at the children, so colliders on `node` itself are not taken. An inactive child drops its
// whole subtree, while one on another layer is only skipped and its children are still visited.
void CollectObstacles(const SceneObject& node, LayerMask mask, std::vector<NavMeshObstacleBox>& out) {
  for (int i = 0; i < node.ChildCount(); ++i) {
    const SceneObject& child = node.Child(i);
    // Switched-off scenery blocks nothing.
    if (!child.ActiveSelf()) continue;
    if (LayerBit(child.Layer()) & mask) {
      const Transform& ct = child.GetTransform();
      const Vec3 scale = glm::abs(ct.LossyScale());
      const Quat rotation = ct.Rotation();
      for (BoxCollider* box : child.GetComponents<BoxCollider>()) {
        if (!box->Enabled() || box->isTrigger) continue;
        NavMeshObstacleBox o;
        o.center = ct.TransformPoint(box->center);
        // Mirrored objects have negative scale, hence the absolute values: size 4 at scale -2
        // gives a half extent of 4.
        o.halfExtents = glm::abs(box->size) * scale * 0.5f;
        // Obstacles are extruded footprints: only the turn about the vertical axis counts.
        o.yawDegrees = YawOf(Forward(rotation));
        out.push_back(o);
      }
    }
    CollectObstacles(child, mask, out);
  }
}

// The key names a file under the data root: nothing that could leave it.
bool PlainResourcePath(const std::string& key) {
  // Dots are not accepted below, which rules out "..". "Maps/Map0" passes; "/Maps", "Maps//Map0"
  // and "Maps/" do not.
  if (key.empty() || key.size() > 200) return false;
  bool nameStart = true;
  for (char c : key) {
    if (c == '/') {
      if (nameStart) return false;  // a leading '/' or an empty name
      nameStart = true;
      continue;
    }
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) return false;
    nameStart = false;
  }
  // Still at a name's start here means a trailing '/'.
  return !nameStart;
}

std::string FingerprintKey(uint64_t fingerprint) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "NavMeshSurface#%016llx", static_cast<unsigned long long>(fingerprint));
  return buf;
}

}  // namespace

void NavMeshSurface::CollectBuild(NavMeshBuildInput& input, NavMeshBuildSettings& settings) const {
  // Both outputs are reset first, so nothing the caller left in them survives.
  input = NavMeshBuildInput{};
  input.groundRects.push_back({center, size});
  CollectObstacles(Owner(), obstacleLayers, input.obstacles);
  settings = NavMeshBuildSettings{};
  settings.cellSize = cellSize;
  settings.agentRadius = agentRadius;
  settings.maxAgents = maxAgents;
}

std::filesystem::path NavMeshSurface::BakedFile() const {
  if (!PlainResourcePath(cacheKey)) return {};
  const std::filesystem::path& root = GetWorld().GetSystem<Resources>().Root();
  if (root.empty()) return {};
  return root / (cacheKey + ".navmesh");
}

void NavMeshSurface::Awake() {
  NavMeshBuildInput input;
  NavMeshBuildSettings settings;
  CollectBuild(input, settings);

  // Without a key, levels with the same input get the same fingerprint and so still share an
  // entry.
  const std::string key = cacheKey.empty() ? FingerprintKey(input.Fingerprint()) : cacheKey;
  NavMeshSystem& nav = GetWorld().GetSystem<NavMeshSystem>();
  // Set before the mesh, because installing it places the registered agents at once, and that
  // placement reads the range.
  nav.SetCrowdRange(crowdRange);
  NavMeshBuildResult r = nav.BuildOrGetCached(key, input, settings, BakedFile());
  _built = static_cast<bool>(r);
  _fromBakedFile = _built && r.fromBakedFile;
  // The system holds no mesh after a failure, and the level carries on without one.
  if (!_built) {
    log::Error("NavMeshSurface '" + Owner().Name() + "': navigation mesh '" + key + "' is not available: " +
               r.error);
  }
}

}  // namespace engine
