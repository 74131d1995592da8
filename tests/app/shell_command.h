#pragma once
// Helpers for tests that run the game as a process through the shell.
#include <cstdlib>
#include <string>

namespace shell_test {

// `s` as one single-quoted shell word.
inline std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

inline bool OnPath(const char* tool) {
  return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Prefix for a window run: under the sanitizers the window's system libraries
// (D-Bus, Mesa) keep a few allocations at exit; the game's own leaks are the
// in-process tests' job.
inline std::string WindowAsanPrefix() {
  const char* asan = std::getenv("ASAN_OPTIONS");
  return "ASAN_OPTIONS=" + Quote(std::string(asan ? asan : "") + ":detect_leaks=0") + " ";
}

}  // namespace shell_test
