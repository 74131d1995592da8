#pragma once
// The level menus the state machine shows and hides. Every button that leaves a
// screen first offers an interstitial and acts when it is done or skipped.
#include <vector>

#include "foundation/qv_behaviour.h"
#include "game/states.h"

namespace engine {
class Button;
class Image;
}  // namespace engine

class AMenu : public QVBehaviour {
 public:
  virtual void Display();
  virtual void Hide();
};

class MenuHome : public AMenu {
 public:
  engine::Ref<engine::Button> bPlay;
  engine::Ref<engine::Button> bSetting;
  // The character selection and the bonus offer; both are menus, held through
  // their base so this class does not depend on them (As<T>() reaches the rest).
  engine::Ref<AMenu> customMenu;
  engine::Ref<AMenu> bonusMenu;

  void DisplayCustom(bool value);
  void UpdateBiome(int biome);

 protected:
  void Start() override;
  void LateUpdate() override;
  void OnEnable() override;
  void OnDisable() override;
};

class MenuGame : public AMenu {
 public:
  engine::Ref<engine::Button> bBack;
  engine::Ref<engine::Button> bPower;
  engine::Ref<engine::Image> iPower;
  engine::Ref<engine::Button> bInvincible;

  void SetPower();

 protected:
  void Start() override;
};

class MenuLose : public AMenu {
 public:
  engine::Ref<engine::Button> bRetry;

 protected:
  void Start() override;
};

class MenuWin : public AMenu {
 public:
  engine::Ref<engine::Button> bNext;
  std::vector<engine::Ref<AMenu>> subMenus;

  void Next();
  void NextNoAd();
  int Index() const { return _index; }
  virtual void SetNextButton(engine::Button* b);

 protected:
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  int32_t _index = 0;
  bool _hasClicked = false;
};

class MenuHalfTime : public AMenu {
 public:
  engine::Ref<engine::Button> bContinue;

 protected:
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
};
