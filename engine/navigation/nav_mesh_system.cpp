// NavMeshSystem over Detour queries, DetourCrowd and corner walkers.
//
// [SECTION] helpers: the query object, start and nearest-point lookups
// [SECTION] the mesh
// [SECTION] queries
// [SECTION] agents: registration and placement
// [SECTION] agents: orders and state
// [SECTION] corner walkers
// [SECTION] the frame
#include "engine/navigation/nav_mesh_system.h"

#include <DetourCommon.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include "engine/core/log.h"
#include "engine/navigation/detour_internal.h"
#include "engine/navigation/nav_mesh_agent.h"
#include "engine/navigation/nav_mesh_cache.h"
#include "engine/render/camera.h"
#include "engine/scene/scene_object.h"

namespace engine {

using detail::Ptr;
using detail::ToVec3;

namespace {

// Detour's queries and crowd take a mutable mesh but only read it.
dtNavMesh* MutableMesh(const NavMesh& mesh) { return const_cast<dtNavMesh*>(mesh.Data().mesh.get()); }

// An empty crowd of `capacity` agents over `mesh`; null when it cannot be made.
detail::DetourCrowdPtr MakeCrowd(const NavMesh& mesh, int capacity) {
  detail::DetourCrowdPtr crowd(dtAllocCrowd());
  if (!crowd || !crowd->init(capacity, std::max(mesh.Settings().agentRadius, 0.1f), MutableMesh(mesh))) return nullptr;
  return crowd;
}

// DetourCrowd's corridors hold 256 polygons (dtCrowd::init).
constexpr int CROWD_CORRIDOR_POLYGONS = 256;
// Collision query range of an agent, in radii: wide enough for avoidance and
// separation to see what comes, or just for overlapping neighbours.
constexpr float FULL_QUERY_RADII = 12.0f;
constexpr float CHEAP_QUERY_RADII = 3.0f;
constexpr float PATH_OPTIMIZATION_RADII = 30.0f;
// Below this speed an agent does not turn its object. [m/s]
constexpr float TURN_MIN_SPEED = 0.05f;
// A corner walker held this long short of its steps (the mesh's edge between
// it and its next corner, after a push) plans its path again. [frames]
constexpr int BLOCKED_REPLAN_FRAMES = 10;
// How far ahead the passes over the agents prefetch a slot's scattered lines. [slots]
constexpr size_t PREFETCH_SLOTS = 8;

constexpr float INF = std::numeric_limits<float>::infinity();

bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

float Horizontal(const Vec3& a, const Vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

double MsSince(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

}  // namespace

// ---- [SECTION] helpers ----

namespace detail {
// An agent walking by corners: where it is, and the corners left of its path.
// The fields the frame's passes touch on every walker come first.
struct AgentCorners {
  bool active = false;       // on the mesh, outside the crowd
  bool planned = false;      // `corners` is the path of the current order
  bool pending = false;      // an order waits for its plan
  bool shortOfTarget = false;  // the search did not reach the destination's polygon
  uint32_t ref = 0;          // polygon under `pos`
  Vec3 pos{0.0f};
  Vec3 push{0.0f};            // this update's share of moving out of overlapped walkers [m]
  Vec3 heading{0.0f, 0.0f, 1.0f};  // horizontal unit direction of the last move
  float speed = 0.0f;        // along `heading` [m/s]
  float wanted = 0.0f;       // the speed it aims for [m/s]
  float owedTime = 0.0f;      // game time not yet stepped (far walkers step on some frames only) [s]
  float steppedTime = 0.0f;   // game time of this update's step, 0 when it skipped [s]
  size_t next = 0;            // the corner it heads for; corners.size() at the end
  // corners[next] and after[next] while next < corners.size(): the steps and
  // the steering queries need not reach into the lists.
  Vec3 nextCorner{0.0f};
  float nextAfter = 0.0f;
  int blockedFrames = 0;      // frames the mesh held it short of its step
  uint32_t targetRef = 0;    // polygon of the destination
  uint64_t stamp = 0;         // order of its pending order among all
  std::vector<Vec3> corners;  // the path's corners, its end last
  std::vector<float> after;   // path length from corner i to the end

  // Heads for corner `i` (corners.size(): the end).
  void HeadFor(size_t i) {
    next = i;
    if (next < corners.size()) {
      nextCorner = corners[next];
      nextAfter = after[next];
    }
  }
};
}  // namespace detail

namespace {

// What the frame needs of one enabled agent besides its walk, by slot.
struct AgentSlot {
  // Registered agents are enabled, hence alive: Unregister runs in OnDisable,
  // before any destruction. The object of a component never changes.
  NavMeshAgent* agent = nullptr;
  Transform* transform = nullptr;
  Vec3 lastWritten{0.0f};  // object position the system last wrote (or placed it at)
  // The object's position as the system last read it, valid while nothing up
  // its chain has changed since `seen` (Transform::ChangedSince): pass 5 need
  // not read again an object that nothing moved since pass 1.
  Vec3 known{0.0f};
  uint64_t seen = 0;  // 0: never read, or written by the system since
  // The object's parent at that read. Within the update only the system writes
  // transforms: an object's own one in Place (which clears `seen`) and in its
  // own write, so whether the object moved since pass 1 is whether its
  // parent's chain did, and the object's own transform need not be loaded.
  const Transform* parent = nullptr;
  // Of the current update, from pass 1 on (no component code runs in it):
  int crowdIndex = -1;  // the agent's crowd slot, -1 outside the crowd
  bool onMesh = false;
  bool writesPosition = false, turns = false;  // updatePosition, updateRotation
  bool hasDestination = false;
  bool clamped = false;      // the configuration below was clamped
  float turnRate = 0.0f;     // angularSpeed, at least 0 [deg/s]
  float radius = 0.0f;  // as set, for the push apart's grid
  float bodyRadius = 0.0f, bodyHeight = 0.0f;  // of the push apart: radius and height, or small fallbacks
  float maxSpeed = 0.0f, acceleration = 0.0f;  // clamped, 0 when stopped (walkers only)
  float stop = 0.0f;         // stoppingDistance, at least 0 (walkers only)
};

}  // namespace

struct NavMeshSystem::Impl {
  detail::DetourQueryPtr query;
  detail::DetourCrowdPtr crowd;
  dtQueryFilter filter;
  Vec3 meshMin{0.0f}, meshMax{0.0f};
  bool slotFreed = false;  // since the last retry of agents off the mesh
  // By agent slot, beside NavMeshSystem::_agents.
  std::vector<AgentSlot> slots;
  std::vector<detail::AgentCorners> walks;
  // Scratch of the corner walkers' plans.
  std::vector<dtPolyRef> polys = std::vector<dtPolyRef>(MAX_PATH_POLYGONS);
  std::vector<float> points = std::vector<float>(static_cast<size_t>(MAX_PATH_POLYGONS + 2) * 3);
  std::vector<std::pair<uint64_t, int>> pending;  // (stamp, slot)
  // Pass 5, by slot: 1 for a crowd agent and a walker that steps in this update.
  std::vector<uint8_t> moves;
  // Scratch of the walkers' separation: the walkers' slots, and sorted by grid cell.
  std::vector<int> walkers, byCell;
  std::vector<int> cellOf, cellStart, cellKey;
  std::vector<std::pair<int, int>> order;  // (cell, walker) of a sparse crowd

  Impl() { filter.setIncludeFlags(detail::POLY_FLAG_WALK); }

  // The world position of a slot's object, read now, or only when it may have
  // changed since the last read.
  static Vec3 ReadObject(AgentSlot& s) {
    s.seen = Transform::ChangeToken();
    s.known = s.transform->Position();
    s.parent = s.transform->Parent();
    return s.known;
  }
  // Inside the update only (see `parent`).
  static Vec3 ObjectPosition(AgentSlot& s) {
    return s.seen != 0 && !(s.parent && s.parent->ChangedSince(s.seen)) ? s.known : ReadObject(s);
  }

  // The polygon under or next to a start point, and the point on it.
  dtPolyRef FindStart(const Vec3& p, Vec3& onMesh) const {
    if (!query || !Finite(p)) return 0;
    const float ext[3] = {START_HALF_EXTENT_XZ, START_HALF_EXTENT_Y, START_HALF_EXTENT_XZ};
    dtPolyRef ref = 0;
    float nearest[3];
    // A miss is a success with a null reference: test the reference. A hit
    // is the nearest polygon touching the box, whose nearest point may still
    // lie outside it.
    if (dtStatusFailed(query->findNearestPoly(Ptr(p), ext, &filter, &ref, nearest)) || ref == 0) return 0;
    const Vec3 q = ToVec3(nearest);
    if (std::abs(q.x - p.x) > ext[0] || std::abs(q.y - p.y) > ext[1] || std::abs(q.z - p.z) > ext[2]) return 0;
    onMesh = q;
    return ref;
  }

  // The polygon nearest to `p` within `maxDistance`. The search box grows
  // until the nearest point found lies inside it (then nothing outside can be
  // nearer) or the box covers the limit or the whole mesh.
  dtPolyRef FindNearest(const Vec3& p, float maxDistance, Vec3& nearestOut, float& distanceOut) const {
    if (!query || !Finite(p) || !(maxDistance >= 0.0f)) return 0;
    float cover = 0.0f;
    for (int i = 0; i < 3; ++i) cover = std::max({cover, std::abs(p[i] - meshMin[i]), std::abs(meshMax[i] - p[i])});
    const float limit = std::min(maxDistance, cover + 1.0f);
    float r = std::min(limit, 2.0f * START_HALF_EXTENT_XZ);
    for (;;) {
      const float ext[3] = {r, r, r};
      dtPolyRef ref = 0;
      float nearest[3];
      if (dtStatusFailed(query->findNearestPoly(Ptr(p), ext, &filter, &ref, nearest))) return 0;
      if (ref != 0) {
        const float d = glm::length(ToVec3(nearest) - p);
        if (d <= r || r >= limit) {
          if (d > maxDistance) return 0;
          nearestOut = ToVec3(nearest);
          distanceOut = d;
          return ref;
        }
        r = std::min(d, limit);  // something nearer may lie just outside the box
      } else {
        if (r >= limit) return 0;
        r = std::min(r * 4.0f, limit);
      }
    }
  }

  // Over the polygons connected to `startRef` (as far as the search nodes
  // reach), the one with the point nearest to `target`, and that point.
  dtPolyRef NearestReachable(dtPolyRef startRef, const Vec3& startPos, const Vec3& target, Vec3& nearestOut) const {
    const float radius = glm::length(meshMax - meshMin) * 2.0f + glm::length(target - startPos);
    std::vector<dtPolyRef> reached(MAX_SEARCH_NODES);
    int count = 0;
    const dtStatus st = query->findPolysAroundCircle(startRef, Ptr(startPos), radius, &filter, reached.data(), nullptr,
                                                     nullptr, &count, MAX_SEARCH_NODES);
    if (dtStatusFailed(st)) return 0;
    dtPolyRef best = 0;
    float bestDistance = INF;
    for (int i = 0; i < count; ++i) {
      float p[3];
      if (dtStatusFailed(query->closestPointOnPoly(reached[static_cast<size_t>(i)], Ptr(target), p, nullptr))) continue;
      const float d = glm::length(ToVec3(p) - target);
      if (d < bestDistance) {
        bestDistance = d;
        best = reached[static_cast<size_t>(i)];
        nearestOut = ToVec3(p);
      }
    }
    return best;
  }
};

NavMeshSystem::NavMeshSystem(World& world) : WorldSystem(world, SystemSlot::Navigation), _impl(std::make_unique<Impl>()) {}

NavMeshSystem::~NavMeshSystem() {
  // Agents outlive the system only when the world is torn down; they must not
  // reach back into it.
  for (auto& r : _agents)
    if (NavMeshAgent* a = r.Get()) {
      a->_system = nullptr;
      a->_slot = -1;
      a->_crowdIndex = -1;
    }
}

// ---- [SECTION] the mesh ----

bool NavMeshSystem::SetNavMesh(std::shared_ptr<const NavMesh> mesh) {
  if (mesh == _mesh) return true;
  // The old crowd goes with every agent in it.
  for (auto& r : _agents)
    if (NavMeshAgent* a = r.Get()) {
      a->_crowdIndex = -1;
      a->_hasDestination = false;
      LeaveCorners(*a);
    }
  _impl->crowd.reset();
  _impl->query.reset();
  _mesh = std::move(mesh);
  if (!_mesh) return true;

  const NavMeshBuildSettings& s = _mesh->Settings();
  _impl->query.reset(dtAllocNavMeshQuery());
  _impl->crowd = MakeCrowd(*_mesh, std::min(s.maxAgents, FIRST_CROWD_CAPACITY));
  if (!_impl->query || dtStatusFailed(_impl->query->init(MutableMesh(*_mesh), MAX_SEARCH_NODES)) || !_impl->crowd) {
    log::Error("NavMeshSystem: cannot make a crowd of " + std::to_string(s.maxAgents) +
               " agents over the navigation mesh (out of memory?); the world has no navigation mesh");
    _impl->crowd.reset();
    _impl->query.reset();
    _mesh.reset();
    return false;
  }
  _impl->meshMin = _mesh->BoundsMin() - Vec3(0.0f, s.agentHeight, 0.0f);
  _impl->meshMax = _mesh->BoundsMax() + Vec3(0.0f, s.agentHeight, 0.0f);
  for (auto& r : _agents)
    if (NavMeshAgent* a = r.Get()) {
      a->_lastPlacementTry = a->GetTransform().Position();
      Place(*a, a->_lastPlacementTry);
    }
  return true;
}

NavMeshBuildResult NavMeshSystem::BuildOrGetCached(const std::string& key, const NavMeshBuildInput& input,
                                                   const NavMeshBuildSettings& settings,
                                                   const std::filesystem::path& baked) {
  NavMeshBuildResult r = NavMeshCache::Shared().GetOrBuild(key, input, settings, baked);
  if (!r) {
    log::Error("NavMeshSystem: navigation mesh '" + key + "' failed to build: " + r.error);
    SetNavMesh(nullptr);
    return r;
  }
  if (!SetNavMesh(r.mesh)) {
    r.mesh.reset();
    r.error = "the crowd for navigation mesh '" + key + "' could not be made";
  }
  return r;
}

// ---- [SECTION] queries ----

std::optional<NavMeshHit> NavMeshSystem::SamplePosition(const Vec3& position, float maxDistance) const {
  Vec3 nearest;
  float distance = 0;
  if (!_impl->FindNearest(position, maxDistance, nearest, distance)) return std::nullopt;
  return NavMeshHit{nearest, distance};
}

bool NavMeshSystem::CalculatePath(const Vec3& from, const Vec3& to, NavMeshPath& path) const {
  path.Clear();
  if (!_mesh || !Finite(to)) return false;
  path._meshId = _mesh->Id();
  Vec3 startPos, endPos;
  float endDistance = 0;
  const dtPolyRef startRef = _impl->FindStart(from, startPos);
  if (!startRef) return false;
  const dtPolyRef endRef = _impl->FindNearest(to, INF, endPos, endDistance);
  if (!endRef) return false;

  std::vector<dtPolyRef> polys(MAX_PATH_POLYGONS);
  int count = 0;
  dtStatus status = _impl->query->findPath(startRef, endRef, Ptr(startPos), Ptr(endPos), &_impl->filter, polys.data(),
                                           &count, MAX_PATH_POLYGONS);
  if (dtStatusFailed(status) || count == 0) return false;
  bool endReached = polys[static_cast<size_t>(count - 1)] == endRef && !dtStatusDetail(status, DT_PARTIAL_RESULT);
  if (!endReached) {
    // Detour's partial path stops near the end by its search heuristic only;
    // aim instead at the reachable point truly nearest to `to`.
    Vec3 nearest;
    if (const dtPolyRef best = _impl->NearestReachable(startRef, startPos, to, nearest)) {
      status = _impl->query->findPath(startRef, best, Ptr(startPos), Ptr(nearest), &_impl->filter, polys.data(), &count,
                                      MAX_PATH_POLYGONS);
      if (dtStatusFailed(status) || count == 0) return false;
      endPos = nearest;
    }
  }
  polys.resize(static_cast<size_t>(count));

  // Corners: the string-pulled line through the corridor. Toward an end that
  // is not reached, Detour stops at the last polygon's nearest point.
  std::vector<float> points(static_cast<size_t>(count + 2) * 3);
  int pointCount = 0;
  if (dtStatusFailed(_impl->query->findStraightPath(Ptr(startPos), Ptr(endPos), polys.data(), count, points.data(),
                                                    nullptr, nullptr, &pointCount, count + 2)) ||
      pointCount == 0)
    return false;
  path._corners.reserve(static_cast<size_t>(pointCount));
  for (int i = 0; i < pointCount; ++i) path._corners.push_back(ToVec3(&points[static_cast<size_t>(i) * 3]));
  path._polygons.assign(polys.begin(), polys.end());

  const NavMeshBuildSettings& s = _mesh->Settings();
  const Vec3 end = path._corners.back();
  const bool reached =
      endReached && Horizontal(end, to) <= s.agentRadius + s.cellSize && std::abs(end.y - to.y) <= s.agentHeight;
  path._status = reached ? NavMeshPathStatus::Complete : NavMeshPathStatus::Partial;
  return true;
}

std::optional<NavMeshHit> NavMeshSystem::Raycast(const Vec3& from, const Vec3& to) const {
  if (!_mesh || !Finite(from) || !Finite(to)) return std::nullopt;
  Vec3 start;
  const dtPolyRef startRef = _impl->FindStart(from, start);
  if (!startRef) return NavMeshHit{from, 0.0f};
  constexpr int MAX_VISITED = 256;
  dtPolyRef visited[MAX_VISITED];
  int visitedCount = 0;
  float t = 0, normal[3];
  if (dtStatusFailed(_impl->query->raycast(startRef, Ptr(start), Ptr(to), &_impl->filter, &t, normal, visited,
                                           &visitedCount, MAX_VISITED)))
    return std::nullopt;
  if (t > 1.0f) return std::nullopt;  // FLT_MAX: the line got through
  Vec3 hit = start + (to - start) * t;
  float h = hit.y;
  if (visitedCount > 0 && dtStatusSucceed(_impl->query->getPolyHeight(visited[visitedCount - 1], Ptr(hit), &h)))
    hit.y = h;
  return NavMeshHit{hit, glm::length(hit - from)};
}

// ---- [SECTION] agents: registration and placement ----

namespace {

// An agent's configuration, clamped to valid values (`clamped` tells).
detail::AgentCrowdConfig Clamp(const NavMeshAgent& a, bool halted, bool& clamped) {
  // `fallback` when `v` is NaN, infinite or not above (or at) `min`.
  auto checked = [&](float v, float min, bool minAllowed, float fallback) {
    if (std::isfinite(v) && (v > min || (minAllowed && v == min))) return v;
    clamped = true;
    return fallback;
  };
  const float radius = checked(a.radius, 0.0f, false, 0.05f);
  const float height = checked(a.height, 0.0f, false, 0.1f);
  const float speed = checked(a.speed, 0.0f, true, 0.0f);
  const float acceleration = checked(a.acceleration, 0.0f, true, 0.0f);
  return {radius, height, acceleration, halted ? 0.0f : speed, a.fullSteering};
}

// The crowd's view of an agent's configuration, clamped to valid values.
dtCrowdAgentParams MakeParams(NavMeshAgent& a, bool halted, detail::AgentCrowdConfig& applied, bool& clamped) {
  applied = Clamp(a, halted, clamped);
  const float radius = applied.radius, height = applied.height, acceleration = applied.acceleration;

  dtCrowdAgentParams p{};
  p.radius = radius;
  p.height = height;
  p.maxAcceleration = acceleration;
  p.maxSpeed = applied.maxSpeed;
  p.pathOptimizationRange = radius * PATH_OPTIMIZATION_RADII;
  if (a.fullSteering) {
    p.collisionQueryRange = radius * FULL_QUERY_RADII;
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION |
                    DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
    p.separationWeight = 2.0f;
  } else {
    p.collisionQueryRange = radius * CHEAP_QUERY_RADII;
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS;
    p.separationWeight = 0.0f;
  }
  p.obstacleAvoidanceType = 0;
  p.queryFilterType = 0;
  p.userData = nullptr;
  return p;
}

void WarnClamped(NavMeshAgent& a) {
  log::Warning("NavMeshAgent on '" + a.Owner().Name() +
               "': speed, acceleration, radius or height out of range (radius and height must be > 0, speed and "
               "acceleration >= 0); clamped");
}

}  // namespace

void NavMeshSystem::Register(NavMeshAgent& agent) {
  if (agent._slot >= 0) return;
  agent._system = this;
  agent._slot = static_cast<int>(_agents.size());
  _agents.emplace_back(&agent);
  AgentSlot slot;
  slot.agent = &agent;
  slot.transform = &agent.GetTransform();
  _impl->slots.push_back(slot);
  _impl->walks.emplace_back();
  agent._lastPlacementTry = agent.GetTransform().Position();
  Place(agent, agent._lastPlacementTry);
}

void NavMeshSystem::Unregister(NavMeshAgent& agent) {
  if (agent._slot < 0 || agent._system != this) return;
  RemoveFromCrowd(agent);
  LeaveCorners(agent);
  const int slot = agent._slot;
  const int last = static_cast<int>(_agents.size()) - 1;
  if (slot != last) {
    const auto to = static_cast<size_t>(slot), from = static_cast<size_t>(last);
    _agents[to] = _agents[from];
    _impl->slots[to] = _impl->slots[from];
    _impl->walks[to] = std::move(_impl->walks[from]);
    if (NavMeshAgent* moved = _agents[to].Get()) moved->_slot = slot;
  }
  _agents.pop_back();
  _impl->slots.pop_back();
  _impl->walks.pop_back();
  agent._slot = -1;
}

bool NavMeshSystem::Place(NavMeshAgent& agent, const Vec3& position) {
  RemoveFromCrowd(agent);
  LeaveCorners(agent);
  agent._hasDestination = false;
  agent._orderPartial = false;
  if (!_impl->crowd) return false;
  Vec3 onMesh;
  const dtPolyRef ref = _impl->FindStart(position, onMesh);
  if (!ref) return false;
  // A full crowd leaves the agent on corners when the crowd is for those near the focus only.
  if (!WantsCrowd(agent, onMesh, false) || (!JoinCrowd(agent, onMesh, false) && std::isfinite(_crowdRange)))
    StartCorners(agent, onMesh, ref);
  if (agent._crowdIndex < 0 && !Walk(agent).active) return false;
  Transform& t = agent.GetTransform();
  if (agent.updatePosition) t.SetPosition(AgentPosition(agent));
  AgentSlot& slot = _impl->slots[static_cast<size_t>(agent._slot)];
  slot.lastWritten = t.Position();
  slot.seen = 0;
  return true;
}

bool NavMeshSystem::JoinCrowd(NavMeshAgent& agent, const Vec3& onMesh, bool keepOrder) {
  dtCrowd* crowd = _impl->crowd.get();
  bool clamped = false;
  const dtCrowdAgentParams params = MakeParams(agent, agent._stopped, agent._applied, clamped);
  if (clamped && !agent._warnedConfig) {
    agent._warnedConfig = true;
    WarnClamped(agent);
  }
  int index = crowd->addAgent(Ptr(onMesh), &params);
  if (index < 0 && GrowCrowd()) {
    crowd = _impl->crowd.get();
    index = crowd->addAgent(Ptr(onMesh), &params);
  }
  if (index < 0) {
    if (!agent._warnedFull) {
      agent._warnedFull = true;
      log::Error("NavMeshAgent on '" + agent.Owner().Name() + "': the crowd is full (maxAgents " +
                 std::to_string(_mesh->Settings().maxAgents) + "); the agent " +
                 (std::isfinite(_crowdRange) ? "walks by corners meanwhile" : "stays off the mesh") +
                 ". Raise maxAgents in the map's navigation mesh settings");
    }
    agent._crowdRefused = true;
    return false;
  }
  dtCrowdAgent* ag = crowd->getEditableAgent(index);
  if (ag->state != DT_CROWDAGENT_STATE_WALKING) {
    crowd->removeAgent(index);
    return false;
  }
  agent._crowdIndex = index;
  agent._crowdRefused = false;
  if (keepOrder && agent._hasDestination) {
    dtPolyRef target = Walk(agent).targetRef;
    Vec3 nearest = agent._destination;
    float distance = 0;
    if (!target) target = _impl->FindNearest(agent._destination, INF, nearest, distance);
    if (!target || !crowd->requestMoveTarget(index, target, Ptr(agent._destination))) agent._hasDestination = false;
  }
  return true;
}

int NavMeshSystem::CrowdCapacity() const { return _impl->crowd ? _impl->crowd->getAgentCount() : 0; }

bool NavMeshSystem::GrowCrowd() {
  dtCrowd& old = *_impl->crowd;
  const int capacity = old.getAgentCount();
  const int most = _mesh->Settings().maxAgents;
  if (capacity >= most) return false;
  detail::DetourCrowdPtr grown = MakeCrowd(*_mesh, std::min(most, capacity * 2));
  if (!grown) {
    log::Error("NavMeshSystem: cannot grow the crowd past " + std::to_string(capacity) + " agents (out of memory?)");
    return false;
  }
  // The crowd is full, so every slot holds an agent, and an empty crowd hands
  // out slots from the lowest: added in order, each agent keeps its index. It
  // keeps its place, path, velocities and order too; only what the crowd works
  // out again each update is left behind.
  for (int i = 0; i < capacity; ++i) {
    const dtCrowdAgent* from = old.getAgent(i);
    const int index = from->active ? grown->addAgent(from->npos, &from->params) : -1;
    if (index != i) {
      log::Error("NavMeshSystem: the grown crowd did not keep the agents' places; it stays at " +
                 std::to_string(capacity) + " agents");
      return false;
    }
    dtCrowdAgent* to = grown->getEditableAgent(index);
    if (from->state != DT_CROWDAGENT_STATE_OFFMESH) to->state = from->state;
    to->partial = from->partial;
    to->corridor.reset(from->corridor.getFirstPoly(), from->corridor.getPos());
    if (from->corridor.getPathCount() > 0)
      to->corridor.setCorridor(from->corridor.getTarget(), from->corridor.getPath(), from->corridor.getPathCount());
    to->topologyOptTime = from->topologyOptTime;
    std::copy_n(from->neis, from->nneis, to->neis);
    to->nneis = from->nneis;
    to->desiredSpeed = from->desiredSpeed;
    dtVcopy(to->npos, from->npos);
    dtVcopy(to->disp, from->disp);
    dtVcopy(to->dvel, from->dvel);
    dtVcopy(to->nvel, from->nvel);
    dtVcopy(to->vel, from->vel);
    std::copy_n(from->cornerVerts, from->ncorners * 3, to->cornerVerts);
    std::copy_n(from->cornerFlags, from->ncorners, to->cornerFlags);
    std::copy_n(from->cornerPolys, from->ncorners, to->cornerPolys);
    to->ncorners = from->ncorners;
    to->targetReplanTime = from->targetReplanTime;
    switch (from->targetState) {
      case DT_CROWDAGENT_TARGET_VALID:
      case DT_CROWDAGENT_TARGET_FAILED:
        to->targetState = from->targetState;
        to->targetRef = from->targetRef;
        dtVcopy(to->targetPos, from->targetPos);
        to->targetReplan = from->targetReplan;
        break;
      case DT_CROWDAGENT_TARGET_VELOCITY:
        grown->requestMoveVelocity(index, from->targetPos);
        break;
      case DT_CROWDAGENT_TARGET_NONE:
        break;
      default:  // a path asked of the old crowd's queue: asked again
        grown->requestMoveTarget(index, from->targetRef, from->targetPos);
        break;
    }
  }
  _impl->crowd = std::move(grown);
  return true;
}

void NavMeshSystem::RemoveFromCrowd(NavMeshAgent& agent) {
  if (agent._crowdIndex < 0) return;
  if (_impl->crowd) _impl->crowd->removeAgent(agent._crowdIndex);
  agent._crowdIndex = -1;
  _impl->slotFreed = true;  // an agent left out of a full crowd may fit now
}

int NavMeshSystem::AgentsOnMesh() const {
  int n = 0;
  for (const auto& r : _agents)
    if (const NavMeshAgent* a = r.Get(); a && (a->_crowdIndex >= 0 || Walk(*a).active)) ++n;
  return n;
}

// ---- [SECTION] agents: orders and state ----

bool NavMeshSystem::SetDestination(NavMeshAgent& agent, const Vec3& target) {
  if (!agent.IsOnNavMesh() || !Finite(target)) return false;
  Vec3 nearest;
  float distance = 0;
  const dtPolyRef ref = _impl->FindNearest(target, INF, nearest, distance);
  if (!ref) return false;
  if (detail::AgentCorners& w = Walk(agent); w.active) {
    w.targetRef = ref;
    QueuePlan(w);
  } else if (!_impl->crowd->requestMoveTarget(agent._crowdIndex, ref, Ptr(nearest))) {
    return false;
  }
  agent._hasDestination = true;
  agent._orderPartial = false;
  agent._destination = nearest;
  agent._requested = target;
  return true;
}

bool NavMeshSystem::SetPath(NavMeshAgent& agent, const NavMeshPath& path) {
  if (!agent.IsOnNavMesh() || !_mesh) return false;
  if (path.Status() == NavMeshPathStatus::Invalid || path._polygons.empty() || path._corners.empty()) return false;
  if (path._meshId != _mesh->Id()) {
    log::Warning("NavMeshAgent on '" + agent.Owner().Name() + "': SetPath with a path of another navigation mesh");
    return false;
  }
  const Vec3 target = path._corners.back();
  const dtPolyRef endRef = path._polygons.back();
  if (detail::AgentCorners& w = Walk(agent); w.active) {
    w.targetRef = endRef;
    const auto it = std::find(path._polygons.begin(), path._polygons.end(), w.ref);
    if (it == path._polygons.end() || !CornersAlong(agent, &*it, static_cast<int>(path._polygons.end() - it), target)) {
      QueuePlan(w);  // starts elsewhere: plan again toward its end
    } else {
      w.pending = false;
      w.shortOfTarget = false;
    }
  } else if (dtCrowdAgent* ag = _impl->crowd->getEditableAgent(agent._crowdIndex);
             std::find(path._polygons.begin(), path._polygons.end(), ag->corridor.getFirstPoly()) ==
             path._polygons.end()) {
    // The path starts elsewhere: plan again toward its end.
    if (!_impl->crowd->requestMoveTarget(agent._crowdIndex, endRef, Ptr(target))) return false;
  } else {
    // Load the corridor directly (its fields are public for this): the path
    // is already known, so the crowd need not search it again.
    const auto it = std::find(path._polygons.begin(), path._polygons.end(), ag->corridor.getFirstPoly());
    const int from = static_cast<int>(it - path._polygons.begin());
    const int count = std::min(static_cast<int>(path._polygons.size()) - from, CROWD_CORRIDOR_POLYGONS);
    const dtPolyRef* polys = path._polygons.data() + from;
    float corridorTarget[3];
    dtVcopy(corridorTarget, Ptr(target));
    if (polys[count - 1] != endRef) {
      // Cut to the corridor's size: aim inside its last polygon; the crowd
      // plans the rest as the agent nears it.
      _impl->query->closestPointOnPoly(polys[count - 1], Ptr(target), corridorTarget, nullptr);
    }
    ag->corridor.setCorridor(corridorTarget, polys, count);
    ag->boundary.reset();
    ag->targetRef = endRef;
    dtVcopy(ag->targetPos, Ptr(target));
    ag->targetPathqRef = DT_PATHQ_INVALID;
    ag->targetReplan = false;
    ag->targetReplanTime = 0.0f;
    ag->targetState = DT_CROWDAGENT_TARGET_VALID;
    ag->partial = false;
  }
  agent._hasDestination = true;
  agent._orderPartial = path.Status() == NavMeshPathStatus::Partial;
  agent._destination = target;
  agent._requested = target;
  return true;
}

void NavMeshSystem::ResetPath(NavMeshAgent& agent) {
  agent._hasDestination = false;
  agent._orderPartial = false;
  if (agent._slot < 0) return;  // disabled: neither in the crowd nor walking
  if (detail::AgentCorners& w = Walk(agent); w.active) {
    w.planned = w.pending = false;
    w.corners.clear();
    return;
  }
  if (agent._crowdIndex < 0) return;
  _impl->crowd->resetMoveTarget(agent._crowdIndex);
  // Without a target the crowd keeps the last desired velocity; zero it so the agent brakes.
  dtCrowdAgent* ag = _impl->crowd->getEditableAgent(agent._crowdIndex);
  dtVset(ag->dvel, 0, 0, 0);
  ag->desiredSpeed = 0.0f;
}

bool NavMeshSystem::Warp(NavMeshAgent& agent, const Vec3& position) {
  if (agent._slot < 0 || !_impl->crowd) return false;
  Vec3 onMesh;
  if (!_impl->FindStart(position, onMesh)) return false;
  const bool writes = agent.updatePosition;
  agent.updatePosition = true;  // a warp moves the object even when the agent does not drive it
  const bool placed = Place(agent, onMesh);
  agent.updatePosition = writes;
  if (!placed) agent._lastPlacementTry = agent.GetTransform().Position();
  return placed;
}

bool NavMeshSystem::HasPath(const NavMeshAgent& agent) const {
  if (const detail::AgentCorners& w = Walk(agent); w.active) return w.planned && !w.pending;
  return agent._crowdIndex >= 0 && _impl->crowd->getAgent(agent._crowdIndex)->targetState == DT_CROWDAGENT_TARGET_VALID;
}

bool NavMeshSystem::PathPending(const NavMeshAgent& agent) const {
  if (const detail::AgentCorners& w = Walk(agent); w.active) return w.pending;
  if (agent._crowdIndex < 0) return false;
  const unsigned char s = _impl->crowd->getAgent(agent._crowdIndex)->targetState;
  return s == DT_CROWDAGENT_TARGET_REQUESTING || s == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
         s == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
}

NavMeshPathStatus NavMeshSystem::PathStatus(const NavMeshAgent& agent) const {
  if (!HasPath(agent)) return NavMeshPathStatus::Invalid;
  const NavMeshBuildSettings& s = _mesh->Settings();
  const bool shortOfTarget = Walk(agent).active ? Walk(agent).shortOfTarget
                                                : _impl->crowd->getAgent(agent._crowdIndex)->corridor.getLastPoly() !=
                                                      _impl->crowd->getAgent(agent._crowdIndex)->targetRef;
  const bool mappedAway = Horizontal(agent._destination, agent._requested) > s.agentRadius + s.cellSize ||
                          std::abs(agent._destination.y - agent._requested.y) > s.agentHeight;
  return shortOfTarget || mappedAway || agent._orderPartial ? NavMeshPathStatus::Partial : NavMeshPathStatus::Complete;
}

Vec3 NavMeshSystem::SteeringTarget(const NavMeshAgent& agent) const {
  if (const detail::AgentCorners& w = Walk(agent); w.active) {
    if (w.planned && !w.pending && w.next < w.corners.size()) return w.nextCorner;  // HasPath
    return agent._hasDestination ? agent._destination : w.pos;
  }
  if (agent._crowdIndex < 0) return agent.GetTransform().Position();
  const dtCrowdAgent* ag = _impl->crowd->getAgent(agent._crowdIndex);
  if (ag->targetState == DT_CROWDAGENT_TARGET_VALID && ag->ncorners > 0) return ToVec3(ag->cornerVerts);
  if (agent._hasDestination) return agent._destination;
  return ToVec3(ag->npos);
}

Vec3 NavMeshSystem::Velocity(const NavMeshAgent& agent, bool desired) const {
  if (const detail::AgentCorners& w = Walk(agent); w.active) return w.heading * (desired ? w.wanted : w.speed);
  if (agent._crowdIndex < 0) return Vec3(0.0f);
  const dtCrowdAgent* ag = _impl->crowd->getAgent(agent._crowdIndex);
  return ToVec3(desired ? ag->nvel : ag->vel);
}

Vec3 NavMeshSystem::AgentPosition(const NavMeshAgent& agent) const {
  if (const detail::AgentCorners& w = Walk(agent); w.active) return w.pos;
  if (agent._crowdIndex < 0) return agent.GetTransform().Position();
  return ToVec3(_impl->crowd->getAgent(agent._crowdIndex)->npos);
}

float NavMeshSystem::RemainingDistance(const NavMeshAgent& agent) const {
  if (PathPending(agent)) return INF;
  if (!HasPath(agent)) return 0.0f;
  if (const detail::AgentCorners& w = Walk(agent); w.active) {
    return w.next < w.corners.size() ? glm::length(w.nextCorner - w.pos) + w.nextAfter : 0.0f;
  }
  const dtCrowdAgent* ag = _impl->crowd->getAgent(agent._crowdIndex);
  const int n = ag->corridor.getPathCount();
  std::vector<float> points(static_cast<size_t>(n + 2) * 3);
  int count = 0;
  if (dtStatusFailed(_impl->query->findStraightPath(ag->npos, ag->corridor.getTarget(), ag->corridor.getPath(), n,
                                                    points.data(), nullptr, nullptr, &count, n + 2)) ||
      count == 0)
    return glm::length(ToVec3(ag->corridor.getTarget()) - ToVec3(ag->npos));
  float total = 0.0f;
  for (int i = 1; i < count; ++i)
    total += glm::length(ToVec3(&points[static_cast<size_t>(i) * 3]) - ToVec3(&points[static_cast<size_t>(i - 1) * 3]));
  return total;
}

// ---- [SECTION] corner walkers ----

bool NavMeshSystem::WalksByCorners(const NavMeshAgent& agent) const { return Walk(agent).active; }

detail::AgentCorners& NavMeshSystem::Walk(const NavMeshAgent& agent) {
  return _impl->walks[static_cast<size_t>(agent._slot)];
}

const detail::AgentCorners& NavMeshSystem::Walk(const NavMeshAgent& agent) const {
  static const detail::AgentCorners none;  // of an agent that is not registered
  return agent._slot >= 0 && agent._system == this ? _impl->walks[static_cast<size_t>(agent._slot)] : none;
}

void NavMeshSystem::SetCrowdRange(float range) { _crowdRange = range >= 0.0f ? range : 0.0f; }

void NavMeshSystem::SetFocus(const Vec3& point) {
  if (!Finite(point)) return;
  _setFocus = point;
  _hasFocus = true;
}

bool NavMeshSystem::WantsCrowd(const NavMeshAgent& agent, const Vec3& at, bool inCrowd) const {
  if (agent.steering != NavMeshSteering::Crowd) return false;
  if (!_focusValid || !std::isfinite(_crowdRange)) return true;
  return Horizontal(at, _focus) <= _crowdRange + (inCrowd ? CROWD_RANGE_SLACK : 0.0f);
}

void NavMeshSystem::QueuePlan(detail::AgentCorners& w) {
  // An order that replaces one still waiting keeps its place: an agent ordered
  // more often than the queue moves must not wait for good.
  if (!w.pending) w.stamp = ++_orderClock;
  w.pending = true;
}

void NavMeshSystem::StartCorners(NavMeshAgent& agent, const Vec3& onMesh, uint32_t ref) {
  detail::AgentCorners& w = Walk(agent);
  w.active = true;
  w.planned = w.pending = w.shortOfTarget = false;
  w.ref = ref;
  w.targetRef = 0;
  w.pos = onMesh;
  Vec3 forward = agent.GetTransform().Forward();
  forward.y = 0.0f;
  w.heading = glm::length(forward) > 1e-4f ? glm::normalize(forward) : Vec3(0, 0, 1);
  w.speed = w.wanted = 0.0f;
  w.corners.clear();
  w.after.clear();
  w.next = 0;
  w.blockedFrames = 0;
  w.owedTime = w.steppedTime = 0.0f;
}

void NavMeshSystem::LeaveCorners(NavMeshAgent& agent) {
  detail::AgentCorners& w = Walk(agent);
  w.active = w.planned = w.pending = false;
  w.corners.clear();
  w.after.clear();
}

bool NavMeshSystem::CornersAlong(NavMeshAgent& agent, const uint32_t* polys, int count, const Vec3& end) {
  detail::AgentCorners& w = Walk(agent);
  w.planned = false;
  w.corners.clear();
  w.after.clear();
  w.next = 0;
  w.blockedFrames = 0;
  const int maxPoints = static_cast<int>(_impl->points.size() / 3);
  int n = 0;
  if (count <= 0 || dtStatusFailed(_impl->query->findStraightPath(Ptr(w.pos), Ptr(end), polys, count,
                                                                  _impl->points.data(), nullptr, nullptr, &n,
                                                                  maxPoints)) ||
      n == 0)
    return false;
  // The first point is where the agent stands.
  for (int i = n > 1 ? 1 : 0; i < n; ++i) w.corners.push_back(ToVec3(&_impl->points[static_cast<size_t>(i) * 3]));
  w.after.assign(w.corners.size(), 0.0f);
  for (size_t i = w.corners.size() - 1; i-- > 0;)
    w.after[i] = w.after[i + 1] + glm::length(w.corners[i + 1] - w.corners[i]);
  w.HeadFor(0);
  w.planned = true;
  return true;
}

void NavMeshSystem::PlanCorners(NavMeshAgent& agent) {
  detail::AgentCorners& w = Walk(agent);
  w.pending = false;
  if (!agent._hasDestination) return;
  int count = 0;
  const dtStatus status =
      _impl->query->findPath(w.ref, w.targetRef, Ptr(w.pos), Ptr(agent._destination), &_impl->filter,
                             _impl->polys.data(), &count, MAX_PATH_POLYGONS);
  if (dtStatusFailed(status) || count == 0) {
    // As in the crowd: a failed search leaves the agent without a path.
    w.planned = false;
    w.corners.clear();
    return;
  }
  w.shortOfTarget =
      _impl->polys[static_cast<size_t>(count - 1)] != w.targetRef || dtStatusDetail(status, DT_PARTIAL_RESULT);
  CornersAlong(agent, _impl->polys.data(), count, agent._destination);
}

void NavMeshSystem::CrowdToCorners(NavMeshAgent& agent) {
  const dtCrowdAgent* ag = _impl->crowd->getAgent(agent._crowdIndex);
  const Vec3 pos = ToVec3(ag->npos);
  const Vec3 vel = ToVec3(ag->vel);
  const dtPolyRef ref = ag->corridor.getFirstPoly();
  const dtPolyRef targetRef = ag->targetRef;
  RemoveFromCrowd(agent);
  StartCorners(agent, pos, ref);
  detail::AgentCorners& w = Walk(agent);
  const float speed = std::hypot(vel.x, vel.z);
  if (speed > 1e-4f) {
    w.heading = Vec3(vel.x / speed, 0.0f, vel.z / speed);
    w.speed = speed;
  }
  if (!agent._hasDestination) return;
  w.targetRef = targetRef;
  if (!w.targetRef) {
    Vec3 nearest;
    float distance = 0;
    w.targetRef = _impl->FindNearest(agent._destination, INF, nearest, distance);
  }
  // Planned at once, so the walk goes on without a frame of HasPath() false.
  PlanCorners(agent);
}

void NavMeshSystem::CornersToCrowd(NavMeshAgent& agent) {
  detail::AgentCorners& w = Walk(agent);
  if (!JoinCrowd(agent, w.pos, true)) return;
  dtCrowdAgent* ag = _impl->crowd->getEditableAgent(agent._crowdIndex);
  const Vec3 vel = w.heading * w.speed;
  dtVcopy(ag->vel, Ptr(vel));
  dtVcopy(ag->nvel, Ptr(vel));
  LeaveCorners(agent);
}

void NavMeshSystem::StepCorners(int slot, float dt) {
  const AgentSlot& s = _impl->slots[static_cast<size_t>(slot)];
  detail::AgentCorners& w = _impl->walks[static_cast<size_t>(slot)];
  if (s.clamped && !s.agent->_warnedConfig) {
    s.agent->_warnedConfig = true;
    WarnClamped(*s.agent);
  }
  // An agent keeps walking its last path while a new order waits for its plan, as in the crowd.
  const bool walking = w.planned && w.next < w.corners.size();
  w.wanted = 0.0f;
  if (walking) {
    // The fastest speed from which it can still brake to a stop at the end (or stoppingDistance before it).
    const float left = glm::length(w.nextCorner - w.pos) + w.nextAfter - s.stop;
    if (left > 0.0f) w.wanted = std::min(s.maxSpeed, std::sqrt(2.0f * s.acceleration * left));
  }
  const float change = s.acceleration * dt;
  w.speed = w.speed < w.wanted ? std::min(w.wanted, w.speed + change) : std::max(w.wanted, w.speed - change);
  float step = w.speed * dt;
  const Vec3 push = w.push;
  w.push = Vec3(0.0f);
  if (step <= 0.0f && push == Vec3(0.0f)) return;

  Vec3 to = w.pos;
  Vec3 heading = w.heading;
  if (walking) {
    while (step > 0.0f && w.next < w.corners.size()) {
      const Vec3 seg = w.nextCorner - to;
      const float d = glm::length(seg);
      const float flat = std::hypot(seg.x, seg.z);
      if (flat > 1e-4f) heading = Vec3(seg.x / flat, 0.0f, seg.z / flat);
      if (d <= step) {
        to = w.nextCorner;
        w.HeadFor(w.next + 1);
        step -= d;
      } else {
        to += seg * (step / d);
        step = 0.0f;
      }
    }
    if (w.next == w.corners.size()) w.speed = w.wanted = 0.0f;  // arrived
  } else {
    to += heading * step;  // braking after ResetPath or a stop
  }
  w.heading = heading;
  const Vec3 walked = to;
  to += push;

  // The mesh has the last word: a move that leaves it slides along its edge.
  Vec3 next;
  if (!detail::MoveAlongSurface(*_impl->query, _mesh->Data(), _impl->filter, w.ref, w.pos, to, next)) return;
  // A push the mesh's edge holds back is no sign of a path that runs into it.
  const bool blocked = push == Vec3(0.0f) && Horizontal(next, walked) > MOVED_TOLERANCE;
  w.pos = next;
  if (!blocked || !walking) {
    w.blockedFrames = 0;
  } else if (++w.blockedFrames >= BLOCKED_REPLAN_FRAMES && s.hasDestination && !w.pending) {
    w.blockedFrames = 0;
    QueuePlan(w);
  }
}

void NavMeshSystem::SeparateCornerWalkers() {
  // Walkers sorted into a uniform grid of cells as wide as the widest body
  // (counting sort), then every pair of neighbours that overlap moves apart,
  // each by half the overlap.
  const auto& slots = _impl->slots;
  auto& walks = _impl->walks;
  auto& walkers = _impl->walkers;  // slots, in order
  const auto& moves = _impl->moves;  // who steps in this update (MarkMovers)
  walkers.clear();
  float widest = 0.0f;
  for (size_t i = 0; i < walks.size(); ++i)
    if (walks[i].active) {
      walks[i].push = Vec3(0.0f);  // a far walker that skips its step takes the newest push only
      walkers.push_back(static_cast<int>(i));
      if (std::isfinite(slots[i].radius)) widest = std::max(widest, slots[i].radius);
    }
  if (walkers.size() < 2) return;
  const float cell = std::max(2.0f * widest, 0.5f);
  const Vec3& lo = _impl->meshMin;
  const int nx = std::clamp(static_cast<int>((_impl->meshMax.x - lo.x) / cell) + 1, 1, 4096);
  const int nz = std::clamp(static_cast<int>((_impl->meshMax.z - lo.z) / cell) + 1, 1, 4096);
  auto cellX = [&](float x) { return std::clamp(static_cast<int>((x - lo.x) / cell), 0, nx - 1); };
  auto cellZ = [&](float z) { return std::clamp(static_cast<int>((z - lo.z) / cell), 0, nz - 1); };
  auto& cellOf = _impl->cellOf;
  cellOf.resize(walkers.size());
  for (size_t i = 0; i < walkers.size(); ++i) {
    const Vec3& p = walks[static_cast<size_t>(walkers[i])].pos;
    cellOf[i] = cellZ(p.z) * nx + cellX(p.x);
  }
  // Walkers in order of cell, then of slot: by a counting pass over the
  // cells, or by sorting the walkers when the cells outnumber them so far
  // that clearing and summing a mostly empty grid costs more than the sort.
  auto& byCell = _impl->byCell;
  auto& cellKey = _impl->cellKey;  // byCell's cells, when sorted
  byCell.resize(walkers.size());
  const size_t cells = static_cast<size_t>(nx) * static_cast<size_t>(nz);
  constexpr size_t CELLS_PER_WALKER_TO_SORT = 64;
  const bool counted = cells <= CELLS_PER_WALKER_TO_SORT * walkers.size();
  // counted: cell c's walkers are byCell[start[c + 1], start[c + 2]); sorted: row z's are
  // byCell[start[z], start[z + 1]).
  auto& start = _impl->cellStart;
  if (counted) {
    start.assign(cells + 2, 0);
    for (int c : cellOf) ++start[static_cast<size_t>(c) + 1];
    for (size_t c = 1; c < start.size(); ++c) start[c] += start[c - 1];
    // start[c + 1] is where cell c ends; filled from the back, it moves down to
    // where the cell starts, and the walkers stay in slot order within a cell.
    for (size_t i = walkers.size(); i-- > 0;)
      byCell[static_cast<size_t>(--start[static_cast<size_t>(cellOf[i]) + 1])] = walkers[i];
  } else {
    auto& order = _impl->order;
    order.resize(walkers.size());
    cellKey.resize(walkers.size());
    for (size_t i = 0; i < walkers.size(); ++i) order[i] = {cellOf[i], static_cast<int>(i)};
    std::sort(order.begin(), order.end());
    for (size_t k = 0; k < order.size(); ++k) {
      byCell[k] = walkers[static_cast<size_t>(order[k].second)];
      cellKey[k] = order[k].first;
    }
    // A row's walkers are few: its run is searched among them only.
    start.assign(static_cast<size_t>(nz) + 1, 0);
    for (int c : cellKey) ++start[static_cast<size_t>(c / nx) + 1];
    for (size_t z = 1; z < start.size(); ++z) start[z] += start[z - 1];
  }
  // The walkers in cells first..last of row z, as a range of byCell.
  auto run = [&](int z, int first, int last) -> std::pair<size_t, size_t> {
    if (counted) return {static_cast<size_t>(start[static_cast<size_t>(first) + 1]),
                         static_cast<size_t>(start[static_cast<size_t>(last) + 2])};
    const auto rowBegin = cellKey.begin() + start[static_cast<size_t>(z)];
    const auto rowEnd = cellKey.begin() + start[static_cast<size_t>(z) + 1];
    const auto from = std::lower_bound(rowBegin, rowEnd, first);
    return {static_cast<size_t>(from - cellKey.begin()),
            static_cast<size_t>(std::upper_bound(from, rowEnd, last) - cellKey.begin())};
  };
  for (const int a : walkers) {
    detail::AgentCorners& w = walks[static_cast<size_t>(a)];
    const AgentSlot& sa = slots[static_cast<size_t>(a)];
    const float ra = sa.bodyRadius;
    const int cx = cellX(w.pos.x), cz = cellZ(w.pos.z);
    for (int z = std::max(cz - 1, 0); z <= std::min(cz + 1, nz - 1); ++z) {
      // The row's three cells are one run of byCell.
      const int first = z * nx + std::max(cx - 1, 0), last = z * nx + std::min(cx + 1, nx - 1);
      const auto [from, to] = run(z, first, last);
      for (size_t k = from; k < to; ++k) {
        const int b = byCell[k];
        if (b <= a) continue;  // each pair once
        // A push is taken only by a step: a pair of walkers that skip this one is left alone.
        if (!moves[static_cast<size_t>(a)] && !moves[static_cast<size_t>(b)]) continue;
        detail::AgentCorners& v = walks[static_cast<size_t>(b)];
        const AgentSlot& sb = slots[static_cast<size_t>(b)];
        if (std::abs(w.pos.y - v.pos.y) > 0.5f * (sa.bodyHeight + sb.bodyHeight)) continue;
        const float reach = ra + sb.bodyRadius;
        Vec3 apart(w.pos.x - v.pos.x, 0.0f, w.pos.z - v.pos.z);
        const float d = glm::length(apart);
        if (d >= reach) continue;
        // On top of each other: apart along x, the lower slot to the left.
        apart = d > 1e-4f ? apart / d : Vec3(-1.0f, 0.0f, 0.0f);
        const Vec3 half = apart * (0.5f * (reach - d));
        w.push += half;
        v.push -= half;
      }
    }
  }
}

void NavMeshSystem::PlanAndSeparate(NavMeshFrameStats& stats) {
  // Plans, oldest orders first, at most MAX_PLANS_PER_UPDATE.
  auto& pending = _impl->pending;
  pending.clear();
  const auto& walks = _impl->walks;
  for (size_t i = 0; i < walks.size(); ++i)
    if (walks[i].active && walks[i].pending) pending.emplace_back(walks[i].stamp, static_cast<int>(i));
  const size_t plans = std::min(pending.size(), static_cast<size_t>(MAX_PLANS_PER_UPDATE));
  std::partial_sort(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(plans), pending.end(),
                    [](const auto& x, const auto& y) { return x.first < y.first; });
  for (size_t i = 0; i < plans; ++i) PlanCorners(*_impl->slots[static_cast<size_t>(pending[i].second)].agent);
  stats.plans = static_cast<int>(plans);
  stats.plansWaiting = static_cast<int>(pending.size() - plans);

  SeparateCornerWalkers();
}

// ---- [SECTION] the frame ----

void NavMeshSystem::OnAfterUpdate(float dt) {
  using Clock = std::chrono::steady_clock;
  NavMeshFrameStats stats;
  stats.agents = AgentCount();
  UpdateFocus();
  if (!_impl->crowd) {  // no mesh: every agent is off it
    _stats = stats;
    return;
  }
  // At time scale 0 nothing moves and orders wait.
  const bool step = dt > 0.0f;

  // 1. Per agent: follow its object if others moved it; retry it off the mesh;
  //    crowd or corners by the focus; take its configuration.
  auto t = Clock::now();
  FollowAndGather(stats);
  stats.followMs = MsSince(t);

  // 2. Hand changed configuration (and stops) to the crowd.
  t = Clock::now();
  Configure();
  stats.configureMs = MsSince(t);

  // 3. The crowd plans, steers and moves.
  t = Clock::now();
  if (step) _impl->crowd->update(dt, nullptr);
  stats.crowdMs = MsSince(t);

  // 4. The walkers' plans and their push apart, for those that step.
  t = Clock::now();
  MarkMovers(step);
  if (step) PlanAndSeparate(stats);
  stats.cornersMs = MsSince(t);

  // 5. Per agent: a walker's step, then position and heading into its object.
  t = Clock::now();
  StepAndWrite(dt, step);
  stats.writeMs = MsSince(t);
  _stats = stats;
}

void NavMeshSystem::UpdateFocus() {
  _focusValid = false;
  if (!std::isfinite(_crowdRange) || !_mesh) return;
  if (_hasFocus) {
    _focus = _setFocus;
    _focusValid = true;
    return;
  }
  const Camera* camera = Camera::Main(GetWorld());
  if (!camera) return;
  const Transform& t = camera->GetTransform();
  const Vec3 eye = t.Position();
  const Vec3 axis = t.Forward();
  const float ground = _mesh->BoundsMin().y;
  // A camera looking down at the mesh focuses where it looks, not where it hangs.
  _focus = axis.y < -0.05f && eye.y > ground ? eye + axis * ((eye.y - ground) / -axis.y) : eye;
  _focusValid = Finite(_focus);
}

void NavMeshSystem::FollowAndGather(NavMeshFrameStats& stats) {
  const bool retryAll = _impl->slotFreed;
  _impl->slotFreed = false;
  auto& slots = _impl->slots;
  for (size_t i = 0; i < slots.size(); ++i) {
    if (i + PREFETCH_SLOTS < slots.size()) {
      // The agents and objects lie scattered: ask for a later slot's lines
      // now, so that their misses overlap this slot's work. The component's
      // frame fields; the object's pose, and its parent pointer just before
      // it in the SceneObject. Hints only: a different layout costs speed.
      const AgentSlot& ahead = slots[i + PREFETCH_SLOTS];
      __builtin_prefetch(&ahead.agent->speed);
      __builtin_prefetch(&ahead.agent->_crowdRefused);
      const char* t = reinterpret_cast<const char*>(ahead.transform);
      __builtin_prefetch(t - sizeof(void*));
      __builtin_prefetch(t + sizeof(void*) + sizeof(Vec3));
    }
    AgentSlot& s = slots[i];
    NavMeshAgent& a = *s.agent;
    // Others move most objects between updates (the physics, the herd): read each.
    FollowMovedObject(i, Impl::ReadObject(s), retryAll);
    // The rest of the update reads these instead of the component.
    const detail::AgentCorners& w = _impl->walks[i];
    s.crowdIndex = a._crowdIndex;
    s.onMesh = s.crowdIndex >= 0 || w.active;
    stats.onMesh += s.onMesh;
    stats.inCrowd += s.crowdIndex >= 0;
    s.writesPosition = a.updatePosition;
    s.turns = a.updateRotation;
    s.turnRate = std::max(0.0f, a.angularSpeed);
    s.radius = a.radius;
    s.bodyRadius = std::isfinite(a.radius) && a.radius > 0.0f ? a.radius : 0.05f;
    s.bodyHeight = std::isfinite(a.height) && a.height > 0.0f ? a.height : 0.1f;
    s.hasDestination = a._hasDestination;
    if (w.active) {
      s.clamped = false;
      const detail::AgentCrowdConfig c = Clamp(a, a._stopped, s.clamped);
      s.maxSpeed = c.maxSpeed;
      s.acceleration = c.acceleration;
      s.stop = std::isfinite(a.stoppingDistance) ? std::max(0.0f, a.stoppingDistance) : 0.0f;
    }
  }
}

void NavMeshSystem::FollowMovedObject(size_t slot, const Vec3& p, bool retryAll) {
  AgentSlot& s = _impl->slots[slot];
  NavMeshAgent& a = *s.agent;
  detail::AgentCorners& w = _impl->walks[slot];
  const bool inCrowd = a._crowdIndex >= 0;
  if (!inCrowd && !w.active) {  // off the mesh
    if (retryAll || glm::length(p - a._lastPlacementTry) > MOVED_TOLERANCE) {
      a._lastPlacementTry = p;
      Place(a, p);
    }
    return;
  }
  const float moved = a.updatePosition ? Horizontal(p, s.lastWritten) : 0.0f;
  if (moved <= MOVED_TOLERANCE) {
    // Crowd or corners, by the distance to the focus.
    if (!inCrowd && a._crowdRefused && !retryAll) return;
    const Vec3 at = w.active ? w.pos : ToVec3(_impl->crowd->getAgent(a._crowdIndex)->npos);
    if (WantsCrowd(a, at, inCrowd) == inCrowd) return;
    if (inCrowd) {
      CrowdToCorners(a);
    } else {
      CornersToCrowd(a);
    }
    return;
  }
  if (moved <= SLIDE_RANGE) {
    // A push: slide along the mesh, keeping the corridor (or the corners).
    if (w.active) {
      Vec3 slid;
      if (detail::MoveAlongSurface(*_impl->query, _mesh->Data(), _impl->filter, w.ref, w.pos, p, slid)) w.pos = slid;
    } else {
      dtCrowdAgent* ag = _impl->crowd->getEditableAgent(a._crowdIndex);
      ag->corridor.movePosition(Ptr(p), _impl->query.get(), &_impl->filter);
      dtVcopy(ag->npos, ag->corridor.getPos());
      ag->boundary.reset();
    }
    s.lastWritten = p;
    return;
  }
  // A teleport: place it anew and send it on to where it was going.
  const bool hadDestination = a._hasDestination;
  const Vec3 requested = a._requested;
  if (!Place(a, p)) {
    a._lastPlacementTry = p;
    return;
  }
  if (hadDestination) SetDestination(a, requested);
}

void NavMeshSystem::Configure() {
  dtCrowd* crowd = _impl->crowd.get();
  for (const AgentSlot& s : _impl->slots) {
    if (s.crowdIndex < 0) continue;
    NavMeshAgent* a = s.agent;
    const dtCrowdAgent* ag = crowd->getAgent(a->_crowdIndex);
    // Within stoppingDistance of the end of its path an agent brakes.
    bool halted = a->_stopped;
    if (!halted && a->stoppingDistance > 0.0f && ag->targetState == DT_CROWDAGENT_TARGET_VALID && ag->ncorners > 0 &&
        (ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END)) {
      float left = Horizontal(ToVec3(ag->npos), ToVec3(ag->cornerVerts));
      for (int c = 1; c < ag->ncorners && left <= a->stoppingDistance; ++c)
        left += Horizontal(ToVec3(&ag->cornerVerts[(c - 1) * 3]), ToVec3(&ag->cornerVerts[c * 3]));
      halted = left <= a->stoppingDistance;
    }
    detail::AgentCrowdConfig applied;
    bool clamped = false;
    const dtCrowdAgentParams params = MakeParams(*a, halted, applied, clamped);
    if (applied == a->_applied) continue;
    if (clamped && !a->_warnedConfig) {
      a->_warnedConfig = true;
      WarnClamped(*a);
    }
    crowd->updateAgentParameters(a->_crowdIndex, &params);
    a->_applied = applied;
  }
}

bool NavMeshSystem::FarFromFocus(const Vec3& point) const {
  return _focusValid && std::isfinite(_crowdRange) && Horizontal(point, _focus) > FAR_RANGE_FACTOR * _crowdRange;
}

void NavMeshSystem::MarkMovers(bool step) {
  if (step) ++_stepClock;
  const auto& slots = _impl->slots;
  const auto& walks = _impl->walks;
  auto& moves = _impl->moves;
  moves.assign(slots.size(), 0);
  for (size_t i = 0; i < slots.size(); ++i) {
    if (!slots[i].onMesh) continue;
    const detail::AgentCorners& w = walks[i];
    // Far walkers take turns by slot, so that each update steps a third of them.
    const bool turn = (_stepClock + static_cast<uint64_t>(i)) % FAR_STEP_FRAMES == 0;
    moves[i] = !w.active || (step && (turn || !FarFromFocus(w.pos)));
  }
}

void NavMeshSystem::StepAndWrite(float dt, bool step) {
  dtCrowd* crowd = _impl->crowd.get();
  auto& slots = _impl->slots;
  auto& walks = _impl->walks;
  const auto& moves = _impl->moves;
  for (size_t i = 0; i < slots.size(); ++i) {
    if (i + PREFETCH_SLOTS < slots.size() && moves[i + PREFETCH_SLOTS]) {
      // The lines its write and turn touch: the parent pointer just before the
      // transform in its SceneObject, the pose, stamp and cached world
      // rotation after it (88 bytes: three probes 44 apart cover their lines).
      const char* t = reinterpret_cast<const char*>(slots[i + PREFETCH_SLOTS].transform);
      __builtin_prefetch(t - sizeof(void*));
      __builtin_prefetch(t + 36);
      __builtin_prefetch(t + 79);
    }
    AgentSlot& s = slots[i];
    if (!s.onMesh) continue;
    detail::AgentCorners& w = walks[i];
    Vec3 pos, vel;
    float turnTime = dt;
    if (w.active) {
      if (step) {
        w.owedTime += dt;
        w.steppedTime = 0.0f;
        if (moves[i]) {
          w.steppedTime = w.owedTime;
          w.owedTime = 0.0f;
          StepCorners(static_cast<int>(i), w.steppedTime);
        }
      }
      pos = w.pos;
      vel = w.heading * w.speed;
      turnTime = step ? w.steppedTime : 0.0f;  // at time scale 0 it keeps its last step's time
    } else {
      const dtCrowdAgent* ag = crowd->getAgent(s.crowdIndex);
      pos = ToVec3(ag->npos);
      vel = ToVec3(ag->vel);
    }
    // An object left where it is is not touched: the physics need not sync it.
    Transform& t = *s.transform;
    if (s.writesPosition && Impl::ObjectPosition(s) != pos) {
      t.SetPosition(pos);
      s.lastWritten = t.Position();
    }
    if (s.turns && turnTime > 0.0f && std::hypot(vel.x, vel.z) > TURN_MIN_SPEED) {
      const float current = YawOf(t.Forward());
      const float wanted = YawOf(vel);
      float delta = detail::TurnBetween(current, wanted);
      const float turn = s.turnRate * turnTime;
      delta = std::clamp(delta, -turn, turn);
      t.SetRotation(QuatFromYaw(current + delta));
    }
  }
}

}  // namespace engine
