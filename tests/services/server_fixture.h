#pragma once
// A launch of the services layer that talks to a local services server
// (tests/support/local_http_server.h) on 127.0.0.1.
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/net/http_client.h"
#include "services/request_manager.h"
#include "services_fixture.h"
#include "support/local_http_server.h"

namespace services_test {

using testing_support::HttpReply;
using testing_support::LocalHttpServer;
using testing_support::RecordedRequest;

constexpr const char* kSessionPath = "/v6/analytics/session";

// The base configuration with the server's address ("<origin>/v") and a game key.
inline LaunchOptions ServerOptions(const LocalHttpServer& server) {
  LaunchOptions o;
  o.config["URL_PROD"] = server.Origin() + "/v";
  o.config["gameQvId"] = "dinoherd";
  return o;
}

// Steps 1/60 s frames, letting real time pass for the network, until `done`
// or `seconds` of wall time.
template <class F>
bool StepUntil(Launch& l, F done, double seconds = 5.0) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    l.world.Step(kFrame);
  }
  return true;
}

// Frames that advance no game time, for `seconds` of wall time: requests already
// made go out and their answers come in, but no timer moves.
inline void Pump(Launch& l, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    l.world.Step(0.0f);
  }
}

inline RequestManager* TheRequestManager(Launch& l) { return l.qv ? l.qv->requestManager() : nullptr; }

// The recorded requests for `path`, in arrival order.
inline std::vector<RecordedRequest> RequestsTo(const LocalHttpServer& server, const std::string& path) {
  std::vector<RecordedRequest> out;
  for (const RecordedRequest& r : server.Requests())
    if (r.path == path) out.push_back(r);
  return out;
}

// The session documents the server received, in arrival order.
inline std::vector<nlohmann::ordered_json> Sessions(const LocalHttpServer& server) {
  std::vector<nlohmann::ordered_json> out;
  for (const RecordedRequest& r : RequestsTo(server, kSessionPath))
    out.push_back(nlohmann::ordered_json::parse(r.body, nullptr, false));
  return out;
}

inline std::vector<std::string> Keys(const nlohmann::ordered_json& object) {
  std::vector<std::string> keys;
  for (const auto& [k, v] : object.items()) keys.push_back(k);
  return keys;
}

}  // namespace services_test
