/*
 * Registers the components that move the herd, in the same chained form as the herd's own list,
 * which calls this function last. Field names are the keys by which data reaches the members, so
 * renaming one here breaks the data that uses it.
 */
#include "herd/register_herd_motion.h"

#include "engine/data/component_registry.h"
#include "engine/physics/rigidbody.h"
#include "herd/agent_controller.h"
#include "herd/boids.h"
#include "herd/enemy_ia.h"

void RegisterHerdMotionComponents() {
  auto& r = engine::ComponentRegistry::Instance();
  // spawnCount is the one field here registered with bounds, 0 to 10000.
  r.Register<BoidController>("BoidController")
      .Field("boidPrefab", &BoidController::boidPrefab)
      .Field("spawnCount", &BoidController::spawnCount, 0, 10000)
      .Field("spawnRadius", &BoidController::spawnRadius)
      .Field("velocity", &BoidController::velocity)
      .Field("velocityVariation", &BoidController::velocityVariation)
      .Field("rotationCoeff", &BoidController::rotationCoeff)
      .Field("neighborDist", &BoidController::neighborDist)
      .Field("searchLayer", &BoidController::searchLayer);
  r.Register<BoidBehaviour>("BoidBehaviour")
      .Field("maskCollision", &BoidBehaviour::maskCollision)
      .Field("controller", &BoidBehaviour::controller)
      .Field("lastDirection", &BoidBehaviour::lastDirection)
      .Field("rb", &BoidBehaviour::rb)
      .Field("animationSpeedVariation", &BoidBehaviour::animationSpeedVariation)
      .Field("noiseOffset", &BoidBehaviour::noiseOffset)
      .Field("nbNearbyBoidsComputed", &BoidBehaviour::nbNearbyBoidsComputed);
  // These last two expose a type name only, with no field to set from data.
  r.Register<EnemyIA>("EnemyIA");
  r.Register<AgentController>("AgentController");
}
