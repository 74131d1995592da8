/*
 * Draws the sprites that need no asset: a ring, a disc and numbered video frames.
 * DrawBuiltInSprite picks by sprite name and returns false for others, so the caller can draw them
 * another way. A video picture depends on its frame number alone, with no state kept between
 * calls.
 */
#include "desktop/ui_shapes.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

constexpr const char* RING = "Shapes/Ring";
constexpr const char* DISC = "Shapes/Disc";

ImU32 Tinted(ImU32 base, ImU32 tint) {
  const ImVec4 a = ImGui::ColorConvertU32ToFloat4(base), b = ImGui::ColorConvertU32ToFloat4(tint);
  return ImGui::ColorConvertFloat4ToU32(ImVec4(a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w));
}

// Larger circles get more segments within limits: radius 20 gives 24, 100 gives 75 and 200 gives
// 96.
int Segments(float radius) { return std::clamp(static_cast<int>(radius * 0.75f), 24, 96); }

long FrameNumber(const std::string& sprite) {
  // Relies on IsVideoFrameSprite having found the '#'. Without digits after it the frame stays 0.
  const size_t hash = sprite.rfind('#');
  long frame = 0;
  std::from_chars(sprite.data() + hash + 1, sprite.data() + sprite.size(), frame);
  return frame;
}

// A promotion clip as a picture: a sky that shifts hue, a ground strip, a sun
// crossing the sky and a progress bar, all driven by the frame number.
void DrawVideoFrame(ImDrawList* dl, long frame, ImVec2 tl, ImVec2 br, ImU32 tint) {
  const float w = br.x - tl.x, h = br.y - tl.y;
  // Frame 450 wraps to 150, so t is 0.5.
  const float t = static_cast<float>(frame % 300) / 300.0f;  // a 10 s loop at 30 frames a second
  ImVec4 sky, dusk;
  ImGui::ColorConvertHSVtoRGB(0.55f + 0.1f * std::sin(t * 6.2832f), 0.55f, 0.95f, sky.x, sky.y, sky.z);
  ImGui::ColorConvertHSVtoRGB(0.08f, 0.6f, 1.0f, dusk.x, dusk.y, dusk.z);
  sky.w = dusk.w = 1.0f;
  const ImU32 top = Tinted(ImGui::ColorConvertFloat4ToU32(sky), tint);
  const ImU32 bottom = Tinted(ImGui::ColorConvertFloat4ToU32(dusk), tint);
  const ImVec2 horizon(br.x, tl.y + h * 0.72f);
  dl->AddRectFilledMultiColor(tl, horizon, top, top, bottom, bottom);
  dl->AddRectFilled(ImVec2(tl.x, horizon.y), br, Tinted(IM_COL32(70, 150, 80, 255), tint));
  const float r = h * 0.12f;
  // The sun follows an arc, from mid-height at t = 0 up to a fifth of the height at 0.5.
  const ImVec2 sun(tl.x + w * (0.1f + 0.8f * t), tl.y + h * (0.5f - 0.3f * std::sin(t * 3.1416f)));
  // In a narrow box the sun's radius can reach past the side edges.
  dl->PushClipRect(tl, br, true);
  dl->AddCircleFilled(sun, r, Tinted(IM_COL32(255, 236, 120, 255), tint), Segments(r));
  dl->PopClipRect();
  const float barH = std::max(2.0f, h * 0.03f);
  dl->AddRectFilled(ImVec2(tl.x, br.y - barH), br, Tinted(IM_COL32(0, 0, 0, 120), tint));
  dl->AddRectFilled(ImVec2(tl.x, br.y - barH), ImVec2(tl.x + w * t, br.y), Tinted(IM_COL32(230, 60, 60, 255), tint));
}

}  // namespace

bool IsVideoFrameSprite(const std::string& sprite) {
  const size_t scheme = sprite.find("://"), hash = sprite.rfind('#');
  return scheme != std::string::npos && hash != std::string::npos && hash > scheme && hash + 1 < sprite.size();
}

bool DrawBuiltInSprite(ImDrawList* dl, const std::string& sprite, ImVec2 tl, ImVec2 br, ImU32 tint) {
  const ImVec2 centre((tl.x + br.x) * 0.5f, (tl.y + br.y) * 0.5f);
  const float radius = std::min(br.x - tl.x, br.y - tl.y) * 0.5f;
  if (sprite == RING) {
    const float thickness = std::max(2.0f, radius * 0.2f);
    dl->AddCircleFilled(centre, radius, Tinted(IM_COL32(255, 255, 255, 40), tint), Segments(radius));
    // The stroke is centred on its radius, so insetting by half keeps it inside: radius 50 with
    // thickness 10 covers 40 to 50.
    dl->AddCircle(centre, radius - thickness * 0.5f, tint, Segments(radius), thickness);
    return true;
  }
  if (sprite == DISC) {
    dl->AddCircleFilled(centre, radius, tint, Segments(radius));
    return true;
  }
  if (IsVideoFrameSprite(sprite)) {
    DrawVideoFrame(dl, FrameNumber(sprite), tl, br, tint);
    return true;
  }
  return false;
}
