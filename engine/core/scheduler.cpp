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

void Scheduler::AddTimer(Component& owner, const TimerClock& clock, float rate, std::string name,
                         std::function<void()> action) {
  ++owner._scheduledEntries;
  const uint64_t id = _nextId++;
  _timerOwners.push_back(&owner);
  _timerIds.push_back(id);
  _timerIdsOf[&owner].push_back(id);
  _timerClocks.push_back(clock);
  _timers.push_back(std::make_shared<Timer>(Timer{id, owner.Life(), &owner, rate, std::move(name), std::move(action)}));
}

template <class F>
void Scheduler::ForEachTimerOf(const Component& owner, F&& f) const {
  const auto found = _timerIdsOf.find(&owner);
  if (found == _timerIdsOf.end()) return;
  // f only flags entries, so the list and the ids stay as they are meanwhile.
  for (const uint64_t id : found->second) {
    const auto at = std::lower_bound(_timerIds.begin(), _timerIds.end(), id);
    if (at != _timerIds.end() && *at == id) f(static_cast<size_t>(at - _timerIds.begin()));
  }
}

void Scheduler::Invoke(Component& owner, float delay, std::function<void()> action, bool realtime) {
  const double now = realtime ? _time->RealTime() : _time->GameTime();
  const double due = now + std::max(0.0f, delay);
  AddTimer(owner, {due, _time->FrameCount(), realtime, false}, 0.0f, {}, std::move(action));
}

void Scheduler::InvokeRepeating(Component& owner, const std::string& name, float delay, float rate,
                                std::function<void()> action) {
  const double due = _time->GameTime() + std::max(0.0f, delay);
  // A non-positive rate is a single call (0 would spin).
  AddTimer(owner, {due, _time->FrameCount(), false, false}, rate > 0 ? rate : 0.0f, name, std::move(action));
}

void Scheduler::CancelInvoke(const Component& owner, const std::string& name) {
  if (owner._scheduledEntries == 0) return;
  ForEachTimerOf(owner, [&](size_t i) {
    const Timer& t = *_timers[i];
    if (t.life == owner.Life() && t.name == name) Cancel(i);
  });
}

void Scheduler::CancelInvokes(const Component& owner) {
  if (owner._scheduledEntries == 0) return;
  ForEachTimerOf(owner, [&](size_t i) {
    if (_timers[i]->life == owner.Life()) Cancel(i);
  });
}

bool Scheduler::IsInvoking(const Component& owner, const std::string& name) const {
  if (owner._scheduledEntries == 0) return false;
  bool invoking = false;
  ForEachTimerOf(owner, [&](size_t i) {
    const Timer& t = *_timers[i];
    invoking = invoking || (!_timerClocks[i].cancelled && t.life->alive && t.name == name);
  });
  return invoking;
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

void Scheduler::ForgetId(const Component* owner, uint64_t id) {
  const auto found = _timerIdsOf.find(owner);
  if (found == _timerIdsOf.end()) return;
  std::vector<uint64_t>& ids = found->second;
  std::erase(ids, id);
  if (ids.empty()) _timerIdsOf.erase(found);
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
  // The scan reads the packed clocks; a timer itself is read only once due.
  const long frame = _time->FrameCount();
  const double game = _time->GameTime(), real = _time->RealTime();
  std::vector<size_t> due;
  for (size_t i = 0, n = _timerClocks.size(); i < n; ++i) {
    const TimerClock& c = _timerClocks[i];
    if (c.cancelled || frame <= c.scheduledFrame || (c.realtime ? real : game) < c.due) continue;
    // The owner is asked about only when its entry is due: deactivation and
    // destruction cancel entries themselves, and asking reads two more objects.
    const Timer& t = *_timers[i];
    if (!OwnerRunning(t.life, t.owner)) {
      Cancel(i);
      continue;
    }
    due.push_back(i);
  }
  std::sort(due.begin(), due.end(), [this](size_t a, size_t b) {
    const double x = _timerClocks[a].due, y = _timerClocks[b].due;
    return x != y ? x < y : _timers[a]->id < _timers[b]->id;
  });
  // Indices stay valid: actions only append, and the sweep comes after.
  for (size_t i : due) {
    const std::shared_ptr<Timer> t = _timers[i];  // kept alive through its action
    if (_timerClocks[i].cancelled || !OwnerRunning(t->life, t->owner)) continue;
    if (t->rate > 0) {
      _timerClocks[i].due += t->rate;
    } else {
      Cancel(i);
    }
    auto action = t->action;  // the action may cancel its own timer
    action();
  }
  size_t kept = 0;
  for (size_t i = 0; i < _timers.size(); ++i) {
    if (_timerClocks[i].cancelled && Swept(true, *_timers[i]->life, _timers[i]->owner)) {
      ForgetId(_timerOwners[i], _timerIds[i]);
      continue;
    }
    if (kept != i) {
      _timerOwners[kept] = _timerOwners[i];
      _timerIds[kept] = _timerIds[i];
      _timerClocks[kept] = _timerClocks[i];
      _timers[kept] = std::move(_timers[i]);
    }
    ++kept;
  }
  _timers.resize(kept);
  _timerOwners.resize(kept);
  _timerIds.resize(kept);
  _timerClocks.resize(kept);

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
