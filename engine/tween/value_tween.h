#pragma once
// ValueTween<T>: the generic tween of one value read and written through a
// getter and a setter. TweenSystem::To creates them; game code does not name
// this type.
//
// Supported value types are those with TweenValueTraits: float, Vec2, Vec3,
// Vec4 and Color interpolate linearly per component (unclamped, so overshooting
// eases overshoot colours too); Quat interpolates along the shorter arc (slerp).
// Interpolation is exact at both ends: fraction 0 gives the start value and 1
// the end value, bit for bit.
#include <concepts>
#include <functional>
#include <utility>

#include "engine/core/math.h"
#include "engine/tween/tween.h"

namespace engine {

template <class T>
struct TweenValueTraits;

// a * (1 - t) + b * t is exact at t = 0 and t = 1 (a + (b - a) * t is not).
template <class T>
struct LinearTweenValue {
  static T Lerp(const T& a, const T& b, float t) { return a * (1.0f - t) + b * t; }
  static T Offset(const T& start, const T& by) { return start + by; }
};

template <>
struct TweenValueTraits<float> : LinearTweenValue<float> {};
template <>
struct TweenValueTraits<Vec2> : LinearTweenValue<Vec2> {};
template <>
struct TweenValueTraits<Vec3> : LinearTweenValue<Vec3> {};
template <>
struct TweenValueTraits<Vec4> : LinearTweenValue<Vec4> {};

template <>
struct TweenValueTraits<Color> {
  static Color Lerp(const Color& a, const Color& b, float t) {
    const auto mix = [t](float x, float y) { return x * (1.0f - t) + y * t; };
    return {mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b), mix(a.a, b.a)};
  }
  static Color Offset(const Color& start, const Color& by) {
    return {start.r + by.r, start.g + by.g, start.b + by.b, start.a + by.a};
  }
};

template <>
struct TweenValueTraits<Quat> {
  static Quat Lerp(const Quat& a, const Quat& b, float t) {
    if (t == 0.0f) return a;
    if (t == 1.0f) return b;
    return glm::normalize(glm::slerp(a, b, t));  // glm takes the shorter arc
  }
  // A relative rotation turns on from the start one, in its local frame.
  static Quat Offset(const Quat& start, const Quat& by) { return start * by; }
};

template <class T>
concept TweenValue = requires(const T& a, float t) {
  { TweenValueTraits<T>::Lerp(a, a, t) } -> std::convertible_to<T>;
  { TweenValueTraits<T>::Offset(a, a) } -> std::convertible_to<T>;
};

template <TweenValue T>
class ValueTween final : public Tween {
 public:
  ValueTween(const Object* target, std::function<T()> getter, std::function<void(const T&)> setter, const T& end,
             float duration)
      : Tween(target, duration), _getter(std::move(getter)), _setter(std::move(setter)), _end(end), _given(end) {}

 protected:
  void Startup(bool relative) override {
    _start = _getter ? _getter() : T{};
    _end = relative ? TweenValueTraits<T>::Offset(_start, _given) : _given;
  }
  void Apply(float eased) override {
    if (_setter) _setter(TweenValueTraits<T>::Lerp(_start, _end, eased));
  }

 private:
  std::function<T()> _getter;
  std::function<void(const T&)> _setter;
  T _start{};
  T _end;
  T _given;  // the end value as given (an offset when relative)
};

}  // namespace engine
