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
  // The dinosaurs' contacts with each other come from the herd's grid, which
  // packs them anyway for the flock: the physics' broadphase would find the
  // same pairs, herd-mates by the thousand included, only to refuse them.
  for (int a : {LAYER_LEADERS, LAYER_FOLLOWERS})
    for (int b : {LAYER_LEADERS, LAYER_FOLLOWERS}) physics.IgnoreLayerCollision(a, b);
  HerdGrid& grid = HerdGrid::Of(world);
  grid.Cover(world);
  physics.SetTouchSource(&grid, HerdGrid::COVERED);
  // Queries go to buildings, which never move, or to the grid, which reads the
  // transforms: none needs a sync of its own, so the step's sync is the only one.
  physics.SetAutoSyncTransforms(false);
}

void HerdPhysics::Awake() { Arrange(GetWorld()); }
