#pragma once
// Draws the off-screen markers: a frame over a visible rival, an arrow at the
// screen's edge turned toward a hidden one, in the marker's colour.
struct ImDrawList;
namespace engine {
class Widget;
}

// True when `widget` is a marker's own widget and was drawn (the UI drawer then
// skips its plain rectangle); its number is an ordinary text child.
bool DrawIndicatorWidget(const engine::Widget& widget, ImDrawList* dl, float screenHeight);
