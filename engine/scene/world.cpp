#include "engine/scene/world.h"

#include <algorithm>
#include <unordered_map>

#include "engine/core/log.h"
#include "engine/data/component_registry.h"
#include "engine/prefs/preferences.h"

namespace engine {

// ---- execution order ----

void World::SetExecutionOrder(const std::type_info& type, int order) { _executionOrders[type] = order; }

int World::ExecutionOrderOf(const std::type_info& type) const {
  if (auto it = _executionOrders.find(type); it != _executionOrders.end()) return it->second;
  const ComponentType* registered = ComponentRegistry::Instance().Find(type);
  return registered ? registered->order : 0;
}

// ---- construction ----

World::World() = default;

World::~World() {
  Quit();
  // Systems go last, newest first: components released their bodies and agents
  // in their destruction steps while the systems still existed. Each leaves the
  // lookup before it goes, so a destructor that asks for another system never
  // gets one already destroyed.
  while (!_creationOrder.empty()) {
    WorldSystem* last = _creationOrder.back();
    _creationOrder.pop_back();
    std::erase_if(_systemsByType, [&](const auto& e) { return e.second == last; });
    auto it = std::find_if(_systems.begin(), _systems.end(), [&](const auto& p) { return p.get() == last; });
    std::unique_ptr<WorldSystem> owned = std::move(*it);
    _systems.erase(it);
    owned.reset();
  }
  _graveComponents.clear();
  _graveObjects.clear();
}

Preferences& World::GetPreferences() {
  if (!_preferences) _preferences = OpenPreferencesInMemory();
  return *_preferences;
}

void World::SetPreferences(std::unique_ptr<Preferences> preferences) { _preferences = std::move(preferences); }

void World::AddSystem(std::unique_ptr<WorldSystem> system, const std::type_info& type) {
  _systemsByType[type] = system.get();
  _creationOrder.push_back(system.get());
  _systems.push_back(std::move(system));
  std::sort(_systems.begin(), _systems.end(), [](const auto& a, const auto& b) { return a->Slot() < b->Slot(); });
}

// ---- objects ----

SceneObject* World::CreateObject(std::string name, SceneObject* parent) {
  return Attach(CreateDetached(std::move(name)), parent);
}

std::unique_ptr<SceneObject> World::CreateDetached(std::string name) {
  return std::unique_ptr<SceneObject>(new SceneObject(*this, std::move(name)));
}

SceneObject* World::CreateChild(SceneObject& parent, std::string name) {
  if (!parent._inScene) {
    auto child = CreateDetached(std::move(name));
    child->_parent = &parent;
    child->_transform.Touch();
    parent._children.push_back(std::move(child));
    return parent._children.back().get();
  }
  return Attach(CreateDetached(std::move(name)), &parent);
}

SceneObject* World::Attach(std::unique_ptr<SceneObject> root, SceneObject* parent) {
  SceneObject* raw = root.get();
  if (parent && !parent->_inScene) {
    log::Error("World::Attach: the parent of '" + raw->Name() + "' is not in the scene");
    return nullptr;
  }
  raw->_parent = parent;
  raw->_transform.Touch();  // its world pose composes through the new parent
  ++_structureVersion;
  if (parent) {
    parent->_children.push_back(std::move(root));
  } else {
    _roots.push_back(std::move(root));
  }
  // Join the scene, then compute activity and run the hooks of the active part.
  std::vector<Component*> became;
  std::vector<SceneObject*> stack{raw};
  while (!stack.empty()) {
    SceneObject* o = stack.back();
    stack.pop_back();
    o->_inScene = true;
    o->_activeInHierarchy = false;
    for (auto& c : o->_components) RegisterComponent(*c);
    for (auto it = o->_children.rbegin(); it != o->_children.rend(); ++it) stack.push_back(it->get());
  }
  std::vector<Component*> left;
  RefreshActive(*raw, parent ? parent->_activeInHierarchy : true, became, left);
  Activate(became);
  return raw;
}

void World::RefreshActive(SceneObject& o, bool parentActive, std::vector<Component*>& became,
                          std::vector<Component*>& left) {
  const bool now = parentActive && o._activeSelf && o.IsAlive();
  const bool changed = now != o._activeInHierarchy;
  o._activeInHierarchy = now;
  if (changed) {
    for (auto& c : o._components) (now ? became : left).push_back(c.get());
  }
  for (auto& ch : o._children) RefreshActive(*ch, now, became, left);
}

void World::Activate(const std::vector<Component*>& components) {
  if (components.empty()) return;
  std::vector<Component*> sorted = components;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](Component* a, Component* b) { return a->_executionOrder < b->_executionOrder; });
  // Creation steps of the whole group first, then the enable steps: a component
  // may rely in OnEnable on what another set up in Awake.
  for (Component* c : sorted) {
    if (!c->IsAlive() || c->_awoken || !c->_owner->_activeInHierarchy) continue;
    c->_awoken = true;
    c->Awake();
  }
  for (Component* c : sorted) {
    if (!c->IsAlive() || !c->_awoken || !c->_enabled || !c->_owner->_activeInHierarchy) continue;
    EnableComponent(*c);
  }
}

void World::EnableComponent(Component& c) {
  if (c._enabledCalled) return;
  c._enabledCalled = true;
  c.OnEnable();
  if (!c._started) {
    QueueStart(c);
  } else if (c.IsActiveAndEnabled()) {
    Listen(c);
  }
}

void World::DisableComponent(Component& c) {
  if (!c._enabledCalled) return;
  c._enabledCalled = false;
  Unlisten(c);
  c.OnDisable();
}

void World::RegisterComponent(Component& c) {
  if (c._inWorldList) return;
  c._inWorldList = true;
  c._sequence = ++_nextSequence;
  _components.push_back(&c);
}

// ---- hook lists ----

namespace {
bool Runs(const Component& c) { return c.IsActiveAndEnabled() && c.HasStarted(); }
}  // namespace

bool World::RunsBefore(const Component* a, const Component* b) {
  return a->_executionOrder != b->_executionOrder ? a->_executionOrder < b->_executionOrder
                                                  : a->_sequence < b->_sequence;
}

void World::Listen(Component& c) {
  for (int i = 0; i < frame_hook::COUNT; ++i) {
    const auto bit = static_cast<uint8_t>(1u << i);
    if (!(c._hooks & bit) || (c._listed & bit)) continue;
    c._listed |= bit;
    _hookLists[i].pending.push_back(&c);
  }
}

void World::Unlisten(Component& c) {
  for (int i = 0; i < frame_hook::COUNT; ++i)
    if (c._listed & (1u << i)) _hookLists[i].sweep = true;
}

void World::Merge(HookList& list, uint8_t bit) {
  // A component leaves a list only here, so one disabled and enabled again
  // between two walks keeps its place.
  auto left = [bit](Component* c) {
    if (Runs(*c)) return false;
    c->_listed &= static_cast<uint8_t>(~bit);
    return true;
  };
  if (list.sweep) {
    std::erase_if(list.entries, left);
    list.sweep = false;
  }
  if (list.pending.empty()) return;
  std::erase_if(list.pending, left);
  std::sort(list.pending.begin(), list.pending.end(), RunsBefore);
  const auto middle = static_cast<std::ptrdiff_t>(list.entries.size());
  list.entries.insert(list.entries.end(), list.pending.begin(), list.pending.end());
  std::inplace_merge(list.entries.begin(), list.entries.begin() + middle, list.entries.end(), RunsBefore);
  list.pending.clear();
}

size_t World::ComponentCount() const {
  return static_cast<size_t>(std::count_if(_components.begin(), _components.end(),
                                           [](Component* c) { return c->IsAlive(); }));
}

void World::QueueStart(Component& c) {
  if (c._startQueued) return;
  c._startQueued = true;
  _startQueue.emplace_back(&c);
}

void World::RunPendingStarts() {
  // Components created by a Start also start before the frame goes on; the
  // bound only guards against a Start that creates objects without end.
  for (int pass = 0; pass < 64 && !_startQueue.empty(); ++pass) {
    std::vector<Ref<Component>> queue;
    queue.swap(_startQueue);
    std::stable_sort(queue.begin(), queue.end(), [](const Ref<Component>& a, const Ref<Component>& b) {
      const int oa = a ? a->_executionOrder : 0, ob = b ? b->_executionOrder : 0;
      return oa < ob;
    });
    for (auto& r : queue) {
      Component* c = r.Get();
      if (!c) continue;
      c->_startQueued = false;
      if (c->_started || !c->IsActiveAndEnabled()) continue;  // re-queued by its next OnEnable
      c->_started = true;
      c->Start();
      if (Runs(*c)) Listen(*c);
    }
  }
}

void World::Destroy(SceneObject* object) {
  if (!object || !object->IsAlive() || object->_destroyPending) return;
  object->_destroyPending = true;
  _destroyObjects.emplace_back(object);
}

void World::Destroy(Component* component) {
  if (!component || !component->IsAlive() || component->_destroyPending) return;
  component->_destroyPending = true;
  _destroyComponents.emplace_back(component);
}

void World::DestroyImmediate(SceneObject* object) {
  if (!object || !object->IsAlive()) return;
  DestroyTree(*object);
  if (auto owned = Detach(*object)) _graveObjects.push_back(std::move(owned));
}

void World::DestroyImmediate(Component* component) {
  if (!component || !component->IsAlive()) return;
  DestroyComponentNow(*component, true);
}

void World::DestroyComponentNow(Component& c, bool detach) {
  if (!c.IsAlive()) return;
  if (c._owner->_inScene) {
    DisableComponent(c);
    _scheduler.DropAll(c);
    if (c._awoken && c.IsAlive()) c.OnDestroy();
  }
  c.MarkDestroyed();
  ++_structureVersion;
  if (!detach) return;
  auto& list = c._owner->_components;
  auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == &c; });
  if (it != list.end()) {
    _graveComponents.push_back(std::move(*it));
    list.erase(it);
  }
}

void World::DestroyTree(SceneObject& root) {
  // Collect first: destruction steps may destroy other objects, which then read
  // as dead here and are skipped.
  std::vector<SceneObject*> objects;
  std::vector<SceneObject*> stack{&root};
  while (!stack.empty()) {
    SceneObject* o = stack.back();
    stack.pop_back();
    if (!o->IsAlive()) continue;
    objects.push_back(o);
    for (auto it = o->_children.rbegin(); it != o->_children.rend(); ++it) stack.push_back(it->get());
  }
  std::vector<Component*> components;
  for (SceneObject* o : objects)
    for (auto& c : o->_components) components.push_back(c.get());
  for (Component* c : components)
    if (c->IsAlive() && c->_owner->_inScene) DisableComponent(*c);
  for (Component* c : components) DestroyComponentNow(*c, false);
  for (SceneObject* o : objects) {
    o->_activeInHierarchy = false;
    o->MarkDestroyed();
  }
}

std::unique_ptr<SceneObject> World::Detach(SceneObject& object) {
  std::unique_ptr<SceneObject> owned;
  ++_structureVersion;
  auto& list = object._parent ? object._parent->_children : _roots;
  auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == &object; });
  if (it != list.end()) {
    owned = std::move(*it);
    list.erase(it);
  }
  object._parent = nullptr;
  object._transform.Touch();
  return owned;
}

std::vector<SceneObject*> World::Roots() const {
  std::vector<SceneObject*> out;
  for (const auto& r : _roots)
    if (r->IsAlive()) out.push_back(r.get());
  return out;
}

SceneObject* World::Find(const std::string& nameOrPath) const {
  const auto slash = nameOrPath.find('/');
  if (slash != std::string::npos) {
    const std::string head = nameOrPath.substr(0, slash);
    for (const auto& r : _roots)
      if (r->IsAlive() && r->Name() == head)
        if (SceneObject* f = r->Find(nameOrPath.substr(slash + 1))) return f;
    return nullptr;
  }
  std::vector<SceneObject*> stack;
  for (auto it = _roots.rbegin(); it != _roots.rend(); ++it) stack.push_back(it->get());
  while (!stack.empty()) {
    SceneObject* o = stack.back();
    stack.pop_back();
    if (!o->IsAlive()) continue;
    if (o->Name() == nameOrPath) return o;
    for (auto it = o->_children.rbegin(); it != o->_children.rend(); ++it) stack.push_back(it->get());
  }
  return nullptr;
}

// ---- the frame ----

std::vector<WorldSystem*> World::Systems() const {
  // A snapshot: a hook may ask for a system that does not exist yet, which adds
  // it (and re-sorts the list) in the middle of the walk.
  std::vector<WorldSystem*> out;
  out.reserve(_systems.size());
  for (const auto& s : _systems) out.push_back(s.get());
  return out;
}

namespace {
constexpr size_t HOOK_PREFETCH_AHEAD = 6;
}  // namespace

void World::RunPhase(int index, void (*hook)(Component&)) {
  HookList& list = _hookLists[index];
  Merge(list, static_cast<uint8_t>(1u << index));
  // By index over a list that nothing changes during the walk (see HookList).
  const std::vector<Component*>& entries = list.entries;
  for (size_t i = 0, n = entries.size(); i < n; ++i) {
    // Components lie scattered in memory: the next ones are fetched while this
    // one runs, or each walk waits on a miss per component.
    if (i + HOOK_PREFETCH_AHEAD < n) __builtin_prefetch(entries[i + HOOK_PREFETCH_AHEAD]);
    Component* c = entries[i];
    // OnEnable without OnDisable is "enabled and active" as far as hooks go, and
    // reads the component alone: its object is elsewhere in memory.
    if (c->IsAlive() && c->_enabledCalled) hook(*c);
  }
}

void World::Step(float realDeltaSeconds) {
  if (_quitDone) return;
  if (!(realDeltaSeconds >= 0.0f)) realDeltaSeconds = 0.0f;

  // Clock: real time as given; game time clamped, then scaled.
  _time._unscaledDeltaTime = realDeltaSeconds;
  _time._deltaTime = std::min(realDeltaSeconds, _time._maximumDeltaTime) * _time._timeScale;
  _time._realTime += realDeltaSeconds;
  _time._gameTime += _time._deltaTime;
  ++_time._frameCount;

  // 1. Input and gesture callbacks.
  for (WorldSystem* s : Systems()) s->OnInput();

  // 2. Fixed steps, while the accumulator holds one: FixedUpdate, then the
  //    systems' step (physics and its contact callbacks). New components start
  //    first so that no FixedUpdate runs before a Start.
  RunPendingStarts();
  _time._fixedAccumulator += _time._deltaTime;
  const double fixed = _time._fixedDeltaTime;
  while (_time._fixedAccumulator + 1e-9 >= fixed) {
    _time._fixedAccumulator -= fixed;
    _time._inFixedStep = true;
    RunPhase(0, [](Component& c) { c.FixedUpdate(); });
    for (WorldSystem* s : Systems()) s->OnFixedStep(static_cast<float>(fixed));
    _time._inFixedStep = false;
    ++_time._fixedStepCount;
  }

  // 3. Start for new components, then Update, then per-frame simulation (agents).
  RunPendingStarts();
  RunPhase(1, [](Component& c) { c.Update(); });
  for (WorldSystem* s : Systems()) s->OnAfterUpdate(_time._deltaTime);

  // 4. Due delayed calls, repeating calls and routines.
  _scheduler.RunDue();

  // 5. Tweens.
  for (WorldSystem* s : Systems()) s->OnTweens();

  // 6. LateUpdate (cameras follow what moved this frame).
  RunPhase(2, [](Component& c) { c.LateUpdate(); });

  // 7. End of frame: objects marked with Destroy go now; memory is released last,
  //    after every list that could point at it has been swept.
  FlushDestroyed();
}

void World::FlushDestroyed() {
  for (int pass = 0; pass < 64 && (!_destroyObjects.empty() || !_destroyComponents.empty()); ++pass) {
    std::vector<Ref<Component>> comps;
    comps.swap(_destroyComponents);
    for (auto& r : comps)
      if (Component* c = r.Get()) DestroyImmediate(c);
    std::vector<Ref<SceneObject>> objs;
    objs.swap(_destroyObjects);
    for (auto& r : objs)
      if (SceneObject* o = r.Get()) DestroyImmediate(o);
  }
  for (WorldSystem* s : Systems()) s->OnEndOfFrame();
  if (_graveObjects.empty() && _graveComponents.empty()) return;
  auto dead = [](Component* c) {
    if (c->IsAlive()) return false;
    c->_inWorldList = false;
    return true;
  };
  // Dead components leave the hook lists before their memory goes.
  for (int i = 0; i < frame_hook::COUNT; ++i) {
    _hookLists[i].sweep = true;
    Merge(_hookLists[i], static_cast<uint8_t>(1u << i));
  }
  std::erase_if(_components, dead);
  std::erase_if(_startQueue, [](const Ref<Component>& r) { return !r; });
  _graveComponents.clear();
  _graveObjects.clear();
}

void World::Quit() {
  if (_quitDone) return;
  _quitting = true;
  const std::vector<Component*> snapshot = _components;
  for (Component* c : snapshot)
    if (c->IsAlive() && c->_awoken) c->OnApplicationQuit();
  const auto roots = Roots();
  for (auto it = roots.rbegin(); it != roots.rend(); ++it) DestroyImmediate(*it);
  _destroyObjects.clear();
  _destroyComponents.clear();
  for (WorldSystem* s : Systems()) s->OnEndOfFrame();
  for (HookList& list : _hookLists) list = HookList{};
  _components.clear();
  _startQueue.clear();
  _graveComponents.clear();
  _graveObjects.clear();
  _quitDone = true;
}

void World::SetApplicationPaused(bool paused) {
  // Only what is running hears it; the quit notification, in contrast, reaches
  // every created component so that none mistakes shutdown for an ordinary destroy.
  const std::vector<Component*> snapshot = _components;
  for (Component* c : snapshot)
    if (c->IsAlive() && c->_awoken && c->_owner->_activeInHierarchy) c->OnApplicationPause(paused);
}

}  // namespace engine
