#pragma once
// Process-wide debug log. Lines go to stderr by default; tests install a capture
// sink and assert on the lines the game wrote.
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Debug, Info, Warning, Error };

struct LogLine {
  LogLevel level;
  std::string text;
};

namespace log {
void Write(LogLevel level, std::string_view text);
inline void Debug(std::string_view t) { Write(LogLevel::Debug, t); }
inline void Info(std::string_view t) { Write(LogLevel::Info, t); }
inline void Warning(std::string_view t) { Write(LogLevel::Warning, t); }
inline void Error(std::string_view t) { Write(LogLevel::Error, t); }

// Lines below this level are not written to stderr (captures still see them).
void SetStderrLevel(LogLevel minimum);
// Silences stderr entirely (headless report runs keep stdout for records).
void SetStderrEnabled(bool enabled);
}  // namespace log

// Records every line written while it lives. Captures nest; the newest sees all.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<LogLine> Lines() const;
  // Number of lines whose text contains `fragment`.
  int Count(std::string_view fragment) const;
  bool Contains(std::string_view fragment) const { return Count(fragment) > 0; }
  void Clear();

 private:
  friend void log::Write(LogLevel, std::string_view);
  mutable std::mutex _mutex;
  std::vector<LogLine> _lines;
};

const char* ToString(LogLevel level);

}  // namespace engine
