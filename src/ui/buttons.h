/*
 * Declares three widgets that share no state with one another. The rewarded action needs SetAction
 * before a reward arrives, since ExecuteAction otherwise only logs an error. The cooldown guard
 * keeps its progress as an elapsed time plus a flag, and Update brings the two back in step.
 */
#pragma once
// Small button widgets: a rewarded-advert action, a cooldown guard, a floating
// decoration that drifts away and vanishes.
#include <functional>
#include <vector>

#include "engine/core/math.h"
#include "foundation/qv_behaviour.h"
#include "game/states.h"

namespace engine {
class Button;
class Image;
}  // namespace engine

class BRewardedAction : public QVBehaviour {
 public:
  engine::Ref<engine::Button> bUnlock;
  void SetAction(std::function<void()> a) { _action = std::move(a); }
  void ExecuteAction();

 protected:
  void Awake() override;

 private:
  std::function<void()> _action;
};

class ButtonCooldown : public QVBehaviour {
 public:
  float _cooldown = 5;
  bool _resetOnStateChange = true;
  std::vector<engine::Ref<engine::Image>> _imagesFill;
  std::vector<engine::Ref<engine::Image>> _imagesTransparent;

  void OnClickCooldown();
  void ResetCooldown(States state);
  bool CoolingDown() const { return _coolingDown; }

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;

 private:
  engine::Ref<engine::Button> _button;
  float _time = 0;
  // Set by a click and cleared by Update after it has restored the images' alpha, so it can still
  // be true when _time has already reached _cooldown.
  bool _coolingDown = false;
};

class RoundTripUI : public QVBehaviour {
 public:
  void SetRandomTravel();
  void SetTravel(const engine::Vec3& dir, float dist, float duration);
};
