// Answers of the services server: the cross-promotion answer the game parses.
#include <cstddef>
#include <cstdint>
#include <string>

#include "services/utils_ads.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  (void)AdJson::FromAnswer(std::string(reinterpret_cast<const char*>(data), size), error);
  return 0;
}
