/*
 * Simulates a vibration motor by bookkeeping alone: PlayPreset notes which preset started and at
 * what real time, and nothing runs in between. Vibrating and Amplitude work out the motor's state
 * on demand, by comparing the current real time with the newest entry and the pulse table of its
 * preset. Requests that cannot be played go to a separate list as plain codes.
 */
#include <algorithm>
#include <array>

#include "engine/core/bounded_journal.h"
#include "engine/core/log.h"
#include "engine/outside/haptics.h"
#include "engine/outside/outside_services.h"

namespace engine {

namespace {

bool IsKnown(HapticPreset preset) {
  const int code = static_cast<int>(preset);
  return code >= 0 && code < HAPTIC_PRESET_COUNT;
}

// Impacts are one tap whose strength and length grow from soft to rigid;
// notifications are short sequences (success rises, warning falls, failure
// knocks three times), the shapes phones use for them.
const std::array<std::vector<HapticPulse>, HAPTIC_PRESET_COUNT>& Patterns() {
  static const std::array<std::vector<HapticPulse>, HAPTIC_PRESET_COUNT> patterns = {{
      /* Selection    */ {{0.0f, 0.010f, 0.30f}},
      /* Success      */ {{0.0f, 0.015f, 0.50f}, {0.080f, 0.025f, 1.00f}},
      /* Warning      */ {{0.0f, 0.025f, 1.00f}, {0.100f, 0.015f, 0.50f}},
      /* Failure      */ {{0.0f, 0.020f, 0.80f}, {0.060f, 0.020f, 0.80f}, {0.060f, 0.040f, 1.00f}},
      /* LightImpact  */ {{0.0f, 0.015f, 0.40f}},
      /* MediumImpact */ {{0.0f, 0.020f, 0.70f}},
      /* HeavyImpact  */ {{0.0f, 0.030f, 1.00f}},
      /* RigidImpact  */ {{0.0f, 0.010f, 1.00f}},
      /* SoftImpact   */ {{0.0f, 0.040f, 0.35f}},
  }};
  return patterns;
}

}  // namespace

const char* ToString(HapticPreset preset) {
  static const char* names[HAPTIC_PRESET_COUNT] = {"Selection",    "Success",     "Warning",
                                                   "Failure",      "LightImpact", "MediumImpact",
                                                   "HeavyImpact",  "RigidImpact", "SoftImpact"};
  return IsKnown(preset) ? names[static_cast<int>(preset)] : "Unknown";
}

const std::vector<HapticPulse>& HapticPattern(HapticPreset preset) {
  // Gives unknown presets something to refer to, since the function returns a reference.
  static const std::vector<HapticPulse> none;
  return IsKnown(preset) ? Patterns()[static_cast<size_t>(preset)] : none;
}

float HapticPatternSeconds(HapticPreset preset) {
  float total = 0.0f;
  // Each delay counts from the end of the pulse before it, so the parts add up: Failure lasts
  // 0.020 + 0.060 + 0.020 + 0.060 + 0.040 = 0.200 seconds.
  for (const HapticPulse& p : HapticPattern(preset)) total += p.delay + p.seconds;
  return total;
}

double LocalHaptics::Now() const { return _outside->GetWorld().GetTime().RealTime(); }

bool LocalHaptics::PlayPreset(HapticPreset preset) {
  const int code = static_cast<int>(preset);
  if (!IsKnown(preset)) {
    log::Error("Haptics: no preset " + std::to_string(code) + " (the presets are 0 to 8)");
    _refused.push_back(code);
    return false;
  }
  if (!_supported) {
    log::Warning(std::string("Haptics: this device has no vibration motor; ") + ToString(preset) + " not played");
    _refused.push_back(code);
    return false;
  }
  // The last entry is also the running pattern, so appending here is what replaces one that has
  // not ended.
  AppendBounded(_played, Played{preset, Now()});
  return true;
}

int LocalHaptics::Count(HapticPreset preset) const {
  return static_cast<int>(
      std::count_if(_played.begin(), _played.end(), [&](const Played& p) { return p.preset == preset; }));
}

bool LocalHaptics::Vibrating() const {
  if (_played.empty()) return false;
  const Played& last = _played.back();
  // The small margin makes a time that misses the end only by rounding count as finished.
  return Now() < last.realTime + HapticPatternSeconds(last.preset) - 1e-9;
}

float LocalHaptics::Amplitude() const {
  if (!Vibrating()) return 0.0f;
  const Played& last = _played.back();
  double t = Now() - last.realTime;
  // Walks the pattern, using up the elapsed time. For Success at 0.100 s, the first pulse leaves
  // 0.085, the delay of 0.080 leaves 0.005, and that lies inside the second pulse, so the result
  // is 1.0. At 0.050 s the same delay makes the time negative: the motor is still between pulses.
  for (const HapticPulse& p : HapticPattern(last.preset)) {
    t -= p.delay;
    if (t < 0) return 0.0f;
    if (t < p.seconds) return p.amplitude;
    t -= p.seconds;
  }
  return 0.0f;
}

}  // namespace engine
