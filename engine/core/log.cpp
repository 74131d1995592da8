/*
 * Hands each log line to every live LogCapture and, from a chosen level up, to stderr. Captures
 * enter a global list on construction and leave it on destruction. g_mutex guards that list and
 * the stderr settings, and each capture's own mutex guards its lines. Write locks g_mutex before a
 * capture's mutex; code that needs both must keep that order to avoid a deadlock.
 */
#include "engine/core/log.h"

#include <algorithm>
#include <cstdio>

namespace engine {

namespace {
std::mutex g_mutex;
std::vector<LogCapture*> g_captures;
LogLevel g_stderrLevel = LogLevel::Info;
bool g_stderrEnabled = true;
}  // namespace

const char* ToString(LogLevel level) {
  switch (level) {
    case LogLevel::Debug: return "debug";
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  return "?";
}

namespace log {

void Write(LogLevel level, std::string_view text) {
  std::lock_guard lock(g_mutex);
  // Captures receive every level, since the stderr settings apply only below.
  for (LogCapture* c : g_captures) {
    std::lock_guard inner(c->_mutex);
    c->_lines.push_back({level, std::string(text)});
  }
  if (g_stderrEnabled && level >= g_stderrLevel) {
    // The explicit length is needed because a string_view need not end in a null character.
    std::fprintf(stderr, "[%s] %.*s\n", ToString(level), static_cast<int>(text.size()), text.data());
  }
}

void SetStderrLevel(LogLevel minimum) {
  std::lock_guard lock(g_mutex);
  g_stderrLevel = minimum;
}

void SetStderrEnabled(bool enabled) {
  std::lock_guard lock(g_mutex);
  g_stderrEnabled = enabled;
}

}  // namespace log

LogCapture::LogCapture() {
  std::lock_guard lock(g_mutex);
  g_captures.push_back(this);
}

LogCapture::~LogCapture() {
  // Waits for a Write in progress, so none can still be using this capture once it is off the
  // list.
  std::lock_guard lock(g_mutex);
  g_captures.erase(std::remove(g_captures.begin(), g_captures.end(), this), g_captures.end());
}

std::vector<LogLine> LogCapture::Lines() const {
  std::lock_guard lock(_mutex);
  return _lines;
}

// Counts lines, not occurrences: a line with the fragment twice counts once, and an empty fragment
// matches every line.
int LogCapture::Count(std::string_view fragment) const {
  std::lock_guard lock(_mutex);
  return static_cast<int>(std::count_if(_lines.begin(), _lines.end(), [&](const LogLine& l) {
    return l.text.find(fragment) != std::string::npos;
  }));
}

void LogCapture::Clear() {
  std::lock_guard lock(_mutex);
  _lines.clear();
}

}  // namespace engine
