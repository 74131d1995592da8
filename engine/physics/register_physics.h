#pragma once
// Registers the physics components and their configurable fields with the
// component registry, so templates can build them:
//   Rigidbody        mass, drag, angularDrag, useGravity, isKinematic, constraints (flags)
//   SphereCollider   isTrigger, center, radius
//   CapsuleCollider  isTrigger, center, radius, height, direction
//   BoxCollider      isTrigger, center, size
// (Collider, the abstract base, carries isTrigger and center.) Safe to call
// more than once.
namespace engine {

void RegisterPhysicsComponents();

}  // namespace engine
