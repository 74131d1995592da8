/*
 * Feeds markup to the rich text parser and compares the resulting runs, each a piece of text with
 * its style. The same markup then goes through StripRichText and a RichText label, which must
 * agree on what is tag and what is text.
 */
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "engine/ui/rich_text.h"
#include "engine/ui/rich_text_markup.h"

using engine::Color;
using engine::ParseRichText;
using engine::StripRichText;
using engine::TextRun;

// Found by argument-dependent lookup, so failures print the runs.
namespace engine {
// The optional parts are printed only when set, and a size of 0 counts as no size.
void PrintTo(const TextRun& r, std::ostream* os) {
  *os << "'" << r.text << "'";
  if (r.color) *os << " color(" << r.color->r << "," << r.color->g << "," << r.color->b << "," << r.color->a << ")";
  if (r.bold) *os << " b";
  if (r.italic) *os << " i";
  if (r.size) *os << " size " << r.size;
}
}  // namespace engine

namespace {

TextRun Styled(std::string text, std::optional<Color> color = std::nullopt, bool bold = false, bool italic = false,
              float size = 0) {
  return {std::move(text), color, bold, italic, size};
}

const Color kRed{1, 0, 0, 1};
const Color kGreen{0, 1, 0, 1};

}  // namespace

TEST(RichText, MarkupParsesIntoStyledRuns) {
  struct Case {
    const char* markup;
    std::vector<TextRun> runs;
  };
  // Closing a nested colour brings back the outer one, tag names ignore case, and a tag left open
  // styles the rest. An element without text yields no run. Broken tags stay literal and join the
  // text around them in one run: #12345 has five digits, and #-1-1-1 has the right length but
  // minus signs.
  const Case cases[] = {
      {"", {}},
      {"plain", {Styled("plain")}},
      {"Win <color=#ff0000>+3</color>!", {Styled("Win "), Styled("+3", kRed), Styled("!")}},
      {"<b>A<i>B</i></b>C", {Styled("A", {}, true), Styled("B", {}, true, true), Styled("C")}},
      {"<color=red>r<color=\"#00FF0080\">g</color>r</color>",
       {Styled("r", kRed), Styled("g", Color{0, 1, 0, 128.0f / 255.0f}), Styled("r", kRed)}},
      {"<size=40>big</size><B>x</B>", {Styled("big", {}, false, false, 40), Styled("x", {}, true)}},
      {"<b>open to the end", {Styled("open to the end", {}, true)}},
      {"<color=green></color>", {}},
      // Not well-formed known tags stay as text.
      {"a < b </b> <blink>x</blink> <color=#12345>y</color>",
       {Styled("a < b </b> <blink>x</blink> <color=#12345>y</color>")}},
      {"<size=-3>s</size> <color=#-1-1-1>t", {Styled("<size=-3>s</size> <color=#-1-1-1>t")}},
      {"<color=#00ff00>unclosed <", {Styled("unclosed <", kGreen)}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseRichText(c.markup), c.runs) << c.markup;
}

TEST(RichText, StrippingKeepsOnlyTheText) {
  // The unclosed tag goes, but the space before it stays.
  EXPECT_EQ(StripRichText("<b>12</b> <color=#ffffff>dinos</color> <i>"), "12 dinos ");
  engine::RichText label;
  label.text = "<color=red>Lose</color> <b>x</b>";
  EXPECT_EQ(label.PlainText(), "Lose x");
  // The unstyled space between the two elements is a run of its own.
  EXPECT_EQ(label.Runs().size(), 3u);
}
