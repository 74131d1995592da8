#pragma once
// Canvas: the root of a UI tree. Root canvases are drawn (and hit-tested) in
// increasing sortOrder, canvases of equal order in hierarchy order; within a
// canvas, widgets are drawn depth first, a parent before its children, so later
// siblings and children lie on top.
//
// A screen-overlay root canvas covers the whole screen whatever its own Widget
// fields and Transform say. With referenceHeight > 0 its tree is authored in
// canvas units and scaled uniformly so the screen is referenceHeight units
// high (2688 for the game's reference screen); with 0 one unit is one pixel.
// A world-space root canvas is a rectangle of its Widget's size drawn in the
// 3D scene by the app through its Transform; it takes no clicks.
//
// A Canvas below another widget is an ordinary widget of the outer tree (its
// sortOrder, mode and scale are not used).
#include <array>
#include <string_view>
#include <vector>

#include "engine/data/field_traits.h"
#include "engine/ui/named_enum_field.h"
#include "engine/ui/ui_behaviour.h"

namespace engine {

enum class CanvasRenderMode { ScreenOverlay, WorldSpace };

inline constexpr std::array<std::string_view, 2> kCanvasRenderModeNames = {"ScreenOverlay", "WorldSpace"};

template <>
struct FieldTraits<CanvasRenderMode> {
  static std::string Kind() { return detail::NamedEnumKind<CanvasRenderMode>(kCanvasRenderModeNames); }
  static bool Read(const nlohmann::json& j, CanvasRenderMode& out, FieldContext&, std::string& error) {
    return detail::ReadNamedEnum(j, out, kCanvasRenderModeNames, error);
  }
};

class Widget;

class Canvas : public UiBehaviour {
 public:
  int sortOrder = 0;
  CanvasRenderMode renderMode = CanvasRenderMode::ScreenOverlay;
  // Canvas units the screen height spans (> 0); 0, negative or non-finite: pixel units.
  float referenceHeight = 0.0f;

  // No Widget above this one: the canvas roots its own tree.
  bool IsRoot() const;
  // Screen pixels per canvas unit: Screen height / referenceHeight for a
  // screen-overlay root canvas with a reference height, else 1.
  float ScaleFactor() const;
  // Widgets of this canvas's tree in draw order (the canvas's own first),
  // active objects only; objects without a Widget are passed through.
  std::vector<Widget*> Widgets() const;

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace engine
