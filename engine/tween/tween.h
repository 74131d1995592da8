#pragma once
// Tween: an animation of one value from its start to an end value over a
// duration, with an ease, an optional delay and loops; and TweenHandle, the weak
// handle through which game code configures and controls it.
//
// Life of a tween (all of it inside TweenSystem::OnTweens, phase 5 of the frame,
// except Kill and Complete, which act at once):
//   waiting   the delay runs (once, before the first loop)
//   start     the start value is read through the getter, OnStart fires
//   playing   each frame the value is written, then OnUpdate fires
//   end       after the last loop the exact end value is written, OnUpdate and
//             then OnComplete fire once; the tween is then inactive
// Killing stops it where it is, with no callback. A tween whose target is
// destroyed is dropped without any callback and its setter is never called
// again. A tween keeps running while its target is inactive; components that
// tween themselves kill their tweens in OnDisable.
#include <functional>
#include <memory>

#include "engine/core/object.h"
#include "engine/tween/ease.h"

namespace engine {

// What happens at the end of each loop but the last.
enum class LoopType : uint8_t {
  Restart,  // jump back to the start value and play forward again
  Yoyo,     // play backwards to the start, then forwards, ... (the ease mirrored)
};

inline constexpr int kInfiniteLoops = -1;

// The engine-side state of one tween. Game code holds a TweenHandle instead.
class Tween {
 public:
  Tween(const Object* target, float duration);
  virtual ~Tween() = default;
  Tween(const Tween&) = delete;
  Tween& operator=(const Tween&) = delete;

 protected:
  // Reads the start value (and with `relative`, turns the end given as an
  // offset into an absolute one). Called once, when the delay is over, or by
  // Complete before that; the target is alive.
  virtual void Startup(bool relative) = 0;
  // Writes the value at eased fraction `eased` (0 start, 1 end; may leave
  // [0, 1] for overshooting eases). The target is alive.
  virtual void Apply(float eased) = 0;

 private:
  friend class TweenSystem;
  friend class TweenHandle;
  // Shared so that a callback may replace itself while it runs.
  using Callback = std::shared_ptr<const std::function<void()>>;

  bool TargetAlive() const { return !_target || _target->alive; }
  bool Infinite() const { return _loops < 0 && _duration > 0.0f; }
  int LoopCount() const { return _loops < 1 ? 1 : _loops; }
  bool Running() const { return !_done && TargetAlive(); }
  float EasedAt(float t) const { return Evaluate(_ease, t, _easeParams); }

  // Moves the tween on by `dt` seconds of its own clock.
  void Advance(float dt);
  // Jumps to the end of the last loop and fires the end callbacks; false for an
  // inactive or infinite tween.
  bool CompleteNow();
  void KillNow() { _done = true; }
  // Kill, or with `complete` (and a finite tween) CompleteNow.
  void Stop(bool complete);
  // Start step: false if a callback stopped the tween or destroyed its target.
  bool Begin();
  void Finish();
  // By value: the callback may replace itself (and free the stored copy).
  static void Call(Callback action) {
    if (action && *action) (*action)();
  }

  // Configuration.
  std::shared_ptr<LifeToken> _target;  // null: bound to nothing
  uint64_t _targetId = 0;              // InstanceId of the target, 0 for none
  float _duration;
  float _delay = 0.0f;
  Ease _ease = kDefaultEase;
  EaseParams _easeParams = DefaultEaseParams(kDefaultEase);
  int _loops = 1;
  LoopType _loopType = LoopType::Restart;
  bool _unscaled = false;
  bool _relative = false;
  Callback _onStart, _onUpdate, _onComplete;

  // State.
  double _delayElapsed = 0.0;
  double _elapsed = 0.0;  // since the start step, across loops
  int _completedLoops = 0;
  bool _started = false;
  bool _done = false;  // completed or killed: no more writes, callbacks or queries
};

// Weak handle to a tween. Every operation is safe at any time: once the tween
// has ended, been killed or dropped with its target, setters do nothing and
// queries read as inactive. Setters return the handle for chaining:
//   DoLocalMoveY(body, h + 1, 0.2f).SetLoops(2, LoopType::Yoyo).OnComplete(...);
// Configure a tween in the call that creates it: SetDelay and SetRelative have
// no effect once the tween has started (its delay is over).
class TweenHandle {
 public:
  TweenHandle() = default;
  explicit TweenHandle(std::weak_ptr<Tween> tween) : _tween(std::move(tween)) {}

  // Ease with its default parameters (OutQuad unless set).
  TweenHandle& SetEase(Ease ease);
  // Ease with explicit parameters (their meaning per family: see Ease).
  TweenHandle& SetEase(Ease ease, float overshootOrAmplitude, float period);
  // Seconds before the first loop, in the tween's clock. [Limit: >= 0; less reads as 0]
  TweenHandle& SetDelay(float seconds);
  // `count` loops in all (0 and 1: play once); negative (kInfiniteLoops): loop
  // forever; such a tween never completes. A tween of zero duration plays once.
  TweenHandle& SetLoops(int count, LoopType type = LoopType::Restart);
  // The end value given is an offset from the start value (added; for
  // rotations, applied after the start rotation).
  TweenHandle& SetRelative(bool relative = true);
  // true: runs in real time (unscaled, unclamped frame time), so it keeps going
  // while the time scale is 0. false (default): game time.
  TweenHandle& SetUpdate(bool unscaled);
  // Ties the tween to `target` (replacing the one it was made with): kill and
  // complete by target find it, and it is dropped when the target is destroyed.
  // Use it on a virtual tween whose callbacks touch a component. Null unties.
  TweenHandle& SetTarget(const Object* target);

  // Once, when the delay is over, after the start value is read.
  TweenHandle& OnStart(std::function<void()> action);
  // After every write of the value, the last one included.
  TweenHandle& OnUpdate(std::function<void()> action);
  // Once, after the end value of the last loop is written. Never for infinite
  // loops, a kill without completion or a destroyed target.
  TweenHandle& OnComplete(std::function<void()> action);

  // Stops the tween. With `complete` it first jumps to its end and fires
  // OnUpdate and OnComplete (an infinite tween is only stopped).
  void Kill(bool complete = false);
  // Jumps to the end of the last loop, fires OnUpdate and OnComplete, stops.
  // An infinite tween is left running.
  void Complete();

  // Not yet ended, killed or dropped (true while the delay runs).
  bool IsActive() const;
  // Active and past its delay.
  bool IsPlaying() const;
  // Seconds played since the delay ended, all loops together; 0 when inactive.
  float Elapsed() const;
  // Seconds of one loop, as created; 0 when inactive.
  float Duration() const;
  // Loops finished so far; 0 when inactive.
  int CompletedLoops() const;

 private:
  // The tween while it is active, else null.
  std::shared_ptr<Tween> Live() const;
  std::weak_ptr<Tween> _tween;
};

}  // namespace engine
