#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/log.h"
#include "engine/outside/browser.h"

namespace engine {

namespace {

// The program's full path, found in PATH before forking (the child may only
// make async-signal-safe calls).
std::string FindInPath(const std::string& program) {
  if (program.find('/') != std::string::npos) return access(program.c_str(), X_OK) == 0 ? program : "";
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const std::string_view dir = std::string_view(dirs).substr(start, end - start);
    std::string candidate(dir.empty() ? std::string_view(".") : dir);
    candidate.append("/").append(program);
    struct stat st {};
    if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0)
      return candidate;
    start = end + 1;
  }
  return "";
}

}  // namespace

bool XdgBrowser::OpenUrl(const std::string& address) {
  if (!IsWebAddress(address)) {
    log::Warning("Browser: refused to open '" + address + "': not an http or https address");
    return false;
  }
  const std::string exe = FindInPath(_program);
  if (exe.empty()) {
    log::Warning("Browser: cannot open '" + address + "': '" + _program + "' was not found in PATH");
    return false;
  }
  // Everything the child needs is prepared before fork.
  std::vector<char> exeArg(exe.begin(), exe.end());
  exeArg.push_back('\0');
  std::vector<char> urlArg(address.begin(), address.end());
  urlArg.push_back('\0');
  char* const argv[] = {exeArg.data(), urlArg.data(), nullptr};

  // Double fork: the middle process exits at once and is reaped here, the
  // grandchild (the opener) is adopted by init, so no zombie is left behind and
  // the frame never waits for the browser.
  const pid_t child = fork();
  if (child < 0) {
    log::Warning(std::string("Browser: cannot open '") + address + "': fork failed: " + std::strerror(errno));
    return false;
  }
  if (child == 0) {
    setsid();
    const pid_t opener = fork();
    if (opener != 0) _exit(opener < 0 ? 1 : 0);
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
      dup2(null, STDIN_FILENO);
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
      if (null > STDERR_FILENO) close(null);
    }
    execv(exeArg.data(), argv);
    _exit(127);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    log::Warning("Browser: cannot open '" + address + "': the opener could not be started");
    return false;
  }
  return true;
}

}  // namespace engine
