#pragma once
// NavMeshSystem: a world's navigation mesh, the queries over it and its
// enabled NavMeshAgents: a DetourCrowd for those steered near the focus, and
// corner walkers (a path planned once per order) for the rest.
//
//   auto& nav = world.GetSystem<NavMeshSystem>();
//   NavMeshBuildResult r = nav.BuildOrGetCached("Maps/Map0", input, settings);
//   if (!r) log::Error("Maps/Map0: " + r.error);
//   if (auto hit = nav.SamplePosition(spawn, 2.0f)) object->GetTransform().SetPosition(hit->position);
//
// The frame: OnAfterUpdate runs in phase 3 of World::Step, after every
// component's Update, as a pipeline over the enabled agents. The system keeps
// what the pipeline reads and writes packed by agent slot (the walkers' state,
// each object's transform, the position last written into it and the last one
// read, and a copy of each agent's configuration taken in pass 1): the passes
// over every agent read its component once (pass 1; the crowd's few agents
// again in pass 2) and its object at most twice (to follow it, to write it;
// the write asks the object's parent chain whether anything moved it since
// pass 1 rather than computing its world position again: only the system
// writes transforms meanwhile):
//   1. per agent: follow an object that others moved (it is not where the
//      system last wrote it; see NavMeshAgent: slide or re-place), retry
//      placing an agent that is off the mesh, move it between the crowd and
//      corners by its distance to the focus, and take its configuration;
//   2. hand changed agent configuration to the crowd;
//   3. step the crowd (planning, steering, moving) by the frame's game time;
//   4. plan the corner walkers' pending orders (at most MAX_PLANS_PER_UPDATE,
//      oldest first) and push overlapping walkers apart (a uniform grid; a
//      pair of far walkers that both skip this update's step is left out);
//   5. per agent: step a corner walker (far ones on some updates only, see
//      FAR_STEP_FRAMES), then write its position into its object (world
//      position, height on the mesh) and turn the object toward its velocity.
//   At time scale 0 nothing steps (3, 4 and the walkers' steps in 5): agents
//   freeze and do not turn, orders wait; the objects are still written.
//
// Focus: the crowd only holds crowd-steered agents within CrowdRange() of the
// focus (horizontally; out again beyond CrowdRange() + CROWD_RANGE_SLACK).
// The focus is the point SetFocus gave, else where the main camera's view
// axis meets the ground (the mesh's lowest level), else its position; with
// neither, or an infinite range (the default), every crowd-steered agent is in
// the crowd. A crowd-steered agent that a full crowd cannot take walks by
// corners meanwhile when a range is set (an error in the log, once per agent),
// and stays off the mesh otherwise.
// No component code runs inside it, so agents cannot come or go mid-walk.
//
// Reach of queries: a start point (an agent, a path's start, a ray's start) is
// on the mesh when the mesh is within START_HALF_EXTENT_XZ horizontally and
// START_HALF_EXTENT_Y vertically of it; a destination is mapped to the nearest
// point of the whole mesh, however far.
//
// Changing the mesh (SetNavMesh) makes a new crowd: every enabled agent is
// placed again at its object's position and loses its path.
#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/navigation/nav_mesh.h"
#include "engine/navigation/nav_mesh_builder.h"
#include "engine/navigation/nav_mesh_hit.h"
#include "engine/navigation/nav_mesh_path.h"
#include "engine/scene/world.h"

namespace engine {

class NavMeshAgent;
namespace detail {
struct AgentCorners;
}

// Where the last OnAfterUpdate spent its time, for benchmarks and overlays.
struct NavMeshFrameStats {
  double followMs = 0;     // phase 1
  double configureMs = 0;  // phase 2
  double crowdMs = 0;      // phase 3 (DetourCrowd)
  double cornersMs = 0;    // phase 4 (corner walkers: plans and the push apart)
  double writeMs = 0;      // phase 5 (corner steps and writing the objects)
  int agents = 0;          // enabled agents
  int onMesh = 0;          // of which placed on the mesh
  int inCrowd = 0;         // of which in the crowd (the rest walk by corners)
  int plans = 0;           // corner paths planned in this update
  int plansWaiting = 0;    // corner orders left pending for a later update
};

class NavMeshSystem : public WorldSystem {
 public:
  // Half size of the box around a start point that must touch the mesh. [Units: m]
  static constexpr float START_HALF_EXTENT_XZ = 1.0f;
  static constexpr float START_HALF_EXTENT_Y = 2.0f;
  // An agent's object moved by others farther than this (horizontally) is followed. [Units: m]
  static constexpr float MOVED_TOLERANCE = 0.01f;
  // Up to this far the agent slides to its object along the mesh; farther it is re-placed. [Units: m]
  static constexpr float SLIDE_RANGE = 1.0f;
  // Nodes of the path search; a longer search returns a Partial path. [Limit: <= 65535]
  static constexpr int MAX_SEARCH_NODES = 8192;
  // Longest corridor of a path, in polygons. [Limit: >= 1]
  static constexpr int MAX_PATH_POLYGONS = 2048;
  // A crowd agent leaves the crowd this much farther from the focus than it joins it. [Units: m]
  static constexpr float CROWD_RANGE_SLACK = 5.0f;
  // Corner paths planned per update at most; later orders wait (PathPending()).
  static constexpr int MAX_PLANS_PER_UPDATE = 128;
  // A corner walker farther than FAR_RANGE_FACTOR * CrowdRange() from the focus
  // steps (and writes its object) on one update in FAR_STEP_FRAMES, by the time
  // gathered meanwhile: out of sight, a step of a few frames does not show.
  static constexpr float FAR_RANGE_FACTOR = 1.5f;
  static constexpr int FAR_STEP_FRAMES = 3;
  // A crowd starts with room for this many agents (or the mesh's maxAgents if
  // fewer) and doubles when full, up to maxAgents: DetourCrowd clears and walks
  // every slot of its pool on each update, used or not.
  static constexpr int FIRST_CROWD_CAPACITY = 256;

  explicit NavMeshSystem(World& world);
  ~NavMeshSystem() override;

  // ---- the mesh ----
  // Makes `mesh` current (null: none) with a new crowd (of up to
  // mesh->Settings().maxAgents slots, see FIRST_CROWD_CAPACITY), and places
  // every enabled agent on it. Setting the current mesh again changes nothing. False, with no mesh afterwards and an error in the log,
  // when the crowd cannot be made.
  bool SetNavMesh(std::shared_ptr<const NavMesh> mesh);
  const std::shared_ptr<const NavMesh>& GetNavMesh() const { return _mesh; }
  // The mesh under `key` in NavMeshCache::Shared() (built now if missing or
  // built from other data), made current. On failure the system has no mesh
  // afterwards and the error is logged with the key and returned.
  // `baked`: a baked file to load it from instead (NavMeshCache::GetOrBuild).
  NavMeshBuildResult BuildOrGetCached(const std::string& key, const NavMeshBuildInput& input,
                                      const NavMeshBuildSettings& settings, const std::filesystem::path& baked = {});

  // ---- queries (none without a mesh) ----
  // The point of the mesh nearest to `position`, if it is within `maxDistance`
  // (straight-line distance; +infinity for no limit). Nothing for a negative or
  // NaN distance or a position that is not finite.
  std::optional<NavMeshHit> SamplePosition(const Vec3& position, float maxDistance) const;
  // Path over the mesh from `from` to `to`, computed now; true when Complete
  // or Partial. Invalid when there is no mesh or `from` is off the mesh.
  // Partial when `to` is unreachable: its corners end at the reachable point
  // nearest to `to` (finding it floods the reachable part of the mesh, up to
  // MAX_SEARCH_NODES polygons). The path counts as reaching `to` when it ends
  // within agentRadius + cellSize of it horizontally and agentHeight vertically.
  bool CalculatePath(const Vec3& from, const Vec3& to, NavMeshPath& path) const;
  // Walks a straight line over the mesh from `from` toward `to`: the point
  // where it meets the mesh's edge (an obstacle or the map's border), or
  // nothing when it gets through. A `from` off the mesh hits at once (at `from`, distance 0).
  std::optional<NavMeshHit> Raycast(const Vec3& from, const Vec3& to) const;

  // ---- agents ----
  // Enabled agents, and those of them on the mesh.
  int AgentCount() const { return static_cast<int>(_agents.size()); }
  int AgentsOnMesh() const;
  const NavMeshFrameStats& LastFrameStats() const { return _stats; }

  // ---- the focus (see the top of this file) ----
  // Crowd-steered agents farther than `range` from the focus walk by corners;
  // +infinity (the default) keeps them all in the crowd. NaN or negative: 0. [Units: m]
  void SetCrowdRange(float range);
  float CrowdRange() const { return _crowdRange; }
  // Agents the crowd has room for now (it grows up to the mesh's maxAgents); 0 without a mesh.
  int CrowdCapacity() const;
  // The point the crowd gathers round, until ClearFocus (then the main camera's).
  void SetFocus(const Vec3& point);
  void ClearFocus() { _hasFocus = false; }
  // The focus of the last update, if there was one.
  std::optional<Vec3> LastFocus() const { return _focusValid ? std::optional<Vec3>(_focus) : std::nullopt; }
  // Whether `point` lies farther than FAR_RANGE_FACTOR * CrowdRange() from the last
  // update's focus (horizontally): where a far walker steps on one update in
  // FAR_STEP_FRAMES. False without a focus or with an infinite range.
  bool FarFromFocus(const Vec3& point) const;

  // Phase 3 of the frame (see the top of this file). `dt` is the frame's game time in seconds.
  void OnAfterUpdate(float dt) override;

 private:
  friend class NavMeshAgent;
  struct Impl;

  // Called by the agents.
  void Register(NavMeshAgent& agent);
  void Unregister(NavMeshAgent& agent);
  bool Place(NavMeshAgent& agent, const Vec3& position);
  // For a full crowd: one twice as large (at most maxAgents) with every agent as
  // it was, in its slot; false when at maxAgents.
  bool GrowCrowd();
  void RemoveFromCrowd(NavMeshAgent& agent);
  bool SetDestination(NavMeshAgent& agent, const Vec3& target);
  bool SetPath(NavMeshAgent& agent, const NavMeshPath& path);
  void ResetPath(NavMeshAgent& agent);
  bool Warp(NavMeshAgent& agent, const Vec3& position);
  bool HasPath(const NavMeshAgent& agent) const;
  bool PathPending(const NavMeshAgent& agent) const;
  NavMeshPathStatus PathStatus(const NavMeshAgent& agent) const;
  Vec3 SteeringTarget(const NavMeshAgent& agent) const;
  Vec3 Velocity(const NavMeshAgent& agent, bool desired) const;
  Vec3 AgentPosition(const NavMeshAgent& agent) const;
  float RemainingDistance(const NavMeshAgent& agent) const;

  // Corner walkers.
  bool WalksByCorners(const NavMeshAgent& agent) const;
  detail::AgentCorners& Walk(const NavMeshAgent& agent);
  const detail::AgentCorners& Walk(const NavMeshAgent& agent) const;
  bool WantsCrowd(const NavMeshAgent& agent, const Vec3& at, bool inCrowd) const;
  bool CornersAlong(NavMeshAgent& agent, const uint32_t* polys, int count, const Vec3& end);
  bool JoinCrowd(NavMeshAgent& agent, const Vec3& onMesh, bool keepOrder);
  void StartCorners(NavMeshAgent& agent, const Vec3& onMesh, uint32_t ref);
  void LeaveCorners(NavMeshAgent& agent);
  void CrowdToCorners(NavMeshAgent& agent);
  void CornersToCrowd(NavMeshAgent& agent);
  void QueuePlan(detail::AgentCorners& walk);
  void PlanCorners(NavMeshAgent& agent);
  void StepCorners(int slot, float dt);
  void SeparateCornerWalkers();

  // Frame phases.
  void UpdateFocus();
  void FollowAndGather(NavMeshFrameStats& stats);
  void FollowMovedObject(size_t slot, const Vec3& objectAt, bool retryAll);
  void Configure();
  // Which agents' objects this update writes (and which walkers step), known ahead.
  void MarkMovers(bool step);
  void PlanAndSeparate(NavMeshFrameStats& stats);
  void StepAndWrite(float dt, bool step);

  std::shared_ptr<const NavMesh> _mesh;
  std::unique_ptr<Impl> _impl;
  std::vector<Ref<NavMeshAgent>> _agents;  // enabled agents; each knows its slot (its index here)
  NavMeshFrameStats _stats;
  float _crowdRange = std::numeric_limits<float>::infinity();
  Vec3 _setFocus{0.0f};
  bool _hasFocus = false;
  Vec3 _focus{0.0f};  // of this update
  bool _focusValid = false;
  uint64_t _orderClock = 0;  // stamps corner orders, oldest planned first
  uint64_t _stepClock = 0;   // updates that moved the corner walkers
};

}  // namespace engine
