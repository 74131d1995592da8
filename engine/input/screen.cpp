/*
 * Keeps the screen size at 1 x 1 or more and tests points against it.
 */
#include "engine/input/screen.h"

#include <string>

#include "engine/core/log.h"

namespace engine {

void Screen::SetSize(int width, int height) {
  if (width < 1 || height < 1) {
    log::Warning("Screen::SetSize: " + std::to_string(width) + " x " + std::to_string(height) +
                 " is not a screen size; using at least 1 x 1");
  }
  _width = width < 1 ? 1 : width;
  _height = height < 1 ? 1 : height;
}

// The right and top edges are outside: at width 1242, x = 1241.5 is on the screen, 1242 is not.
bool Screen::Contains(Vec2 p) const {
  return p.x >= 0.0f && p.y >= 0.0f && p.x < static_cast<float>(_width) && p.y < static_cast<float>(_height);
}

}  // namespace engine
