#pragma once
// What a solid-solid contact tells each side in OnCollisionEnter.
#include "engine/core/math.h"

namespace engine {

class Collider;
class Rigidbody;
class SceneObject;

// Built for one side of a contact pair: "this" is the receiving object's
// collider, "other" the one it touched. The pointers are valid for the length
// of the callback (keep a Ref to hold on to them).
struct Collision {
  Collider* collider = nullptr;      // the other collider
  Rigidbody* rigidbody = nullptr;    // the other collider's attached rigidbody; null when it is static
  Collider* thisCollider = nullptr;  // the receiving side's collider
  Vec3 point{0.0f};                  // world contact point (deepest point of the pair), metres
  Vec3 normal{0.0f};                 // unit, pointing from the other collider toward this one
  // Velocity of the other body minus this one's, m/s, as they were just before
  // the step that brought them into contact (zero for a side without a body).
  Vec3 relativeVelocity{0.0f};

  // The other collider's scene object.
  SceneObject& Other() const;
};

}  // namespace engine
