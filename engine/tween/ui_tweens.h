#pragma once
// Tweens of UI model values: image and text colour and alpha, image fill
// amount, widget anchored position. The target of each is the component
// (TweenSystem::Kill(&image) stops them); durations in seconds of the tween's
// clock; the start is read when the tween starts (after its delay).
#include "engine/core/math.h"
#include "engine/tween/tween.h"

namespace engine {

class Image;
class Text;
class Widget;

// Whole colour, alpha included; overshooting eases may leave [0, 1] briefly.
TweenHandle DoColor(Image& image, const Color& to, float duration);
TweenHandle DoColor(Text& text, const Color& to, float duration);
// Alpha only; red, green and blue stay as they are meanwhile (another tween
// may change them).
TweenHandle DoFade(Image& image, float alpha, float duration);
TweenHandle DoFade(Text& text, float alpha, float duration);
// Share of the image drawn, [Limit: 0..1] (the image clamps what it is given).
TweenHandle DoFillAmount(Image& image, float to, float duration);
// Widget::anchoredPosition, canvas units.
TweenHandle DoAnchorPos(Widget& widget, const Vec2& to, float duration);

}  // namespace engine
