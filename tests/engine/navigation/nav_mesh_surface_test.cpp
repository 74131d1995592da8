/*
 * Checks how a surface turns the box colliders below its object into a navigation mesh, and where
 * that mesh comes from: a build, the shared cache or a baked file. Each test lays out boxes under
 * a map root and then adds the surface, which builds as soon as the root is switched on. The
 * results are read back through the world's navigation system. The cache is shared by all worlds
 * in the process, so tests with a fixed key that expect a fresh build or load first remove its
 * entry.
 */
#include "engine/navigation/nav_mesh_surface.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/core/log.h"
#include "engine/data/resources.h"
#include "engine/navigation/nav_mesh_file.h"
#include "engine/navigation/nav_mesh_cache.h"
#include "engine/navigation/nav_mesh_system.h"
#include "engine/physics/box_collider.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/world.h"

using engine::NavMeshSurface;
using engine::NavMeshSystem;
using engine::SceneObject;
using engine::Vec3;
using engine::World;

namespace {

// Both the default layer of the boxes and the only one in the surface's mask, so a box given
// another layer is not collected.
constexpr int BUILDINGS = 12;

// A 40 x 40 m map root. Its surface is added last and configured while the root is
// inactive, as a template's fields are read before the creation step builds.
struct MapCopy {
  World world;
  // Created from world, which must therefore stay declared above it.
  SceneObject* root = world.CreateObject("Map");

  SceneObject* Box(SceneObject* parent, const Vec3& position, const Vec3& size, int layer = BUILDINGS) {
    SceneObject* o = world.CreateObject("box");
    o->SetParent(parent, false);
    o->SetLayer(layer);
    o->GetTransform().SetLocalPosition(position);
    o->AddComponent<engine::BoxCollider>()->size = size;
    return o;
  }
  // Call it after the boxes are placed: switching the root back on builds at once, with no step of
  // the world, and a box added later would not be in the mesh.
  NavMeshSurface* Surface(const std::string& key, engine::Vec2 size = engine::Vec2(40.0f)) {
    root->SetActive(false);
    auto* s = root->AddComponent<NavMeshSurface>();
    s->size = size;
    s->obstacleLayers = engine::LayerBit(BUILDINGS);
    s->cacheKey = key;
    root->SetActive(true);
    return s;
  }
  NavMeshSystem& Nav() { return world.GetSystem<NavMeshSystem>(); }
  // The 5 cm limit keeps a point in a hole from being matched to the mesh around it.
  bool Walkable(const Vec3& p) { return static_cast<bool>(Nav().SamplePosition(p, 0.05f)); }
};

}  // namespace

TEST(NavMeshSurface, BoxesOnObstacleLayersMakeHolesWithTheirScaleAndYaw) {
  // An entry left under this key would be used in place of a build from the layout below.
  engine::NavMeshCache::Shared().Remove("Test/SurfaceHoles");
  MapCopy map;
  // Under a grouping node: every descendant counts. 4 x 10 m footprint (size x scale),
  // turned 90 degrees: 10 m along X, 4 m along Z.
  SceneObject* blocks = map.world.CreateObject("Blocks");
  blocks->SetParent(map.root, false);
  SceneObject* tower = map.Box(blocks, Vec3(0, 4, 0), Vec3(4, 8, 2));
  tower->GetTransform().SetLocalScale(Vec3(1, 1, 5));
  tower->GetTransform().SetLocalEulerAngles(Vec3(0, 90, 0));
  map.Box(map.root, Vec3(12, 1, 12), Vec3(4, 2, 4), 0);  // default layer: walked over
  SceneObject* hidden = map.Box(map.root, Vec3(-12, 1, -12), Vec3(4, 2, 4));
  hidden->SetActive(false);  // switched-off scenery blocks nothing
  SceneObject* volume = map.Box(map.root, Vec3(12, 1, -12), Vec3(4, 2, 4));
  volume->GetComponent<engine::BoxCollider>()->isTrigger = true;  // a sensor, not a wall

  NavMeshSurface* surface = map.Surface("Test/SurfaceHoles");
  ASSERT_TRUE(surface->Built());
  ASSERT_NE(map.Nav().GetNavMesh(), nullptr);

  struct Case {
    Vec3 point;
    bool walkable;
  };
  // The tower covers x -5 to 5 and z -2 to 2. Without the turn, (4, 0, 0) would be walkable and
  // (0, 0, 4) blocked; without the scale, (4, 0, 0) would be walkable too. The last three points
  // lie where the default-layer, hidden and trigger boxes stand.
  const Case cases[] = {
      {Vec3(0, 0, 0), false},    {Vec3(4, 0, 0), false},  {Vec3(-4, 0, 0), false},
      {Vec3(0, 0, 4), true},     {Vec3(7, 0, 0), true},   {Vec3(-15, 0, 15), true},
      {Vec3(12, 0, 12), true},   {Vec3(-12, 0, -12), true}, {Vec3(12, 0, -12), true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(map.Walkable(c.point), c.walkable) << "at " << c.point.x << ", " << c.point.z;
  }
}

TEST(NavMeshSurface, CopiesWithOneKeyShareOneMesh) {
  auto& cache = engine::NavMeshCache::Shared();
  cache.Remove("Test/SurfaceShared");
  MapCopy first, second;
  first.Box(first.root, Vec3(0, 4, 0), Vec3(10, 8, 10));
  second.Box(second.root, Vec3(0, 4, 0), Vec3(10, 8, 10));
  ASSERT_TRUE(first.Surface("Test/SurfaceShared")->Built());
  // Counted after the first build, so the second copy has to leave it unchanged.
  const size_t entries = cache.Size();
  ASSERT_TRUE(second.Surface("Test/SurfaceShared")->Built());
  // Compares pointers: an equal mesh built a second time would not pass.
  EXPECT_EQ(second.Nav().GetNavMesh(), first.Nav().GetNavMesh()) << "the second copy reuses the first build";
  EXPECT_EQ(cache.Size(), entries);
  EXPECT_FALSE(second.Walkable(Vec3(0, 0, 0)));
}

TEST(NavMeshSurface, WithoutAKeyTheLayoutItselfPicksTheMesh) {
  // Two equal layouts and one with its box 10 m further along X. With an empty key, the first two
  // must share a mesh and the third must get its own.
  MapCopy a, b, other;
  a.Box(a.root, Vec3(0, 4, 0), Vec3(6, 8, 6));
  b.Box(b.root, Vec3(0, 4, 0), Vec3(6, 8, 6));
  other.Box(other.root, Vec3(10, 4, 0), Vec3(6, 8, 6));
  ASSERT_TRUE(a.Surface("")->Built());
  ASSERT_TRUE(b.Surface("")->Built());
  ASSERT_TRUE(other.Surface("")->Built());
  EXPECT_EQ(a.Nav().GetNavMesh(), b.Nav().GetNavMesh());
  EXPECT_NE(a.Nav().GetNavMesh(), other.Nav().GetNavMesh());
  EXPECT_FALSE(other.Walkable(Vec3(10, 0, 0)));
  EXPECT_TRUE(other.Walkable(Vec3(0, 0, 0)));
}

TEST(NavMeshSurface, AFailedBuildIsReportedWithItsKey) {
  engine::LogCapture log;
  MapCopy bad;
  // An area of zero size cannot be built, which forces the failure.
  NavMeshSurface* surface = bad.Surface("Test/SurfaceBroken", engine::Vec2(0.0f));
  EXPECT_FALSE(surface->Built());
  EXPECT_EQ(bad.Nav().GetNavMesh(), nullptr);
  bool named = false;
  // Level, key and component name must all appear in the same line; spread over several lines they
  // do not count.
  for (const engine::LogLine& line : log.Lines())
    named |= line.level == engine::LogLevel::Error && line.text.find("Test/SurfaceBroken") != std::string::npos &&
             line.text.find("NavMeshSurface") != std::string::npos;
  EXPECT_TRUE(named);
}

TEST(NavMeshSurface, LoadsTheBakedFileOfItsKeyUnderTheDataRoot) {
  namespace fs = std::filesystem;
  // The process id keeps test runs at the same time out of each other's folder.
  const fs::path root = fs::temp_directory_path() / ("navmesh-surface-test-" + std::to_string(::getpid()));
  // The folder part of the key has to exist, as opening a file for writing does not create it.
  fs::create_directories(root / "Test");
  engine::NavMeshCache::Shared().Remove("Test/SurfaceBaked");
  // Used by both copies, so the baked mesh fits the second map as well. The data root is set
  // before the surface exists, because the surface looks for its file when it builds.
  auto layout = [&](MapCopy& map) {
    map.world.GetSystem<engine::Resources>().SetRoot(root);
    map.Box(map.root, Vec3(0, 4, 0), Vec3(10, 8, 10));
  };

  // Only a plain resource path names a file; nothing may leave the root.
  struct KeyCase {
    const char* key;
    bool file;
  };
  const KeyCase keys[] = {{"Test/SurfaceBaked", true}, {"Maps/Map-0_b", true}, {"", false},
                          {"../Maps/Map0", false},     {"/etc/x", false},      {"Maps//Map0", false},
                          {"Maps/Map0/", false},       {"Maps/./Map0", false}, {"Maps\\Map0", false}};
  {
    MapCopy map;
    layout(map);
    NavMeshSurface* s = map.root->AddComponent<NavMeshSurface>();
    for (const KeyCase& c : keys) {
      s->cacheKey = c.key;
      // The extension is added to the whole key, so Test/SurfaceBaked becomes
      // Test/SurfaceBaked.navmesh under the root. A refused key gives an empty path.
      EXPECT_EQ(s->BakedFile(), c.file ? root / (std::string(c.key) + ".navmesh") : fs::path()) << c.key;
    }
  }

  // Bake from what a first copy collects, then a fresh process (an empty cache) loads it.
  {
    MapCopy map;
    layout(map);
    NavMeshSurface* built = map.Surface("Test/SurfaceBaked");
    ASSERT_TRUE(built->Built());
    // No file has been written yet, so this mesh can only come from a build.
    EXPECT_FALSE(built->FromBakedFile());
    engine::NavMeshBuildInput input;
    engine::NavMeshBuildSettings settings;
    built->CollectBuild(input, settings);
    std::string error;
    const std::vector<uint8_t> bytes = engine::BakeNavMesh(input, settings, error);
    ASSERT_FALSE(bytes.empty()) << error;
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before the second copy opens it.
    std::ofstream(built->BakedFile(), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // With the entry still there, the second copy would reuse the first one's build and the file
  // would go untested.
  engine::NavMeshCache::Shared().Remove("Test/SurfaceBaked");
  MapCopy again;
  layout(again);
  NavMeshSurface* loaded = again.Surface("Test/SurfaceBaked");
  EXPECT_TRUE(loaded->Built());
  EXPECT_TRUE(loaded->FromBakedFile());
  EXPECT_FALSE(again.Walkable(Vec3(0, 0, 0)));
  EXPECT_TRUE(again.Walkable(Vec3(15, 0, 15)));
  // The cache outlives this test, so the entry is dropped together with the file it came from.
  engine::NavMeshCache::Shared().Remove("Test/SurfaceBaked");
  fs::remove_all(root);
}
