#pragma once
// Component: behaviour attached to a scene object.
//
// Life cycle, in the order the world calls it (World::Step lists the same phases):
//   construction        field defaults only; the component is not yet in a world
//   Awake()             creation step: once, when the component first becomes part
//                       of an active hierarchy (components of one instantiated tree
//                       all get Awake, in execution order then hierarchy order,
//                       before any of them gets OnEnable)
//   OnEnable()          each time the component becomes active and enabled
//   Start()             once, before the component's first FixedUpdate or Update
//   FixedUpdate()       every fixed step (0.02 s of game time by default), before
//                       the physics step; contact hooks follow the physics step
//   OnTriggerEnter / OnCollisionEnter
//                       once per entry of a contact pair, never while it lasts
//   Update()            every frame
//   (due delayed calls, repeating calls and routines; tweens)
//   LateUpdate()        every frame, after Update, timers and tweens
//   OnDisable()         each time it stops being active and enabled (and before OnDestroy)
//   OnDestroy()         destruction step; after it the component reads as empty
//   OnApplicationQuit() when the application starts to quit, before any OnDestroy
//   OnApplicationPause(bool) when the application is paused or resumed
//
// Timers started here (Invoke, InvokeRepeating, StartRoutine) belong to this
// component: they stop when its object is deactivated or destroyed.
#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>

#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"

namespace engine {

class SceneObject;
class Transform;
class World;
class Collider;
struct Collision;

// The per-frame hooks the world keeps a list for. A component sits only in the
// lists of the hooks its type overrides, so a type without Update costs nothing
// in the Update walk.
namespace frame_hook {
constexpr uint8_t FIXED_UPDATE = 1;
constexpr uint8_t UPDATE = 2;
constexpr uint8_t LATE_UPDATE = 4;
constexpr int COUNT = 3;  // the hooks above have lists
// Contact hooks: no list, but the physics delivers only to the types that have them.
constexpr uint8_t TRIGGER_ENTER = 8;
constexpr uint8_t COLLISION_ENTER = 16;
constexpr uint8_t ALL = FIXED_UPDATE | UPDATE | LATE_UPDATE | TRIGGER_ENTER | COLLISION_ENTER;
}  // namespace frame_hook

class Component : public Object {
 public:
  Component() = default;
  ~Component() override = default;

  SceneObject& Owner() const { return *_owner; }
  Transform& GetTransform() const;
  World& GetWorld() const;

  // Disabled components get no per-frame hooks; their timers keep running.
  bool Enabled() const { return _enabled; }
  void SetEnabled(bool enabled);
  // Enabled, and its scene object active in the hierarchy, and alive.
  bool IsActiveAndEnabled() const;
  bool HasStarted() const { return _started; }
  bool IsDestroyPending() const { return _destroyPending; }
  // Registered type name, or the C++ type name when the type is not registered.
  std::string TypeName() const;

  // Runs `action` once after `delay` seconds (game time, or real time when
  // `realtime`), on a later frame even when `delay` is 0.
  void Invoke(float delay, std::function<void()> action, bool realtime = false);
  // Named repeating call: first after `delay`, then every `rate` seconds of game time.
  void InvokeRepeating(const std::string& name, float delay, float rate, std::function<void()> action);
  void CancelInvoke(const std::string& name);
  void CancelInvoke();
  bool IsInvoking(const std::string& name) const;
  // Runs the routine up to its first wait now; it resumes on later frames.
  void StartRoutine(Routine routine);
  void StopAllRoutines();

 protected:
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void OnDisable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void FixedUpdate() {}
  virtual void LateUpdate() {}
  virtual void OnTriggerEnter(Collider& /*other*/) {}
  virtual void OnCollisionEnter(const Collision& /*collision*/) {}
  virtual void OnDestroy() {}
  virtual void OnApplicationQuit() {}
  virtual void OnApplicationPause(bool /*paused*/) {}

 private:
  friend class SceneObject;
  friend class World;
  friend class ContactDispatch;
  friend class Scheduler;
  SceneObject* _owner = nullptr;
  int _executionOrder = 0;
  uint64_t _sequence = 0;                 // registration order in its world, the tie-break of execution order
  uint8_t _hooks = frame_hook::ALL;       // the frame hooks its type overrides (all when unknown)
  uint8_t _listed = 0;                    // the hook lists that hold it, pending inserts included
  bool _enabled = true;
  bool _awoken = false;
  bool _enabledCalled = false;  // OnEnable ran without a matching OnDisable
  bool _started = false;
  bool _startQueued = false;
  bool _destroyPending = false;
  bool _inWorldList = false;
  // Timers and routines of its own in the world's scheduler, cancelled ones not
  // yet swept included: most components have none, and cancelling those is free.
  uint32_t _scheduledEntries = 0;
};

namespace detail {
// Names the hooks through a subclass of T, where protected members are in reach.
// `&Probe::Update` has the type of the class that declared the hook last, so it
// is Component's own exactly when no class between Component and T overrides it.
template <class T>
struct FrameHookProbe : T {
  static constexpr uint8_t Mask() {
    uint8_t m = 0;
    if (!std::is_same_v<decltype(&FrameHookProbe::FixedUpdate), void (Component::*)()>) m |= frame_hook::FIXED_UPDATE;
    if (!std::is_same_v<decltype(&FrameHookProbe::Update), void (Component::*)()>) m |= frame_hook::UPDATE;
    if (!std::is_same_v<decltype(&FrameHookProbe::LateUpdate), void (Component::*)()>) m |= frame_hook::LATE_UPDATE;
    if (!std::is_same_v<decltype(&FrameHookProbe::OnTriggerEnter), void (Component::*)(Collider&)>)
      m |= frame_hook::TRIGGER_ENTER;
    if (!std::is_same_v<decltype(&FrameHookProbe::OnCollisionEnter), void (Component::*)(const Collision&)>)
      m |= frame_hook::COLLISION_ENTER;
    return m;
  }
};
}  // namespace detail

// The frame hooks type T overrides (all of them for a final type, which cannot be probed).
template <class T>
constexpr uint8_t FrameHooksOf() {
  static_assert(std::is_base_of_v<Component, T>);
  if constexpr (std::is_final_v<T>) {
    return frame_hook::ALL;
  } else {
    return detail::FrameHookProbe<T>::Mask();
  }
}

// Delivers physics contacts to a component (the hooks are protected so only the
// engine calls them).
class ContactDispatch {
 public:
  static bool WantsTriggers(const Component& c) { return c._hooks & frame_hook::TRIGGER_ENTER; }
  static bool WantsCollisions(const Component& c) { return c._hooks & frame_hook::COLLISION_ENTER; }
  static void TriggerEnter(Component& c, Collider& other) { c.OnTriggerEnter(other); }
  static void CollisionEnter(Component& c, const Collision& col) { c.OnCollisionEnter(col); }
};

}  // namespace engine
