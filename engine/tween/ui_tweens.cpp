/*
 * Builds tweens over fields and properties of UI components, on the TweenSystem of the component's
 * world. The component itself is the target, not its scene object, so its destruction ends the
 * tween before the captured raw pointer could be used again.
 */
#include "engine/tween/ui_tweens.h"

#include "engine/scene/world.h"
#include "engine/tween/tween_system.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/ui/widget.h"

namespace engine {
namespace {

TweenSystem& TweensOf(const Component& c) { return c.GetWorld().GetSystem<TweenSystem>(); }

// Any component with a public `color` field.
template <class C>
TweenHandle ColorOf(C& c, const Color& to, float duration) {
  // Each write replaces all four channels, so a fade running on the same component keeps its alpha
  // only if it was created later and thus writes after this one.
  C* p = &c;
  return TweensOf(c).template To<Color>(
      p, [p] { return p->color; }, [p](const Color& v) { p->color = v; }, to, duration);
}

template <class C>
TweenHandle AlphaOf(C& c, float alpha, float duration) {
  C* p = &c;
  return TweensOf(c).DoFloat(
      p, [p] { return p->color.a; }, [p](float a) { p->color.a = a; }, alpha, duration);
}

}  // namespace

TweenHandle DoColor(Image& image, const Color& to, float duration) { return ColorOf(image, to, duration); }
TweenHandle DoColor(Text& text, const Color& to, float duration) { return ColorOf(text, to, duration); }
TweenHandle DoFade(Image& image, float alpha, float duration) { return AlphaOf(image, alpha, duration); }
TweenHandle DoFade(Text& text, float alpha, float duration) { return AlphaOf(text, alpha, duration); }

TweenHandle DoFillAmount(Image& image, float to, float duration) {
  Image* p = &image;
  // Goes through SetFillAmount rather than a field, so an overshooting ease is held at the image's
  // limits.
  return TweensOf(image).DoFloat(
      p, [p] { return p->FillAmount(); }, [p](float v) { p->SetFillAmount(v); }, to, duration);
}

TweenHandle DoAnchorPos(Widget& widget, const Vec2& to, float duration) {
  Widget* p = &widget;
  return TweensOf(widget).To<Vec2>(
      p, [p] { return p->anchoredPosition; }, [p](const Vec2& v) { p->anchoredPosition = v; }, to, duration);
}

}  // namespace engine
