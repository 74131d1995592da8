#pragma once
// World: the scene, its clock and the frame loop.
//
// Step(dt) runs one frame in a fixed order (see world.cpp, World::Step, for the
// phases). Systems (physics, navigation, tweens, input) plug into the phases
// through WorldSystem, each in its slot; the world owns them and creates each
// on first request (the game creates all of them up front).
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/core/random.h"
#include "engine/core/scheduler.h"
#include "engine/core/time.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/system_slots.h"

namespace engine {

class World;
class Preferences;

// A subsystem that takes part in the frame. Hooks run in the order of the
// systems' slots (system_slots.h).
class WorldSystem {
 public:
  WorldSystem(World& world, SystemSlot slot) : _world(&world), _slot(slot) {}
  virtual ~WorldSystem() = default;
  World& GetWorld() const { return *_world; }
  SystemSlot Slot() const { return _slot; }
  // Phase 1: deliver input and gesture callbacks.
  virtual void OnInput() {}
  // Phase 2, once per fixed step, after components' FixedUpdate: physics step
  // and contact callbacks. `dt` is the fixed step in seconds of game time.
  virtual void OnFixedStep(float /*dt*/) {}
  // Phase 3, after Update: agents and other per-frame simulation.
  virtual void OnAfterUpdate(float /*dt*/) {}
  // Phase 5: tweens (game-time tweens see the frame's scaled delta).
  virtual void OnTweens() {}
  // Phase 7, before destroyed objects are freed.
  virtual void OnEndOfFrame() {}

 private:
  World* _world;
  SystemSlot _slot;
};

class World {
 public:
  World();
  // Quits (OnApplicationQuit, then destruction of every object) unless already done.
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  Time& GetTime() { return _time; }
  const Time& GetTime() const { return _time; }
  Random& Rng() { return _random; }
  Scheduler& GetScheduler() { return _scheduler; }
  // The preferences store of this world (an in-memory one until one is set).
  Preferences& GetPreferences();
  void SetPreferences(std::unique_ptr<Preferences> preferences);

  // ---- objects ----
  // A new active object at the top level or under `parent`.
  SceneObject* CreateObject(std::string name, SceneObject* parent = nullptr);
  // An object outside the scene: components added to it get no hooks until the
  // tree is attached with Attach. Used to build templates all-or-nothing.
  std::unique_ptr<SceneObject> CreateDetached(std::string name);
  // Creates a child under a detached (or attached) object.
  SceneObject* CreateChild(SceneObject& parent, std::string name);
  // Puts a detached tree into the scene under `parent` (null: top level) keeping
  // its local pose, then runs Awake for every component of the tree's active part
  // (execution order, then hierarchy order), then OnEnable, and queues Start.
  SceneObject* Attach(std::unique_ptr<SceneObject> root, SceneObject* parent = nullptr);

  // Marks for destruction at the end of the frame.
  void Destroy(SceneObject* object);
  void Destroy(Component* component);
  // Destroys now: OnDisable, OnDestroy, the object reads as empty at once. The
  // memory is released at the end of the frame, so pointers held for the
  // current call stay valid.
  void DestroyImmediate(SceneObject* object);
  void DestroyImmediate(Component* component);

  std::vector<SceneObject*> Roots() const;
  // Changes whenever an object joins, leaves or changes parent, or a component
  // is added or destroyed: what was derived from the hierarchy's shape (an
  // order, who holds what) is still right while it reads the same.
  uint64_t StructureVersion() const { return _structureVersion; }
  // First object with that name, depth first over the roots; or a path "a/b/c".
  SceneObject* Find(const std::string& nameOrPath) const;

  // ---- frame ----
  // Advances one frame of `realDeltaSeconds` (>= 0) of real time.
  void Step(float realDeltaSeconds);
  // OnApplicationQuit on every component, then destroys every object.
  void Quit();
  bool IsQuitting() const { return _quitting; }
  // OnApplicationPause(paused) on every component.
  void SetApplicationPaused(bool paused);

  // ---- systems ----
  template <class T>
  T& GetSystem() {
    auto it = _systemsByType.find(typeid(T));
    if (it != _systemsByType.end()) return *static_cast<T*>(it->second);
    auto sys = std::make_unique<T>(*this);
    T* raw = sys.get();
    AddSystem(std::move(sys), typeid(T));
    return *raw;
  }
  template <class T>
  T* FindSystem() const {
    auto it = _systemsByType.find(typeid(T));
    return it == _systemsByType.end() ? nullptr : static_cast<T*>(it->second);
  }

  // Number of live components taking part in frames.
  size_t ComponentCount() const;

  // ---- execution order ----
  // Lower runs first in every phase, and in the creation and start steps of
  // objects created together. A type's order is the one it was registered with
  // (ComponentRegistry's .Order), 0 for unregistered types, unless this world
  // overrides it; an override applies to components added afterwards.
  void SetExecutionOrder(const std::type_info& type, int order);
  int ExecutionOrderOf(const std::type_info& type) const;
  template <class T>
  void SetExecutionOrder(int order) { SetExecutionOrder(typeid(T), order); }

  // ---- per-world registries ----
  // State that belongs to this world and must never be seen by another one
  // (lists of enabled components, live camera shakes, counters): one T per
  // world, value-initialised on first request, destroyed after the systems.
  template <class T>
  T& Registry() {
    auto it = _registries.find(typeid(T));
    if (it == _registries.end()) it = _registries.emplace(typeid(T), std::make_unique<Holder<T>>()).first;
    return static_cast<Holder<T>*>(it->second.get())->value;
  }
  // The registry if it was ever requested, else null. Registries are
  // bookkeeping (a reader of a const world may sweep a list), hence not const.
  template <class T>
  T* FindRegistry() const {
    auto it = _registries.find(typeid(T));
    return it == _registries.end() ? nullptr : &static_cast<Holder<T>*>(it->second.get())->value;
  }

 private:
  friend class SceneObject;
  friend class Component;

  struct HolderBase {
    virtual ~HolderBase() = default;
  };
  template <class T>
  struct Holder : HolderBase {
    T value{};
  };

  void AddSystem(std::unique_ptr<WorldSystem> system, const std::type_info& type);
  std::vector<WorldSystem*> Systems() const;
  void RegisterComponent(Component& c);
  void QueueStart(Component& c);
  void RunPendingStarts();
  // Walks the list of hook `index` (a frame_hook bit number) in execution order.
  void RunPhase(int index, void (*hook)(Component&));

  // The components a hook is called on. The walk reads `entries` only: joiners
  // wait in `pending` and leavers stay (skipped) until the next Merge, so a hook
  // that enables, disables or destroys components never changes the list it is
  // walked from.
  struct HookList {
    std::vector<Component*> entries;  // by execution order, then registration
    std::vector<Component*> pending;  // started or re-enabled since the last walk
    bool sweep = false;               // some entry may have stopped running
  };
  // Puts a component that now runs into the lists of the hooks its type overrides.
  void Listen(Component& c);
  // Notes that a listed component stopped running; the next Merge drops it.
  void Unlisten(Component& c);
  void Merge(HookList& list, uint8_t bit);
  // Execution order, then the order in which this world first saw the components.
  static bool RunsBefore(const Component* a, const Component* b);

  // Hook helpers (activation walks).
  void Activate(const std::vector<Component*>& components);
  void EnableComponent(Component& c);
  void DisableComponent(Component& c);
  void RefreshActive(SceneObject& object, bool parentActive, std::vector<Component*>& becameActive,
                     std::vector<Component*>& becameInactive);
  void DestroyTree(SceneObject& object);
  void DestroyComponentNow(Component& c, bool detach);
  std::unique_ptr<SceneObject> Detach(SceneObject& object);
  void FlushDestroyed();

  // First member, so the last destroyed: systems and components may use registries to the end.
  std::map<std::type_index, std::unique_ptr<HolderBase>> _registries;
  std::map<std::type_index, int> _executionOrders;  // this world's overrides
  Time _time;
  std::unique_ptr<Preferences> _preferences;
  Random _random;
  Scheduler _scheduler{_time};
  std::vector<std::unique_ptr<SceneObject>> _roots;
  std::vector<Component*> _components;  // in registration order
  uint64_t _nextSequence = 0;
  HookList _hookLists[frame_hook::COUNT];
  std::vector<Ref<Component>> _startQueue;
  std::vector<Ref<SceneObject>> _destroyObjects;
  std::vector<Ref<Component>> _destroyComponents;
  std::vector<std::unique_ptr<SceneObject>> _graveObjects;
  std::vector<std::unique_ptr<Component>> _graveComponents;
  std::vector<std::unique_ptr<WorldSystem>> _systems;
  std::map<std::type_index, WorldSystem*> _systemsByType;
  std::vector<WorldSystem*> _creationOrder;
  bool _quitting = false;
  uint64_t _structureVersion = 0;
  bool _quitDone = false;
};

}  // namespace engine
