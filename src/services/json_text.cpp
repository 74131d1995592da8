#include "services/json_text.h"

#include <algorithm>
#include <cstddef>

namespace {

using json = nlohmann::json;

// Accepts everything and remembers the first syntax error: run only on text the
// DOM reader already refused, to say where and why.
class ErrorFinder final : public nlohmann::json_sax<json> {
 public:
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return true; }
  bool key(string_t&) override { return true; }
  bool end_object() override { return true; }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& ex) override {
    byte = position;
    what = ex.what();
    return false;
  }

  std::size_t byte = 0;
  std::string what = "not valid JSON";
};

}  // namespace

std::optional<json> ParseJsonText(const std::string& text, const std::string& source, std::string& error) {
  json j = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!j.is_discarded()) return j;
  ErrorFinder finder;
  json::sax_parse(text, &finder, json::input_format_t::json, /*strict=*/true);
  // The reader's message ends with the reason after "...: ".
  std::string why = finder.what;
  if (const auto at = why.find("parse error"); at != std::string::npos)
    if (const auto colon = why.find(": ", at); colon != std::string::npos) why = why.substr(colon + 2);
  // nlohmann reports the 1-based index of the last character it read.
  const std::size_t index = std::min(finder.byte == 0 ? 0 : finder.byte - 1, text.size());
  std::size_t line = 1, lineStart = 0;
  for (std::size_t i = 0; i < index; ++i)
    if (text[i] == '\n') line = line + 1, lineStart = i + 1;
  error = (source.empty() ? "" : source + ": ") + "line " + std::to_string(line) + ", column " + std::to_string(index - lineStart + 1) + ": " + why;
  return std::nullopt;
}
