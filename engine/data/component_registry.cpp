/*
 * Looks up component types by name or by C++ type in one process-wide registry. Slot finds or
 * creates the record for a name; _types owns the records and both maps point into them. Colour
 * text is parsed here too, independently of the registry.
 */
#include "engine/data/component_registry.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>

namespace engine {

ComponentRegistry& ComponentRegistry::Instance() {
  static ComponentRegistry registry;
  return registry;
}

ComponentType& ComponentRegistry::Slot(const std::string& name, const std::type_info& type) {
  auto it = _byName.find(name);
  if (it != _byName.end()) {
    ComponentType* t = it->second;
    if (t->type != std::type_index(type)) {  // the name now stands for another class
      // Without this, a lookup of the old class would still find the record, which now describes
      // another one. The record is reused, so pointers to it stay valid.
      _byType.erase(t->type);
      t->type = type;
      _byType[type] = t;
    }
    return *t;
  }
  _types.push_back(std::make_unique<ComponentType>());
  ComponentType* t = _types.back().get();
  t->name = name;
  t->type = type;
  _byName[name] = t;
  _byType[type] = t;
  return *t;
}

const ComponentType* ComponentRegistry::Find(const std::string& name) const {
  auto it = _byName.find(name);
  return it == _byName.end() ? nullptr : it->second;
}

const ComponentType* ComponentRegistry::Find(const std::type_info& type) const {
  auto it = _byType.find(type);
  return it == _byType.end() ? nullptr : it->second;
}

std::string ComponentRegistry::NameOf(const std::type_info& type) const {
  if (const ComponentType* t = Find(type)) return t->name;
  int status = 0;
  char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string name = status == 0 && demangled ? demangled : type.name();
  // The demangler allocates with malloc, so its buffer is freed here, after name has copied it;
  // freeing null does nothing.
  std::free(demangled);
  const auto colon = name.rfind("::");
  // Keeps what follows the last "::", so "game::Door" becomes "Door".
  return colon == std::string::npos ? name : name.substr(colon + 2);
}

std::vector<std::string> ComponentRegistry::Names() const {
  std::vector<std::string> out;
  for (const auto& t : _types) out.push_back(t->name);
  // Sorted so that the result does not depend on registration order.
  std::sort(out.begin(), out.end());
  return out;
}

namespace detail {
bool ParseHexColor(const std::string& text, Color& out) {
  if (text.size() != 7 && text.size() != 9) return false;
  if (text[0] != '#') return false;
  auto digit = [](char ch) -> int {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return -1;  // strtol would also take signs and spaces
  };
  auto hex = [&](size_t i, float& v) {
    const int hi = digit(text[i]), lo = digit(text[i + 1]);
    if (hi < 0 || lo < 0) return false;
    // Two digits make one byte: "80" is 8 * 16 + 0 = 128, giving about 0.502.
    v = static_cast<float>(hi * 16 + lo) / 255.0f;
    return true;
  };
  // Parsed into a local so that out stays untouched on failure. With seven characters, alpha keeps
  // its default of 1.
  Color c;
  if (!hex(1, c.r) || !hex(3, c.g) || !hex(5, c.b)) return false;
  if (text.size() == 9 && !hex(7, c.a)) return false;
  out = c;
  return true;
}
}  // namespace detail

}  // namespace engine
