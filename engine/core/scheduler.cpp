#include "engine/core/scheduler.h"

#include <algorithm>

#include "engine/core/time.h"
#include "engine/scene/component.h"
#include "engine/scene/scene_object.h"

namespace engine {

// A live owner counts its entry out; a dead owner's memory may be gone, and its
// count no longer matters.
bool Scheduler::Swept(bool cancelled, const LifeToken& life, Component* owner) {
  if (!cancelled) return false;
  if (life.alive) --owner->_scheduledEntries;
  return true;
}

bool Scheduler::OwnerRunning(const std::shared_ptr<LifeToken>& life, const Component* owner) const {
  return life->alive && owner->Owner().ActiveInHierarchy();
}

void Scheduler::Invoke(Component& owner, float delay, std::function<void()> action, bool realtime) {
  const double now = realtime ? _time->RealTime() : _time->GameTime();
  ++owner._scheduledEntries;
  _timerOwners.push_back(&owner);
  _timers.push_back(std::make_shared<Timer>(Timer{_nextId++, owner.Life(), &owner, now + std::max(0.0f, delay),
                                                  realtime, 0.0f, {}, std::move(action), _time->FrameCount()}));
}

void Scheduler::InvokeRepeating(Component& owner, const std::string& name, float delay, float rate,
                                std::function<void()> action) {
  ++owner._scheduledEntries;
  _timerOwners.push_back(&owner);
  _timers.push_back(std::make_shared<Timer>(Timer{_nextId++, owner.Life(), &owner,
                                                  _time->GameTime() + std::max(0.0f, delay), false,
                                                  // a non-positive rate is a single call (0 would spin)
                                                  rate > 0 ? rate : 0.0f, name, std::move(action),
                                                  _time->FrameCount()}));
}

void Scheduler::CancelInvoke(const Component& owner, const std::string& name) {
  if (owner._scheduledEntries == 0) return;
  for (size_t i = 0; i < _timers.size(); ++i) {
    if (_timerOwners[i] != &owner) continue;
    Timer& t = *_timers[i];
    if (t.life == owner.Life() && t.name == name) t.cancelled = true;
  }
}

void Scheduler::CancelInvokes(const Component& owner) {
  if (owner._scheduledEntries == 0) return;
  for (size_t i = 0; i < _timers.size(); ++i)
    if (_timerOwners[i] == &owner && _timers[i]->life == owner.Life()) _timers[i]->cancelled = true;
}

bool Scheduler::IsInvoking(const Component& owner, const std::string& name) const {
  if (owner._scheduledEntries == 0) return false;
  for (size_t i = 0; i < _timers.size(); ++i) {
    if (_timerOwners[i] != &owner) continue;
    const Timer& t = *_timers[i];
    if (!t.cancelled && t.life->alive && t.name == name) return true;
  }
  return false;
}

void Scheduler::StartRoutine(Component& owner, Routine routine) {
  if (!routine.Valid()) return;
  auto e = std::make_shared<RoutineEntry>();
  e->id = _nextId++;
  e->life = owner.Life();
  e->owner = &owner;
  e->routine = std::move(routine);
  // Runs synchronously up to its first wait, like a call.
  e->wait = e->routine.Resume();
  if (e->routine.Done()) return;
  Arm(*e);
  ++owner._scheduledEntries;
  _routines.push_back(std::move(e));
}

void Scheduler::StopRoutines(const Component& owner) {
  if (owner._scheduledEntries == 0) return;
  for (auto& r : _routines)
    if (r->owner == &owner && r->life == owner.Life()) r->cancelled = true;
}

void Scheduler::DropAll(const Component& owner) {
  CancelInvokes(owner);
  StopRoutines(owner);
}

void Scheduler::Arm(RoutineEntry& e) {
  e.waitFrame = _time->FrameCount();
  switch (e.wait.kind) {
    case WaitKind::GameSeconds: e.due = _time->GameTime() + e.wait.seconds; break;
    case WaitKind::RealSeconds: e.due = _time->RealTime() + e.wait.seconds; break;
    default: e.due = 0; break;
  }
}

bool Scheduler::Ready(const RoutineEntry& e) const {
  if (_time->FrameCount() <= e.waitFrame) return false;
  switch (e.wait.kind) {
    case WaitKind::None:
    case WaitKind::NextFrame: return true;
    case WaitKind::GameSeconds: return _time->GameTime() >= e.due;
    case WaitKind::RealSeconds: return _time->RealTime() >= e.due;
    case WaitKind::Until: return !e.wait.until || e.wait.until();
  }
  return true;
}

void Scheduler::RunDue() {
  // Timers: collect what is due, run in (due, id) order. Actions may schedule or
  // cancel timers; new ones wait for a later frame, cancelled ones are skipped.
  std::vector<std::shared_ptr<Timer>> due;
  // The owner is asked about only when its entry is due: deactivation and
  // destruction cancel entries themselves, and asking reads two more objects.
  for (auto& t : _timers) {
    if (t->cancelled) continue;
    const double now = t->realtime ? _time->RealTime() : _time->GameTime();
    if (_time->FrameCount() <= t->scheduledFrame || now < t->due) continue;
    if (!OwnerRunning(t->life, t->owner)) {
      t->cancelled = true;
      continue;
    }
    due.push_back(t);
  }
  std::sort(due.begin(), due.end(), [](const auto& a, const auto& b) {
    return a->due != b->due ? a->due < b->due : a->id < b->id;
  });
  for (auto& t : due) {
    if (t->cancelled || !OwnerRunning(t->life, t->owner)) continue;
    if (t->rate > 0) {
      t->due += t->rate;
    } else {
      t->cancelled = true;
    }
    auto action = t->action;  // the action may cancel its own timer
    action();
  }
  size_t kept = 0;
  for (size_t i = 0; i < _timers.size(); ++i) {
    if (Swept(_timers[i]->cancelled, *_timers[i]->life, _timers[i]->owner)) continue;
    if (kept != i) {
      _timerOwners[kept] = _timerOwners[i];
      _timers[kept] = std::move(_timers[i]);
    }
    ++kept;
  }
  _timers.resize(kept);
  _timerOwners.resize(kept);

  // Routines, in order of start.
  const auto routines = _routines;
  for (auto& r : routines) {
    if (r->cancelled) continue;
    if (!OwnerRunning(r->life, r->owner)) {
      r->cancelled = true;
      continue;
    }
    if (!Ready(*r)) continue;
    r->wait = r->routine.Resume();
    if (r->routine.Done()) {
      r->cancelled = true;
    } else {
      Arm(*r);
    }
  }
  std::erase_if(_routines,
                [](const std::shared_ptr<RoutineEntry>& r) { return Swept(r->cancelled, *r->life, r->owner); });
}

}  // namespace engine
