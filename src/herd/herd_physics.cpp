#include "herd/herd_physics.h"

#include "engine/physics/physics_world.h"
#include "engine/scene/world.h"
#include "herd/herd_grid.h"

void HerdPhysics::Arrange(engine::World& world) {
  auto& physics = world.GetSystem<engine::PhysicsWorld>();
  // Dinosaurs hold their height: the ground and the car debris never matter to them.
  for (int dino : {LAYER_LEADERS, LAYER_FOLLOWERS}) {
    physics.IgnoreLayerCollision(LAYER_GROUND, dino);
    physics.IgnoreLayerCollision(LAYER_DEBRIS, dino);
  }
  // Followers and dragons find buildings by query; pickups are for leaders only.
  physics.IgnoreLayerCollision(LAYER_FOLLOWERS, LAYER_BUILDINGS);
  physics.IgnoreLayerCollision(LAYER_FOLLOWERS, LAYER_PICKUPS);
  physics.SetAutoSyncTransforms(false);
  HerdGrid::Of(world).Cover();
}

void HerdPhysics::Awake() { Arrange(GetWorld()); }

void HerdPhysics::LateUpdate() {
  GetWorld().GetSystem<engine::PhysicsWorld>().SyncTransforms();
  // Queries from here on see the synced poses; so must the flock's grid.
  HerdGrid::Of(GetWorld()).Invalidate();
}
