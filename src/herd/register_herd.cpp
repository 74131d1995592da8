/*
 * Binds the herd's component classes, under their type and field names, to the registry, then
 * hands on to the motion components. Each Base<> names a class registered earlier in the same
 * function: Dino comes before its leader and follower, and DinoFollower before Dragon.
 */
#include "herd/register_herd.h"

#include "engine/data/component_registry.h"
#include "engine/render/particle_system.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "foundation/register_foundation.h"
#include "herd/dino.h"
#include "herd/dino_follower.h"
#include "herd/dino_leader.h"
#include "herd/dragon.h"
#include "herd/herd_physics.h"
#include "herd/register_herd_motion.h"

void RegisterHerdComponents() {
  auto& r = engine::ComponentRegistry::Instance();
  r.Register<Dino>("Dino").Field("_fxDeath", &Dino::_fxDeath).Field("_body", &Dino::_body);
  r.Register<DinoLeader>("DinoLeader")
      .Base<Dino>()
      .Field("_color", &DinoLeader::_color)
      .Field("_lookAtOffsets", &DinoLeader::_lookAtOffsets)
      .Field("_arrow", &DinoLeader::_arrow)
      .Field("value", &DinoLeader::value)
      .Field("_power", &DinoLeader::_power)
      .Field("_invincibleTrail", &DinoLeader::_invincibleTrail)
      .Field("_blinker", &DinoLeader::_blinker);
  r.Register<DinoFollower>("DinoFollower").Base<Dino>().Field("value", &DinoFollower::value);
  r.Register<Dragon>("Dragon").Base<DinoFollower>().Field("valueText", &Dragon::valueText);
  // The order is taken from the class's own constant, -300, and is the only one set here.
  r.Register<HerdPhysics>("HerdPhysics").Order(HerdPhysics::EXECUTION_ORDER);
  RegisterHerdMotionComponents();
}
