/*
 * Journals each start request and later reports its outcome through a posted answer.
 */
#include "engine/core/log.h"
#include "engine/outside/attribution_service.h"
#include "engine/outside/outside_services.h"

namespace engine {

void LocalTokenAttribution::Start(const TokenAttributionConfig& config, std::function<void(bool started)> done) {
  _requests.push_back(config);
  // Fixed at the call: a change to _failing while the answer is pending does not alter it. A
  // failed start leaves *started as it was.
  const bool ok = !_failing && !config.appToken.empty();
  if (config.logLevel != AttributionLogLevel::Suppress)
    log::Info(std::string("Token attribution: start requested (") +
              (config.environment == AttributionEnvironment::Production ? "production" : "sandbox") + ")");
  _outside->Post(_latency, [started = _started, ok, done = std::move(done)] {
    if (ok) *started = true;
    if (done) done(ok);
  });
}

}  // namespace engine
