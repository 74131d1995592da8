#pragma once
// Easing curves: maps the linear progress t of a tween, in [0, 1], to the
// fraction of the way from its start value to its end value.
//
// Every curve gives exactly 0 at t = 0 and exactly 1 at t = 1 with its default
// parameters, so a tween lands exactly on its end value. In between, Back and
// Elastic curves leave [0, 1] (overshoot); Flash curves with an even flash count
// end at 0 by design (see Ease::Flash).
//
// The standard curves are Penner's equations.
#include <cstdint>
#include <string_view>

namespace engine {

// Values are stable: data files may store an ease as its number.
enum class Ease : uint8_t {
  Linear = 0,
  InSine, OutSine, InOutSine,
  InQuad, OutQuad, InOutQuad,
  InCubic, OutCubic, InOutCubic,
  InQuart, OutQuart, InOutQuart,
  InQuint, OutQuint, InOutQuint,
  InExpo, OutExpo, InOutExpo,
  InCirc, OutCirc, InOutCirc,
  // Overshoot s (default 1.70158: about 10% past the end).
  InBack, OutBack, InOutBack,
  // Amplitude a (>= 1, default 1) and period p as a fraction of the duration
  // (> 0, default 0.3; 0.45 for InOutElastic).
  InElastic, OutElastic, InOutElastic,
  InBounce, OutBounce, InOutBounce,
  // Flashes: the value runs n ramps in turn towards the end value and back
  // towards the start (0 -> 1 -> 0 -> 1 ...), n = round(overshootOrAmplitude),
  // at least 1; an odd n ends on the end value, an even n back on the start.
  // The period, in [-1, 1], weights the intermediate turning points: 0 every
  // flash is full; below 0 each flash is weaker than the one before (by a
  // factor 1 + period); above 0 each is stronger than the one before, the last
  // full (by 1 - period). The shape of each ramp is Linear (Flash), InQuad
  // (InFlash), OutQuad (OutFlash) or InOutQuad (InOutFlash).
  // Default: one flash, so a looping Flash tween runs seamlessly (a spin loops
  // without a seam); pass a larger count for a flicker.
  Flash, InFlash, OutFlash, InOutFlash,
};

inline constexpr Ease kDefaultEase = Ease::OutQuad;
inline constexpr int kEaseCount = static_cast<int>(Ease::InOutFlash) + 1;

// Shape parameters of a curve; the meaning depends on the family (see Ease).
// Curves outside Back, Elastic and Flash ignore them.
struct EaseParams {
  float overshootOrAmplitude = 1.70158f;
  float period = 0.0f;
};

// The parameters a curve uses when none are given.
EaseParams DefaultEaseParams(Ease ease);

// Eased fraction at progress t. t is clamped to [0, 1]; NaN reads as 0.
// Bad parameters fall back to the defaults (an Elastic period <= 0, an
// amplitude < 1 reads as 1, a Flash period is clamped to [-1, 1]).
float Evaluate(Ease ease, float t);
float Evaluate(Ease ease, float t, const EaseParams& params);

// "OutQuad" for Ease::OutQuad; "?" for a value outside the enum.
std::string_view ToString(Ease ease);

}  // namespace engine
