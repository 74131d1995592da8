// dinoherd_nav_bake: bakes the navigation meshes of the level maps.
//
//   dinoherd_nav_bake DATA_DIR          writes DATA_DIR/Maps/Map<i>.navmesh for
//                                       every map template in DATA_DIR/Maps
//   dinoherd_nav_bake --check DATA_DIR  exits 1 unless every map's committed
//                                       file is what this build bakes and the game
//                                       loads it (a map regenerated without a
//                                       rebake, or the builder changed)
//
// Each map is placed in the game scene as the game places it, so the mesh is
// baked from exactly the input its NavMeshSurface collects at a level start.
// Rerun it after dinoherd_map_gen.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/data/resources.h"
#include "engine/data/template.h"
#include "engine/navigation/nav_mesh_file.h"
#include "engine/navigation/nav_mesh_surface.h"
#include "engine/prefs/preferences.h"
#include "engine/scene/world.h"
#include "game/game.h"
#include "game/map.h"
#include "register_components.h"

namespace fs = std::filesystem;

namespace {

// The baked maps: every template directly in Maps/.
std::vector<std::string> MapPaths(const fs::path& data) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(data / "Maps", ec))
    if (entry.path().extension() == ".json") out.push_back("Maps/" + entry.path().stem().string());
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<uint8_t> ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

int Run(const fs::path& data, bool check) {
  RegisterAllComponents();
  engine::World world;
  world.GetSystem<engine::Resources>().SetRoot(data);
  world.SetPreferences(engine::OpenPreferencesInMemory());
  std::string error;
  if (!engine::LoadScene(world, "Scenes/Game", &error) || !Game::Instance()) {
    std::fprintf(stderr, "dinoherd_nav_bake: the game scene does not load: %s\n", error.c_str());
    return 1;
  }
  int failures = 0;
  for (const std::string& path : MapPaths(data)) {
    Game* game = Game::Instance();
    if (Map* old = game->map()) world.DestroyImmediate(&old->Owner());
    engine::TemplatePtr tpl = world.GetSystem<engine::Resources>().LoadTemplate(path, &error);
    engine::SceneObject* copy = tpl ? engine::Instantiate(world, tpl, {.parent = &game->Owner()}, &error) : nullptr;
    auto* surface = copy ? copy->GetComponent<engine::NavMeshSurface>() : nullptr;
    if (!surface || surface->BakedFile().empty()) {
      std::fprintf(stderr, "dinoherd_nav_bake: %s: no navigation surface with a resource key%s%s\n", path.c_str(),
                   error.empty() ? "" : ": ", error.c_str());
      ++failures;
      continue;
    }
    engine::NavMeshBuildInput input;
    engine::NavMeshBuildSettings settings;
    surface->CollectBuild(input, settings);
    const std::vector<uint8_t> bytes = engine::BakeNavMesh(input, settings, error);
    const fs::path file = surface->BakedFile();
    if (bytes.empty()) {
      std::fprintf(stderr, "dinoherd_nav_bake: %s: %s\n", path.c_str(), error.c_str());
      ++failures;
    } else if (check) {
      if (ReadBytes(file) != bytes) {
        std::fprintf(stderr, "differs from what this build bakes: %s\n", file.c_str());
        ++failures;
      } else if (!surface->FromBakedFile()) {
        std::fprintf(stderr, "the game built %s instead of loading %s\n", path.c_str(), file.c_str());
        ++failures;
      }
    } else {
      std::ofstream o(file, std::ios::binary);
      o.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
      o.close();
      if (!o) {
        std::fprintf(stderr, "dinoherd_nav_bake: cannot write %s\n", file.c_str());
        ++failures;
        continue;
      }
      std::printf("%-40s %8zu bytes\n", file.c_str(), bytes.size());
    }
  }
  if (check && failures) std::fprintf(stderr, "rerun: dinoherd_nav_bake %s\n", data.c_str());
  return failures ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string first = argc > 1 ? argv[1] : "";
  const bool check = argc == 3 && first == "--check";
  if (!(argc == 2 && first != "--check" && first != "--help" && first != "-h") && !check) {
    std::fprintf(stderr, "usage: dinoherd_nav_bake DATA_DIR | --check DATA_DIR\n");
    return 2;
  }
  engine::log::SetStderrEnabled(false);
  return Run(check ? argv[2] : argv[1], check);
}
