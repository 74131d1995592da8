#pragma once
// Text: a label drawn in its Widget's rectangle. The app lays the glyphs out
// (wrapping at the rectangle's width); the model holds what to show.
#include <string>

#include "engine/core/math.h"
#include "engine/ui/alignment.h"
#include "engine/ui/ui_behaviour.h"

namespace engine {

class Text : public UiBehaviour {
 public:
  std::string text;        // UTF-8
  float fontSize = 36.0f;  // line height, canvas units
  Color color{0.0f, 0.0f, 0.0f, 1.0f};
  Alignment alignment = Alignment::MiddleCenter;
  // Labels let clicks through by default; a label inside a button still
  // routes its clicks to the button.
  bool raycastTarget = false;

  bool IsRaycastTarget() const override { return raycastTarget; }
};

}  // namespace engine
