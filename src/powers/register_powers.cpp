#include "powers/register_powers.h"

#include "engine/data/component_registry.h"
#include "engine/render/particle_system.h"
#include "foundation/register_foundation.h"
#include "powers/power_datas.h"
#include "powers/power_up.h"
#include "powers/power_user.h"

void RegisterPowersComponents() {
  auto& r = engine::ComponentRegistry::Instance();
  r.Register<PowerUser>("PowerUser")
      .Field("_magnetFx", &PowerUser::_magnetFx)
      .Field("_speedFx", &PowerUser::_speedFx);
  r.Register<PowerDatas>("PowerDatas").Field<std::vector<PowerData>>("_datas", &PowerDatas::_datas);
  r.Register<PowerUp>("PowerUp")
      .Field("_effect", &PowerUp::_effect)
      .Field("_respawnTime", &PowerUp::_respawnTime)
      .Field("_visual", &PowerUp::_visual);
}
