// Services configuration (QVConfigData.json): any text, every setting's reader.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "services/qv_config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The initialiser of a static local runs once per process, so logging is switched off before the
  // first input is parsed and not again.
  static const bool quiet = [] {
    engine::log::SetStderrEnabled(false);
    return true;
  }();
  (void)quiet;
  // The explicit length keeps embedded zero bytes and needs no terminator.
  std::vector<std::string> errors, warnings;
  QVConfig config = QVConfig::FromJson(std::string(reinterpret_cast<const char*>(data), size), "fuzz", errors, warnings);
  (void)config.CheckSettings();
  return 0;
}
