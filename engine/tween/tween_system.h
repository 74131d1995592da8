#pragma once
// TweenSystem: the world's tweens. It advances them in phase 5 of the frame
// (World::Step: after Update and timers, before LateUpdate), creates them, and
// kills or completes all tweens of a target.
//
//   auto& tweens = world.GetSystem<TweenSystem>();
//   tweens.DoFloat(this, [this] { return _zoom; }, [this](float v) { _zoom = v; }, 8.0f, 0.5f)
//       .SetEase(Ease::InOutQuad);
//   tweens.Complete(&body);  // every tween of `body` jumps to its end
//
// Clock: a tween advances by the frame's game time (scaled and clamped, frozen
// at time scale 0) unless SetUpdate(true) puts it on real time. A tween created
// before phase 5 of a frame first advances in that frame's phase 5; one created
// during phase 5 (from a tween callback) first advances in the next frame.
// Tweens advance in order of creation.
//
// Targets: a tween is tied to its target's life. When the target is destroyed
// the tween is dropped without any callback; its getter and setter are only
// called while the target is alive. Kill, Complete and ActiveCount find tweens
// by target (transform shortcuts use the SceneObject as target).
//
// Callbacks may create, kill and complete tweens, their own included: a pass
// walks the tweens present when it began, and ended ones are swept afterwards.
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include "engine/scene/world.h"
#include "engine/tween/punch.h"
#include "engine/tween/tween.h"
#include "engine/tween/value_tween.h"

namespace engine {

class TweenSystem : public WorldSystem {
 public:
  explicit TweenSystem(World& world) : WorldSystem(world, SystemSlot::Tweens) {}

  void OnTweens() override;
  void OnEndOfFrame() override;

  // ---- creation ----
  // Tweens the value behind `getter` / `setter` to `end` over `duration`
  // seconds [Limit: >= 0; 0 ends on the first advance]. The start value is read
  // when the tween starts (after its delay). `target` (may be null) ties the
  // tween's life to an object, see above.
  template <TweenValue T>
  TweenHandle To(const Object* target, std::type_identity_t<std::function<T()>> getter,
                 std::type_identity_t<std::function<void(const T&)>> setter, const T& end, float duration) {
    return Add(std::make_shared<ValueTween<T>>(target, std::move(getter), std::move(setter), end, duration));
  }
  TweenHandle DoFloat(const Object* target, std::function<float()> getter, std::function<void(float)> setter, float end,
                      float duration);
  // A float not stored anywhere: `onValue` receives each value from `from` to
  // `to`. Tie it to the component its callback touches with SetTarget.
  TweenHandle DoVirtualFloat(float from, float to, float duration, std::function<void(float)> onValue);
  // Punch of a vector value (see punch.h): swings around its start value and
  // ends exactly on it. SetRelative has no effect.
  TweenHandle Punch(const Object* target, std::function<Vec3()> getter, std::function<void(const Vec3&)> setter,
                    const Vec3& punch, float duration, int vibrato = 10, float elasticity = 1.0f);

  // ---- per target ----
  // Stops every active tween of `target`. With `complete`, finite ones first
  // jump to their end and fire OnUpdate and OnComplete (once each); infinite
  // ones are only stopped. Tweens that those callbacks create survive. Returns
  // how many tweens were stopped. A null target matches nothing.
  int Kill(const Object* target, bool complete = false);
  // Completes every finite active tween of `target` as Kill(target, true) does;
  // infinite ones keep running. Returns how many were completed.
  int Complete(const Object* target);
  // Active tweens of `target` (waiting ones included).
  int ActiveCount(const Object* target) const;

  // ---- all ----
  void KillAll(bool complete = false);
  int ActiveCount() const;

 private:
  TweenHandle Add(std::shared_ptr<Tween> tween);
  std::vector<std::shared_ptr<Tween>> ActiveOf(const Object* target) const;
  void Sweep();

  std::vector<std::shared_ptr<Tween>> _tweens;  // in creation order
  bool _advancing = false;
};

}  // namespace engine
