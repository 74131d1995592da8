// Language files: a text table (I18n/<CODE>.json) and a flag (Sprites/I18n/<CODE>).
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/log.h"
#include "services/i18n_flag.h"
#include "services/i18n_resources_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Runs on the first input only; later calls reuse the static value.
  static const bool quiet = [] {
    engine::log::SetStderrEnabled(false);
    return true;
  }();
  (void)quiet;
  // Both readers get the same bytes, whichever format they resemble; the explicit length keeps
  // zero bytes inside the text.
  const std::string text(reinterpret_cast<const char*>(data), size);
  I18nResourcesManager::Strings table;
  I18nResourcesManager::ReadTable(text, "fuzz", table);
  std::string error;
  (void)I18nFlag::FromJson(text, "fuzz", error);
  return 0;
}
