#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for tests: it listens on a free port in
// its own thread, records every request (method, path, decoded query pairs,
// headers, body) and answers each with a reply the test chooses: a status and
// body, after an optional delay, or nothing at all (a dead server that keeps
// the connection open). One request per connection (it answers with
// "Connection: close").
//
// Bounded: at most MAX_CONNECTIONS connections at once, requests of at most
// MAX_REQUEST_BYTES, and the server stops by itself after `lifetime` seconds or
// when destroyed, whichever comes first; a silent reply is held only until then.
//
//   LocalHttpServer server;
//   server.SetReply({.status = 500});
//   ... "http://127.0.0.1:" + std::to_string(server.Port()) + "/v6/analytics/session"
//   server.WaitForRequests(1, 5.0);
//   EXPECT_EQ(server.Requests()[0].path, "/v6/analytics/session");
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace testing_support {

struct RecordedRequest {
  std::string method;  // "GET", "POST"
  std::string target;  // as sent: path and query, undecoded
  std::string path;    // before '?'
  std::vector<std::pair<std::string, std::string>> query;  // in order, percent-decoded
  std::map<std::string, std::string> headers;              // names in lower case
  std::string body;

  // Value of the first query pair named `name`, or "" when absent.
  std::string Query(const std::string& name) const;
  std::string Header(const std::string& lowerCaseName) const;
};

struct HttpReply {
  int status = 200;
  std::string body = "{}";
  std::string contentType = "application/json";
  double delaySeconds = 0.0;  // wait before answering
  bool silent = false;        // never answer; hold the connection until the server stops
  std::string raw;            // when set: these bytes as they are, instead of an HTTP answer (garbage)
  size_t cutAfter = 0;        // when > 0: close the connection after this many bytes of the answer
  std::vector<std::pair<std::string, std::string>> headers = {};  // extra answer headers ("Location" ...)
};

class LocalHttpServer {
 public:
  static constexpr int MAX_CONNECTIONS = 32;
  static constexpr size_t MAX_REQUEST_BYTES = 4u << 20;

  explicit LocalHttpServer(double lifetimeSeconds = 60.0);
  ~LocalHttpServer();
  LocalHttpServer(const LocalHttpServer&) = delete;
  LocalHttpServer& operator=(const LocalHttpServer&) = delete;

  int Port() const { return _port; }
  // "http://127.0.0.1:<port>"
  std::string Origin() const;

  // The reply to every later request (when no responder is set).
  void SetReply(HttpReply reply);
  // Chooses the reply per request; runs on the server's threads.
  void SetResponder(std::function<HttpReply(const RecordedRequest&)> responder);

  std::vector<RecordedRequest> Requests() const;
  size_t RequestCount() const;
  // Waits until at least `count` requests were recorded; false on timeout.
  bool WaitForRequests(size_t count, double timeoutSeconds) const;
  // Stops listening and ends every connection (silent ones included).
  void Stop();

 private:
  void AcceptLoop();
  void Serve(int fd);
  HttpReply ReplyFor(const RecordedRequest& r);
  bool SleepUnlessStopped(double seconds) const;

  int _listen = -1;
  int _port = 0;
  double _lifetime;
  std::atomic<bool> _stop{false};
  std::atomic<int> _open{0};
  std::thread _acceptor;
  mutable std::mutex _mutex;
  mutable std::condition_variable _changed;
  std::vector<RecordedRequest> _requests;
  HttpReply _reply;
  std::function<HttpReply(const RecordedRequest&)> _responder;
};

// Decodes %XX escapes; '+' stays '+' (a query value is never form-encoded).
std::string PercentDecode(const std::string& text);

}  // namespace testing_support
