#pragma once
// How a component field of a given C++ type is read from template JSON.
//
//   bool, integers, float, double    JSON booleans and numbers (integers reject fractions)
//   enums                            JSON integers
//   std::string                      JSON strings
//   Vec2 / Vec3 / Vec4               arrays of 2 / 3 / 4 numbers
//   Quat                             [x, y, z] Euler degrees, or [x, y, z, w]
//   Color                            [r, g, b] or [r, g, b, a] in 0..1, or "#rrggbb" / "#rrggbbaa"
//   Ref<SceneObject>                 {"object": "path/inside/template"} ("" is the root), or null
//   Ref<T> (T a component)           {"object": "path"} (the first T on it), or null
//   TemplateRef<T>                   {"template": "Resource/Path"} whose root has a T, or null
//   AssetRef<T>                      {"asset": "Resource/Path"} of an asset type T, or null
//   std::vector<X>                   arrays of X
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/math.h"
#include "engine/data/enum_bounds.h"
#include "engine/core/ref.h"
#include "engine/scene/scene_object.h"

namespace engine {

class Template;
using TemplatePtr = std::shared_ptr<const Template>;

// A template whose root object carries a component of type T (checked on load).
template <class T>
struct TemplateRef {
  TemplatePtr tpl;
  explicit operator bool() const { return static_cast<bool>(tpl); }
  bool operator==(const TemplateRef&) const = default;
};

// A loaded asset of type T (audio clip, texture ...), shared by every user.
template <class T>
struct AssetRef {
  std::shared_ptr<const T> asset;
  explicit operator bool() const { return static_cast<bool>(asset); }
  const T* operator->() const { return asset.get(); }
};

// What field readers need from the builder of the tree being made.
class FieldContext {
 public:
  virtual ~FieldContext() = default;
  // Object at `path` inside the template being built ("" or "." is its root);
  // null when there is none.
  virtual SceneObject* ResolveObject(const std::string& path) = 0;
  // Template at a resource path; null (with `error` set) when it cannot be loaded.
  virtual TemplatePtr LoadTemplate(const std::string& resourcePath, std::string& error) = 0;
  // Whether the root of `tpl` carries a component of `type`.
  virtual bool TemplateHas(const TemplatePtr& tpl, const std::type_info& type) = 0;
  // Asset of `type` at a resource path, type-erased; null with `error` set when missing.
  virtual std::shared_ptr<const void> LoadAsset(const std::type_info& type, const std::string& resourcePath,
                                                std::string& error) = 0;
};

template <class M, class Enable = void>
struct FieldTraits;

template <>
struct FieldTraits<bool> {
  static std::string Kind() { return "boolean"; }
  static bool Read(const nlohmann::json& j, bool& out, FieldContext&, std::string& error) {
    if (!j.is_boolean()) return error = "expected a boolean", false;
    out = j.get<bool>();
    return true;
  }
};

template <class I>
struct FieldTraits<I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool>>> {
  static std::string Kind() { return "integer"; }
  static bool Read(const nlohmann::json& j, I& out, FieldContext&, std::string& error) {
    if (!j.is_number_integer() && !j.is_number_unsigned()) return error = "expected an integer", false;
    // Silent wrap-around would turn a typo into a plausible value.
    const bool fits = j.is_number_unsigned()
                          ? j.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<I>::max())
                          : std::in_range<I>(j.get<int64_t>());
    if (!fits)
      return error = "integer " + j.dump() + " is outside " + std::to_string(std::numeric_limits<I>::min()) + ".." +
                     std::to_string(std::numeric_limits<I>::max()),
             false;
    out = j.get<I>();
    return true;
  }
};

// Enumerations take the integers their EnumRange declares (enum_bounds.h).
template <class E>
struct FieldTraits<E, std::enable_if_t<std::is_enum_v<E>>> {
  static std::string Kind() { return "integer (enumeration)"; }
  static bool Read(const nlohmann::json& j, E& out, FieldContext&, std::string& error) {
    if (!j.is_number_integer()) return error = "expected an integer", false;
    using U = std::underlying_type_t<E>;
    EnumBounds b{static_cast<int64_t>(std::numeric_limits<U>::min()),
                 static_cast<int64_t>(std::min<uint64_t>(std::numeric_limits<U>::max(), INT64_MAX))};
    if constexpr (requires { EnumRange(E{}); }) b = EnumRange(E{});
    const bool fits = j.is_number_unsigned() ? j.get<uint64_t>() <= static_cast<uint64_t>(std::max<int64_t>(b.max, 0))
                                             : j.get<int64_t>() >= b.min && j.get<int64_t>() <= b.max;
    if (!fits || (j.is_number_unsigned() && b.max < 0))
      return error = "enumeration value " + j.dump() + " is outside " + std::to_string(b.min) + ".." +
                     std::to_string(b.max),
             false;
    out = static_cast<E>(j.get<int64_t>());
    return true;
  }
};

namespace detail {
// A JSON number as F, refusing what F cannot hold (1e300 as a float would be
// infinity, and the conversion itself undefined).
template <class F>
bool ReadFinite(const nlohmann::json& j, F& out) {
  const double v = j.get<double>();
  if (!std::isfinite(v) || std::fabs(v) > static_cast<double>(std::numeric_limits<F>::max())) return false;
  out = static_cast<F>(v);
  return true;
}
}  // namespace detail

template <class F>
struct FieldTraits<F, std::enable_if_t<std::is_floating_point_v<F>>> {
  static std::string Kind() { return "number"; }
  static bool Read(const nlohmann::json& j, F& out, FieldContext&, std::string& error) {
    if (!j.is_number()) return error = "expected a number", false;
    if (!detail::ReadFinite(j, out)) return error = "number " + j.dump() + " is out of range", false;
    return true;
  }
};

template <>
struct FieldTraits<std::string> {
  static std::string Kind() { return "string"; }
  static bool Read(const nlohmann::json& j, std::string& out, FieldContext&, std::string& error) {
    if (!j.is_string()) return error = "expected a string", false;
    out = j.get<std::string>();
    return true;
  }
};

namespace detail {
inline bool ReadFloats(const nlohmann::json& j, size_t n, float* out, std::string& error) {
  if (!j.is_array() || j.size() != n) return error = "expected an array of " + std::to_string(n) + " numbers", false;
  for (size_t i = 0; i < n; ++i) {
    if (!j[i].is_number()) return error = "expected an array of " + std::to_string(n) + " numbers", false;
    if (!ReadFinite(j[i], out[i])) return error = "[" + std::to_string(i) + "]: number " + j[i].dump() + " is out of range", false;
  }
  return true;
}
bool ParseHexColor(const std::string& text, Color& out);
}  // namespace detail

template <>
struct FieldTraits<Vec2> {
  static std::string Kind() { return "[x, y]"; }
  static bool Read(const nlohmann::json& j, Vec2& out, FieldContext&, std::string& e) {
    return detail::ReadFloats(j, 2, &out.x, e);
  }
};
template <>
struct FieldTraits<Vec3> {
  static std::string Kind() { return "[x, y, z]"; }
  static bool Read(const nlohmann::json& j, Vec3& out, FieldContext&, std::string& e) {
    return detail::ReadFloats(j, 3, &out.x, e);
  }
};
template <>
struct FieldTraits<Vec4> {
  static std::string Kind() { return "[x, y, z, w]"; }
  static bool Read(const nlohmann::json& j, Vec4& out, FieldContext&, std::string& e) {
    return detail::ReadFloats(j, 4, &out.x, e);
  }
};

template <>
struct FieldTraits<Quat> {
  static std::string Kind() { return "[x, y, z] Euler degrees or [x, y, z, w]"; }
  static bool Read(const nlohmann::json& j, Quat& out, FieldContext&, std::string& error) {
    float v[4];
    if (j.is_array() && j.size() == 3 && detail::ReadFloats(j, 3, v, error)) {
      out = QuatFromEuler(Vec3(v[0], v[1], v[2]));
      return true;
    }
    if (j.is_array() && j.size() == 4 && detail::ReadFloats(j, 4, v, error)) {
      out = glm::normalize(Quat(v[3], v[0], v[1], v[2]));
      return true;
    }
    error = "expected [x, y, z] Euler degrees or a quaternion [x, y, z, w]";
    return false;
  }
};

template <>
struct FieldTraits<Color> {
  static std::string Kind() { return "colour"; }
  static bool Read(const nlohmann::json& j, Color& out, FieldContext&, std::string& error) {
    if (j.is_string()) {
      if (detail::ParseHexColor(j.get<std::string>(), out)) return true;
      return error = "expected a colour \"#rrggbb\" or \"#rrggbbaa\"", false;
    }
    float v[4] = {1, 1, 1, 1};
    if (j.is_array() && (j.size() == 3 || j.size() == 4) && detail::ReadFloats(j, j.size(), v, error)) {
      out = {v[0], v[1], v[2], v[3]};
      return true;
    }
    error = "expected a colour [r, g, b], [r, g, b, a] or \"#rrggbb\"";
    return false;
  }
};

template <>
struct FieldTraits<Ref<SceneObject>> {
  static std::string Kind() { return "reference to an object {\"object\": path}"; }
  static bool Read(const nlohmann::json& j, Ref<SceneObject>& out, FieldContext& ctx, std::string& error) {
    if (j.is_null()) return out = nullptr, true;
    if (!j.is_object() || !j.contains("object") || !j["object"].is_string())
      return error = "expected a reference {\"object\": \"path\"} or null", false;
    const std::string path = j["object"].get<std::string>();
    SceneObject* o = ctx.ResolveObject(path);
    if (!o) return error = "reference '" + path + "' resolves to nothing", false;
    out = o;
    return true;
  }
};

template <class T>
struct FieldTraits<Ref<T>, std::enable_if_t<std::is_base_of_v<Component, T>>> {
  static std::string Kind() { return "reference to a component {\"object\": path}"; }
  static bool Read(const nlohmann::json& j, Ref<T>& out, FieldContext& ctx, std::string& error) {
    if (j.is_null()) return out = nullptr, true;
    if (!j.is_object() || !j.contains("object") || !j["object"].is_string())
      return error = "expected a reference {\"object\": \"path\"} or null", false;
    const std::string path = j["object"].get<std::string>();
    SceneObject* o = ctx.ResolveObject(path);
    if (!o) return error = "reference '" + path + "' resolves to nothing", false;
    T* c = o->GetComponent<T>();
    if (!c) return error = "reference '" + path + "' has no component of the field's type", false;
    out = c;
    return true;
  }
};

template <class T>
struct FieldTraits<TemplateRef<T>> {
  static std::string Kind() { return "template {\"template\": path}"; }
  static bool Read(const nlohmann::json& j, TemplateRef<T>& out, FieldContext& ctx, std::string& error) {
    if (j.is_null()) return out.tpl = nullptr, true;
    std::string path;
    if (j.is_object() && j.contains("template") && j["template"].is_string()) {
      path = j["template"].get<std::string>();
    } else {
      return error = "expected a template {\"template\": \"path\"} or null", false;
    }
    TemplatePtr t = ctx.LoadTemplate(path, error);
    if (!t) return false;
    if constexpr (!std::is_same_v<T, SceneObject>) {
      if (!ctx.TemplateHas(t, typeid(T))) return error = "template '" + path + "' has no root component of the field's type", false;
    }
    out.tpl = std::move(t);
    return true;
  }
};

template <class T>
struct FieldTraits<AssetRef<T>> {
  static std::string Kind() { return "asset {\"asset\": path}"; }
  static bool Read(const nlohmann::json& j, AssetRef<T>& out, FieldContext& ctx, std::string& error) {
    if (j.is_null()) return out.asset = nullptr, true;
    if (!j.is_object() || !j.contains("asset") || !j["asset"].is_string())
      return error = "expected an asset {\"asset\": \"path\"} or null", false;
    auto a = ctx.LoadAsset(typeid(T), j["asset"].get<std::string>(), error);
    if (!a) return false;
    out.asset = std::static_pointer_cast<const T>(a);
    return true;
  }
};

template <class X>
struct FieldTraits<std::vector<X>> {
  static std::string Kind() { return "array of " + FieldTraits<X>::Kind(); }
  static bool Read(const nlohmann::json& j, std::vector<X>& out, FieldContext& ctx, std::string& error) {
    if (!j.is_array()) return error = "expected an array", false;
    std::vector<X> values(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
      std::string inner;
      X v{};
      if (!FieldTraits<X>::Read(j[i], v, ctx, inner)) return error = "[" + std::to_string(i) + "]: " + inner, false;
      values[i] = std::move(v);
    }
    out = std::move(values);
    return true;
  }
};

}  // namespace engine
