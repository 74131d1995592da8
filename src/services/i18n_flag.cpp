/*
 * Reads a flag description from JSON and turns it into coloured rectangles in the unit square.
 * FromJson checks each value as it reads and gives up at the first bad one, so a caller gets a
 * complete flag or null with a reason. Rectangles relies on those checks: it divides by the sum of
 * the band weights without testing it. The asset loader registered at the end connects the parser
 * to Resources, which hands out flags as shared read-only objects.
 */
#include "services/i18n_flag.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/data/field_traits.h"
#include "engine/data/resources.h"
#include "services/json_text.h"

namespace {

using json = nlohmann::json;

// Tries the hex text first, then an array of three or four numbers. The alpha slot starts at 1, so
// [1, 0, 0] gives an opaque red. On failure the general message replaces whatever reason
// ReadFloats gave.
bool ReadColor(const json& j, engine::Color& out, std::string& error) {
  if (j.is_string() && engine::detail::ParseHexColor(j.get<std::string>(), out)) return true;
  float v[4] = {1, 1, 1, 1};
  if (j.is_array() && (j.size() == 3 || j.size() == 4) && engine::detail::ReadFloats(j, j.size(), v, error)) {
    out = {v[0], v[1], v[2], v[3]};
    return true;
  }
  error = "expected a colour \"#rrggbb\", \"#rrggbbaa\" or [r, g, b(, a)]";
  return false;
}

// Leaves `out` untouched when it refuses a value. Zero is optional because a cross of width 0
// would be invisible, while 0 is an ordinary coordinate for a centre or a box edge.
bool ReadFraction(const json& j, float& out, bool zeroAllowed) {
  if (!j.is_number()) return false;
  const float v = j.get<float>();
  if (!std::isfinite(v) || v > 1.0f || v < 0.0f || (!zeroAllowed && v == 0.0f)) return false;
  out = v;
  return true;
}

}  // namespace

std::shared_ptr<const I18nFlag> I18nFlag::FromJson(const std::string& text, const std::string& source,
                                                   std::string& error) {
  std::optional<json> parsed = ParseJsonText(text, source, error);
  if (!parsed) return nullptr;
  const json& j = *parsed;
  // Builds the message from the parts that are present: source "FR.json" and path "/bands/1" give
  // "FR.json: /bands/1: ...". It returns null so that a check can report and leave in one
  // statement.
  auto fail = [&](const std::string& path, const std::string& what) {
    error = (source.empty() ? "" : source + ": ") + (path.empty() ? "" : path + ": ") + what;
    return nullptr;
  };
  if (!j.is_object()) return fail("", "expected an object with \"bands\"");
  // A misspelt optional member such as "cross" stops the load here instead of silently vanishing
  // from the drawing.
  for (const auto& [key, value] : j.items())
    if (key != "orientation" && key != "bands" && key != "crosses" && key != "boxes")
      return fail("/" + key, "unknown member");

  auto flag = std::make_shared<I18nFlag>();
  if (j.contains("orientation")) {
    const json& o = j["orientation"];
    if (o == "horizontal") {
      flag->orientation = Orientation::Horizontal;
    } else if (o == "vertical") {
      flag->orientation = Orientation::Vertical;
    } else {
      return fail("/orientation", "expected \"horizontal\" or \"vertical\"");
    }
  }
  if (!j.contains("bands") || !j["bands"].is_array() || j["bands"].empty())
    return fail("/bands", "expected a non-empty array of bands");
  for (size_t i = 0; i < j["bands"].size(); ++i) {
    const json& b = j["bands"][i];
    const std::string path = "/bands/" + std::to_string(i);
    if (!b.is_object() || !b.contains("color")) return fail(path, "expected {\"color\": ..., \"weight\": n}");
    Band band;
    std::string why;
    if (!ReadColor(b["color"], band.color, why)) return fail(path + "/color", why);
    if (b.contains("weight")) {
      // The tests run on the value as a float, the type that is stored. A zero, negative or
      // infinite weight would spoil the division by the total in Rectangles.
      if (!b["weight"].is_number() || !(b["weight"].get<float>() > 0.0f) || !std::isfinite(b["weight"].get<float>()))
        return fail(path + "/weight", "expected a number > 0");
      band.weight = b["weight"].get<float>();
    }
    flag->bands.push_back(band);
  }
  if (j.contains("crosses")) {
    if (!j["crosses"].is_array()) return fail("/crosses", "expected an array of crosses");
    for (size_t i = 0; i < j["crosses"].size(); ++i) {
      const json& c = j["crosses"][i];
      const std::string path = "/crosses/" + std::to_string(i);
      if (!c.is_object() || !c.contains("color")) return fail(path, "expected {\"color\": ..., \"width\": w}");
      Cross cross;
      std::string why;
      if (!ReadColor(c["color"], cross.color, why)) return fail(path + "/color", why);
      if (c.contains("width") && !ReadFraction(c["width"], cross.width, /*zeroAllowed=*/false))
        return fail(path + "/width", "expected a fraction in (0, 1]");
      if (c.contains("centre")) {
        const json& at = c["centre"];
        if (!at.is_array() || at.size() != 2 || !ReadFraction(at[0], cross.centre.x, true) ||
            !ReadFraction(at[1], cross.centre.y, true))
          return fail(path + "/centre", "expected [x, y] fractions in [0, 1]");
      }
      flag->crosses.push_back(cross);
    }
  }
  if (j.contains("boxes")) {
    if (!j["boxes"].is_array()) return fail("/boxes", "expected an array of boxes");
    for (size_t i = 0; i < j["boxes"].size(); ++i) {
      const json& b = j["boxes"][i];
      const std::string path = "/boxes/" + std::to_string(i);
      if (!b.is_object() || !b.contains("color") || !b.contains("rect"))
        return fail(path, "expected {\"color\": ..., \"rect\": [x0, y0, x1, y1]}");
      Piece box;
      std::string why;
      if (!ReadColor(b["color"], box.color, why)) return fail(path + "/color", why);
      const json& r = b["rect"];
      float v[4];
      bool ok = r.is_array() && r.size() == 4;
      for (size_t k = 0; ok && k < 4; ++k) ok = ReadFraction(r[k], v[k], true);
      // The loop above stops at the first bad number, leaving the rest of `v` unset; testing `ok`
      // first keeps those from being read. Equal edges pass, giving a box without area.
      if (!ok || v[0] > v[2] || v[1] > v[3])
        return fail(path + "/rect", "expected [x0, y0, x1, y1] fractions in [0, 1] with x0 <= x1 and y0 <= y1");
      box.rect = {{v[0], v[1]}, {v[2], v[3]}};
      flag->boxes.push_back(box);
    }
  }
  return flag;
}

std::vector<I18nFlag::Piece> I18nFlag::Rectangles(float aspect) const {
  // Written as a negated comparison so that not-a-number is caught too. The aspect is a divisor
  // for the crosses below.
  if (!(aspect > 0.0f) || !std::isfinite(aspect)) aspect = 1.5f;
  std::vector<Piece> out;
  float total = 0.0f;
  for (const Band& b : bands) total += b.weight;
  float at = 0.0f;
  for (const Band& b : bands) {
    // Weights 1, 2, 1 total 4 and give the spans 0 to 0.25, 0.25 to 0.75 and 0.75 to 1. Each band
    // starts from the same running sum its predecessor ended on, so neighbours meet without a gap.
    const float from = at / total, to = (at + b.weight) / total;
    at += b.weight;
    engine::Rect r;
    if (orientation == Orientation::Vertical) {
      r = {{from, 0.0f}, {to, 1.0f}};
    } else {
      // y points up, so the span is mirrored: 0 to 0.25 becomes 0.75 to 1.
      r = {{0.0f, 1.0f - to}, {1.0f, 1.0f - from}};  // the first band is the top one
    }
    out.push_back({r, b.color});
  }
  for (const Cross& c : crosses) {
    const float halfY = c.width * 0.5f;            // in flag heights
    // With width 0.2 and aspect 1.5, on a flag 150 by 100, the horizontal bar is 0.2 of 100 = 20
    // thick and the vertical one 0.1333 of 150 = 20.
    const float halfX = c.width * 0.5f / aspect;   // the same thickness, in flag widths
    // Bars are cut at the flag's edge: a centre at y 0.05 with a half thickness of 0.1 gives 0 to
    // 0.15.
    out.push_back({{{0.0f, std::max(0.0f, c.centre.y - halfY)}, {1.0f, std::min(1.0f, c.centre.y + halfY)}}, c.color});
    out.push_back({{{std::max(0.0f, c.centre.x - halfX), 0.0f}, {std::min(1.0f, c.centre.x + halfX), 1.0f}}, c.color});
  }
  out.insert(out.end(), boxes.begin(), boxes.end());
  return out;
}

void RegisterI18nFlagAssetType() {
  engine::Resources::RegisterAssetType<I18nFlag>(
      {".json"}, [](const std::filesystem::path& file, std::string& error) -> std::shared_ptr<const I18nFlag> {
        std::ifstream in(file, std::ios::binary);
        if (!in) {
          error = "cannot be opened";
          return nullptr;
        }
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        // Resources puts the file in front of the reason.
        std::string why;
        auto flag = I18nFlag::FromJson(text, "", why);
        if (!flag) error = why;
        return flag;
      });
}
