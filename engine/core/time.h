#pragma once
// Frame and physics time of a world. Written only by World::Step.
//
// Game time advances by the (clamped) frame time multiplied by the time scale;
// real time advances by the frame time as given. A time scale of 0 freezes game
// time, and with it every game-time timer, tween and physics step.
namespace engine {

class Time {
 public:
  // Seconds of game time of the current frame; inside a fixed step, the fixed step.
  float DeltaTime() const { return _inFixedStep ? _fixedDeltaTime : _deltaTime; }
  // Seconds of real time of the current frame, ignoring the time scale.
  float UnscaledDeltaTime() const { return _unscaledDeltaTime; }
  // Game time since the world started, seconds.
  double GameTime() const { return _gameTime; }
  // Real time since the world started, seconds.
  double RealTime() const { return _realTime; }

  // Physics step in seconds of game time (0.02 by default). [Limit: > 0]
  float FixedDeltaTime() const { return _fixedDeltaTime; }
  void SetFixedDeltaTime(float seconds);

  // [Limit: >= 0] 1 is normal speed, 0 freezes game time.
  float TimeScale() const { return _timeScale; }
  void SetTimeScale(float scale);

  // Longest real frame time that counts as game time (a stall never runs
  // dozens of fixed steps at once). Seconds, 1/3 by default.
  float MaximumDeltaTime() const { return _maximumDeltaTime; }
  void SetMaximumDeltaTime(float seconds) { _maximumDeltaTime = seconds > 0 ? seconds : _maximumDeltaTime; }

  // Frames stepped so far; fixed steps taken so far.
  long FrameCount() const { return _frameCount; }
  long FixedStepCount() const { return _fixedStepCount; }
  bool InFixedStep() const { return _inFixedStep; }

 private:
  friend class World;
  float _deltaTime = 0.0f;
  float _unscaledDeltaTime = 0.0f;
  float _fixedDeltaTime = 0.02f;
  float _timeScale = 1.0f;
  float _maximumDeltaTime = 1.0f / 3.0f;
  double _gameTime = 0.0;
  double _realTime = 0.0;
  double _fixedAccumulator = 0.0;
  long _frameCount = 0;
  long _fixedStepCount = 0;
  bool _inFixedStep = false;
};

}  // namespace engine
