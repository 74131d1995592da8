#pragma once
// Unlockable: the icon widget of an unlock step: the icon drawn whole as a
// background, the same icon drawn with a fill amount in [0, 1] as the gauge, and
// a percentage label that follows the gauge every frame.
#include <string>

#include "foundation/qv_behaviour.h"

namespace engine {
class Image;
class Text;
}  // namespace engine

class Unlockable : public QVBehaviour {
 public:
  // editor data
  engine::Ref<engine::Image> _iBack;
  engine::Ref<engine::Image> _iFill;
  engine::Ref<engine::Text> _tPercent;

  engine::Image* Fill() const { return _iFill.Get(); }

  // Puts the sprite into both images.
  void SetSprite(const std::string& sprite);
  // The gauge's fill amount and the label.
  void SetFill(float percent);
  // The label only.
  void SetPercent(float percent);
  // Hides the label when `value`, shows it otherwise.
  void HideText(bool value);

  // The label for a share p in [0, 1]: the whole percentage rounded down, then
  // "%" (0.5 gives "50%", 0.337 "33%").
  static std::string PercentText(float percent);

 protected:
  // After the tweens of the frame, so the label never lags the gauge by a frame.
  void LateUpdate() override;
};
