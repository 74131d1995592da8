#pragma once
// SceneObject: a named node of the scene with a transform, a tag, a physics layer,
// an active flag, ordered children and the components it owns.
//
// Objects are created through World (CreateObject, Instantiate) and destroyed
// through World (Destroy at the end of the frame, DestroyImmediate at once).
// A parent owns its children; the world owns the roots.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/scene/component.h"

namespace engine {

class SceneObject;

// dynamic_cast<T*>(c), remembered per concrete type: the answer (and where the T
// sits in the object) is the same for every component of one type, while the
// cast itself walks the class tree comparing type names, and fails for most of
// an object's components. Per thread, so that worlds on other threads stay sound.
template <class T>
T* CastComponent(Component* c) {
  static constexpr std::ptrdiff_t NOT_A_T = PTRDIFF_MIN;
  struct Known {
    const std::type_info* type;
    std::ptrdiff_t offset;
  };
  static thread_local std::vector<Known> known;
  const std::type_info* type = &typeid(*c);
  char* base = reinterpret_cast<char*>(c);
  for (const Known& k : known)
    if (k.type == type) return k.offset == NOT_A_T ? nullptr : reinterpret_cast<T*>(base + k.offset);
  T* t = dynamic_cast<T*>(c);
  known.push_back({type, t ? reinterpret_cast<char*>(t) - base : NOT_A_T});
  return t;
}

// Local position, rotation and scale relative to the parent; world values are
// composed through the parent chain, and kept until something up the chain changes.
class Transform {
 public:
  explicit Transform(SceneObject& owner);

  SceneObject& Owner() const { return *_owner; }

  Vec3 LocalPosition() const { return _localPosition; }
  void SetLocalPosition(const Vec3& p) {
    _localPosition = p;
    Touch();
  }
  Quat LocalRotation() const { return _localRotation; }
  void SetLocalRotation(const Quat& q) {
    _localRotation = glm::normalize(q);
    Touch();
  }
  Vec3 LocalScale() const { return _localScale; }
  void SetLocalScale(const Vec3& s) {
    _localScale = s;
    Touch();
  }
  Vec3 LocalEulerAngles() const { return EulerFromQuat(_localRotation); }
  void SetLocalEulerAngles(const Vec3& degrees) {
    _localRotation = QuatFromEuler(degrees);
    Touch();
  }

  Vec3 Position() const;
  void SetPosition(const Vec3& p);
  Quat Rotation() const;
  void SetRotation(const Quat& q);
  Vec3 EulerAngles() const { return EulerFromQuat(Rotation()); }
  void SetEulerAngles(const Vec3& degrees) { SetRotation(QuatFromEuler(degrees)); }
  // Product of the scales up the chain (ignores rotation shear).
  Vec3 LossyScale() const;

  Vec3 Forward() const { return engine::Forward(Rotation()); }
  Vec3 Right() const { return engine::Right(Rotation()); }
  Vec3 Up() const { return engine::Up(Rotation()); }
  void LookAt(const Vec3& worldPoint, const Vec3& up = Vec3(0, 1, 0));
  void Translate(const Vec3& worldOffset) { SetPosition(Position() + worldOffset); }

  Mat4 LocalToWorld() const;
  Vec3 TransformPoint(const Vec3& local) const;
  Vec3 InverseTransformPoint(const Vec3& world) const;
  Vec3 TransformDirection(const Vec3& local) const { return Rotation() * local; }

  // Convenience for hierarchy access through the transform.
  Transform* Parent() const;
  int ChildCount() const;
  Transform& GetChild(int index) const;

  // ---- change tracking ----
  // Lets a reader that caches world values (the physics sync) skip objects that
  // did not move. Every local edit (setters, a new parent) stamps the transform
  // from one clock shared by all transforms, so a single remembered token covers
  // the whole parent chain.
  //
  // A token for ChangedSince: the clock's current value. Take it before reading
  // the world values it is to vouch for.
  static uint64_t ChangeToken();
  // Whether the world pose or scale may differ from what it was when `token`
  // was taken: this transform or an ancestor was edited or reparented since.
  // May answer true when nothing changed in value; never false after a change.
  bool ChangedSince(uint64_t token) const;

 private:
  friend class SceneObject;
  friend class World;  // stamps what it attaches and detaches
  void Touch();
  // The world matrix, composed again only when something up the chain changed.
  const Mat4& WorldMatrix() const;

  // The pose first, next to the owner pointer: most reads of a transform want
  // only these, and the cached matrices below would push them to another line.
  SceneObject* _owner;
  Vec3 _localPosition{0.0f};
  Quat _localRotation = kIdentityQuat;
  Vec3 _localScale{1.0f};
  // Clock value of the last local edit or change of parent.
  uint64_t _stamp = 0;
  // World matrix and rotation as last composed, each valid while nothing up
  // the chain changed since its token (0: none). Reads are single-threaded.
  // The rotation first: every dinosaur's rotation is read each frame, while
  // most matrices belong to the few containers above them.
  mutable uint64_t _rotationToken = 0;
  mutable Quat _worldRotation = kIdentityQuat;
  mutable uint64_t _matrixToken = 0;
  mutable uint64_t _inverseToken = 0;
  mutable bool _worldIdentity = true;  // _worldMatrix is exactly the identity
  mutable Mat4 _worldMatrix{1.0f};
  mutable Mat4 _worldInverse{1.0f};  // of _worldMatrix: a child's SetPosition inverts its parent's
};

class SceneObject : public Object {
 public:
  ~SceneObject() override;

  World& GetWorld() const { return *_world; }
  Transform& GetTransform() { return _transform; }
  const Transform& GetTransform() const { return _transform; }

  const std::string& Name() const { return _name; }
  void SetName(std::string name) { _name = std::move(name); }
  const std::string& Tag() const { return _tag; }
  void SetTag(std::string tag) { _tag = std::move(tag); }
  bool CompareTag(const std::string& tag) const { return _tag == tag; }
  // Physics layer, 0..31.
  int Layer() const { return _layer; }
  // Asks the cache for the lines a pass over many objects reads of each (its
  // parent link, its layer and activity, past the transform and the name): a hint only.
  void PrefetchFrameFields() const {
    __builtin_prefetch(&_parent);
    __builtin_prefetch(&_layer);
  }
  void SetLayer(int layer);

  // Own flag, and the effective one (false when any ancestor is inactive).
  bool ActiveSelf() const { return _activeSelf; }
  bool ActiveInHierarchy() const { return _activeInHierarchy; }
  // Runs OnEnable/OnDisable (and first-time Awake) down the subtree; stops the
  // subtree's timers and routines when it deactivates.
  void SetActive(bool active);
  bool IsDestroyPending() const { return _destroyPending; }
  // Part of the world's scene (false while a template is being built).
  bool InScene() const { return _inScene; }

  // ---- hierarchy ----
  SceneObject* Parent() const { return _parent; }
  int ChildCount() const { return static_cast<int>(_children.size()); }
  SceneObject& Child(int index) const { return *_children.at(static_cast<size_t>(index)); }
  // Children in order; the vector may change when the hierarchy does, so copy it
  // before a walk that can add or remove children.
  std::vector<SceneObject*> Children() const;
  // Moves this object under `parent` (null: to the top level). With
  // `worldPositionStays` the world pose is kept, otherwise the local pose.
  void SetParent(SceneObject* parent, bool worldPositionStays = true);
  bool IsChildOf(const SceneObject& ancestor) const;
  // Direct child by name, or a path "a/b/c" of names.
  SceneObject* Find(const std::string& path) const;

  // ---- components ----
  // Adds a component. In an active hierarchy it gets Awake and OnEnable at once
  // and Start before its first frame.
  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = c.get();
    AttachComponent(std::move(c), typeid(T), FrameHooksOf<T>());
    return raw;
  }
  // A component built elsewhere (the template loader): its frame hooks come from
  // the component registry, or are all assumed for an unregistered type.
  void AddComponent(std::unique_ptr<Component> component, const std::type_info& type);

  template <class T>
  T* GetComponent() const {
    for (const auto& c : _components)
      if (c->IsAlive())
        if (auto* t = CastComponent<T>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (const auto& c : _components)
      if (c->IsAlive())
        if (auto* t = CastComponent<T>(c.get())) out.push_back(t);
    return out;
  }
  // Depth first, self first; inactive objects only when asked.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !_activeInHierarchy) return nullptr;
    if (auto* t = GetComponent<T>()) return t;
    for (const auto& ch : _children)
      if (auto* t = ch->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    CollectInChildren(out, includeInactive);
    return out;
  }
  // Self first, then up the parents.
  template <class T>
  T* GetComponentInParent() const {
    for (const SceneObject* o = this; o; o = o->_parent)
      if (auto* t = o->GetComponent<T>()) return t;
    return nullptr;
  }
  // Every live component, in the order they were added.
  std::vector<Component*> Components() const;
  // The same into `out` (cleared first), which may keep its capacity between calls.
  void CollectComponents(std::vector<Component*>& out) const;

 private:
  friend class World;
  SceneObject(World& world, std::string name);
  void AttachComponent(std::unique_ptr<Component> c, const std::type_info& type, uint8_t frameHooks);
  template <class T>
  void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !_activeInHierarchy) return;
    for (const auto& c : _components)
      if (c->IsAlive())
        if (auto* t = CastComponent<T>(c.get())) out.push_back(t);
    for (const auto& ch : _children) ch->CollectInChildren(out, includeInactive);
  }

  World* _world;
  SceneObject* _parent = nullptr;  // beside the transform, which reads it for every world pose
  Transform _transform;
  std::string _name;
  std::string _tag = "Untagged";
  int _layer = 0;
  bool _activeSelf = true;
  bool _activeInHierarchy = false;  // set when the object joins the world's scene
  bool _inScene = false;            // attached under the world's roots
  bool _destroyPending = false;
  std::vector<std::unique_ptr<SceneObject>> _children;
  std::vector<std::unique_ptr<Component>> _components;
};

}  // namespace engine
