#pragma once
// Analytics SDK: events by name with string and double parameters.
//
// Like the phone SDK it stands for, it must check its dependencies before use
// (asynchronous), and it collects nothing until collection is enabled: events
// logged before that are held and uploaded when collection is switched on.
#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace engine {

class OutsideServices;

enum class DependencyStatus { Available, Unavailable };

struct AnalyticsParameter {
  std::string name;
  std::variant<std::string, double> value;
  bool operator==(const AnalyticsParameter&) const = default;
};

struct AnalyticsEvent {
  std::string name;
  std::vector<AnalyticsParameter> parameters;
};

class AnalyticsSdk {
 public:
  virtual ~AnalyticsSdk() = default;
  // Answers on a later frame with whether the SDK can run on this device.
  virtual void CheckAndFixDependencies(std::function<void(DependencyStatus)> done) = 0;
  virtual void SetAnalyticsCollectionEnabled(bool enabled) = 0;
  virtual bool IsCollectionEnabled() const = 0;
  // Names: a letter, then letters, digits or '_', 40 characters at most; other
  // names are refused with a log line (the phone SDK drops them too).
  virtual void LogEvent(const std::string& name, std::vector<AnalyticsParameter> parameters = {}) = 0;
};

// Local stand-in: records every event it receives.
class LocalAnalyticsSdk final : public AnalyticsSdk {
 public:
  explicit LocalAnalyticsSdk(OutsideServices& outside) : _outside(&outside) {}

  void CheckAndFixDependencies(std::function<void(DependencyStatus)> done) override;
  void SetAnalyticsCollectionEnabled(bool enabled) override;
  bool IsCollectionEnabled() const override { return _collection; }
  void LogEvent(const std::string& name, std::vector<AnalyticsParameter> parameters = {}) override;

  // ---- for tests ----
  // Every accepted event, in order, whether uploaded yet or held.
  const std::vector<AnalyticsEvent>& Received() const { return _received; }
  // Events that reached the (imaginary) backend: logged while collection was on,
  // or held until it was switched on.
  const std::vector<AnalyticsEvent>& Uploaded() const { return _uploaded; }
  int Count(const std::string& name) const;
  const std::vector<std::string>& Refused() const { return _refused; }
  int DependencyChecks() const { return _checks; }
  // Next dependency checks answer Unavailable.
  void SetFailing(bool failing) { _failing = failing; }
  // Real seconds before an answer arrives (0: the next frame).
  void SetLatency(float seconds) { _latency = seconds; }

  static bool IsValidEventName(const std::string& name);

 private:
  OutsideServices* _outside;
  bool _collection = false;
  bool _failing = false;
  float _latency = 0.0f;
  int _checks = 0;
  std::vector<AnalyticsEvent> _received, _uploaded, _held;
  std::vector<std::string> _refused;
};

}  // namespace engine
