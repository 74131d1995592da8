#include "progression/unlockable.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/scene_object.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

std::string Unlockable::PercentText(float percent) {
  // Shares such as 7/10 are stored a hair below their value (0.69999999f); the
  // small allowance keeps them from reading one percent short.
  const double p = std::clamp(static_cast<double>(percent), 0.0, 1.0);
  return std::to_string(static_cast<int>(std::floor(p * 100.0 + 1e-4))) + "%";
}

void Unlockable::SetSprite(const std::string& sprite) {
  if (engine::Image* b = _iBack.Get()) b->sprite = sprite;
  if (engine::Image* f = _iFill.Get()) f->sprite = sprite;
}

void Unlockable::SetFill(float percent) {
  if (engine::Image* f = _iFill.Get()) f->SetFillAmount(percent);
  SetPercent(percent);
}

void Unlockable::SetPercent(float percent) {
  if (engine::Text* t = _tPercent.Get()) t->text = PercentText(percent);
}

void Unlockable::HideText(bool value) {
  if (engine::Text* t = _tPercent.Get()) t->Owner().SetActive(!value);
}

void Unlockable::LateUpdate() {
  if (engine::Image* f = _iFill.Get()) SetPercent(f->FillAmount());
}
