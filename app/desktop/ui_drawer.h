#pragma once
// Draws the UI model with Dear ImGui's draw lists over the 3D picture: the
// world-space labels first, then the screen-overlay canvases.
#include "engine/scene/world.h"

struct ImFont;
namespace engine {
class UiSystem;
}

class UiDrawer {
 public:
  // Loads the UI font (a system TrueType font when there is one, else ImGui's own).
  void LoadFont();
  void Draw(engine::World& world, int width, int height);

 private:
  void DrawWorldLabels(engine::World& world, engine::UiSystem& ui, int width, int height);
  ImFont* _font = nullptr;
};
