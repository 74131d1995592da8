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

// The start of a command that runs `binary` in a window on a virtual
// 1280 x 720 screen, stopped after `timeoutSeconds` (0: never).
inline std::string WindowRun(const std::string& binary, int timeoutSeconds = 0) {
  const std::string timeout = timeoutSeconds > 0 ? "timeout " + std::to_string(timeoutSeconds) + " " : "";
  return WindowAsanPrefix() + timeout + "xvfb-run -a -s '-screen 0 1280x720x24' " + Quote(binary);
}

}  // namespace shell_test
