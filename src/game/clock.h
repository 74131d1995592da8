/*
 * Keeps an elapsed time and a period, with a display that reads them through a reference. SetTime
 * sets the period and starts the count, and Update raises OnTick as each period completes.
 */
#pragma once
// Clock: a repeating timer that advances only in one game state.
#include "engine/core/event.h"
#include "foundation/qv_behaviour.h"
#include "game/states.h"

class Clock : public QVBehaviour {
 public:
  Clock();
  float timePast() const { return _clock; }
  float timeRemaining() const;
  bool IsRunning() const { return _isRunning; }
  float Ratio() const;
  void SetTime(float value, bool reset);
  void Advance(float value);
  void Stop(bool reset);
  void Resume();

  // Scales the period after each tick: at 0.5, 10 s is followed by 5, then 2.5.
  float TimeMultiplier = 1;
  States ActiveState = States::Playing;
  engine::Event<> OnTick;

 protected:
  void Start() override;
  void Update() override;

 private:
  float _time = 0;
  float _clock = 0;
  bool _isRunning = true;
};

namespace engine {
class Image;
class Text;
}  // namespace engine

class ClockFill : public QVBehaviour {
 public:
  engine::Ref<engine::Image> _fillImg;
  engine::Ref<engine::Text> _text;
  engine::Ref<Clock> _clock;
  bool _reverse = false;

 protected:
  void Update() override;
};
