#pragma once
// HerdPhysics: the physics arrangement of the herd, set once on the scene root.
//
// Every dinosaur has one collider. Computer leaders, followers and dragons carry a
// kinematic body with a trigger capsule (layer 9 for leaders, 10 for the others):
// their agents or their own walk move them, never the solver, and two triggers
// under bodies still report their enters. The player's leader is a dynamic body
// with a solid capsule on layer 9, so buildings (layer 12) stop it; its contacts
// with the others' triggers report as trigger enters too.
//
// Followers test buildings with overlap queries instead of contact pairs, so the
// pairs that cost a narrow phase are only the ones the herd rules read. Queries
// do not sync transforms on their own (thousands of flock queries a frame would
// each walk every body); LateUpdate syncs once, after the agents have moved, so
// the next frame's queries (the followers' building tests in FixedUpdate, the
// flock's obstacle tests in Update) see where everything went. The flock's
// neighbour queries on FOLLOWERS go to the herd's grid (herd_grid.h) instead:
// in an arranged world every collider on that layer is a dinosaur's.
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
  // Syncs before every default-order LateUpdate (cameras read what moved).
  static constexpr int EXECUTION_ORDER = -300;

  // Sets the layer matrix and the query sync policy of `world`'s physics.
  static void Arrange(engine::World& world);

 protected:
  void Awake() override;
  void LateUpdate() override;
};
