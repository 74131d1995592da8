#pragma once
// Draws the UI model (screen-overlay canvases, their images, texts and buttons)
// with Dear ImGui's draw lists, over the 3D picture.
#include "engine/scene/world.h"

struct ImFont;

class UiDrawer {
 public:
  // Loads the UI font (a system TrueType font when there is one, else ImGui's own).
  void LoadFont();
  void Draw(engine::World& world, int width, int height);

 private:
  ImFont* _font = nullptr;
};
