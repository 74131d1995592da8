#pragma once
// HerdPhysics: the physics arrangement of the herd, set once on the scene root.
//
// Every dinosaur has one collider. Computer leaders, followers and dragons carry a
// kinematic body with a trigger capsule (layer 9 for leaders, 10 for the others):
// their agents or their own walk move them, never the solver. The player's leader
// is a dynamic body with a solid capsule on layer 9, so buildings (layer 12) stop it.
//
// The dinosaurs' contacts with each other (layers 9 and 10 among themselves) come
// from the herd's grid (herd_grid.h), the physics' touch source for them, which
// owns their triggers: every collider on those layers must be a dinosaur's own
// (a follower's one collider, any of a leader's), or the grid would miss it; the
// physics keeps their contacts with cars, pickups and buildings. Followers test
// buildings with overlap queries instead of contact pairs. Queries never sync
// transforms on their own (thousands a frame would each walk every body) and need
// not: buildings never move, and the neighbour queries go to the grid, which reads
// the transforms. The step's own sync is the only one.
#include "engine/scene/component.h"
#include "game/layers.h"

class HerdPhysics : public engine::Component {
 public:
  static constexpr int LAYER_GROUND = Layers::GROUND;
  static constexpr int LAYER_LEADERS = Layers::LEADERS;
  static constexpr int LAYER_FOLLOWERS = Layers::FOLLOWERS;
  static constexpr int LAYER_BUILDINGS = Layers::BUILDINGS;
  static constexpr int LAYER_CARS = Layers::CARS;
  static constexpr int LAYER_DEBRIS = Layers::DEBRIS;
  static constexpr int LAYER_PICKUPS = Layers::PICKUPS;
  static constexpr int EXECUTION_ORDER = -300;

  // Sets the layer matrix and the query sync policy of `world`'s physics.
  static void Arrange(engine::World& world);

 protected:
  void Awake() override;
};
