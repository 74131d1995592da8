/*
 * Accepts loopback connections on one thread and serves each on a thread of its own, which reads a
 * single request, picks the reply, records the request and then answers. Test threads and
 * connection threads share the request list, the reply and the responder under one mutex, and a
 * condition variable announces new requests. Shutdown is cooperative: blocking waits are cut into
 * short slices that recheck an atomic stop flag, set by Stop() or by the end of the lifetime. The
 * accept thread joins its connection threads before it ends, so joining it is enough to finish
 * them all.
 */
#include "support/local_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <memory>

namespace testing_support {

namespace {

using Clock = std::chrono::steady_clock;

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string Trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return "";
  const size_t b = s.find_last_not_of(" \t");
  return s.substr(a, b - a + 1);
}

const char* Reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
  }
}

// send() may take only part of the data, so the loop continues from the first unsent byte.
// MSG_NOSIGNAL turns a write to a closed connection into an error; otherwise SIGPIPE could end the
// whole test process.
bool SendAll(int fd, const std::string& data) {
  size_t sent = 0;
  while (sent < data.size()) {
    const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

// A std::thread cannot be asked whether it has finished, so the thread raises this flag as its
// last step. Both sides share ownership of it, because the Worker itself moves around inside the
// vector.
struct Worker {
  std::thread thread;
  std::shared_ptr<std::atomic<bool>> done;
};

}  // namespace

std::string PercentDecode(const std::string& text) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // Only a '%' followed by two hex digits is decoded: "%41" gives 4 * 16 + 1 = 65, 'A'. A
    // cut-off or malformed escape such as "%4" or "%zz" is copied unchanged.
    if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
      out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// An absent name and a name with an empty value both give "", so use `query` itself to tell them
// apart.
std::string RecordedRequest::Query(const std::string& name) const {
  for (const auto& [k, v] : query)
    if (k == name) return v;
  return "";
}

std::string RecordedRequest::Header(const std::string& lowerCaseName) const {
  auto it = headers.find(lowerCaseName);
  return it == headers.end() ? "" : it->second;
}

LocalHttpServer::LocalHttpServer(double lifetimeSeconds) : _lifetime(lifetimeSeconds) {
  _listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int one = 1;
  ::setsockopt(_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;  // the system picks a free port
  if (_listen < 0 || ::bind(_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(_listen, MAX_CONNECTIONS) != 0) {
    // On failure the port stays 0 and no thread starts; Stop() then has nothing to join or close.
    if (_listen >= 0) ::close(_listen);
    _listen = -1;
    return;
  }
  socklen_t len = sizeof addr;
  ::getsockname(_listen, reinterpret_cast<sockaddr*>(&addr), &len);
  _port = ntohs(addr.sin_port);
  // Started last, when the port is known and all members are constructed, including the mutex
  // declared after the thread.
  _acceptor = std::thread([this] { AcceptLoop(); });
}

LocalHttpServer::~LocalHttpServer() { Stop(); }

std::string LocalHttpServer::Origin() const { return "http://127.0.0.1:" + std::to_string(_port); }

void LocalHttpServer::SetReply(HttpReply reply) {
  std::lock_guard lock(_mutex);
  _reply = std::move(reply);
}

void LocalHttpServer::SetResponder(std::function<HttpReply(const RecordedRequest&)> responder) {
  std::lock_guard lock(_mutex);
  _responder = std::move(responder);
}

std::vector<RecordedRequest> LocalHttpServer::Requests() const {
  std::lock_guard lock(_mutex);
  return _requests;
}

size_t LocalHttpServer::RequestCount() const {
  std::lock_guard lock(_mutex);
  return _requests.size();
}

bool LocalHttpServer::WaitForRequests(size_t count, double timeoutSeconds) const {
  std::unique_lock lock(_mutex);
  // The predicate covers spurious wake-ups and a count reached before the call. The count runs
  // from the server's start, not from this call.
  return _changed.wait_for(lock, std::chrono::duration<double>(timeoutSeconds),
                           [&] { return _requests.size() >= count; });
}

// The socket is closed only after the join, so the accept loop never polls a closed or reused
// descriptor. A repeated call, such as the destructor's after an explicit one, finds nothing left
// to do.
void LocalHttpServer::Stop() {
  _stop = true;
  if (_acceptor.joinable()) _acceptor.join();
  if (_listen >= 0) ::close(_listen);
  _listen = -1;
}

bool LocalHttpServer::SleepUnlessStopped(double seconds) const {
  const auto until = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  while (!_stop) {
    if (Clock::now() >= until) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

void LocalHttpServer::AcceptLoop() {
  const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(_lifetime));
  std::vector<Worker> workers;
  while (!_stop && Clock::now() < end) {
    // Reap finished connections so the list stays bounded.
    std::erase_if(workers, [](Worker& w) {
      if (!*w.done) return false;
      w.thread.join();
      return true;
    });
    pollfd p{_listen, POLLIN, 0};
    // The 20 ms limit lets the loop notice a stop, the end of the lifetime and finished workers
    // even when nobody connects.
    if (::poll(&p, 1, 20) <= 0) continue;
    const int fd = ::accept4(_listen, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    if (_open >= MAX_CONNECTIONS) {
      ::close(fd);
      continue;
    }
    // Counted here and not in the new thread, so the next limit check already includes this
    // connection.
    ++_open;
    auto done = std::make_shared<std::atomic<bool>>(false);
    workers.push_back({std::thread([this, fd, done] {
                         Serve(fd);
                         ::close(fd);
                         --_open;
                         *done = true;
                       }),
                       done});
  }
  _stop = true;  // the lifetime is over: end the connections too
  for (Worker& w : workers) w.thread.join();
}

// Reads until the headers and the announced body are complete. Each early return in the reading
// loop drops the connection without recording anything, and the caller closes the descriptor.
void LocalHttpServer::Serve(int fd) {
  std::string in;
  size_t headerEnd = std::string::npos;
  size_t bodyLength = 0;
  bool continueSent = false;
  RecordedRequest r;
  char buffer[8192];
  for (;;) {
    if (_stop) return;
    if (headerEnd == std::string::npos) {
      // Searches the whole buffer again after each read, because the blank line may be split
      // between two reads.
      headerEnd = in.find("\r\n\r\n");
      if (headerEnd != std::string::npos) {
        // Request line and headers.
        const std::string head = in.substr(0, headerEnd);
        size_t lineEnd = head.find("\r\n");
        const std::string requestLine = head.substr(0, lineEnd);
        // The target is what lies between the first and last space: in "GET /a?b=1 HTTP/1.1" these
        // are at 3 and 10, which leaves the six characters "/a?b=1".
        const size_t s1 = requestLine.find(' '), s2 = requestLine.rfind(' ');
        if (s1 == std::string::npos || s2 == s1) return;
        r.method = requestLine.substr(0, s1);
        r.target = requestLine.substr(s1 + 1, s2 - s1 - 1);
        // `lineEnd` marks the line break before the next header. It is advanced before the colon
        // check, so a skipped line cannot stall the loop; a repeated header overwrites the earlier
        // value.
        while (lineEnd != std::string::npos && lineEnd < head.size()) {
          const size_t next = head.find("\r\n", lineEnd + 2);
          const std::string line = head.substr(lineEnd + 2, next == std::string::npos ? std::string::npos : next - lineEnd - 2);
          lineEnd = next;
          const size_t colon = line.find(':');
          if (colon == std::string::npos) continue;
          r.headers[Lower(Trim(line.substr(0, colon)))] = Trim(line.substr(colon + 1));
        }
        const std::string length = r.Header("content-length");
        bodyLength = length.empty() ? 0 : std::strtoul(length.c_str(), nullptr, 10);
        if (bodyLength > MAX_REQUEST_BYTES) return;
      }
    }
    if (headerEnd != std::string::npos) {
      // A client that sends this header may hold back the body until it gets the interim answer.
      // The flag keeps later passes from sending it again.
      if (!continueSent && Lower(r.Header("expect")) == "100-continue") {
        continueSent = true;
        if (!SendAll(fd, "HTTP/1.1 100 Continue\r\n\r\n")) return;
      }
      // The 4 is the length of the blank-line marker. Without a Content-Length the body counts as
      // empty and the request is complete here.
      if (in.size() >= headerEnd + 4 + bodyLength) break;
    }
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 20) <= 0) continue;
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return;
    in.append(buffer, static_cast<size_t>(n));
    // Caps headers and body together, so headers that never end cannot grow the buffer without
    // limit.
    if (in.size() > MAX_REQUEST_BYTES) return;
  }
  r.body = in.substr(headerEnd + 4, bodyLength);
  const size_t q = r.target.find('?');
  r.path = r.target.substr(0, q);
  if (q != std::string::npos) {
    const std::string query = r.target.substr(q + 1);
    size_t start = 0;
    // With "a=1&b" the start moves 0, 4, 6 and the loop ends past the length of 5; "b" is stored
    // with an empty value.
    while (start <= query.size()) {
      size_t amp = query.find('&', start);
      if (amp == std::string::npos) amp = query.size();
      const std::string pair = query.substr(start, amp - start);
      if (!pair.empty()) {
        // Splitting comes before decoding, so an escaped '&' or '=' stays part of its name or
        // value.
        const size_t eq = pair.find('=');
        r.query.emplace_back(PercentDecode(pair.substr(0, eq)),
                             eq == std::string::npos ? "" : PercentDecode(pair.substr(eq + 1)));
      }
      start = amp + 1;
    }
  }

  const HttpReply reply = ReplyFor(r);
  {
    // Recorded before any delay or silence, so a test can wait for a request that is never
    // answered. The responder has already run by then and does not see the current request in the
    // count.
    std::lock_guard lock(_mutex);
    _requests.push_back(r);
  }
  _changed.notify_all();
  if (reply.silent) {
    SleepUnlessStopped(1e9);
    return;
  }
  if (reply.delaySeconds > 0 && !SleepUnlessStopped(reply.delaySeconds)) return;
  std::string out = reply.raw;
  if (out.empty()) {
    out = "HTTP/1.1 " + std::to_string(reply.status) + " " + Reason(reply.status) + "\r\n";
    if (!reply.contentType.empty()) out += "Content-Type: " + reply.contentType + "\r\n";
    for (const auto& [name, value] : reply.headers) out += name + ": " + value + "\r\n";
    // The length is that of the full body even if the answer is cut below, so the client can tell
    // that bytes are missing.
    out += "Content-Length: " + std::to_string(reply.body.size()) + "\r\nConnection: close\r\n\r\n" + reply.body;
  }
  // The limit counts the status line and headers too, and applies to raw replies as well.
  if (reply.cutAfter > 0 && reply.cutAfter < out.size()) out.resize(reply.cutAfter);
  SendAll(fd, out);
  ::shutdown(fd, SHUT_WR);
  // Let the client read the answer before the socket closes.
  pollfd p{fd, POLLIN, 0};
  ::poll(&p, 1, 200);
}

// The responder runs with the mutex held, so calls to it never overlap. It must not call the
// server's own locking methods, such as Requests() or SetReply(), because the mutex is not
// recursive.
HttpReply LocalHttpServer::ReplyFor(const RecordedRequest& r) {
  std::lock_guard lock(_mutex);
  return _responder ? _responder(r) : _reply;
}

}  // namespace testing_support
