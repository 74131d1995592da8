#pragma once
// RichText: a Text whose `text` carries markup (see rich_text_markup.h).
// Code that handles any Text handles it too; code that needs the styling
// reads Runs().
#include <string>
#include <vector>

#include "engine/ui/rich_text_markup.h"
#include "engine/ui/text.h"

namespace engine {

class RichText : public Text {
 public:
  std::vector<TextRun> Runs() const { return ParseRichText(text); }
  std::string PlainText() const { return StripRichText(text); }
};

}  // namespace engine
