/*
 * Switches between a selection view and a game view as the game state changes, and keeps the game
 * view adjusted to the player's herd. Awake subscribes to the state changes and finds the impulse
 * source that Shake uses. Each Update first gives untargeted cameras the player's character, then,
 * outside the home state, handles the building in the view and the zoom distance. The camera
 * references are looked up again at each use, and a missing one skips its step.
 */
#include "control/cam.h"

#include <algorithm>
#include <cmath>

#include "control/scenery.h"
#include "engine/camera_rig/impulse_source.h"
#include "engine/camera_rig/virtual_camera.h"
#include "engine/core/log.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/render/camera.h"
#include "engine/scene/scene_object.h"
#include "engine/tween/tween_system.h"
#include "game/game.h"
#include "game/player.h"
#include "herd/dino_leader.h"

namespace {

constexpr float MIN_NEAR_CLIP = 0.01f;  // metres

Character* PlayerCharacter() {
  Player* p = QVBehaviour::player();
  return p ? p->GetCharacter() : nullptr;
}

void Frame(engine::VirtualCamera* vc, engine::SceneObject* target) {
  if (!vc) return;
  vc->follow = target;
  vc->lookAt = target;
}

}  // namespace

float Cam::DezoomDistance(float crowdMultiplier, int followerCount, float powerDezoom) {
  // The cast drops the fraction and the division counts full twenties: multiplier 1.5 with 30
  // followers gives 45, so 2 steps and a distance of 24 before powerDezoom.
  const int t = static_cast<int>(crowdMultiplier * static_cast<float>(followerCount));
  const int q = t / 20;
  return 20.0f + 2.0f * static_cast<float>(q) + powerDezoom;
}

void Cam::Awake() {
  QVBehaviour::Awake();
  cam(this);
  if (Game* g = game()) {
    g->onStateChange.Subscribe(this, [this](States s) { OnStateChange(s); });
  } else {
    engine::log::Error("Cam: no Game in the scene, the cameras will not switch with the game state");
  }
  impulse = Owner().GetComponent<engine::ImpulseSource>();
  if (!impulse) impulse = Owner().GetComponentInChildren<engine::ImpulseSource>(true);
  if (!qvCamera) engine::log::Error("Cam: qvCamera is not set");
  if (!gameCam || !selectCam) engine::log::Error("Cam: gameCam or selectCam is not set");
}

// States other than Playing and Home leave both cameras as they are.
void Cam::OnStateChange(States state) {
  engine::VirtualCamera* g = gameCam.Get();
  engine::VirtualCamera* s = selectCam.Get();
  if (state == States::Playing) {
    if (g) g->SetEnabled(true);
    if (s) s->SetEnabled(false);
  } else if (state == States::Home) {
    if (g) g->SetEnabled(false);
    if (s) s->SetEnabled(true);
  }
}

void Cam::Update() {
  // Comes before the home check because the selection camera needs its target on the home screen.
  TargetPlayerWhenUnset();
  Game* g = game();
  if (!g || g->state() == States::Home) return;
  CheckBuildings();
  CheckDezoom();
}

// Fills in only an empty follow, so a target set through SetTarget or SetFollow stays. Clearing
// one with null lets the next Update put the player's character back.
void Cam::TargetPlayerWhenUnset() {
  Character* c = PlayerCharacter();
  if (!c) return;
  engine::VirtualCamera* g = gameCam.Get();
  if (g && !g->follow) SetTarget(&c->GetTransform());
  engine::VirtualCamera* s = selectCam.Get();
  if (s && !s->follow) SetFollow(&c->GetTransform());
}

void Cam::SetTarget(engine::Transform* t) { Frame(gameCam.Get(), t ? &t->Owner() : nullptr); }

void Cam::SetFollow(engine::Transform* t) { Frame(selectCam.Get(), t ? &t->Owner() : nullptr); }

void Cam::SetDistance(float dist) {
  engine::VirtualCamera* vc = selectCam.Get();
  engine::FramingBody* body = vc ? vc->GetFramingBody() : nullptr;
  if (!body) return;
  body->cameraDistance = dist;
  auto& tweens = GetWorld().GetSystem<engine::TweenSystem>();
  // A newer choice replaces the framing of the previous one.
  tweens.Kill(this);
  // The tween can outlive the camera, so the callback holds a Ref and checks it on each step
  // instead of keeping the raw pointer.
  engine::Ref<engine::VirtualCamera> ref(vc);
  // Start and end are equal, so the callback applies the same framing throughout the second. A
  // distance of 8 gives a height offset of 0.5 and a near plane of 3; 14 gives 2 and 7.
  tweens.DoVirtualFloat(dist, dist, 1.0f, [ref](float d) {
        engine::VirtualCamera* v = ref.Get();
        engine::FramingBody* b = v ? v->GetFramingBody() : nullptr;
        if (!b) return;
        b->trackedObjectOffset = engine::Vec3(0.0f, (d - 8.0f) * 0.25f + 0.5f, 0.0f);
        // Below about 3.5 m the rule would put the near plane behind the lens.
        v->nearClipPlane = std::max((d - 8.0f) / 1.5f + 3.0f, MIN_NEAR_CLIP);
      })
      .SetTarget(this);
}

void Cam::Shake(float force) {
  if (engine::ImpulseSource* i = impulse.Get()) i->GenerateImpulse(force);
}

void Cam::CheckBuildings() {
  engine::Camera* camera = qvCamera.Get();
  Character* c = PlayerCharacter();
  if (!camera || !c) return;
  const engine::Vec3 from = camera->GetTransform().Position();
  // The ray follows the camera's forward axis but is only as long as the distance to the
  // character, so buildings farther away than that are not hit.
  const float length = glm::length(c->GetTransform().Position() - from);
  auto hit = GetWorld().GetSystem<engine::PhysicsWorld>().Raycast(from, camera->GetTransform().Forward(), length,
                                                                  engine::LayerBit(BUILDING_LAYER));
  if (hit) {
    engine::SceneObject* hitObject = &hit->collider->Owner();
    // The same building is still in the way and already transparent.
    if (hitObject == currentTransparent.Get()) return;
    Building* building = hitObject->GetComponent<Building>();
    if (!building) return;
    building->SetTransparency(true);
    // The reference yields null once the old building is destroyed, and then there is nothing to
    // restore.
    if (engine::SceneObject* previous = currentTransparent.Get())
      if (Building* b = previous->GetComponent<Building>()) b->SetTransparency(false);
    currentTransparent = hitObject;
    return;
  }
  if (engine::SceneObject* previous = currentTransparent.Get())
    if (Building* b = previous->GetComponent<Building>()) b->SetTransparency(false);
  currentTransparent.Reset();
}

void Cam::CheckDezoom() {
  engine::VirtualCamera* vc = gameCam.Get();
  engine::FramingBody* body = vc ? vc->GetFramingBody() : nullptr;
  Character* c = PlayerCharacter();
  DinoLeader* leader = c ? c->Leader() : nullptr;
  if (!body || !leader) return;
  // Overwrites the distance on each Update outside the home state, so a lasting extra must go
  // through PowerDezoom, not the body.
  body->cameraDistance = DezoomDistance(leader->CrowdMultiplier(), leader->FollowerCount(), _powerDezoom);
}
