#pragma once
// Registers the UI components and their template fields with the
// ComponentRegistry, so menus are written as JSON templates:
//
//   {"name": "Play", "components": [
//     {"type": "Widget", "anchorMin": [0.5, 0], "anchorMax": [0.5, 0],
//      "anchoredPosition": [0, 300], "size": [600, 200]},
//     {"type": "Image", "sprite": "UI/ButtonGreen", "color": "#ffffffff"},
//     {"type": "Button", "interactable": true}],
//    "children": [{"name": "Label", "components": [
//     {"type": "Widget", "anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]},
//     {"type": "Text", "text": "PLAY", "fontSize": 90, "alignment": "MiddleCenter"}]}]}
//
// Types and fields (as the C++ members; enumerations by name or index):
//   Widget            anchorMin, anchorMax, pivot, anchoredPosition, size
//   Canvas            sortOrder, renderMode ("ScreenOverlay" | "WorldSpace"), referenceHeight
//   Image             sprite, color, fillAmount, fillMethod, fillOrigin, fillClockwise, raycastTarget
//   Text, RichText    text, fontSize, color, alignment, raycastTarget
//   Button            interactable
//   Toggle            interactable, isOn
//   HorizontalLayout  padding, spacing, childAlignment, fitContentWidth
// Safe to call more than once.
namespace engine {

void RegisterUiComponents();

}  // namespace engine
