#pragma once
// Component types by name, with their configurable fields, so that templates
// (JSON) build components without a hand-written factory per class.
//
//   ComponentRegistry::Instance().Register<DinoFollower>("DinoFollower")
//       .Base<Dino>()                 // inherits Dino's fields (register Dino first)
//       .Field("value", &DinoFollower::value)
//       .Field("fxJoin", &DinoFollower::fxJoin);
//
// A field's C++ type decides what JSON it accepts (see field_traits.h); a value
// of the wrong kind, an unknown field or a reference that resolves to nothing is
// an error naming the template file and the JSON path.
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/data/field_traits.h"
#include "engine/scene/component.h"
#include "engine/scene/world.h"

namespace engine {

struct FieldInfo {
  std::string name;
  std::string kind;  // what the JSON must hold, for messages ("number", "reference to Dino" ...)
  // Reads `value` into the field of `target`; on failure returns false with a
  // message in `error` (without the path, which the caller adds).
  std::function<bool(Component& target, const nlohmann::json& value, FieldContext& ctx, std::string& error)> read;
};

struct ComponentType {
  std::string name;
  std::type_index type = typeid(void);
  std::function<std::unique_ptr<Component>()> create;
  // Whether a component is of this type or a subclass (templates answer
  // "does the root have a T" with it).
  std::function<bool(const Component&)> isInstance;
  std::vector<FieldInfo> fields;
  // The frame hooks the type overrides (engine::frame_hook bits).
  uint8_t frameHooks = frame_hook::ALL;
  // Execution order of the type in every world that does not override it.
  int order = 0;

  const FieldInfo* FindField(const std::string& field) const {
    for (const auto& f : fields)
      if (f.name == field) return &f;
    return nullptr;
  }
};

template <class T>
class ComponentTypeBuilder {
 public:
  explicit ComponentTypeBuilder(ComponentType& type) : _type(&type) {}

  template <class M>
  ComponentTypeBuilder& Field(const std::string& name, M T::*member) {
    FieldInfo f;
    f.name = name;
    f.kind = FieldTraits<M>::Kind();
    f.read = [member](Component& target, const nlohmann::json& value, FieldContext& ctx, std::string& error) {
      return FieldTraits<M>::Read(value, static_cast<T&>(target).*member, ctx, error);
    };
    for (auto& existing : _type->fields)
      if (existing.name == name) {
        existing = std::move(f);  // a subclass may redeclare a base field
        return *this;
      }
    _type->fields.push_back(std::move(f));
    return *this;
  }

  // A number field with a sane range (counts, sizes, table lengths): a value
  // outside [min, max] is refused like a value of the wrong kind, so a typo of
  // 1000000000 maps is an error naming the file, not 16 GB of empty slots.
  template <class M>
    requires std::is_arithmetic_v<M>
  ComponentTypeBuilder& Field(const std::string& name, M T::*member, M min, M max) {
    Field(name, member);
    FieldInfo& f = *std::find_if(_type->fields.begin(), _type->fields.end(),
                                 [&](const FieldInfo& x) { return x.name == name; });
    f.kind += " in " + std::to_string(min) + ".." + std::to_string(max);
    f.read = [member, min, max](Component& target, const nlohmann::json& value, FieldContext& ctx,
                                std::string& error) {
      M v{};
      if (!FieldTraits<M>::Read(value, v, ctx, error)) return false;
      if (v < min || v > max)
        return error = value.dump() + " is outside " + std::to_string(min) + ".." + std::to_string(max), false;
      static_cast<T&>(target).*member = v;
      return true;
    };
    return *this;
  }

  // An array field of at most `maxCount` elements: a longer array is refused
  // before any element is read.
  template <class X>
  ComponentTypeBuilder& Field(const std::string& name, std::vector<X> T::*member, size_t maxCount) {
    Field(name, member);
    FieldInfo& f = *std::find_if(_type->fields.begin(), _type->fields.end(),
                                 [&](const FieldInfo& x) { return x.name == name; });
    f.kind += " of at most " + std::to_string(maxCount);
    f.read = [member, maxCount](Component& target, const nlohmann::json& value, FieldContext& ctx,
                                std::string& error) {
      if (value.is_array() && value.size() > maxCount)
        return error = "an array of " + std::to_string(value.size()) + " is longer than " + std::to_string(maxCount),
               false;
      return FieldTraits<std::vector<X>>::Read(value, static_cast<T&>(target).*member, ctx, error);
    };
    return *this;
  }

  // Copies the fields of base type B, which must be registered already.
  template <class B>
  ComponentTypeBuilder& Base();

  // Execution order of the type (lower first; 0 by default).
  ComponentTypeBuilder& Order(int order) {
    _type->order = order;
    return *this;
  }

 private:
  ComponentType* _type;
};

class ComponentRegistry {
 public:
  static ComponentRegistry& Instance();

  // Registers (or re-registers, replacing the fields) type T under `name`.
  template <class T>
  ComponentTypeBuilder<T> Register(const std::string& name) {
    static_assert(std::is_base_of_v<Component, T>);
    ComponentType& t = Slot(name, typeid(T));
    t.fields.clear();
    t.frameHooks = FrameHooksOf<T>();
    t.isInstance = [](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; };
    if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>) {
      t.create = [] { return std::unique_ptr<Component>(new T()); };
    } else {
      t.create = nullptr;  // abstract bases carry fields for their subclasses only
    }
    return ComponentTypeBuilder<T>(t);
  }

  const ComponentType* Find(const std::string& name) const;
  const ComponentType* Find(const std::type_info& type) const;
  // Registered name, or the demangled C++ name when not registered.
  std::string NameOf(const std::type_info& type) const;
  std::vector<std::string> Names() const;

 private:
  ComponentType& Slot(const std::string& name, const std::type_info& type);
  std::vector<std::unique_ptr<ComponentType>> _types;
  std::unordered_map<std::string, ComponentType*> _byName;
  std::unordered_map<std::type_index, ComponentType*> _byType;
};

template <class T>
template <class B>
ComponentTypeBuilder<T>& ComponentTypeBuilder<T>::Base() {
  static_assert(std::is_base_of_v<B, T>);
  const ComponentType* base = ComponentRegistry::Instance().Find(typeid(B));
  if (!base) return *this;  // unregistered base: no fields to inherit
  for (const auto& f : base->fields) {
    if (_type->FindField(f.name)) continue;  // the subclass's own declaration wins
    // The base's reader casts to B&; valid for a T, which is a B.
    _type->fields.push_back(f);
  }
  return *this;
}

}  // namespace engine
