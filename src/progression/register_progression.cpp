/*
 * Ties the names that template data uses to C++ types and member pointers, one registration chain
 * per component. Each chain starts with the type's data name, may name a base type with Base, and
 * adds the fields that data can set. Members left out of a chain, such as the animator and
 * rigidbody that SelectableCharacter finds for itself, are not open to data through it.
 */
#include "progression/register_progression.h"

#include "engine/data/component_registry.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "foundation/register_foundation.h"
#include "progression/colors_data.h"
#include "progression/dino_datas.h"
#include "progression/features_unlock_lvl.h"
#include "progression/menu_character_selection.h"
#include "progression/menu_unlock.h"
#include "progression/selectable_character.h"
#include "progression/unlockable.h"
#include "ui/buttons.h"

void RegisterProgressionComponents() {
  auto& r = engine::ComponentRegistry::Instance();
  r.Register<ColorsData>("ColorsData").Field("colors", &ColorsData::colors);
  // The catalog is read by the progression's and the selection's creation steps.
  r.Register<DinoDatas>("DinoDatas").Order(ORDER_CATALOG).Field("allDinoDatas", &DinoDatas::allDinoDatas);
  // The strings are written apart from the members, so a member can be renamed without touching
  // data, while a changed string no longer matches the data that uses it.
  r.Register<FeaturesUnlock>("FeaturesUnlock")
      .Field("_unlockAll", &FeaturesUnlock::_unlockAll)
      .Field("_unlockAllPrevious", &FeaturesUnlock::_unlockAllPrevious)
      .Field("_autoUnlock", &FeaturesUnlock::_autoUnlock)
      .Field("featuresUnlockables", &FeaturesUnlock::featuresUnlockables)
      .Field("_menuUnlock", &FeaturesUnlock::_menuUnlock);
  // Has no field of its own here; it relies on Base for those registered for FeaturesUnlock just
  // above.
  r.Register<FeaturesUnlockLvl>("FeaturesUnlockLvl").Base<FeaturesUnlock>();
  // SelectableCharacter::TemplateId looks for this type name and the key "id" in the raw JSON, so
  // a change to either string must be made there too.
  r.Register<SelectableCharacter>("SelectableCharacter")
      .Field("nickname", &SelectableCharacter::nickname)
      .Field("id", &SelectableCharacter::id)
      .Field("cameraDist", &SelectableCharacter::cameraDist);
  r.Register<Unlockable>("Unlockable")
      .Field("_iBack", &Unlockable::_iBack)
      .Field("_iFill", &Unlockable::_iFill)
      .Field("_tPercent", &Unlockable::_tPercent);
  r.Register<MenuUnlock>("MenuUnlock")
      .Field("bFree", &MenuUnlock::bFree)
      .Field("bBuy", &MenuUnlock::bBuy)
      .Field("bLater", &MenuUnlock::bLater)
      .Field("bUnlockNow", &MenuUnlock::bUnlockNow);
  r.Register<MenuUnlockSingle>("MenuUnlockSingle").Base<MenuUnlock>().Field("_unlockable", &MenuUnlockSingle::_unlockable);
  r.Register<MenuUnlockScroll>("MenuUnlockScroll")
      .Base<MenuUnlock>()
      .Field("_unlockablePrefab", &MenuUnlockScroll::_unlockablePrefab)
      .Field("_content", &MenuUnlockScroll::_content);
  r.Register<MenuCharacterSelection>("MenuCharacterSelection")
      .Field("tCharacterSpawn", &MenuCharacterSelection::tCharacterSpawn)
      .Field("bRewardedAction", &MenuCharacterSelection::bRewardedAction)
      .Field("iPower", &MenuCharacterSelection::iPower)
      .Field("btLeft", &MenuCharacterSelection::btLeft)
      .Field("btRight", &MenuCharacterSelection::btRight)
      .Field("tNickname", &MenuCharacterSelection::tNickname)
      .Field("bLeftV2", &MenuCharacterSelection::bLeftV2)
      .Field("bRightV2", &MenuCharacterSelection::bRightV2)
      .Field("bLeftClone", &MenuCharacterSelection::bLeftClone)
      .Field("bRightClone", &MenuCharacterSelection::bRightClone);
}
