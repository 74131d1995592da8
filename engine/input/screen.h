#pragma once
// The screen the world is shown on: its size in pixels, and the conversion of
// on-screen distances to the game's reference screen.
//
// Coordinates: pixels, origin at the bottom-left corner, x to the right, y up.
// Pointer events, widget rectangles and gesture values all use this frame. The
// desktop app converts from its window's top-left origin (y = height - 1 - row)
// and calls SetSize when the window is created or resized.
//
// Until the app sets a size the screen is the reference screen itself,
// 1242 x 2688 portrait, so reference pixels equal pixels in tests that never
// set a size.
#include "engine/core/math.h"
#include "engine/scene/world.h"

namespace engine {

class Screen : public WorldSystem {
 public:
  // Height of the screen the game's on-screen distances are tuned for.
  static constexpr float REFERENCE_HEIGHT = 2688.0f;
  static constexpr int DEFAULT_WIDTH = 1242;
  static constexpr int DEFAULT_HEIGHT = 2688;

  explicit Screen(World& world) : WorldSystem(world, SystemSlot::Screen) {}

  int Width() const { return _width; }
  int Height() const { return _height; }
  Vec2 Size() const { return Vec2(static_cast<float>(_width), static_cast<float>(_height)); }
  // Sizes below 1 pixel are raised to 1 (with a warning), so scales never divide by 0.
  void SetSize(int width, int height);

  // Screen pixels per reference pixel: Height() / 2688.
  float ReferenceScale() const { return static_cast<float>(_height) / REFERENCE_HEIGHT; }
  // A distance or offset in screen pixels, as reference pixels (d * 2688 / height).
  float ToReferencePixels(float pixels) const { return pixels / ReferenceScale(); }
  Vec2 ToReferencePixels(Vec2 pixels) const { return pixels / ReferenceScale(); }
  // A distance or offset in reference pixels, as screen pixels (d * height / 2688).
  float FromReferencePixels(float reference) const { return reference * ReferenceScale(); }
  Vec2 FromReferencePixels(Vec2 reference) const { return reference * ReferenceScale(); }

  // Whether a point lies on the screen: 0 <= x < width and 0 <= y < height.
  bool Contains(Vec2 pixel) const;

 private:
  int _width = DEFAULT_WIDTH;
  int _height = DEFAULT_HEIGHT;
};

}  // namespace engine
