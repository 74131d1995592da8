#pragma once
// NavMeshBuildSettings: how a navigation mesh is voxelised and tiled, and how
// large its crowd may grow. A map's data carries them as a JSON object:
//
//   "navMesh": {"cellSize": 0.3, "agentRadius": 0.5, "tileSize": 64, "maxAgents": 4096}
//
// Every key is optional (its default below); an unknown key, a value of the
// wrong kind or out of range is an error that names the JSON path.
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace engine {

struct NavMeshBuildSettings {
  // ---- voxelisation ----
  float cellSize = 0.3f;    // width and depth of a voxel. [Units: m] [Limit: > 0]
  float cellHeight = 0.2f;  // height of a voxel. [Units: m] [Limit: > 0]

  // ---- the agent the mesh is made for ----
  float agentRadius = 0.5f;     // walls and obstacles keep this clearance. [Units: m] [Limit: >= 0]
  float agentHeight = 2.0f;     // lowest ceiling walked under. [Units: m] [Limit: >= 3 * cellHeight]
  float agentMaxClimb = 0.4f;   // highest step walked up or down. [Units: m] [Limit: >= 0]
  float agentMaxSlope = 45.0f;  // steepest walkable ground. [Units: degrees] [Limit: 0 <= value < 90]

  // ---- polygons ----
  // Side of a tile in cells. Tiles keep each piece within Detour's limits and
  // are built in parallel. [Limit: 16..1024]
  int tileSize = 64;
  // Islands smaller than this many cells squared are dropped. [Limit: >= 0] [Units: cells]
  float regionMinSize = 8.0f;
  // Regions smaller than this many cells squared merge into neighbours. [Limit: >= 0] [Units: cells]
  float regionMergeSize = 20.0f;
  // Longest polygon edge along a wall; 0 means no limit. [Units: m] [Limit: >= 0]
  float edgeMaxLength = 12.0f;
  // How far a simplified wall may stray from the voxel outline. [Units: cells] [Limit: >= 0]
  float edgeMaxError = 1.3f;
  // Spacing of height samples of the detail mesh; below 0.9 no samples. [Units: cells] [Limit: >= 0]
  float detailSampleDistance = 6.0f;
  // How far the detail mesh may stray from the voxels. [Units: cell heights] [Limit: >= 0]
  float detailSampleMaxError = 1.0f;

  // ---- run time ----
  // Capacity of the crowd: enabled agents beyond it are not placed (with an
  // error in the log). Memory is about 1.7 KB per slot, reserved up front.
  // [Limit: 1..65535]
  int maxAgents = 4096;
  // Worker threads of a build; 0 uses one per hardware thread. [Limit: 0..64]
  int buildThreads = 0;

  // Empty when every field is within its limits, otherwise a message naming the
  // first field out of range ("cellSize must be > 0, got -1").
  std::string Validate() const;

  // Reads `json` (an object) over the defaults. On failure returns nothing and
  // sets `error` to "<jsonPath>/<key>: <problem>".
  static std::optional<NavMeshBuildSettings> FromJson(const nlohmann::json& json, std::string& error,
                                                      std::string_view jsonPath = "");
  nlohmann::json ToJson() const;

  bool operator==(const NavMeshBuildSettings&) const = default;
};

}  // namespace engine
