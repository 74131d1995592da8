#include "engine/data/json_text.h"

#include <algorithm>

namespace engine {

namespace {

using json = nlohmann::json;

// Accepts everything and remembers the first fault: run only on text the DOM
// reader already refused, to say where and why.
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

// 1-based index of the byte where nesting first passes `maxDepth`, or 0. Only
// brackets outside strings count; the text need not be valid JSON. It jumps
// from one bracket or quote to the next: every reader runs it on every file.
std::size_t TooDeepAt(const std::string& text, std::size_t maxDepth) {
  std::size_t depth = 0;
  for (std::size_t i = text.find_first_of("\"[]{}"); i != std::string::npos; i = text.find_first_of("\"[]{}", i + 1)) {
    const char c = text[i];
    if (c == '"') {
      // To the closing quote: one not escaped by an odd run of backslashes.
      for (i = text.find_first_of("\"\\", i + 1); i != std::string::npos && text[i] == '\\';
           i = text.find_first_of("\"\\", i + 2)) {
      }
      if (i == std::string::npos) return 0;
    } else if (c == '[' || c == '{') {
      if (++depth > maxDepth) return i + 1;
    } else if (depth > 0) {
      --depth;
    }
  }
  return 0;
}

std::string At(const std::string& text, const std::string& source, std::size_t byte) {
  // nlohmann reports the 1-based index of the last character it read.
  const std::size_t index = std::min(byte == 0 ? 0 : byte - 1, text.size());
  const auto end = text.begin() + static_cast<std::ptrdiff_t>(index);
  const std::size_t line = 1 + static_cast<std::size_t>(std::count(text.begin(), end, '\n'));
  const std::size_t lineStart = index == 0 ? 0 : text.rfind('\n', index - 1) + 1;  // npos + 1 is 0
  return (source.empty() ? "" : source + ": ") + "line " + std::to_string(line) + ", column " +
         std::to_string(index - lineStart + 1) + ": ";
}

}  // namespace

std::optional<json> ParseJsonText(const std::string& text, const std::string& source, std::string& error,
                                  std::size_t maxDepth) {
  if (const std::size_t deep = TooDeepAt(text, maxDepth)) {
    error = At(text, source, deep) + "arrays and objects nested deeper than " + std::to_string(maxDepth) + " levels";
    return std::nullopt;
  }
  json j = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!j.is_discarded()) return j;
  ErrorFinder finder;
  json::sax_parse(text, &finder, json::input_format_t::json, /*strict=*/true);
  // The reader's message starts with "[json.exception.<kind>.<id>] " and, for a
  // syntax error, "parse error at line ..., column ...: "; keep the reason.
  std::string why = finder.what;
  if (why.rfind("[json.exception.", 0) == 0)
    if (const auto close = why.find("] "); close != std::string::npos) why = why.substr(close + 2);
  if (const auto at = why.find("parse error"); at != std::string::npos)
    if (const auto colon = why.find(": ", at); colon != std::string::npos) why = why.substr(colon + 2);
  error = At(text, source, finder.byte) + why;
  return std::nullopt;
}

std::string JsonPointerToken(const std::string& key) {
  std::string out;
  out.reserve(key.size());
  for (char c : key) {
    if (c == '~') out += "~0";
    else if (c == '/') out += "~1";
    else out += c;
  }
  return out;
}

}  // namespace engine
