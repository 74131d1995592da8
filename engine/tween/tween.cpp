/*
 * Carries a tween from its delay through its start and repeated writes to its end. Advance uses up
 * the delay, calls Begin, then converts elapsed time into a loop number and an eased position for
 * Apply, until Finish writes the final position. TweenHandle keeps a weak reference and reaches
 * the tween through Live, so on an ended tween its setters do nothing and its getters return false
 * or zero.
 */
#include "engine/tween/tween.h"

#include <climits>
#include <cmath>

namespace engine {

// ---- Tween ----

Tween::Tween(const Object* target, float duration)
    : _target(target ? target->Life() : nullptr),
      _targetId(target ? target->InstanceId() : 0),
      _duration(duration > 0.0f ? duration : 0.0f) {}

bool Tween::Begin() {
  _started = true;
  Startup(_relative);
  Call(_onStart);
  // Startup or the OnStart callback may have ended the tween, so callers must check this before
  // they write a value.
  return Running();
}

void Tween::Advance(float dt) {
  if (!Running()) {
    _done = true;
    return;
  }
  if (!(dt > 0.0f)) return;  // frozen clock: no writes, no callbacks
  if (!_started) {
    _delayElapsed += dt;
    if (_delayElapsed < _delay) return;
    // With a delay of 0.5 and frames of 0.3, the second frame plays 0.1, so the start does not
    // slip to a frame boundary.
    dt = static_cast<float>(_delayElapsed - _delay);  // the part of the frame past the delay
    if (!Begin()) return;
  }
  _elapsed += dt;
  // A zero duration finishes here even when loops are infinite, which also keeps the division
  // below from dividing by zero.
  if (_duration <= 0.0f || (!Infinite() && _elapsed >= static_cast<double>(_duration) * LoopCount())) {
    Finish();
    return;
  }
  const double position = _elapsed / _duration;
  const double loop = std::floor(position);
  float t = static_cast<float>(position - loop);
  // Capped because converting a double beyond int's range is undefined. The yoyo test uses fmod on
  // the double for the same reason. With duration 2 and elapsed 3.5, loop is 1 and t is 0.75,
  // which a yoyo turns into 0.25.
  _completedLoops = loop < INT_MAX ? static_cast<int>(loop) : INT_MAX;
  if (_loopType == LoopType::Yoyo && std::fmod(loop, 2.0) == 1.0) t = 1.0f - t;
  Apply(EasedAt(t));
  Call(_onUpdate);
}

void Tween::Finish() {
  _done = true;
  _completedLoops = LoopCount();
  _elapsed = static_cast<double>(_duration) * LoopCount();
  // A yoyo with an even number of loops ends where it began.
  const bool backAtStart = _loopType == LoopType::Yoyo && LoopCount() % 2 == 0;
  Apply(EasedAt(backAtStart ? 0.0f : 1.0f));
  Call(_onUpdate);
  // The write and OnUpdate may have destroyed the target, so it is checked again.
  if (TargetAlive()) Call(_onComplete);
}

bool Tween::CompleteNow() {
  if (!Running() || Infinite()) return false;
  // Completing during the delay skips what is left of it but still runs Startup and OnStart.
  if (!_started && !Begin()) return true;  // its OnStart already ended it
  Finish();
  return true;
}

void Tween::Stop(bool complete) {
  if (!Running()) return;
  // An infinite tween has no end to jump to, so CompleteNow refuses and it is killed where it
  // stands.
  if (complete && CompleteNow()) return;
  KillNow();
}

// ---- TweenHandle ----

std::shared_ptr<Tween> TweenHandle::Live() const {
  auto t = _tween.lock();
  return t && t->Running() ? t : nullptr;
}

TweenHandle& TweenHandle::SetEase(Ease ease) {
  const EaseParams params = DefaultEaseParams(ease);
  return SetEase(ease, params.overshootOrAmplitude, params.period);
}

TweenHandle& TweenHandle::SetEase(Ease ease, float overshootOrAmplitude, float period) {
  if (auto t = Live()) {
    t->_ease = ease;
    t->_easeParams = {overshootOrAmplitude, period};
  }
  return *this;
}

TweenHandle& TweenHandle::SetDelay(float seconds) {
  // Ignored once started, because the delay has already been spent.
  if (auto t = Live(); t && !t->_started) t->_delay = seconds > 0.0f ? seconds : 0.0f;
  return *this;
}

TweenHandle& TweenHandle::SetLoops(int count, LoopType type) {
  if (auto t = Live()) {
    t->_loops = count < 0 ? kInfiniteLoops : count;
    t->_loopType = type;
  }
  return *this;
}

TweenHandle& TweenHandle::SetRelative(bool relative) {
  if (auto t = Live(); t && !t->_started) t->_relative = relative;
  return *this;
}

TweenHandle& TweenHandle::SetUpdate(bool unscaled) {
  if (auto t = Live()) t->_unscaled = unscaled;
  return *this;
}

TweenHandle& TweenHandle::SetTarget(const Object* target) {
  if (auto t = Live()) {
    t->_target = target ? target->Life() : nullptr;
    t->_targetId = target ? target->InstanceId() : 0;
  }
  return *this;
}

TweenHandle& TweenHandle::OnStart(std::function<void()> action) {
  if (auto t = Live()) t->_onStart = std::make_shared<const std::function<void()>>(std::move(action));
  return *this;
}

TweenHandle& TweenHandle::OnUpdate(std::function<void()> action) {
  if (auto t = Live()) t->_onUpdate = std::make_shared<const std::function<void()>>(std::move(action));
  return *this;
}

TweenHandle& TweenHandle::OnComplete(std::function<void()> action) {
  if (auto t = Live()) t->_onComplete = std::make_shared<const std::function<void()>>(std::move(action));
  return *this;
}

void TweenHandle::Kill(bool complete) {
  if (auto t = Live()) t->Stop(complete);
}

void TweenHandle::Complete() {
  if (auto t = Live()) t->CompleteNow();
}

bool TweenHandle::IsActive() const { return Live() != nullptr; }

bool TweenHandle::IsPlaying() const {
  auto t = Live();
  // False while the delay is still running, although IsActive is already true.
  return t && t->_started;
}

float TweenHandle::Elapsed() const {
  auto t = Live();
  // Counts across loops and leaves out the delay.
  return t ? static_cast<float>(t->_elapsed) : 0.0f;
}

float TweenHandle::Duration() const {
  auto t = Live();
  return t ? t->_duration : 0.0f;
}

int TweenHandle::CompletedLoops() const {
  auto t = Live();
  return t ? t->_completedLoops : 0;
}

}  // namespace engine
