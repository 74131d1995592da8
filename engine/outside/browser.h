#pragma once
// Opening an address in the system browser.
//
// Only web addresses are opened: "http://" or "https://" (any case) followed by
// a host, with no spaces or control characters. Anything else (a file path, a
// "javascript:" or custom-scheme address, text with a newline) is refused with
// a log line, so data can never make the game start another program.
#include <string>
#include <string_view>
#include <vector>

namespace engine {

bool IsWebAddress(std::string_view address);

class Browser {
 public:
  virtual ~Browser() = default;
  // True when the address was handed to the system (the browser itself starts
  // later, on its own); false, with a log line, when it was refused or the
  // system could not be asked.
  virtual bool OpenUrl(const std::string& address) = 0;
};

// Starts `program` (xdg-open by default, looked up in PATH) directly with the
// address as its one argument: no shell ever parses the address. The program is
// started in the background and reaped at once, so it leaves no zombie.
class XdgBrowser final : public Browser {
 public:
  explicit XdgBrowser(std::string program = "xdg-open") : _program(std::move(program)) {}
  bool OpenUrl(const std::string& address) override;

 private:
  std::string _program;
};

// Records the addresses it is asked to open; opens nothing. For tests and
// headless runs.
class RecordingBrowser final : public Browser {
 public:
  bool OpenUrl(const std::string& address) override;
  const std::vector<std::string>& Opened() const { return _opened; }
  const std::vector<std::string>& Refused() const { return _refused; }

 private:
  std::vector<std::string> _opened, _refused;
};

}  // namespace engine
