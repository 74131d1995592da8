/*
 * Adds up frame time towards a period and raises OnTick when it is reached; ClockFill shows a
 * clock's progress as a fill and a countdown. Nothing advances until SetTime gives a non-zero
 * period.
 */
#include "game/clock.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/scene/world.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/game.h"

Clock::Clock() {
  // Raising OnTick with no real subscriber is still valid.
  OnTick.Subscribe([] {});
}

float Clock::timeRemaining() const { return std::max(0.0f, _time - _clock); }

float Clock::Ratio() const { return _time == 0 ? 0.0f : _clock / _time; }

void Clock::SetTime(float value, bool reset) {
  // Without a reset the progress ratio carries over to the new period.
  _clock = reset ? 0.0f : Ratio() * value;
  // Written after _clock because Ratio() divides by the old period: 3 of 10 s becomes 6 of 20.
  _time = value;
  _isRunning = true;
}

void Clock::Advance(float value) { _clock += value; }

void Clock::Stop(bool reset) {
  _isRunning = false;
  if (reset) _clock = 0;
}

void Clock::Resume() { _isRunning = true; }

void Clock::Start() {
  OnTick.Subscribe(this, [this] { _time *= TimeMultiplier; });
}

void Clock::Update() {
  Game* g = game();
  if (_time == 0 || !_isRunning || !g || g->state() != ActiveState) return;
  _clock += GetWorld().GetTime().DeltaTime();
  if (_clock >= _time) {
    // The overshoot carries over: 10.02 of 10 s leaves 0.02. This precedes the tick, whose
    // subscriber rescales _time.
    _clock -= _time;
    OnTick.Invoke();
  }
}

void ClockFill::Update() {
  Clock* c = _clock.Get();
  if (!c) return;
  if (auto* img = _fillImg.Get()) img->SetFillAmount(_reverse ? 1.0f - c->Ratio() : c->Ratio());
  if (auto* t = _text.Get()) t->text = std::to_string(static_cast<int>(std::ceil(c->timeRemaining())));
}
