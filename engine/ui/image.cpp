#include "engine/ui/image.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
float ClampFill(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }
}  // namespace

float Image::FillAmount() const { return ClampFill(_fillAmount); }

void Image::SetFillAmount(float amount) { _fillAmount = ClampFill(amount); }

void Image::Awake() {
  UiBehaviour::Awake();
  _fillAmount = ClampFill(_fillAmount);  // a template may hold any number
}

}  // namespace engine
