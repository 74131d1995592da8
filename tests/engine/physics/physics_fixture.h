#pragma once
// Small scenes for the physics tests: a world stepped one fixed step (0.02 s)
// per frame, a ground box, bodies, and a probe component that records enters.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/physics/box_collider.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/collider.h"
#include "engine/physics/collision.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/sphere_collider.h"
#include "engine/scene/world.h"

namespace physics_test {

using engine::Collider;
using engine::Collision;
using engine::Rigidbody;
using engine::SceneObject;
using engine::Vec3;

constexpr float STEP = 0.02f;

// Records every enter it receives; optional hooks act inside the callback.
class ContactProbe : public engine::Component {
 public:
  struct Seen {
    std::string other;  // name of the other collider's object
    const Collider* collider = nullptr;
    Collision collision;  // for collision enters
    bool trigger = false;
  };
  std::vector<Seen> seen;
  std::function<void(Collider&)> onTrigger;
  std::function<void(const Collision&)> onCollision;

  int Triggers() const { return Count(true); }
  int Collisions() const { return Count(false); }

 protected:
  void OnTriggerEnter(Collider& other) override {
    seen.push_back({other.Owner().Name(), &other, {}, true});
    if (onTrigger) onTrigger(other);
  }
  void OnCollisionEnter(const Collision& c) override {
    seen.push_back({c.collider->Owner().Name(), c.collider, c, false});
    if (onCollision) onCollision(c);
  }

 private:
  int Count(bool trigger) const {
    int n = 0;
    for (const Seen& s : seen) n += s.trigger == trigger;
    return n;
  }
};

class PhysicsTest : public ::testing::Test {
 protected:
  engine::World world;
  engine::PhysicsWorld& physics = world.GetSystem<engine::PhysicsWorld>();

  void Steps(int n) {
    for (int i = 0; i < n; ++i) world.Step(STEP);
  }

  SceneObject* Object(const std::string& name, const Vec3& position, int layer = 0) {
    SceneObject* o = world.CreateObject(name);
    o->GetTransform().SetPosition(position);
    o->SetLayer(layer);
    return o;
  }
  // A static 200 x 1 x 200 m box whose top face is y = 0.
  SceneObject* Ground(int layer = 0) {
    SceneObject* g = Object("ground", Vec3(0, -0.5f, 0), layer);
    g->AddComponent<engine::BoxCollider>()->size = Vec3(200, 1, 200);
    return g;
  }
  // A dynamic ball; fields are set before the components are enabled, as a
  // template would.
  SceneObject* Ball(const std::string& name, const Vec3& position, float radius = 0.5f, int layer = 0,
                    bool gravity = true) {
    SceneObject* o = Object(name, position, layer);
    o->SetActive(false);
    auto* rb = o->AddComponent<Rigidbody>();
    rb->useGravity = gravity;
    o->AddComponent<engine::SphereCollider>()->radius = radius;
    o->SetActive(true);
    return o;
  }
  SceneObject* Zone(const std::string& name, const Vec3& position, float radius, int layer = 0) {
    SceneObject* o = Object(name, position, layer);
    auto* s = o->AddComponent<engine::SphereCollider>();
    s->radius = radius;
    s->SetIsTrigger(true);
    return o;
  }
  static Rigidbody* Body(SceneObject* o) { return o->GetComponent<Rigidbody>(); }
  static Vec3 Pos(SceneObject* o) { return o->GetTransform().Position(); }
};

}  // namespace physics_test
