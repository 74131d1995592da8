#include "engine/tween/tween_system.h"

#include <algorithm>

namespace engine {

void TweenSystem::OnTweens() {
  const Time& time = GetWorld().GetTime();
  const float scaled = time.DeltaTime();
  const float unscaled = time.UnscaledDeltaTime();
  // Walk by index over the tweens present now: callbacks may append (those wait
  // for the next frame) and mark tweens ended, but never erase during the walk.
  const size_t count = _tweens.size();
  _advancing = true;
  for (size_t i = 0; i < count; ++i) {
    const std::shared_ptr<Tween> tween = _tweens[i];  // kept alive through its callbacks
    tween->Advance(tween->_unscaled ? unscaled : scaled);
  }
  _advancing = false;
  Sweep();
}

void TweenSystem::OnEndOfFrame() { Sweep(); }

void TweenSystem::Sweep() {
  if (_advancing) return;  // a callback quit the world mid-walk; the walk's end sweeps
  std::erase_if(_tweens, [](const std::shared_ptr<Tween>& t) { return !t->Running(); });
}

TweenHandle TweenSystem::Add(std::shared_ptr<Tween> tween) {
  _tweens.push_back(tween);
  return TweenHandle(tween);
}

TweenHandle TweenSystem::DoFloat(const Object* target, std::function<float()> getter, std::function<void(float)> setter,
                                 float end, float duration) {
  return To<float>(
      target, std::move(getter),
      [set = std::move(setter)](const float& v) {
        if (set) set(v);
      },
      end, duration);
}

TweenHandle TweenSystem::DoVirtualFloat(float from, float to, float duration, std::function<void(float)> onValue) {
  return DoFloat(
      nullptr, [from] { return from; }, std::move(onValue), to, duration);
}

TweenHandle TweenSystem::Punch(const Object* target, std::function<Vec3()> getter,
                               std::function<void(const Vec3&)> setter, const Vec3& punch, float duration, int vibrato,
                               float elasticity) {
  return Add(
      std::make_shared<PunchTween>(target, std::move(getter), std::move(setter), punch, duration, vibrato, elasticity));
}

std::vector<std::shared_ptr<Tween>> TweenSystem::ActiveOf(const Object* target) const {
  std::vector<std::shared_ptr<Tween>> out;
  if (!target) return out;
  const uint64_t id = target->InstanceId();
  for (const auto& t : _tweens)
    if (t->_targetId == id && t->Running()) out.push_back(t);
  return out;
}

int TweenSystem::Kill(const Object* target, bool complete) {
  // A snapshot: completion callbacks may start new tweens on the same target.
  const auto tweens = ActiveOf(target);
  int stopped = 0;
  for (const auto& t : tweens) {
    if (!t->Running()) continue;  // ended by an earlier one's callback
    t->Stop(complete);
    ++stopped;
  }
  return stopped;
}

int TweenSystem::Complete(const Object* target) {
  const auto tweens = ActiveOf(target);
  int completed = 0;
  for (const auto& t : tweens)
    if (t->CompleteNow()) ++completed;
  return completed;
}

int TweenSystem::ActiveCount(const Object* target) const { return static_cast<int>(ActiveOf(target).size()); }

void TweenSystem::KillAll(bool complete) {
  const auto tweens = _tweens;
  for (const auto& t : tweens) t->Stop(complete);
}

int TweenSystem::ActiveCount() const {
  return static_cast<int>(
      std::count_if(_tweens.begin(), _tweens.end(), [](const std::shared_ptr<Tween>& t) { return t->Running(); }));
}

}  // namespace engine
