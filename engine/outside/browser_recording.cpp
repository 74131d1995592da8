/*
 * Sorts requested addresses into opened and refused lists using IsWebAddress, without starting any
 * program.
 */
#include "engine/core/log.h"
#include "engine/outside/browser.h"

namespace engine {

bool RecordingBrowser::OpenUrl(const std::string& address) {
  if (!IsWebAddress(address)) {
    log::Warning("Browser: refused to open '" + address + "': not an http or https address");
    _refused.push_back(address);
    return false;
  }
  _opened.push_back(address);
  return true;
}

}  // namespace engine
