/*
 * Turns linear progress into an eased fraction with stateless functions, mostly one closed formula
 * per curve. The public Evaluate settles both ends and replaces unusable parameters before it
 * switches on the curve, so the formulas need not be exact at 0 and 1. Elastic and bounce curves
 * go to helpers that work in one direction or join two halves. Flash curves split progress into
 * ramps and call Evaluate again for the shape of each ramp; that shape is never itself a flash, so
 * the recursion is one level deep.
 */
#include "engine/tween/ease.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kTwoPi = 2.0f * kPi;

float Pow(float x, int n) {
  float r = 1.0f;
  for (int i = 0; i < n; ++i) r *= x;
  return r;
}

// In, Out and InOut forms of t^n.
float InPow(float t, int n) { return Pow(t, n); }
float OutPow(float t, int n) { return 1.0f - Pow(1.0f - t, n); }
// Both halves reach 0.5 at t = 0.5, so the join has no jump. For n = 2, t = 0.25 gives 0.125 and t
// = 0.75 gives 0.875.
float InOutPow(float t, int n) {
  return t < 0.5f ? 0.5f * Pow(2.0f * t, n) : 1.0f - 0.5f * Pow(2.0f - 2.0f * t, n);
}

// Four parabolas of equal curvature. Because n equals d * d, the first reaches 1 at t = 1 / d.
// Each later one is centred on its interval, and its constant lifts its edges to 1 as well: the
// second has half-width 0.5 / d, so 0.25 + 0.75 = 1. Changing one constant alone opens a gap
// between arcs.
float OutBounce(float t) {
  constexpr float n = 7.5625f, d = 2.75f;
  if (t < 1.0f / d) return n * t * t;
  if (t < 2.0f / d) {
    t -= 1.5f / d;
    return n * t * t + 0.75f;
  }
  if (t < 2.5f / d) {
    t -= 2.25f / d;
    return n * t * t + 0.9375f;
  }
  t -= 2.625f / d;
  return n * t * t + 0.984375f;
}

// Penner's elastic phase shift for amplitude a and period p.
float ElasticShift(float& a, float p) {
  // The negated test also catches NaN. The amplitude is raised through the reference because the
  // caller multiplies by it afterwards, and asin(1 / a) has no value for a between 0 and 1. The
  // quarter period is what the general formula gives at a = 1.
  if (!(a >= 1.0f)) {
    a = 1.0f;
    return p / 4.0f;
  }
  return p / kTwoPi * std::asin(1.0f / a);
}

float InElastic(float t, float a, float p) {
  const float s = ElasticShift(a, p);
  const float u = t - 1.0f;
  // At u = 0 the sine is -1 / a, so the shift makes the curve meet 1 for any accepted amplitude.
  // At t = 0 a residue of up to about a / 1024 can remain, which Evaluate's early return hides.
  return -(a * std::exp2(10.0f * u) * std::sin((u - s) * kTwoPi / p));
}

float OutElastic(float t, float a, float p) {
  const float s = ElasticShift(a, p);
  return a * std::exp2(-10.0f * t) * std::sin((t - s) * kTwoPi / p) + 1.0f;
}

float InOutElastic(float t, float a, float p) {
  const float s = ElasticShift(a, p);
  const float u = 2.0f * t - 1.0f;
  // At u = 0 this half tends to 0.5 and the other one starts at 0.5, since a * sin(-s * kTwoPi /
  // p) is -1.
  if (u < 0.0f) return -0.5f * a * std::exp2(10.0f * u) * std::sin((u - s) * kTwoPi / p);
  return 0.5f * a * std::exp2(-10.0f * u) * std::sin((u - s) * kTwoPi / p) + 1.0f;
}

int FlashCount(float overshoot) {
  if (!(overshoot >= 1.0f)) return 1;
  // Halves round away from zero, so 2.5 gives 3 ramps. The cap is applied before rounding to keep
  // the result well inside int.
  return static_cast<int>(std::lround(std::min(overshoot, 10000.0f)));
}

// Turning point i (0..n) of a flash curve of n ramps.
float FlashPoint(int i, int n, float period) {
  const float last = (n % 2 == 1) ? 1.0f : 0.0f;
  if (i == 0) return 0.0f;
  if (i == n) return last;
  const float full = (i % 2 == 1) ? 1.0f : 0.0f;
  float weight = 1.0f;
  // The weight pulls a turning point towards the final value, and points already equal to it do
  // not move. With n = 4 and period -0.5 the points are 0, 1, 0, 0.25, 0; with period 0.5 they are
  // 0, 0.25, 0, 1, 0.
  if (period < 0.0f) weight = std::pow(1.0f + period, static_cast<float>(i - 1));
  if (period > 0.0f) weight = std::pow(1.0f - period, static_cast<float>(n - 1 - i));
  return last + (full - last) * weight;
}

float FlashCurve(float t, const EaseParams& params, Ease rampShape) {
  const int n = FlashCount(params.overshootOrAmplitude);
  // NaN needs its own test because clamp would pass it through.
  const float period = std::isnan(params.period) ? 0.0f : std::clamp(params.period, -1.0f, 1.0f);
  const float x = t * static_cast<float>(n);
  // The minimum keeps k on the last ramp if t * n rounds up to n. For t = 0.6 and n = 3, x is 1.8,
  // so ramp 1 is 0.8 done; a linear ramp from 1 to 0 then gives 0.2.
  const int k = std::min(n - 1, static_cast<int>(x));
  const float from = FlashPoint(k, n, period), to = FlashPoint(k + 1, n, period);
  return from + (to - from) * Evaluate(rampShape, x - static_cast<float>(k));
}

float EndValue(Ease ease, const EaseParams& params) {
  switch (ease) {
    case Ease::Flash:
    case Ease::InFlash:
    case Ease::OutFlash:
    case Ease::InOutFlash: return FlashCount(params.overshootOrAmplitude) % 2 == 1 ? 1.0f : 0.0f;
    default: return 1.0f;
  }
}

}  // namespace

EaseParams DefaultEaseParams(Ease ease) {
  switch (ease) {
    case Ease::InElastic:
    case Ease::OutElastic: return {1.0f, 0.3f};
    case Ease::InOutElastic: return {1.0f, 0.45f};
    // Flash needs its own entry: the general default of 1.70158 would round to two ramps and end
    // back at the start.
    case Ease::Flash:
    case Ease::InFlash:
    case Ease::OutFlash:
    case Ease::InOutFlash: return {1.0f, 0.0f};
    default: return {};
  }
}

float Evaluate(Ease ease, float t) { return Evaluate(ease, t, DefaultEaseParams(ease)); }

float Evaluate(Ease ease, float t, const EaseParams& params) {
  // The ends are exact for every curve, whatever rounding the formulas have.
  if (!(t > 0.0f)) return 0.0f;
  if (t >= 1.0f) return EndValue(ease, params);

  // Only the Back curves read s, and a finite value is used as given, even zero or negative. The
  // amplitude stays raw here because ElasticShift corrects it, while the period must be positive
  // since the elastic sine divides by it.
  const float s = std::isfinite(params.overshootOrAmplitude) ? params.overshootOrAmplitude : 1.70158f;
  const float a = params.overshootOrAmplitude;
  const float p = params.period > 0.0f ? params.period : DefaultEaseParams(ease).period;
  switch (ease) {
    case Ease::Linear: return t;
    case Ease::InSine: return 1.0f - std::cos(t * kPi / 2.0f);
    case Ease::OutSine: return std::sin(t * kPi / 2.0f);
    case Ease::InOutSine: return 0.5f * (1.0f - std::cos(kPi * t));
    case Ease::InQuad: return InPow(t, 2);
    case Ease::OutQuad: return OutPow(t, 2);
    case Ease::InOutQuad: return InOutPow(t, 2);
    case Ease::InCubic: return InPow(t, 3);
    case Ease::OutCubic: return OutPow(t, 3);
    case Ease::InOutCubic: return InOutPow(t, 3);
    case Ease::InQuart: return InPow(t, 4);
    case Ease::OutQuart: return OutPow(t, 4);
    case Ease::InOutQuart: return InOutPow(t, 4);
    case Ease::InQuint: return InPow(t, 5);
    case Ease::OutQuint: return OutPow(t, 5);
    case Ease::InOutQuint: return InOutPow(t, 5);
    case Ease::InExpo: return std::exp2(10.0f * t - 10.0f);
    case Ease::OutExpo: return 1.0f - std::exp2(-10.0f * t);
    case Ease::InOutExpo:
      return t < 0.5f ? 0.5f * std::exp2(20.0f * t - 10.0f) : 1.0f - 0.5f * std::exp2(-20.0f * t + 10.0f);
    case Ease::InCirc: return 1.0f - std::sqrt(1.0f - t * t);
    case Ease::OutCirc: return std::sqrt(1.0f - (t - 1.0f) * (t - 1.0f));
    case Ease::InOutCirc:
      return t < 0.5f ? 0.5f * (1.0f - std::sqrt(1.0f - 4.0f * t * t))
                      : 0.5f * (std::sqrt(1.0f - (2.0f - 2.0f * t) * (2.0f - 2.0f * t)) + 1.0f);
    // Negative while t < s / (s + 1), about 0.63 by default; this is the pull back before the
    // move.
    case Ease::InBack: return t * t * ((s + 1.0f) * t - s);
    case Ease::OutBack: {
      const float u = t - 1.0f;
      return 1.0f + u * u * ((s + 1.0f) * u + s);
    }
    case Ease::InOutBack: {
      // Each half is drawn at half height, which would halve the overshoot. The larger s2 brings
      // it back to about 10% for the default s.
      const float s2 = s * 1.525f;
      const float u = 2.0f * t;
      if (u < 1.0f) return 0.5f * u * u * ((s2 + 1.0f) * u - s2);
      const float w = u - 2.0f;
      return 0.5f * (w * w * ((s2 + 1.0f) * w + s2) + 2.0f);
    }
    case Ease::InElastic: return InElastic(t, a, p);
    case Ease::OutElastic: return OutElastic(t, a, p);
    case Ease::InOutElastic: return InOutElastic(t, a, p);
    case Ease::InBounce: return 1.0f - OutBounce(1.0f - t);
    case Ease::OutBounce: return OutBounce(t);
    case Ease::InOutBounce:
      return t < 0.5f ? 0.5f * (1.0f - OutBounce(1.0f - 2.0f * t)) : 0.5f * (1.0f + OutBounce(2.0f * t - 1.0f));
    case Ease::Flash: return FlashCurve(t, params, Ease::Linear);
    case Ease::InFlash: return FlashCurve(t, params, Ease::InQuad);
    case Ease::OutFlash: return FlashCurve(t, params, Ease::OutQuad);
    case Ease::InOutFlash: return FlashCurve(t, params, Ease::InOutQuad);
  }
  // Reached only by a value outside the enum, which then behaves as Linear.
  return t;
}

std::string_view ToString(Ease ease) {
  // Indexed by the enum's number, so the names must stay in the order of the Ease declaration.
  static constexpr std::string_view kNames[kEaseCount] = {
      "Linear",    "InSine",     "OutSine",      "InOutSine",  "InQuad",    "OutQuad",    "InOutQuad",
      "InCubic",   "OutCubic",   "InOutCubic",   "InQuart",    "OutQuart",  "InOutQuart", "InQuint",
      "OutQuint",  "InOutQuint", "InExpo",       "OutExpo",    "InOutExpo", "InCirc",     "OutCirc",
      "InOutCirc", "InBack",     "OutBack",      "InOutBack",  "InElastic", "OutElastic", "InOutElastic",
      "InBounce",  "OutBounce",  "InOutBounce",  "Flash",      "InFlash",   "OutFlash",   "InOutFlash"};
  const int i = static_cast<int>(ease);
  return i >= 0 && i < kEaseCount ? kNames[i] : std::string_view("?");
}

}  // namespace engine
