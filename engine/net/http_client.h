#pragma once
// HTTP client: GET and POST with a UTF-8 body and headers, answered without
// ever blocking the frame.
//
//   auto& http = world.GetSystem<engine::HttpSystem>();
//   std::shared_ptr<const engine::HttpRequest> r = http.Post(url, body, {{"Content-Type", "application/json"}});
//   ...                              // later frames
//   if (r->IsDone() && r->State() == engine::HttpState::Done) Use(r->Text());
//
// HttpSystem advances every transfer once per frame, in the input phase, so a
// request's state changes only between frames and components read it in their
// Update. A request that nobody holds any more still runs to its end (a report
// sent "without waiting for an answer" is still sent).
//
// Safety: only http and https addresses are fetched, redirects included (at
// most 5 redirects, never to another scheme); TLS certificates and host names
// are verified; answers are bounded in size. Main thread only.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/scene/world.h"

namespace engine {

enum class HttpMethod { Get, Post };

enum class HttpState {
  InProgress,
  Done,          // an answer with a status below 400 arrived
  NetworkError,  // no complete answer: refused address, connection, timeout, TLS, too large
  HttpError,     // the server answered with status 400 or more (Text() holds its body)
};
const char* ToString(HttpState state);

struct HttpHeader {
  std::string name, value;
};

// Limits of one request. Unset members take the client's defaults.
struct HttpLimits {
  std::optional<float> connectTimeout;   // seconds to establish the connection [Limit: > 0]
  std::optional<float> totalTimeout;     // seconds for the whole transfer [Limit: > 0]
  std::optional<size_t> maxAnswerBytes;  // a longer answer fails with NetworkError
};

// One request and, once it is finished, its answer. Written only by the client.
class HttpRequest {
 public:
  HttpMethod Method() const { return _method; }
  const std::string& Url() const { return _url; }
  HttpState State() const { return _state; }
  // Finished, successfully or not.
  bool IsDone() const { return _state != HttpState::InProgress; }
  // Status of the final answer; 0 when none arrived.
  long StatusCode() const { return _status; }
  // Body of the answer (UTF-8 as the server sent it), also for HttpError.
  const std::string& Text() const { return _text; }
  // Why it failed ("" when Done): the transport's message or "HTTP <status>".
  const std::string& Error() const { return _error; }

 private:
  friend class HttpClientAccess;
  HttpMethod _method = HttpMethod::Get;
  std::string _url;
  HttpState _state = HttpState::InProgress;
  long _status = 0;
  std::string _text;
  std::string _error;
};

// Lets client implementations write the request record.
class HttpClientAccess {
 protected:
  static std::shared_ptr<HttpRequest> NewRequest(HttpMethod method, std::string url);
  static void Finish(HttpRequest& r, HttpState state, long status, std::string text, std::string error);
};

class HttpClient {
 public:
  static constexpr float DEFAULT_CONNECT_TIMEOUT = 5.0f;  // seconds
  static constexpr float DEFAULT_TOTAL_TIMEOUT = 15.0f;   // seconds
  static constexpr size_t DEFAULT_MAX_ANSWER_BYTES = 1u << 20;

  virtual ~HttpClient() = default;

  // Starts a request. Never waits. An address that is not http(s) fails at once
  // (the request reads NetworkError when first looked at).
  virtual std::shared_ptr<const HttpRequest> Send(HttpMethod method, const std::string& url, const std::string& body,
                                                  const std::vector<HttpHeader>& headers,
                                                  const HttpLimits& limits = {}) = 0;
  // Advances every transfer as far as it can go without waiting, and finishes
  // the requests that completed.
  virtual void Poll() = 0;
  // Waits (up to `maxSeconds` of wall time) until every request has finished.
  // Only for shutdown: never call it from a frame. Returns true when none is
  // left in flight.
  virtual bool Drain(float maxSeconds) = 0;
  virtual size_t InFlight() const = 0;

  // Defaults for requests sent afterwards. Values <= 0 are ignored.
  void SetConnectTimeout(float seconds) { if (seconds > 0) _connectTimeout = seconds; }
  void SetTotalTimeout(float seconds) { if (seconds > 0) _totalTimeout = seconds; }
  void SetMaxAnswerBytes(size_t bytes) { if (bytes > 0) _maxAnswerBytes = bytes; }
  float ConnectTimeout() const { return _connectTimeout; }
  float TotalTimeout() const { return _totalTimeout; }
  size_t MaxAnswerBytes() const { return _maxAnswerBytes; }

 private:
  float _connectTimeout = DEFAULT_CONNECT_TIMEOUT;
  float _totalTimeout = DEFAULT_TOTAL_TIMEOUT;
  size_t _maxAnswerBytes = DEFAULT_MAX_ANSWER_BYTES;
};

// The libcurl client (multi interface; http_curl.cpp).
std::unique_ptr<HttpClient> CreateCurlHttpClient();

// The world's HTTP client, polled once per frame in the input phase.
class HttpSystem : public WorldSystem {
 public:
  explicit HttpSystem(World& world);
  ~HttpSystem() override;

  HttpClient& Client() { return *_client; }
  // Replaces the client (null is ignored); requests of the old one are dropped.
  void SetClient(std::unique_ptr<HttpClient> client);

  std::shared_ptr<const HttpRequest> Get(const std::string& url, const std::vector<HttpHeader>& headers = {},
                                         const HttpLimits& limits = {});
  std::shared_ptr<const HttpRequest> Post(const std::string& url, const std::string& body,
                                          const std::vector<HttpHeader>& headers = {}, const HttpLimits& limits = {});

  void OnInput() override;

 private:
  std::unique_ptr<HttpClient> _client;
};

// Percent-encodes `text` for a URL query value or path segment: every byte but
// the unreserved A-Z a-z 0-9 - . _ ~ becomes %XX (upper-case hex), so a value
// can never add a pair, a fragment or a path.
std::string UrlEncode(const std::string& text);
// http:// or https:// (any case) followed by a host.
bool IsHttpAddress(const std::string& url);
// `url` as release logs may show it: without its query, fragment and user
// part, which carry the player's identifiers (device_key, advertising id).
// Full addresses belong to the Requests log category only.
std::string UrlForLog(const std::string& url);

}  // namespace engine
