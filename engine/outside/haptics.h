#pragma once
// Haptics: the phone's vibration motor, driven by nine preset patterns that
// code asks for by number.
//
//   outside.GetHaptics().PlayPreset(engine::HapticPreset::LightImpact);
//
// A preset starts at once (there is no answer to wait for) and replaces a
// pattern that is still running, as a phone's haptic engine does. A device
// without a motor, or a code outside 0..8, plays nothing and says so in the log.
#include <string>
#include <vector>

namespace engine {

class OutsideServices;

// The preset codes of the haptics package.
enum class HapticPreset {
  Selection = 0,
  Success = 1,
  Warning = 2,
  Failure = 3,
  LightImpact = 4,
  MediumImpact = 5,
  HeavyImpact = 6,
  RigidImpact = 7,
  SoftImpact = 8,
};
inline constexpr int HAPTIC_PRESET_COUNT = 9;
// "Selection", "Success" ...; "Unknown" outside 0..8.
const char* ToString(HapticPreset preset);

// One pulse of a pattern: after `delay` seconds of stillness the motor runs for
// `seconds` at `amplitude`. [delay >= 0, seconds > 0, amplitude in (0, 1]]
struct HapticPulse {
  float delay = 0.0f;
  float seconds = 0.0f;
  float amplitude = 0.0f;
};

// The pulses a preset plays, in order; empty outside 0..8.
const std::vector<HapticPulse>& HapticPattern(HapticPreset preset);
// Real seconds from the start of a preset to the end of its last pulse; 0 outside 0..8.
float HapticPatternSeconds(HapticPreset preset);

class Haptics {
 public:
  virtual ~Haptics() = default;
  // The device has a motor that plays patterns.
  virtual bool IsSupported() const = 0;
  // Starts `preset` now. False, with a log line, when the device has no motor
  // or the code is not one of the nine.
  virtual bool PlayPreset(HapticPreset preset) = 0;
};

// Local stand-in: plays the patterns against the world's real time and records
// every request. Tests read what was played; SetSupported(false) makes it a
// device without a motor.
class LocalHaptics final : public Haptics {
 public:
  explicit LocalHaptics(OutsideServices& outside) : _outside(&outside) {}

  bool IsSupported() const override { return _supported; }
  bool PlayPreset(HapticPreset preset) override;

  // ---- for tests and the desktop game ----
  struct Played {
    HapticPreset preset;
    double realTime;  // world real time at the start, seconds
  };
  // Every preset that started, in order.
  const std::vector<Played>& Received() const { return _played; }
  // How many times `preset` started.
  int Count(HapticPreset preset) const;
  // Requests that played nothing (no motor, unknown code), as their codes.
  const std::vector<int>& Refused() const { return _refused; }
  // A pattern is running now (it started and its last pulse has not ended).
  bool Vibrating() const;
  // The motor's amplitude now, 0 between pulses and when still. [0, 1]
  float Amplitude() const;
  void SetSupported(bool supported) { _supported = supported; }

 private:
  double Now() const;

  OutsideServices* _outside;
  bool _supported = true;
  std::vector<Played> _played;
  std::vector<int> _refused;
};

}  // namespace engine
