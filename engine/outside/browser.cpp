/*
 * Decides whether an address is an http or https one with something where the host belongs.
 */
#include <cctype>

#include "engine/outside/browser.h"

namespace engine {

bool IsWebAddress(std::string_view address) {
  // Prefixes must be given in lower case, since only the address is lowered.
  auto startsWith = [&](std::string_view prefix) {
    if (address.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(address[i])) != prefix[i]) return false;
    return true;
  };
  size_t hostStart = 0;
  if (startsWith("https://")) {
    hostStart = 8;
  } else if (startsWith("http://")) {
    hostStart = 7;
  } else {
    return false;
  }
  // Without the cast, bytes above 0x7f could be negative and be refused as control characters.
  for (char c : address)
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return false;
  // A host must follow: "https://" alone or "https:///x" opens nothing sensible.
  return hostStart < address.size() && address[hostStart] != '/' && address[hostStart] != '?' &&
         address[hostStart] != '#';
}

}  // namespace engine
