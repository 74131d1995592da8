/*
 * Implements the scene tree: transforms that compose their pose through their parents, and objects
 * that own their children and components. World matrices, inverses and rotations are cached
 * lazily. A shared clock stamps a transform when it changes, and a cache holds until some
 * transform on its parent chain has a stamp newer than the cache's token. Changes of activity or
 * parent ask the world which components became active or left, disable those that left, then
 * activate the others. Objects outside the scene record such changes without running those steps.
 */
#include "engine/scene/scene_object.h"

#include <algorithm>
#include <atomic>

#include "engine/core/log.h"
#include "engine/data/component_registry.h"
#include "engine/scene/world.h"

namespace engine {

// ---- Transform ----

namespace {
// Atomic only so that worlds on different threads stay sound; order is never
// relied on across threads (a chain belongs to one world).
std::atomic<uint64_t> g_transformClock{0};
// Adding one returns the new clock value, so stamps start at 1 and token 0 is free to mean that a
// cache was never filled.
uint64_t Tick() { return g_transformClock.fetch_add(1, std::memory_order_relaxed) + 1; }
}  // namespace

// The owner's parent is not set yet (nor initialised): a new object is a root.
Transform::Transform(SceneObject& owner) : _owner(&owner), _stamp(Tick()) {}

// Must follow a change to the local pose, or this transform and its descendants go on serving
// stale caches. Descendants need no stamp of their own, since they check the whole chain.
void Transform::Touch() { _stamp = Tick(); }

uint64_t Transform::ChangeToken() { return g_transformClock.load(std::memory_order_relaxed); }

// Every change of parent stamps the moved transform (SceneObject::SetParent and
// World's attach and detach), so the chain's stamps say it all.
bool Transform::ChangedSince(uint64_t token) const {
  // A cache filled at clock 7 holds token 7; a later Touch on the transform or an ancestor stamps
  // at least 8, and 8 > 7 reports the change. Stamps taken elsewhere move the clock but not this
  // chain, so they cost no recomputation.
  for (const Transform* t = this; t; t = t->Parent())
    if (t->_stamp > token) return true;
  return false;
}

Transform* Transform::Parent() const {
  SceneObject* p = _owner->Parent();
  return p ? &p->GetTransform() : nullptr;
}

int Transform::ChildCount() const { return _owner->ChildCount(); }

Transform& Transform::GetChild(int index) const { return _owner->Child(index).GetTransform(); }

Mat4 Transform::LocalToWorld() const { return WorldMatrix(); }

const Mat4& Transform::WorldMatrix() const {
  if (_matrixToken != 0 && !ChangedSince(_matrixToken)) return _worldMatrix;
  _matrixToken = ChangeToken();
  // Scale applies first, then rotation, then translation; the parent's matrix goes on the left so
  // that it applies last.
  Mat4 local = glm::translate(Mat4(1.0f), _localPosition) * glm::mat4_cast(_localRotation) *
               glm::scale(Mat4(1.0f), _localScale);
  if (const Transform* p = Parent()) local = p->WorldMatrix() * local;
  _worldMatrix = local;
  // An exact comparison of the composed matrix, so an offset parent and a child that cancels it
  // count as identity too.
  _worldIdentity = local == Mat4(1.0f);
  return _worldMatrix;
}

Vec3 Transform::Position() const {
  if (const Transform* p = Parent()) return p->TransformPoint(_localPosition);
  return _localPosition;
}

void Transform::SetPosition(const Vec3& pos) {
  if (const Transform* p = Parent()) {
    _localPosition = p->InverseTransformPoint(pos);
  } else {
    _localPosition = pos;
  }
  Touch();
}

Quat Transform::Rotation() const {
  const Transform* p = Parent();
  if (!p) return _localRotation;
  // Cached apart from the matrix, with its own token, because a rotation cannot be read straight
  // from a matrix that also carries scale.
  if (_rotationToken != 0 && !ChangedSince(_rotationToken)) return _worldRotation;
  _rotationToken = ChangeToken();
  _worldRotation = glm::normalize(p->Rotation() * _localRotation);
  return _worldRotation;
}

void Transform::SetRotation(const Quat& q) {
  if (const Transform* p = Parent()) {
    // Solves parent * local = q for the local rotation, so Rotation() gives back q up to rounding
    // and sign.
    _localRotation = glm::normalize(glm::inverse(p->Rotation()) * q);
  } else {
    _localRotation = glm::normalize(q);
  }
  Touch();
}

// Multiplies scales axis by axis and ignores rotation: a parent of (2, 1, 1) and a child of (3, 1,
// 1) give (6, 1, 1), even if the child is turned.
Vec3 Transform::LossyScale() const {
  if (const Transform* p = Parent()) return p->LossyScale() * _localScale;
  return _localScale;
}

void Transform::LookAt(const Vec3& worldPoint, const Vec3& up) {
  SetRotation(LookRotation(worldPoint - Position(), up));
}

// A container at the origin (the map holding every dinosaur) composes nothing:
// its children's points pass through untouched.
Vec3 Transform::TransformPoint(const Vec3& local) const {
  // Needed before the flag below is read, since refreshing the matrix is what refreshes
  // _worldIdentity.
  const Mat4& m = WorldMatrix();
  if (_worldIdentity) return local;
  return Vec3(m * Vec4(local, 1.0f));
}

Vec3 Transform::InverseTransformPoint(const Vec3& world) const {
  if (_inverseToken == 0 || ChangedSince(_inverseToken)) {
    const Mat4& m = WorldMatrix();
    _inverseToken = ChangeToken();
    _worldInverse = glm::inverse(m);
  }
  // The flag is current here: either WorldMatrix has just run, or nothing on the chain changed
  // since the inverse was taken.
  if (_worldIdentity) return world;
  return Vec3(_worldInverse * Vec4(world, 1.0f));
}

// ---- SceneObject ----

SceneObject::SceneObject(World& world, std::string name)
    : _world(&world), _transform(*this), _name(std::move(name)) {}

SceneObject::~SceneObject() = default;

void SceneObject::SetLayer(int layer) {
  if (layer < 0 || layer > 31) {
    log::Error("SceneObject '" + _name + "': layer " + std::to_string(layer) + " is outside 0..31");
    return;
  }
  _layer = layer;
}

void SceneObject::SetActive(bool active) {
  if (_activeSelf == active || !IsAlive()) return;
  _activeSelf = active;
  if (!_inScene) return;
  const bool parentActive = _parent ? _parent->_activeInHierarchy : true;
  std::vector<Component*> became, left;
  _world->RefreshActive(*this, parentActive, became, left);
  // Leaving the active hierarchy also drops timers and routines, unlike Component::SetEnabled,
  // which leaves them running. Liveness is checked on each turn because disabling one component
  // may run code that destroys another in the list.
  for (Component* c : left) {
    if (!c->IsAlive()) continue;
    _world->DisableComponent(*c);
    _world->_scheduler.DropAll(*c);
  }
  _world->Activate(became);
}

std::vector<SceneObject*> SceneObject::Children() const {
  std::vector<SceneObject*> out;
  out.reserve(_children.size());
  for (const auto& c : _children) out.push_back(c.get());
  return out;
}

bool SceneObject::IsChildOf(const SceneObject& ancestor) const {
  for (const SceneObject* p = _parent; p; p = p->_parent)
    if (p == &ancestor) return true;
  return false;
}

// Takes the path one name at a time: "A/B" looks for "B" under a child "A". If the first "A" has
// no "B", the search goes on to the next sibling named "A". Inactive children are found as well.
SceneObject* SceneObject::Find(const std::string& path) const {
  const auto slash = path.find('/');
  const std::string head = path.substr(0, slash);
  for (const auto& c : _children) {
    if (!c->IsAlive() || c->_name != head) continue;
    if (slash == std::string::npos) return c.get();
    if (SceneObject* found = c->Find(path.substr(slash + 1))) return found;
  }
  return nullptr;
}

void SceneObject::SetParent(SceneObject* parent, bool worldPositionStays) {
  if (parent == _parent || !IsAlive()) return;
  // Parents own their children, so a cycle would leave the subtree owning itself, cut off from the
  // roots.
  if (parent && (parent == this || parent->IsChildOf(*this))) {
    log::Error("SceneObject '" + _name + "': cannot be parented under its own descendant");
    return;
  }
  if (parent && &parent->GetWorld() != _world) {
    log::Error("SceneObject '" + _name + "': cannot be parented under an object of another world");
    return;
  }
  if (!_inScene && !_parent) {
    log::Error("SceneObject '" + _name + "': a detached tree joins the scene through World::Attach");
    return;
  }
  if (parent && parent->_inScene != _inScene) {
    log::Error("SceneObject '" + _name + "': cannot move between the scene and a detached tree");
    return;
  }
  // Read while the old parent is still set, since the world pose composes through it.
  const Vec3 pos = _transform.Position();
  const Quat rot = _transform.Rotation();
  const Vec3 scale = _transform.LossyScale();
  const bool wasInScene = _inScene;
  std::unique_ptr<SceneObject> self;
  if (_parent) {
    auto& siblings = _parent->_children;
    auto it = std::find_if(siblings.begin(), siblings.end(), [&](const auto& p) { return p.get() == this; });
    // Ownership is taken out before the slot is erased; erasing a slot that still held it would
    // destroy this very object.
    self = std::move(*it);
    siblings.erase(it);
  } else {
    self = _world->Detach(*this);
  }
  _parent = parent;
  ++_world->_structureVersion;
  if (parent) {
    parent->_children.push_back(std::move(self));
  } else {
    _world->_roots.push_back(std::move(self));
  }
  _transform.Touch();  // the world pose now composes through another chain
  if (worldPositionStays) {
    _transform.SetPosition(pos);
    _transform.SetRotation(rot);
    // Divides out the new parent's scale: a world scale of 6 under a parent of 2 becomes a local
    // 3. An axis where the parent's scale is 0 keeps the world value instead of dividing by zero.
    const Vec3 ps = parent ? parent->GetTransform().LossyScale() : Vec3(1.0f);
    _transform.SetLocalScale(Vec3(ps.x != 0 ? scale.x / ps.x : scale.x, ps.y != 0 ? scale.y / ps.y : scale.y,
                                  ps.z != 0 ? scale.z / ps.z : scale.z));
  }
  // Moving between active and inactive parents changes what is active.
  const bool nowInScene = parent ? parent->_inScene : true;
  if (wasInScene && nowInScene) {
    std::vector<Component*> became, left;
    _world->RefreshActive(*this, parent ? parent->_activeInHierarchy : true, became, left);
    for (Component* c : left) {
      if (!c->IsAlive()) continue;
      _world->DisableComponent(*c);
      _world->_scheduler.DropAll(*c);
    }
    _world->Activate(became);
  }
}

void SceneObject::AddComponent(std::unique_ptr<Component> component, const std::type_info& type) {
  // A type missing from the registry is taken to override every hook, which may cost needless
  // calls but misses none.
  const ComponentType* registered = ComponentRegistry::Instance().Find(type);
  AttachComponent(std::move(component), type, registered ? registered->frameHooks : frame_hook::ALL);
}

void SceneObject::AttachComponent(std::unique_ptr<Component> c, const std::type_info& type, uint8_t frameHooks) {
  Component* raw = c.get();
  // Set before anything else, because the component reaches its transform and world through its
  // owner.
  raw->_owner = this;
  raw->_hooks = frameHooks;
  raw->_executionOrder = _world->ExecutionOrderOf(type);
  _components.push_back(std::move(c));
  if (!_inScene) return;
  ++_world->_structureVersion;
  _world->RegisterComponent(*raw);
  if (_activeInHierarchy) _world->Activate({raw});
}

std::vector<Component*> SceneObject::Components() const {
  std::vector<Component*> out;
  CollectComponents(out);
  return out;
}

void SceneObject::CollectComponents(std::vector<Component*>& out) const {
  // Cleared first, so a caller can reuse one vector across calls without mixing the results.
  out.clear();
  for (const auto& c : _components)
    if (c->IsAlive()) out.push_back(c.get());
}

}  // namespace engine
