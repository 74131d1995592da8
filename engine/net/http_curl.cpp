// HttpClient over libcurl's multi interface: every transfer lives in one multi
// handle that Poll() drives with curl_multi_perform / curl_multi_info_read,
// which never wait. Only Drain() (shutdown) waits, in curl_multi_poll.
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <mutex>

#include "engine/core/log.h"
#include "engine/net/http_client.h"

namespace engine {

namespace {

// A transfer that meets a sixth redirect fails in libcurl and so ends as NetworkError.
constexpr long MAX_REDIRECTS = 5;
constexpr const char* SCHEMES = "http,https";

// libcurl needs its global set-up before other calls. Several clients may be created, hence the
// once flag.
void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Rounds to the nearest millisecond instead of cutting off: 0.0016 s gives 1.6 + 0.5 = 2.1, so 2.
long Milliseconds(float seconds) { return static_cast<long>(seconds * 1000.0f + 0.5f); }

// A line break inside a header would end it early and turn the rest into a header of its own.
bool HasLineBreak(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

// The loopback addresses never go through a proxy (a proxy could not reach
// them anyway); the user's own exceptions are kept.
std::string NoProxyList() {
  std::string list = "127.0.0.1,localhost,::1";
  // Setting CURLOPT_NOPROXY overrides the environment variable, so its value is merged in by hand.
  // The first non-empty one wins, lower case before upper case: with no_proxy set to "intranet",
  // NO_PROXY is not read.
  for (const char* name : {"no_proxy", "NO_PROXY"}) {
    if (const char* v = std::getenv(name); v && *v) {
      list += ",";
      list += v;
      break;
    }
  }
  return list;
}

// Owns one multi handle and a list of transfers. Send() adds a transfer, Poll() moves it forward
// and Complete() writes its result into the request, which the caller shares. Requests are shared
// pointers, so a result outlives its transfer.
class CurlHttpClient final : public HttpClient, private HttpClientAccess {
 public:
  CurlHttpClient() {
    GlobalInit();
    // With a null handle Send() refuses each request, so the list stays empty and Poll() and
    // Drain() return at once.
    _multi = curl_multi_init();
    if (!_multi) log::Error("HTTP: curl_multi_init failed; every request will fail");
  }

  ~CurlHttpClient() override {
    // Callers may still hold these requests, so they are finished first, or they would read
    // InProgress for ever. Easy handles must leave the multi handle before it is cleaned up.
    for (auto& t : _transfers) {
      Finish(*t->request, HttpState::NetworkError, 0, "", "the HTTP client shut down before the answer");
      Release(*t);
    }
    _transfers.clear();
    if (_multi) curl_multi_cleanup(_multi);
  }

  std::shared_ptr<const HttpRequest> Send(HttpMethod method, const std::string& url, const std::string& body,
                                          const std::vector<HttpHeader>& headers, const HttpLimits& limits) override {
    std::shared_ptr<HttpRequest> request = NewRequest(method, url);
    // Ends the request on the spot and hands it back, so callers get a finished record instead of
    // null.
    auto refuse = [&](const std::string& why) {
      Finish(*request, HttpState::NetworkError, 0, "", why);
      log::Warning("HTTP: refused " + UrlForLog(url) + ": " + why);
      return request;
    };
    if (!IsHttpAddress(url)) return refuse("not an http or https address");
    // A colon in the name would move the boundary between name and value, so it is refused along
    // with empty names and line breaks.
    for (const HttpHeader& h : headers)
      if (h.name.empty() || HasLineBreak(h.name) || HasLineBreak(h.value) || h.name.find(':') != std::string::npos)
        return refuse("malformed header '" + h.name + "'");
    if (!_multi) return refuse("no HTTP client");

    auto t = std::make_unique<Transfer>();
    t->request = request;
    t->maxBytes = limits.maxAnswerBytes.value_or(MaxAnswerBytes());
    t->easy = curl_easy_init();
    if (!t->easy) return refuse("curl_easy_init failed");
    CURL* e = t->easy;
    // Poll() gets back from a finished easy handle to its Transfer through this pointer. It stays
    // valid when the vector grows because each Transfer has its own heap allocation.
    curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    // Keeps libcurl from using signals for timeouts, which would affect the whole process.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorBuffer);
    // Only web schemes, for the first address and every redirect.
    const bool schemesSet = curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, SCHEMES) == CURLE_OK &&
                            curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, SCHEMES) == CURLE_OK;
    // The handle has not joined the multi handle yet, so a plain cleanup is enough here.
    if (!schemesSet) {
      curl_easy_cleanup(e);
      return refuse("this libcurl cannot restrict schemes");
    }
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, MAX_REDIRECTS);
    // A redirected POST stays a POST with its body (a document is never turned into a GET).
    curl_easy_setopt(e, CURLOPT_POSTREDIR, static_cast<long>(CURL_REDIR_POST_ALL));
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, Milliseconds(limits.connectTimeout.value_or(ConnectTimeout())));
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, Milliseconds(limits.totalTimeout.value_or(TotalTimeout())));
    curl_easy_setopt(e, CURLOPT_NOPROXY, _noProxy.c_str());
    curl_easy_setopt(e, CURLOPT_USERAGENT, "dinoherd/" DINOHERD_VERSION);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &CurlHttpClient::OnData);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    for (const HttpHeader& h : headers) t->headers = curl_slist_append(t->headers, (h.name + ": " + h.value).c_str());
    if (method == HttpMethod::Post) {
      // No "Expect: 100-continue" round trip before the body.
      t->headers = curl_slist_append(t->headers, "Expect:");
      // The size must be set before COPYPOSTFIELDS, which copies that many bytes. Without it
      // libcurl would measure the text and stop at the first zero byte. The copy lets the caller
      // drop the body after Send() returns.
      curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
      curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, body.c_str());
    } else {
      curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    }
    // libcurl does not copy this list, so the Transfer keeps it until Release().
    if (t->headers) curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);

    if (const CURLMcode m = curl_multi_add_handle(_multi, e); m != CURLM_OK) {
      Release(*t);
      return refuse(std::string("curl_multi_add_handle: ") + curl_multi_strerror(m));
    }
    // Adding the handle moves no data by itself; the transfer starts with the next Poll().
    _transfers.push_back(std::move(t));
    return request;
  }

  void Poll() override {
    if (!_multi || _transfers.empty()) return;
    int running = 0;
    if (const CURLMcode m = curl_multi_perform(_multi, &running); m != CURLM_OK)
      log::Error(std::string("HTTP: curl_multi_perform: ") + curl_multi_strerror(m));
    int left = 0;
    // Complete() frees the easy handle and with it the message, so the result is passed by value
    // and msg is not touched afterwards.
    while (CURLMsg* msg = curl_multi_info_read(_multi, &left)) {
      if (msg->msg != CURLMSG_DONE) continue;
      Transfer* t = nullptr;
      curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &t);
      if (t) Complete(*t, msg->data.result);
    }
    // Release() leaves easy null, which marks finished transfers. They are erased only after the
    // message loop.
    std::erase_if(_transfers, [](const std::unique_ptr<Transfer>& t) { return t->easy == nullptr; });
  }

  // Polls at least once, even for zero or negative time. Waits are cut into slices of at most 50
  // ms and end early on network activity: an idle 120 ms waits about 50, 50 and 20. Transfers left
  // at the deadline stay in flight.
  bool Drain(float maxSeconds) override {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(Milliseconds(std::max(0.0f, maxSeconds)));
    for (;;) {
      Poll();
      if (_transfers.empty()) return true;
      const auto now = Clock::now();
      if (now >= deadline) return false;
      const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
      curl_multi_poll(_multi, nullptr, 0, static_cast<int>(std::min<long long>(wait, 50)), nullptr);
    }
  }

  size_t InFlight() const override { return _transfers.size(); }

 private:
  struct Transfer {
    std::shared_ptr<HttpRequest> request;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::string answer;
    size_t maxBytes = 0;
    bool tooLarge = false;
    char errorBuffer[CURL_ERROR_SIZE] = {};
  };

  // The limit is inclusive and checked before anything is stored: with maxBytes 10 and 6 bytes
  // held, 4 more fit, while 5 stop the transfer.
  static size_t OnData(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    if (t->answer.size() + n > t->maxBytes) {
      t->tooLarge = true;
      return 0;  // curl stops the transfer with a write error
    }
    t->answer.append(data, n);
    return n;
  }

  // Status is read before Release() destroys the handle. A too-large answer is tested first
  // because libcurl itself reports only a write error. On a transport failure the partial body is
  // dropped, but a status already received is kept.
  void Complete(Transfer& t, CURLcode result) {
    long status = 0;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
    if (result == CURLE_OK && status >= 400) {
      Finish(*t.request, HttpState::HttpError, status, std::move(t.answer), "HTTP " + std::to_string(status));
    } else if (result == CURLE_OK) {
      Finish(*t.request, HttpState::Done, status, std::move(t.answer), "");
    } else {
      std::string why = t.tooLarge       ? "answer larger than " + std::to_string(t.maxBytes) + " bytes"
                        : t.errorBuffer[0] ? std::string(t.errorBuffer)
                                           : std::string(curl_easy_strerror(result));
      Finish(*t.request, HttpState::NetworkError, status, "", std::move(why));
    }
    Release(t);
  }

  // Detaches from the multi handle before cleanup, and frees the headers only once the handle that
  // uses them is gone. Nulling both pointers makes a second call harmless.
  void Release(Transfer& t) {
    if (t.easy) {
      if (_multi) curl_multi_remove_handle(_multi, t.easy);
      curl_easy_cleanup(t.easy);
      t.easy = nullptr;
    }
    if (t.headers) {
      curl_slist_free_all(t.headers);
      t.headers = nullptr;
    }
  }

  CURLM* _multi = nullptr;
  std::vector<std::unique_ptr<Transfer>> _transfers;
  // Built once per client, so later changes to the environment have no effect on it.
  std::string _noProxy = NoProxyList();
};

}  // namespace

std::unique_ptr<HttpClient> CreateCurlHttpClient() { return std::make_unique<CurlHttpClient>(); }

}  // namespace engine
