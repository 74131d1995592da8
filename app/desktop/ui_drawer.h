#pragma once
// Draws the UI model with Dear ImGui's draw lists over the 3D picture: the
// world-space labels first, then the screen-overlay canvases.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/world.h"

struct I18nFlag;

struct ImFont;
namespace engine {
class UiSystem;
}

class UiDrawer {
 public:
  // Loads the UI font (a system TrueType font when there is one, else ImGui's own).
  void LoadFont();
  void Draw(engine::World& world, int width, int height);
  // The screen-overlay texts the last Draw drew, in drawing order (window tests).
  const std::vector<std::string>& DrawnTexts() const { return _drawnTexts; }

 private:
  void DrawWorldLabels(engine::World& world, engine::UiSystem& ui, int width, int height);
  // A sprite is drawn from its shape file; null (a plain rectangle) when it has none.
  const I18nFlag* SpriteShape(engine::World& world, const std::string& sprite);
  ImFont* _font = nullptr;
  std::map<std::string, std::shared_ptr<const I18nFlag>> _shapes;  // misses kept too
  std::vector<std::string> _drawnTexts;
};
