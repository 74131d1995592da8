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
#include <functional>
#include <string>

#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"

namespace engine {

class SceneObject;
class Transform;
class World;
class Collider;
struct Collision;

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
  SceneObject* _owner = nullptr;
  int _executionOrder = 0;
  bool _enabled = true;
  bool _awoken = false;
  bool _enabledCalled = false;  // OnEnable ran without a matching OnDisable
  bool _started = false;
  bool _startQueued = false;
  bool _destroyPending = false;
  bool _inWorldList = false;
};

// Delivers physics contacts to a component (the hooks are protected so only the
// engine calls them).
class ContactDispatch {
 public:
  static void TriggerEnter(Component& c, Collider& other) { c.OnTriggerEnter(other); }
  static void CollisionEnter(Component& c, const Collision& col) { c.OnCollisionEnter(col); }
};

}  // namespace engine
