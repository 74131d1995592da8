#pragma once
// NavMeshAgent: a component that walks its scene object over the world's
// navigation mesh, as one agent of the NavMeshSystem's crowd.
//
//   auto* agent = dino->AddComponent<NavMeshAgent>();
//   agent->speed = 6.0f;
//   if (agent->IsOnNavMesh()) agent->SetDestination(waypoint);
//
// Enabled flag (Component::SetEnabled, or the object's activity): an enabled
// agent is on the mesh (in the crowd, or walking its path's corners; see
// Steering) and drives its object's position (and, with
// updateRotation, its yaw) after every Update; a disabled agent is not in the
// crowd and leaves its object to others (physics). Enabling places the agent on
// the mesh at its object's position (within 1 m horizontally and 2 m
// vertically), moves the object onto the mesh and clears any path. When the
// mesh is not in reach (or the crowd is full: an error in the log) the agent
// stays enabled but off the mesh (IsOnNavMesh() false), leaves its object
// alone, and tries again whenever its object moves (or a crowd slot frees).
//
// Who owns the position: the navigation system. While an agent is enabled and
// updatePosition is on, its object's world position is written each frame. If
// someone else moves the object meanwhile (a teleport, a push), the agent
// notices in the next update that the object is not where it left it
// (more than 1 cm horizontally): up to 1 m away it slides there along the
// mesh; farther it is re-placed there; either way it keeps its destination.
// Warp moves it explicitly and clears its path.
//
// Requests: SetDestination and SetPath record the order; the system plans and
// moves in its next update (World::Step phase 3), so HasPath, SteeringTarget
// and Velocity reflect an order from the frame after it is given. Path finding
// of a long SetDestination is spread over several updates (PathPending());
// SetPath with a path from CalculatePath is followed at once.
//
// Configurable fields are plain data: templates set them before Awake, code
// may change them at any time, and the crowd takes changes in its next update.
// A value out of range is clamped, with one warning per agent.
//
// Steering: by default an agent only anticipates turns and is pushed apart
// from agents it overlaps. Such agents do not steer round each other: two
// meeting head-on push and may block each other. fullSteering adds obstacle
// avoidance between agents, separation and path shortcuts at about four times
// the cost (bench/navigation_bench.cpp, a 200 x 200 m city: 2,000 cheap agents
// about 5 ms per frame, 2,000 fully steered about 20 ms): spend it on the few
// agents a player watches closely.
//
// Steering mode: `steering` Crowd puts the agent in DetourCrowd (the above);
// Corners walks it along the corners of a path planned once per order (and
// again only after a warp, a teleport of its object, or when the mesh has held
// it short of its steps for a few frames), at its
// speed and acceleration, braking to a stop at the end; walkers that overlap
// are pushed apart (as the crowd pushes its agents) but do not steer round
// each other: the cheap way for the hundreds that only roam. Straight lines
// between string-pulled corners lie on the mesh, and the height comes from the
// mesh as in the crowd. A Crowd agent also walks by corners while it is
// farther than the system's crowd range from its focus (NavMeshSystem), and
// joins the crowd again when it comes near; a switch keeps its position,
// velocity and destination. Every query and order below answers the same way
// in both modes.
#include <cstdint>

#include "engine/core/math.h"
#include "engine/data/enum_bounds.h"
#include "engine/navigation/nav_mesh_path.h"
#include "engine/scene/component.h"

namespace engine {

class NavMeshSystem;

// How an agent is steered (see the top of this file); data takes the integer.
enum class NavMeshSteering : uint8_t { Crowd = 0, Corners = 1 };
constexpr EnumBounds EnumRange(NavMeshSteering) { return {0, 1}; }

namespace detail {
// An agent's configuration as handed to the crowd (after clamping and stops).
struct AgentCrowdConfig {
  float radius = -1, height = -1, acceleration = -1, maxSpeed = -1;
  bool fullSteering = false;
  bool operator==(const AgentCrowdConfig&) const = default;
};

// An agent walking by corners (the system keeps one per enabled agent).
struct AgentCorners;
}  // namespace detail

class NavMeshAgent : public Component {
 public:
  NavMeshAgent() = default;
  ~NavMeshAgent() override;

  // ---- configuration ----
  float speed = 3.5f;             // top speed. [Units: m/s] [Limit: >= 0]
  float acceleration = 8.0f;      // speeding up and braking. [Units: m/s^2] [Limit: >= 0]
  float angularSpeed = 120.0f;    // turn rate of the object with updateRotation. [Units: deg/s] [Limit: >= 0]
  float radius = 0.5f;            // between agents; walls keep the mesh's agentRadius. [Units: m] [Limit: > 0]
  float height = 2.0f;            // agents at different heights do not collide. [Units: m] [Limit: > 0]
  float stoppingDistance = 0.0f;  // brakes when this close to the destination. [Units: m] [Limit: >= 0]
  bool updatePosition = true;     // write the agent's position into the object
  bool updateRotation = true;     // turn the object (yaw only) toward its velocity
  bool fullSteering = false;      // avoidance, separation and path shortcuts (expensive; crowd only)
  NavMeshSteering steering = NavMeshSteering::Crowd;  // the crowd near the focus, or corners always

  // ---- state ----
  // Enabled and placed on the world's navigation mesh (in the crowd or walking by corners).
  bool IsOnNavMesh() const;
  // A path is known (the agent may already stand at its end). False while the
  // first plan of an order is pending, after ResetPath, and off the mesh.
  bool HasPath() const;
  // The path of the last order is still being searched.
  bool PathPending() const;
  // Status of the current path: Partial when it stops short of the destination.
  NavMeshPathStatus PathStatus() const;
  // The point on the mesh the agent is heading to; its position without a path.
  Vec3 Destination() const;
  // The next corner of the path (the point the agent steers at); the
  // destination once no corner is left; its position without a path.
  Vec3 SteeringTarget() const;
  // Current velocity, and the velocity it wants (path and avoidance). Zero off the mesh. [Units: m/s]
  Vec3 Velocity() const;
  Vec3 DesiredVelocity() const;
  // Length of the rest of the path; 0 without a path, +infinity while the
  // first plan is pending. Walks the whole corridor: O(polygons). [Units: m]
  float RemainingDistance() const;
  // Where the system has the agent; the object's position when it is not on
  // the mesh. Differs from the object when updatePosition is off.
  Vec3 NextPosition() const;

  // ---- orders ----
  // Heads for the point of the mesh nearest to `target`; processed in the
  // next update. When that point lies on a part of the mesh the agent
  // cannot reach (an enclosed area), the agent stops where its search came
  // closest: for the exact nearest reachable point, use CalculatePath and
  // SetPath. False (nothing changes) when the agent is not on the mesh or
  // `target` is not finite.
  bool SetDestination(const Vec3& target);
  // A path from the agent's position (or its object's when not on the mesh)
  // to `target`, computed now. True when the path is Complete or Partial.
  bool CalculatePath(const Vec3& target, NavMeshPath& path) const;
  // Follows `path` (from CalculatePath on the same mesh, starting where the
  // agent is). False when the agent is off the mesh or the path is Invalid or
  // made on another mesh. A path that starts elsewhere is planned again
  // toward its last corner.
  bool SetPath(const NavMeshPath& path);
  // Drops the path: the agent brakes to a stop (at `acceleration`) and stays.
  void ResetPath();
  // Puts the agent on the mesh at `position` (within 1 m horizontally and 2 m
  // vertically), moves the object there now and clears the path; velocity
  // becomes zero. Also puts an enabled agent that is off the mesh back on it.
  // False, with nothing changed, when the agent is disabled (a disabled agent
  // leaves its object alone) or no mesh is in reach.
  bool Warp(const Vec3& position);
  // A stopped agent keeps its path but brakes to a stop, until resumed.
  bool IsStopped() const { return _stopped; }
  void SetStopped(bool stopped) { _stopped = stopped; }
  // Walking by corners now (on the mesh, outside the crowd).
  bool WalksByCorners() const;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class NavMeshSystem;

  // What the system's frame reads of every agent follows the configuration
  // directly, so that the read touches one cache line or two.
  int _crowdIndex = -1;               // crowd slot, -1 while off the mesh
  bool _hasDestination = false;
  bool _stopped = false;
  bool _crowdRefused = false;         // the crowd was full when it last asked; asks again when a slot frees
  NavMeshSystem* _system = nullptr;  // the world's, from the first enable on; systems outlive components
  int _slot = -1;                    // index in the system's list of enabled agents
  Vec3 _lastPlacementTry{0.0f};      // object position of the last failed placement
  Vec3 _destination{0.0f};           // mapped onto the mesh
  Vec3 _requested{0.0f};             // as asked
  bool _orderPartial = false;         // the order was a Partial path
  bool _warnedConfig = false;         // a field out of range was reported
  bool _warnedFull = false;           // a full crowd was reported
  detail::AgentCrowdConfig _applied;  // what the crowd last received
};

}  // namespace engine
