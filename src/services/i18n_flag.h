#pragma once
// I18nFlag: a language's flag, drawn from coloured shapes rather than a picture.
//
// The UI model names sprites by string; a flag's sprite name is the resource
// path of its data file, "Sprites/I18n/" + language code (data/Sprites/I18n/FR.json),
// so whoever draws an Image whose sprite is a flag loads the flag with
//   world.GetSystem<engine::Resources>().Load<I18nFlag>(image.sprite)
// and fills Rectangles() over the image's rectangle.
//
// File format:
//   {"orientation": "vertical",                       // bands left to right; "horizontal": top to bottom
//    "bands": [{"color": "#002395"}, {"color": "#ffffff", "weight": 2}],   // weight > 0, 1 by default
//    "crosses": [{"color": "#c8102e", "width": 0.2, "centre": [0.5, 0.5]}],  // optional, drawn over the bands
//    "boxes": [{"color": "#3b2f2f", "rect": [0.2, 0.1, 0.6, 0.5]}]}        // optional, drawn last
// A box is a rectangle [x0, y0, x1, y1] in fractions of the flag (x right, y up),
// for icons drawn as silhouettes (the dinosaurs of the collection).
// A cross is a horizontal and a vertical bar through `centre` (fractions of the
// flag, x right, y up); `width` is the bars' thickness as a fraction of the
// flag's height. Colours as in templates ("#rrggbb", "#rrggbbaa" or [r, g, b(, a)]).
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/ui/rect.h"

struct I18nFlag {
  enum class Orientation { Horizontal, Vertical };
  struct Band {
    engine::Color color;
    float weight = 1.0f;  // share of the flag, relative to the other bands [Limit: > 0]
  };
  struct Cross {
    engine::Color color;
    float width = 0.2f;                   // fraction of the flag's height [Limit: (0, 1]]
    engine::Vec2 centre{0.5f, 0.5f};      // fractions of the flag [Limit: [0, 1]]
  };
  // A filled rectangle in the flag's unit square: (0, 0) bottom-left, (1, 1) top-right.
  struct Piece {
    engine::Rect rect;
    engine::Color color;
  };

  Orientation orientation = Orientation::Horizontal;
  std::vector<Band> bands;
  std::vector<Cross> crosses;
  std::vector<Piece> boxes;

  // Pieces to fill, in drawing order (bands, then each cross's two bars, then the boxes), with
  // the flag's aspect ratio `aspect` = width / height (> 0) so cross bars keep
  // one thickness in both directions.
  std::vector<Piece> Rectangles(float aspect = 1.5f) const;

  // Reads a flag; null with `error` ("/json/path: what is wrong") when the text
  // is not a valid flag. `source` names the file in the message.
  static std::shared_ptr<const I18nFlag> FromJson(const std::string& text, const std::string& source,
                                                  std::string& error);
};

// Registers I18nFlag as an asset type (".json") with engine::Resources. Idempotent.
void RegisterI18nFlagAssetType();
