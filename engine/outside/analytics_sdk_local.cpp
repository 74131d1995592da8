/*
 * Records analytics events in memory: a valid event is always journalled as received, then goes to
 * the uploaded list or, while collection is off, to a held list that is emptied when collection is
 * switched on.
 */
#include <algorithm>
#include <cctype>

#include "engine/core/bounded_journal.h"
#include "engine/core/log.h"
#include "engine/outside/analytics_sdk.h"
#include "engine/outside/outside_services.h"

namespace engine {

bool LocalAnalyticsSdk::IsValidEventName(const std::string& name) {
  if (name.empty() || name.size() > 40 || !std::isalpha(static_cast<unsigned char>(name[0]))) return false;
  return std::all_of(name.begin(), name.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

void LocalAnalyticsSdk::CheckAndFixDependencies(std::function<void(DependencyStatus)> done) {
  ++_checks;
  // Fixed at the time of the call, so changing the failure setting later does not alter an answer
  // already on its way.
  const DependencyStatus status = _failing ? DependencyStatus::Unavailable : DependencyStatus::Available;
  _outside->Post(_latency, [done = std::move(done), status] {
    if (done) done(status);
  });
}

void LocalAnalyticsSdk::SetAnalyticsCollectionEnabled(bool enabled) {
  _collection = enabled;
  // Switching off keeps both lists as they are; only later events are held.
  if (!enabled) return;
  for (auto& e : _held) AppendBounded(_uploaded, std::move(e));
  _held.clear();
}

void LocalAnalyticsSdk::LogEvent(const std::string& name, std::vector<AnalyticsParameter> parameters) {
  if (!IsValidEventName(name)) {
    log::Error("Analytics: event name '" + name +
               "' refused (a letter, then letters, digits or '_', at most 40 characters)");
    AppendBounded(_refused, name);
    return;
  }
  AnalyticsEvent e{name, std::move(parameters)};
  // Copied here because the event is moved into its second list below.
  AppendBounded(_received, e);
  AppendBounded(_collection ? _uploaded : _held, std::move(e));
}

// Counts held events too, but not refused names.
int LocalAnalyticsSdk::Count(const std::string& name) const {
  return static_cast<int>(
      std::count_if(_received.begin(), _received.end(), [&](const AnalyticsEvent& e) { return e.name == name; }));
}

}  // namespace engine
