#include "ui/register_ui.h"

#include "engine/data/component_registry.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "foundation/register_foundation.h"
#include "ui/buttons.h"
#include "ui/menus.h"

void RegisterGameUiComponents() {
  auto& r = engine::ComponentRegistry::Instance();
  r.Register<AMenu>("AMenu");
  r.Register<MenuHome>("MenuHome")
      .Field("bPlay", &MenuHome::bPlay)
      .Field("bSetting", &MenuHome::bSetting)
      .Field("customMenu", &MenuHome::customMenu)
      .Field("bonusMenu", &MenuHome::bonusMenu);
  r.Register<MenuGame>("MenuGame")
      .Field("bBack", &MenuGame::bBack)
      .Field("bPower", &MenuGame::bPower)
      .Field("iPower", &MenuGame::iPower)
      .Field("bInvincible", &MenuGame::bInvincible);
  r.Register<MenuLose>("MenuLose").Field("bRetry", &MenuLose::bRetry);
  r.Register<MenuWin>("MenuWin").Field("bNext", &MenuWin::bNext).Field("subMenus", &MenuWin::subMenus);
  r.Register<MenuHalfTime>("MenuHalfTime").Field("bContinue", &MenuHalfTime::bContinue);
  r.Register<BRewardedAction>("BRewardedAction").Field("bUnlock", &BRewardedAction::bUnlock);
  r.Register<ButtonCooldown>("ButtonCooldown")
      .Field("_cooldown", &ButtonCooldown::_cooldown)
      .Field("_resetOnStateChange", &ButtonCooldown::_resetOnStateChange)
      .Field("_imagesFill", &ButtonCooldown::_imagesFill)
      .Field("_imagesTransparent", &ButtonCooldown::_imagesTransparent);
  r.Register<RoundTripUI>("RoundTripUI");
}
