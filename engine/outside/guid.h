#pragma once
// Random identifiers in the usual GUID text form: 32 lower-case hexadecimal
// digits in groups 8-4-4-4-12 (a version 4 UUID). Drawn from the system's
// entropy, not from the world's seeded generator: two installs (or two runs with
// the same --seed) must never share one.
#include <string>

namespace engine {

std::string NewGuid();
bool IsGuid(const std::string& text);

}  // namespace engine
