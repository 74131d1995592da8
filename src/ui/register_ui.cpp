/*
 * Fills the engine's component registry with the game's ui types: the string name of each, the
 * members reachable by name and, where given, a base type and an execution order.
 * RegisterGameUiComponents is the entry point; it registers the menus and button components
 * itself, then calls two file-local helpers for the effects and the indicators. All three write to
 * the one registry that Instance() returns and keep no state of their own. An entry is a chain
 * that starts with Register and adds Field, Base or Order calls to what that returns.
 */
#include "ui/register_ui.h"

#include "engine/data/component_registry.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/ui/widget.h"
#include "foundation/register_foundation.h"
#include "ui/buttons.h"
#include "ui/effects.h"
#include "ui/hud.h"
#include "ui/menus.h"
#include "ui/off_screen_indicator.h"

namespace {

// The field strings repeat the C++ spelling of the members, leading underscore included. The
// compiler checks the member pointer but not the string, so after a rename the two can differ
// without any build error.
void RegisterEffectComponents() {
  auto& r = engine::ComponentRegistry::Instance();
  r.Register<BounceScale>("BounceScale")
      .Field("_delta", &BounceScale::_delta)
      .Field("_duration", &BounceScale::_duration)
      .Field("_isYoyo", &BounceScale::_isYoyo);
  r.Register<BounceTranslate>("BounceTranslate")
      .Field("_axis", &BounceTranslate::_axis)
      .Field("_delta", &BounceTranslate::_delta)
      .Field("_duration", &BounceTranslate::_duration)
      .Field("_isYoyo", &BounceTranslate::_isYoyo);
  // ColorBlink and ColorBlinkMat have three field names in common, but no Base links them here, so
  // each lists its own in full. A field added to one does not appear on the other.
  r.Register<ColorBlink>("ColorBlink")
      .Field("_img", &ColorBlink::_img)
      .Field("_g", &ColorBlink::_g)
      .Field("_duration", &ColorBlink::_duration)
      .Field("_isYoyo", &ColorBlink::_isYoyo);
  r.Register<ColorBlinkMat>("ColorBlinkMat")
      .Field("_g", &ColorBlinkMat::_g)
      .Field("_duration", &ColorBlinkMat::_duration)
      .Field("_isYoyo", &ColorBlinkMat::_isYoyo);
  r.Register<Rotate>("Rotate")
      .Field("_axis", &Rotate::_axis)
      .Field("_rotateRate", &Rotate::_rotateRate)
      .Field("_onStartRotate", &Rotate::_onStartRotate);
  r.Register<ScaleOnSpawn>("ScaleOnSpawn").Field("scale", &ScaleOnSpawn::scale);
  r.Register<ImageSwitch>("ImageSwitch").Field("_img", &ImageSwitch::_img).Field("_sprites", &ImageSwitch::_sprites);
  // With no Field call, an entry puts only the type and its name in the registry; ColorChanger
  // below is the same.
  r.Register<LookAtPlayer>("LookAtPlayer");
  r.Register<CustomGravity>("CustomGravity").Field("_gravityForce", &CustomGravity::_gravityForce);
  r.Register<DestroyIfNotAB>("DestroyIfNotAB")
      .Field("_nameMandatoryAB", &DestroyIfNotAB::_nameMandatoryAB)
      .Field("_destroyIfAB", &DestroyIfNotAB::_destroyIfAB);
  r.Register<TextureTiler>("TextureTiler").Field("tileMultiplier", &TextureTiler::tileMultiplier);
  r.Register<Pivot>("Pivot").Field("currentPivot", &Pivot::currentPivot);
  r.Register<ColorChanger>("ColorChanger");
}

void RegisterIndicatorComponents() {
  auto& r = engine::ComponentRegistry::Instance();
  r.Register<Indicator>("Indicator").Field("indicatorType", &Indicator::indicatorType);
  r.Register<Target>("Target")
      .Field("targetColor", &Target::targetColor)
      .Field("needBoxIndicator", &Target::needBoxIndicator)
      .Field("needArrowIndicator", &Target::needArrowIndicator)
      .Field("needDistanceText", &Target::needDistanceText)
      .Field("needDangerImage", &Target::needDangerImage);
  // This entry carries the three pool fields for the whole pool family; the types registered after
  // it list none themselves.
  r.Register<IndicatorObjectPool>("IndicatorObjectPool")
      .Field("pooledObject", &IndicatorObjectPool::pooledObject)
      .Field("pooledAmount", &IndicatorObjectPool::pooledAmount)
      .Field("willGrow", &IndicatorObjectPool::willGrow);
  // Base is the only link in this table between the three derived pools and pooledObject,
  // pooledAmount and willGrow. Without it they would be registered as bare names.
  r.Register<BoxObjectPool>("BoxObjectPool").Base<IndicatorObjectPool>();
  r.Register<ArrowObjectPool>("ArrowObjectPool").Base<IndicatorObjectPool>();
  r.Register<ArrowDangerObjectPool>("ArrowDangerObjectPool").Base<IndicatorObjectPool>();
  // The order value comes from the class constant, so changing it there is enough and no number
  // has to be kept in step here. HerdHud below does the same.
  r.Register<OffScreenIndicator>("OffScreenIndicator")
      .Field("screenBoundOffset", &OffScreenIndicator::screenBoundOffset)
      .Order(OffScreenIndicator::EXECUTION_ORDER);
  r.Register<LevelStats>("LevelStats");
  r.Register<LevelSummary>("LevelSummary").Field("tSummary", &LevelSummary::tSummary);
  r.Register<HerdHud>("HerdHud")
      .Field("hud", &HerdHud::hud)
      .Field("indicators", &HerdHud::indicators)
      .Field("tLevel", &HerdHud::tLevel)
      .Field("bar", &HerdHud::bar)
      .Field("homeTitle", &HerdHud::homeTitle)
      .Field("minSegmentWidth", &HerdHud::minSegmentWidth)
      .Order(HerdHud::EXECUTION_ORDER);
}

}  // namespace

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
  // Both helpers have internal linkage, so these calls are the only way their types reach the
  // registry. A new helper in the namespace above needs its own call here.
  RegisterEffectComponents();
  RegisterIndicatorComponents();
}
