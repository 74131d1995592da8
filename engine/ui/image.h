#pragma once
// Image: a sprite (or a plain coloured rectangle) filling its Widget's
// rectangle, tinted by `color`, optionally drawn only in part (fill amount).
#include <array>
#include <string>
#include <string_view>

#include "engine/core/math.h"
#include "engine/data/field_traits.h"
#include "engine/ui/named_enum_field.h"
#include "engine/ui/ui_behaviour.h"

namespace engine {

// How a fill amount below 1 crops the image.
enum class FillMethod {
  Horizontal,  // a band from one side; fillOrigin 0 left, 1 right
  Vertical,    // a band from one side; fillOrigin 0 bottom, 1 top
  Radial360,   // a pie slice around the centre; fillOrigin 0 bottom, 1 right, 2 top, 3 left
};

inline constexpr std::array<std::string_view, 3> kFillMethodNames = {"Horizontal", "Vertical", "Radial360"};

template <>
struct FieldTraits<FillMethod> {
  static std::string Kind() { return detail::NamedEnumKind<FillMethod>(kFillMethodNames); }
  static bool Read(const nlohmann::json& j, FillMethod& out, FieldContext&, std::string& error) {
    return detail::ReadNamedEnum(j, out, kFillMethodNames, error);
  }
};

class Image : public UiBehaviour {
 public:
  // Sprite resource name; empty draws a plain rectangle of `color`.
  std::string sprite;
  // Tint multiplied into the sprite, components in [0, 1]; white by default.
  Color color;
  FillMethod fillMethod = FillMethod::Horizontal;
  int fillOrigin = 0;         // see FillMethod; the app draws an out-of-range origin as 0
  bool fillClockwise = true;  // Radial360 only
  // Catches clicks: a panel image blocks clicks to what lies below it.
  bool raycastTarget = true;

  // Share of the image drawn, in [0, 1]; 1 draws it whole.
  float FillAmount() const;
  // Clamped to [0, 1]; NaN counts as 0.
  void SetFillAmount(float amount);

  bool IsRaycastTarget() const override { return raycastTarget; }

 protected:
  void Awake() override;

 private:
  friend void RegisterUiComponents();
  float _fillAmount = 1.0f;  // template field "fillAmount", clamped on use
};

}  // namespace engine
