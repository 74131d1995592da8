/*
 * Ties the type and field names used in JSON templates to the C++ components and their members,
 * through the shared ComponentRegistry. The strings are what templates spell, so changing one
 * breaks the templates that use it, while a member can be renamed without touching them.
 */
#include "engine/ui/ui_registration.h"

#include "engine/data/component_registry.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/horizontal_layout.h"
#include "engine/ui/image.h"
#include "engine/ui/rich_text.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"
#include "engine/ui/widget.h"

namespace engine {

void RegisterUiComponents() {
  auto& r = ComponentRegistry::Instance();
  r.Register<Widget>("Widget")
      .Field("anchorMin", &Widget::anchorMin)
      .Field("anchorMax", &Widget::anchorMax)
      .Field("pivot", &Widget::pivot)
      .Field("anchoredPosition", &Widget::anchoredPosition)
      .Field("size", &Widget::size);
  r.Register<Canvas>("Canvas")
      .Field("sortOrder", &Canvas::sortOrder)
      .Field("renderMode", &Canvas::renderMode)
      .Field("referenceHeight", &Canvas::referenceHeight);
  // fillAmount is bound to the private member, which the friend declaration allows, and so
  // bypasses SetFillAmount; Image clamps the value in Awake and again in FillAmount.
  r.Register<Image>("Image")
      .Field("sprite", &Image::sprite)
      .Field("color", &Image::color)
      .Field("fillAmount", &Image::_fillAmount)
      .Field("fillMethod", &Image::fillMethod)
      .Field("fillOrigin", &Image::fillOrigin)
      .Field("fillClockwise", &Image::fillClockwise)
      .Field("raycastTarget", &Image::raycastTarget);
  r.Register<Text>("Text")
      .Field("text", &Text::text)
      .Field("fontSize", &Text::fontSize)
      .Field("color", &Text::color)
      .Field("alignment", &Text::alignment)
      .Field("raycastTarget", &Text::raycastTarget);
  r.Register<RichText>("RichText").Base<Text>();
  // Selectable is abstract, as Click is pure virtual; its entry serves as the base from which
  // Button and Toggle take `interactable`.
  r.Register<Selectable>("Selectable").Field("interactable", &Selectable::interactable);
  r.Register<Button>("Button").Base<Selectable>();
  // Binding _isOn directly bypasses SetIsOn, so a value from a template does not raise
  // onValueChanged.
  r.Register<Toggle>("Toggle").Base<Selectable>().Field("isOn", &Toggle::_isOn);
  r.Register<HorizontalLayout>("HorizontalLayout")
      .Field("padding", &HorizontalLayout::padding)
      .Field("spacing", &HorizontalLayout::spacing)
      .Field("childAlignment", &HorizontalLayout::childAlignment)
      .Field("fitContentWidth", &HorizontalLayout::fitContentWidth);
}

}  // namespace engine
