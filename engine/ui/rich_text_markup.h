#pragma once
// Rich-text markup: a small subset of the usual tag syntax, parsed into runs
// of uniformly styled text.
//
//   <b>..</b>  <i>..</i>
//   <color=#rrggbb>..</color>  <color=#rrggbbaa>  <color="#rrggbb">
//   <color=red>  (black, white, red, green, blue, yellow, cyan, magenta,
//                 orange, grey/gray)
//   <size=40>..</size>  (canvas units)
//
// Tags nest; a closing tag ends the innermost open tag of its kind; tags left
// open run to the end. Anything that is not a well-formed known tag (an unknown
// name, a bad value, a closing tag with nothing open, a lone '<') is kept as
// literal text, so a typo shows on screen instead of hiding text.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"

namespace engine {

struct TextRun {
  std::string text;
  std::optional<Color> color;  // none: the widget's colour
  bool bold = false;
  bool italic = false;
  float size = 0.0f;           // 0: the widget's font size
  bool operator==(const TextRun&) const = default;
};

// Consecutive runs always differ in style; empty text gives no runs.
std::vector<TextRun> ParseRichText(std::string_view markup);
// The text without its markup (what ParseRichText's runs spell together).
std::string StripRichText(std::string_view markup);

}  // namespace engine
