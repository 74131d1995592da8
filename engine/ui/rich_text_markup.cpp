/*
 * Turns markup into styled runs in one pass over the bytes. Run hands the text between angle
 * brackets to ApplyTag, which changes the open styles or refuses the tag; what is refused goes
 * through Append as plain characters. Append compares the styles open at that moment with the last
 * run and either extends it or starts another. StripRichText joins the same runs, so both
 * functions agree on what counts as a tag.
 */
#include "engine/ui/rich_text_markup.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

#include "engine/data/field_traits.h"

namespace engine {

namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  // The unsigned char parameter matters: tolower is undefined for negative values, which bytes of
  // UTF-8 text can have as plain char.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

std::optional<Color> ParseColorValue(std::string_view v) {
  if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
  if (!v.empty() && v[0] == '#') {
    // Seven characters are the hash sign and six digits; nine add two digits for alpha.
    if (v.size() != 7 && v.size() != 9) return std::nullopt;
    if (!std::all_of(v.begin() + 1, v.end(), [](unsigned char c) { return std::isxdigit(c); })) return std::nullopt;
    Color c;
    if (!detail::ParseHexColor(std::string(v), c)) return std::nullopt;
    return c;
  }
  struct Named {
    const char* name;
    Color color;
  };
  static const Named kNamed[] = {
      {"black", {0, 0, 0, 1}},        {"white", {1, 1, 1, 1}},   {"red", {1, 0, 0, 1}},
      {"green", {0, 1, 0, 1}},        {"blue", {0, 0, 1, 1}},    {"yellow", {1, 0.92f, 0.016f, 1}},
      {"cyan", {0, 1, 1, 1}},         {"magenta", {1, 0, 1, 1}}, {"orange", {1, 0.647f, 0, 1}},
      {"grey", {0.5f, 0.5f, 0.5f, 1}}, {"gray", {0.5f, 0.5f, 0.5f, 1}},
  };
  const std::string name = Lower(v);
  for (const Named& n : kNamed)
    if (name == n.name) return n.color;
  return std::nullopt;
}

std::optional<float> ParseSizeValue(std::string_view v) {
  float size = 0.0f;
  const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), size);
  // The number must use up the whole value, so 40px is refused at the p. The comparison is negated
  // so that NaN fails as well.
  if (ec != std::errc() || end != v.data() + v.size() || !(size > 0.0f) || !std::isfinite(size)) return std::nullopt;
  return size;
}

class Parser {
 public:
  std::vector<TextRun> Run(std::string_view markup) {
    size_t i = 0;
    while (i < markup.size()) {
      if (markup[i] == '<') {
        const size_t close = markup.find('>', i + 1);
        // A refused tag costs only its opening bracket: the scan moves on by one character, so a
        // proper tag that starts before the same closing bracket is still found.
        if (close != std::string_view::npos && ApplyTag(markup.substr(i + 1, close - i - 1))) {
          i = close + 1;
          continue;
        }
      }
      Append(markup[i]);
      ++i;
    }
    // The runs are moved out and open styles are not reset, so a Parser serves for one call.
    return std::move(_runs);
  }

 private:
  // Applies a known, well-formed tag; false leaves it to be shown as text.
  bool ApplyTag(std::string_view tag) {
    const std::string lower = Lower(tag);
    if (lower == "b") return ++_bold, true;
    if (lower == "i") return ++_italic, true;
    // The count is lowered only when above 0; a closing tag with nothing open returns false and is
    // shown. After two opening tags, one closing tag leaves the text bold.
    if (lower == "/b") return _bold > 0 && (--_bold, true);
    if (lower == "/i") return _italic > 0 && (--_italic, true);
    if (lower == "/color") return Pop(_colors);
    if (lower == "/size") return Pop(_sizes);
    if (lower.rfind("color=", 0) == 0) {
      const auto c = ParseColorValue(tag.substr(6));
      if (!c) return false;
      _colors.push_back(*c);
      return true;
    }
    if (lower.rfind("size=", 0) == 0) {
      const auto s = ParseSizeValue(tag.substr(5));
      if (!s) return false;
      _sizes.push_back(*s);
      return true;
    }
    return false;
  }

  template <class V>
  static bool Pop(V& stack) {
    if (stack.empty()) return false;
    stack.pop_back();
    return true;
  }

  // Takes one byte at a time. No tag can begin inside a multi-byte UTF-8 character, so its bytes
  // share one style and stay in one run.
  void Append(char c) {
    TextRun style;
    if (!_colors.empty()) style.color = _colors.back();
    style.bold = _bold > 0;
    style.italic = _italic > 0;
    style.size = _sizes.empty() ? 0.0f : _sizes.back();
    if (_runs.empty() || !SameStyle(_runs.back(), style)) _runs.push_back(std::move(style));
    _runs.back().text.push_back(c);
  }

  static bool SameStyle(const TextRun& a, const TextRun& b) {
    return a.color == b.color && a.bold == b.bold && a.italic == b.italic && a.size == b.size;
  }

  std::vector<TextRun> _runs;
  // Colours and sizes need stacks, since closing red inside blue must bring blue back; for bold
  // and italic a count is enough.
  std::vector<Color> _colors;
  std::vector<float> _sizes;
  int _bold = 0;
  int _italic = 0;
};

}  // namespace

std::vector<TextRun> ParseRichText(std::string_view markup) { return Parser().Run(markup); }

std::string StripRichText(std::string_view markup) {
  std::string out;
  for (const TextRun& r : ParseRichText(markup)) out += r.text;
  return out;
}

}  // namespace engine
