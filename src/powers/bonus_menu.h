#pragma once
// The bonus offer of the home screen. BonusButton is one bonus's button;
// BonusMenu the generic menu of bonus buttons; BMReward the home screen's offer:
// up to two inactive bonuses, each taken for a rewarded advert, or the offer
// dismissed with bNoThanks after an interstitial. The offer stands in for the
// character selection until it is taken or dismissed, and is skipped on level 1
// and while any bonus still has charges.
#include <vector>

#include "engine/data/field_traits.h"
#include "foundation/qv_behaviour.h"
#include "powers/bonus.h"
#include "ui/menus.h"

namespace engine {
class Button;
class Image;
class Text;
}  // namespace engine

class BonusButton : public QVBehaviour {
 public:
  engine::Ref<engine::Button> bActivate;
  engine::Ref<engine::Text> tName;
  engine::Ref<engine::Image> iIcon;
  engine::Ref<Bonus> data;

  void Setup(Bonus* bonus);
  // Grants the bonus `persistence` charges, then refreshes the button.
  void UnlockBonus(int32_t persistence);
  // Label and icon from the bonus.
  virtual void SetupUI();
  // Interactable exactly while the bonus is not active.
  virtual void UpdateUI();
};

class BonusMenu : public AMenu {
 public:
  engine::Ref<engine::Button> bNoThanks;
  engine::Ref<engine::SceneObject> _content;
  engine::TemplateRef<BonusButton> _pfBonusButton;
  std::vector<engine::Ref<BonusButton>> bonusBtn;  // the buttons at the last display

  void Display() override;
  void Hide() override;
  BonusButton* AddBonusBtn(Bonus* bonus);
  void DeactivateAll();

 protected:
  void Start() override;
  virtual void SetupUI();
  static void ShowPlayButton(bool shown);
};

class BMReward : public BonusMenu {
 public:
  int32_t persistence = 2;  // charges a taken bonus gets; -1 grants it for good

  void Display() override;
  void Hide() override;

 protected:
  void SetupUI() override;

 private:
  void OnClickBonus();
  static void DisplayCustom(bool value);
};
