/*
 * Links the world's frame loop to a replaceable HTTP client and supplies the URL helpers. Get()
 * and Post() both go through Send(), and OnInput() then moves the transfers forward, so answers
 * arrive only while frames run. Request records are created and finished here on behalf of client
 * implementations, which cannot write them directly.
 */
#include <cctype>

#include "engine/net/http_client.h"

namespace engine {

const char* ToString(HttpState state) {
  switch (state) {
    case HttpState::InProgress: return "InProgress";
    case HttpState::Done: return "Done";
    case HttpState::NetworkError: return "NetworkError";
    case HttpState::HttpError: return "HttpError";
  }
  // Reached only by a value outside the enum, such as one made by a cast.
  return "?";
}

std::shared_ptr<HttpRequest> HttpClientAccess::NewRequest(HttpMethod method, std::string url) {
  auto r = std::make_shared<HttpRequest>();
  r->_method = method;
  r->_url = std::move(url);
  return r;
}

void HttpClientAccess::Finish(HttpRequest& r, HttpState state, long status, std::string text, std::string error) {
  r._state = state;
  r._status = status;
  r._text = std::move(text);
  r._error = std::move(error);
}

HttpSystem::HttpSystem(World& world) : WorldSystem(world, SystemSlot::Http), _client(CreateCurlHttpClient()) {}

HttpSystem::~HttpSystem() = default;

void HttpSystem::SetClient(std::unique_ptr<HttpClient> client) {
  // The assignment destroys the old client. The curl client then marks its pending requests
  // NetworkError, so holders still see them end.
  if (client) _client = std::move(client);
}

std::shared_ptr<const HttpRequest> HttpSystem::Get(const std::string& url, const std::vector<HttpHeader>& headers,
                                                   const HttpLimits& limits) {
  return _client->Send(HttpMethod::Get, url, "", headers, limits);
}

std::shared_ptr<const HttpRequest> HttpSystem::Post(const std::string& url, const std::string& body,
                                                    const std::vector<HttpHeader>& headers,
                                                    const HttpLimits& limits) {
  return _client->Send(HttpMethod::Post, url, body, headers, limits);
}

void HttpSystem::OnInput() { _client->Poll(); }

std::string UrlEncode(const std::string& text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  // Unsigned bytes keep isalnum() and the hex index in range for values above 127. A space (0x20)
  // becomes %20, and "é", two bytes in UTF-8, becomes %C3%A9.
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

bool IsHttpAddress(const std::string& url) {
  auto startsWith = [&](const char* prefix) {
    size_t i = 0;
    // The length test comes first, so an address shorter than the prefix fails without reading
    // past its end.
    for (; prefix[i]; ++i)
      if (i >= url.size() || std::tolower(static_cast<unsigned char>(url[i])) != prefix[i]) return false;
    return true;
  };
  size_t hostStart = 0;
  if (startsWith("http://")) {
    hostStart = 7;
  } else if (startsWith("https://")) {
    hostStart = 8;
  } else {
    return false;
  }
  // Rejects an address with no host, where the prefix is followed by nothing, a path or a port.
  if (hostStart >= url.size() || url[hostStart] == '/' || url[hostStart] == ':') return false;
  // Spaces and control characters are refused anywhere in the address; bytes above 127 pass.
  for (unsigned char c : url)
    if (c <= ' ' || c == 0x7f) return false;
  return true;
}

std::string UrlForLog(const std::string& url) {
  // The query and fragment go first, so an "@" or "/" inside them cannot be taken for part of the
  // host.
  std::string out = url.substr(0, url.find_first_of("?#"));
  if (const auto scheme = out.find("://"); scheme != std::string::npos) {
    const auto hostEnd = out.find('/', scheme + 3);
    // Searching backwards from the first slash ignores an "@" in the path. After the scheme,
    // "user:pw@host/a?k=1" becomes "host/a", then "host/a?…".
    const auto at = out.rfind('@', hostEnd);
    if (at != std::string::npos && at > scheme) out.erase(scheme + 3, at + 1 - (scheme + 3));
  }
  if (out.size() < url.size() && url.find_first_of("?#") != std::string::npos) out += "?…";
  return out;
}

}  // namespace engine
