/*
 * Links type and field names used in data to the powers classes and their members. Each
 * registration chains its fields, and derived types name their base with Base, after that base has
 * been registered. The strings are the contract with the data, so renaming one breaks templates
 * that use it.
 */
#include "powers/register_powers.h"

#include "engine/data/component_registry.h"
#include "engine/render/particle_system.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "foundation/register_foundation.h"
#include "powers/bonus.h"
#include "powers/bonus_menu.h"
#include "powers/bonus_module.h"
#include "powers/exclude_bonus.h"
#include "powers/power_datas.h"
#include "powers/power_up.h"
#include "powers/power_user.h"

void RegisterPowersComponents() {
  auto& r = engine::ComponentRegistry::Instance();
  // Only the two particle effects come from data; PowerUser finds its leader, animator and impulse
  // source itself in Awake.
  r.Register<PowerUser>("PowerUser")
      .Field("_magnetFx", &PowerUser::_magnetFx)
      .Field("_speedFx", &PowerUser::_speedFx);
  r.Register<PowerDatas>("PowerDatas").Field<std::vector<PowerData>>("_datas", &PowerDatas::_datas);
  // The active flag is left out because it is run-time state that starts false.
  r.Register<PowerUp>("PowerUp")
      .Field("_effect", &PowerUp::_effect)
      .Field("_respawnTime", &PowerUp::_respawnTime)
      .Field("_visual", &PowerUp::_visual);
  r.Register<Bonus>("Bonus").Field("key", &Bonus::key).Field("sprite", &Bonus::sprite);
  r.Register<GiantBonus>("GiantBonus").Base<Bonus>();
  r.Register<InvincibleBonus>("InvincibleBonus").Base<Bonus>();
  r.Register<ExcludeBonus>("ExcludeBonus").Field("bonuses", &ExcludeBonus::bonuses);
  r.Register<BonusModule>("BonusModule").Field("bonuses", &BonusModule::bonuses);
  r.Register<BonusButton>("BonusButton")
      .Field("bActivate", &BonusButton::bActivate)
      .Field("tName", &BonusButton::tName)
      .Field("iIcon", &BonusButton::iIcon)
      .Field("data", &BonusButton::data);
  r.Register<BonusMenu>("BonusMenu")
      .Field("bNoThanks", &BonusMenu::bNoThanks)
      .Field("_content", &BonusMenu::_content)
      .Field("_pfBonusButton", &BonusMenu::_pfBonusButton);
  // Adds one field of its own to those named for BonusMenu above.
  r.Register<BMReward>("BMReward").Base<BonusMenu>().Field("persistence", &BMReward::persistence);
}
