/*
 * Walks the world's canvases each frame and turns their widgets into ImGui draw list commands,
 * converting from bottom-left to top-left coordinates on the way. Draw first sends the world-space
 * labels to the background list, then paints the screen-overlay widgets into the foreground list
 * in canvas order, so later ones cover earlier ones. For each widget the image comes before the
 * text. An image is tried as a built-in sprite, then as a shape held in the sprite cache, and last
 * as a plain rectangle.
 */
#include "desktop/ui_drawer.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "desktop/indicator_drawer.h"
#include "desktop/ui_shapes.h"
#include "engine/render/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rich_text.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widget.h"
#include "engine/data/resources.h"
#include "engine/scene/scene_object.h"
#include "services/i18n_flag.h"

namespace {

constexpr float kFontPixels = 48.0f;  // rasterised once; scaled per label

ImU32 ToImColor(const engine::Color& c) {
  // Adding 0.5 rounds to the nearest byte, and the clamp keeps values outside 0..1 from spilling
  // into neighbouring channels: 0.5 becomes 128.
  auto b = [](float v) { return static_cast<int>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
  return IM_COL32(b(c.r), b(c.g), b(c.b), b(c.a));
}

// ImGui lays wrapped lines flush left; a centred or right-aligned label places
// each of its lines itself. `fx` is 0 for left, 0.5 centre, 1 right.
void AddAlignedText(ImDrawList* dl, ImFont* font, float size, ImVec2 topLeft, float width, float fx, ImU32 color,
                    const std::string& text) {
  const float scale = size / font->FontSize;
  const char* end = text.c_str() + text.size();
  float y = topLeft.y;
  for (const char* line = text.c_str(); line < end;) {
    const char* stop = font->CalcWordWrapPositionA(scale, line, end, width);
    if (stop == line) {  // a glyph wider than the label still moves on, by a whole UTF-8 character
      do ++stop;
      while (stop < end && (static_cast<unsigned char>(*stop) & 0xC0) == 0x80);
    }
    // The wrap position can lie beyond a line break, so the line is cut at the first one. An empty
    // line stops where it starts and still moves down one row.
    if (const void* nl = std::memchr(line, '\n', static_cast<size_t>(stop - line))) stop = static_cast<const char*>(nl);
    // Trailing spaces are left out of the measured width, or they would push centred and
    // right-aligned lines to the left.
    const char* shown = stop;
    while (shown > line && shown[-1] == ' ') --shown;
    const float w = font->CalcTextSizeA(size, FLT_MAX, 0.0f, line, shown).x;
    dl->AddText(font, size, ImVec2(topLeft.x + (width - w) * fx, y), color, line, shown);
    // One row is the font size high, the same step CalcTextSizeA uses, so the rows fill the height
    // Draw measured for vertical alignment.
    y += size;
    line = stop;
    while (line < end && *line == ' ') ++line;
    if (line < end && *line == '\n') ++line;
  }
}

// The part of a shape sprite's unit square that its fill amount shows: a band
// from the fill origin for the straight fills (the unlock gauges); radial fills
// draw a shape whole.
engine::Rect ShapeFillArea(const engine::Image& img) {
  const float f = img.FillAmount();
  // The square has y up, so a fill of 0.25 keeps y 0 to 0.25 from the near origin and 0.75 to 1
  // from the far one.
  engine::Rect r{{0.0f, 0.0f}, {1.0f, 1.0f}};
  const bool fromFar = img.fillOrigin == 1;  // top, or right
  if (img.fillMethod == engine::FillMethod::Vertical) {
    (fromFar ? r.min.y : r.max.y) = fromFar ? 1.0f - f : f;
  } else if (img.fillMethod == engine::FillMethod::Horizontal) {
    (fromFar ? r.min.x : r.max.x) = fromFar ? 1.0f - f : f;
  }
  return r;
}

}  // namespace

void UiDrawer::LoadFont() {
  ImGuiIO& io = ImGui::GetIO();
  for (const char* path : {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                           "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                           "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf"}) {
    // The error_code overload reports a failed lookup as false instead of throwing, and the next
    // path is tried.
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) continue;
    // Pairs of first and last code point, ended by zero. The array is static because ImGui keeps
    // the pointer and reads it when the atlas is built.
    static const ImWchar ranges[] = {0x0020, 0x00FF, 0x0100, 0x017F, 0x221E, 0x221E, 0};  // Latin, and "∞"
    _font = io.Fonts->AddFontFromFileTTF(path, kFontPixels, nullptr, ranges);
    if (_font) return;
  }
  _font = io.Fonts->AddFontDefault();
}

const I18nFlag* UiDrawer::SpriteShape(engine::World& world, const std::string& sprite) {
  if (sprite.empty()) return nullptr;
  auto it = _shapes.find(sprite);
  // A sprite is loaded once, at its first use. A null result is stored as well, so a sprite
  // without a shape isn't looked up again every frame.
  if (it == _shapes.end()) {
    RegisterI18nFlagAssetType();
    it = _shapes.emplace(sprite, world.GetSystem<engine::Resources>().Load<I18nFlag>(sprite, false)).first;
  }
  return it->second.get();
}

// World-space canvases (the counts above the herds) are drawn as labels facing the
// viewer at the projection of their node, sized by their distance, under the menus.
void UiDrawer::DrawWorldLabels(engine::World& world, engine::UiSystem& ui, int width, int height) {
  const engine::Camera* camera = engine::Camera::Main(world);
  if (!camera) return;
  ImDrawList* dl = ImGui::GetBackgroundDrawList();
  ImFont* font = _font ? _font : ImGui::GetFont();
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  // Pixels covered by one world unit at depth 1, taking the field of view as vertical: 60 degrees
  // at a height of 1080 gives about 935.
  const float focal = h / (2.0f * std::tan(glm::radians(camera->fieldOfView) * 0.5f));
  for (engine::Canvas* canvas : ui.Canvases()) {
    if (canvas->renderMode != engine::CanvasRenderMode::WorldSpace || !canvas->IsActiveAndEnabled()) continue;
    for (engine::Widget* widget : canvas->Widgets()) {
      auto* text = widget->Owner().GetComponent<engine::Text>();
      if (!text || !text->IsActiveAndEnabled() || text->text.empty()) continue;
      const engine::Transform& t = widget->Owner().GetTransform();
      const engine::Vec3 p = camera->WorldToScreenPoint(t.Position(), w, h);
      // The depth divides the size below, so nodes behind the camera or up to the near plane are
      // dropped first.
      if (p.z <= camera->nearClipPlane) continue;
      // With a focal length of 935, font size 36, scale 0.05 and depth 20 give about 84 pixels;
      // twice the depth halves that.
      const float size = text->fontSize * t.LossyScale().y * focal / p.z;
      if (size < 4.0f) continue;
      const ImVec2 extent = font->CalcTextSizeA(size, FLT_MAX, 0.0f, text->text.c_str());
      // Centres the unwrapped text on the projected point and flips y for ImGui.
      const ImVec2 pos(p.x - extent.x * 0.5f, h - p.y - extent.y * 0.5f);
      // A dark rim keeps a count in its herd's colour readable over that herd.
      const float rim = std::max(1.5f, size * 0.06f);
      for (const ImVec2 d : {ImVec2(-rim, 0), ImVec2(rim, 0), ImVec2(0, -rim), ImVec2(0, rim), ImVec2(rim, rim)})
        dl->AddText(font, size, ImVec2(pos.x + d.x, pos.y + d.y), IM_COL32(10, 18, 30, 200), text->text.c_str());
      dl->AddText(font, size, pos, ToImColor(text->color), text->text.c_str());
    }
  }
}

void UiDrawer::Draw(engine::World& world, int width, int height) {
  auto* ui = world.FindSystem<engine::UiSystem>();
  if (!ui) return;
  // ImGui renders the foreground list over its windows and the background list under them, so
  // world labels stay below the menus.
  ImDrawList* dl = ImGui::GetForegroundDrawList();
  ImFont* font = _font ? _font : ImGui::GetFont();
  const float h = static_cast<float>(height);
  (void)width;
  // The model's origin is bottom-left with y up; ImGui's is top-left.
  auto toIm = [h](engine::Vec2 p) { return ImVec2(p.x, h - p.y); };

  DrawWorldLabels(world, *ui, width, height);
  _drawnTexts.clear();

  for (engine::Canvas* canvas : ui->Canvases()) {
    if (canvas->renderMode != engine::CanvasRenderMode::ScreenOverlay || !canvas->IsActiveAndEnabled()) continue;
    const float scale = canvas->ScaleFactor();
    for (engine::Widget* w : canvas->Widgets()) {
      if (!w->IsActiveAndEnabled()) continue;
      const engine::Rect r = w->ScreenRect();
      // With y up, the upper left corner pairs the smallest x with the largest y.
      const ImVec2 tl = toIm({r.min.x, r.max.y}), br = toIm({r.max.x, r.min.y});
      engine::SceneObject& o = w->Owner();
      // A widget handled there is finished: its image and text are not drawn again below.
      if (DrawIndicatorWidget(*w, dl, h)) continue;
      // A fully transparent image is skipped, but text on the same widget is still drawn.
      if (auto* img = o.GetComponent<engine::Image>(); img && img->IsActiveAndEnabled() && img->color.a > 0.0f) {
        if (DrawBuiltInSprite(dl, img->sprite, tl, br, ToImColor(img->color))) {
          // round shapes and video frames, drawn from code
        } else if (const I18nFlag* shape = SpriteShape(world, img->sprite)) {
          // Sprites are flat shapes (flags, power icons): bands and bars over the rectangle.
          const float rw = br.x - tl.x, rh = br.y - tl.y;
          const engine::Rect shown = ShapeFillArea(*img);
          // The pieces depend on the box's width to height ratio; a box without height uses 1 to
          // avoid dividing by zero.
          for (const I18nFlag::Piece& piece : shape->Rectangles(rh > 0.0f ? rw / rh : 1.0f)) {
            engine::Color c = piece.color;
            c.r *= img->color.r, c.g *= img->color.g, c.b *= img->color.b, c.a *= img->color.a;
            // Cuts the piece to the filled band. In a box from y 200 to 300 on screen, a piece
            // spanning 0.5 to 1 with 0.6 filled from the bottom keeps 0.5 to 0.6, drawn from 240
            // to 250.
            const float x0 = std::max(piece.rect.min.x, shown.min.x), x1 = std::min(piece.rect.max.x, shown.max.x);
            const float y0 = std::max(piece.rect.min.y, shown.min.y), y1 = std::min(piece.rect.max.y, shown.max.y);
            if (x0 >= x1 || y0 >= y1) continue;
            dl->AddRectFilled(ImVec2(tl.x + x0 * rw, br.y - y1 * rh), ImVec2(tl.x + x1 * rw, br.y - y0 * rh), ToImColor(c));
          }
        } else {
        const float fill = img->FillAmount();
        // A vertical fill rises from the bottom edge: 0.25 of an 80 pixel box covers the lowest
        // 20. Other methods grow from the left edge.
        if (img->fillMethod == engine::FillMethod::Vertical) {
          const ImVec2 top(tl.x, br.y - (br.y - tl.y) * fill);
          dl->AddRectFilled(top, br, ToImColor(img->color), 6.0f * scale);
        } else if (fill > 0.0f) {
          const ImVec2 end(tl.x + (br.x - tl.x) * fill, br.y);
          dl->AddRectFilled(tl, end, ToImColor(img->color), 6.0f * scale);
        }
        }
      }
      if (auto* text = o.GetComponent<engine::Text>(); text && text->IsActiveAndEnabled()) {
        const std::string shown =
            dynamic_cast<engine::RichText*>(text) ? static_cast<engine::RichText*>(text)->PlainText() : text->text;
        if (shown.empty()) continue;
        const float size = std::max(6.0f, text->fontSize * scale);
        // At least one pixel, because CalcTextSizeA takes a wrap width of 0 as no wrapping.
        const float wrap = std::max(1.0f, br.x - tl.x);
        const ImVec2 extent = font->CalcTextSizeA(size, FLT_MAX, wrap, shown.c_str());
        // Alignments count row by row, three to a row, from the upper left. Value 4 gives column 1
        // and, by integer division, row 1, so both factors are 0.5 and the text sits in the
        // middle.
        const int a = static_cast<int>(text->alignment);
        const float fx = (a % 3) * 0.5f, fy = (a / 3) * 0.5f;
        // Text taller than its box makes the spare height negative, so middle-aligned text
        // overflows equally above and below.
        AddAlignedText(dl, font, size, ImVec2(tl.x, tl.y + (br.y - tl.y - extent.y) * fy), wrap, fx,
                       ToImColor(text->color), shown);
        _drawnTexts.push_back(shown);
      }
    }
  }
}
