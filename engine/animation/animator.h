#pragma once
// Animator: the animation controller of a model, as state the game writes and the
// renderer reads. Parameters are named values (bools, floats, ints); `speed`
// scales playback. The desktop renderer shows the gait from "isRunning" and
// "isWalking" as a bob of the body; game logic never depends on the pose.
#include <map>
#include <string>

#include "engine/scene/component.h"

namespace engine {

class Time;

class Animator : public Component {
 public:
  float speed = 1.0f;  // playback speed multiplier [Limit: >= 0]

  void SetBool(const std::string& name, bool value) { _bools[name] = value; }
  // False for a parameter never set.
  bool GetBool(const std::string& name) const;
  void SetFloat(const std::string& name, float value) { _floats[name] = value; }
  float GetFloat(const std::string& name) const;
  void SetInteger(const std::string& name, int value) { _ints[name] = value; }
  int GetInteger(const std::string& name) const;

  // Seconds of animation played so far (advances by game time × speed).
  float PlaybackTime() const { return _time; }

 protected:
  void Awake() override;
  void Update() override;

 private:
  // The world's clock, kept from Awake: an object never changes worlds, and the
  // per-frame step then reads nothing of the owner (a cache miss per animator).
  // Beside _time so the step touches one line of the component.
  const Time* _clock = nullptr;
  float _time = 0.0f;
  std::map<std::string, bool> _bools;
  std::map<std::string, float> _floats;
  std::map<std::string, int> _ints;
};

void RegisterAnimationComponents();

}  // namespace engine
