#pragma once
// Delayed calls, named repeating calls and routines of a world.
//
// Every entry belongs to a component and is dropped, never called, once that
// component is destroyed or its object deactivated. Nothing fires in the frame
// it was scheduled in, so a delay of 0 means "on a later frame". Due entries run
// in order of due time, then of scheduling.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/routine.h"

namespace engine {

class Component;
class Time;

class Scheduler {
 public:
  explicit Scheduler(const Time& time) : _time(&time) {}

  void Invoke(Component& owner, float delay, std::function<void()> action, bool realtime);
  void InvokeRepeating(Component& owner, const std::string& name, float delay, float rate,
                       std::function<void()> action);
  void CancelInvoke(const Component& owner, const std::string& name);
  void CancelInvokes(const Component& owner);
  bool IsInvoking(const Component& owner, const std::string& name) const;
  void StartRoutine(Component& owner, Routine routine);
  void StopRoutines(const Component& owner);
  // Drops every timer and routine of `owner` (deactivation, destruction).
  void DropAll(const Component& owner);

  // Runs what is due this frame. Called once per frame by World::Step.
  void RunDue();

  size_t PendingCount() const { return _timers.size() + _routines.size(); }

 private:
  // _timers[i]'s time and state, packed: every frame asks each timer whether it
  // is due or gone, and most are neither.
  struct TimerClock {
    double due;
    long scheduledFrame;
    bool realtime;
    bool cancelled;
  };
  // A timer's time and state live in _timerClocks beside it.
  struct Timer {
    uint64_t id;
    std::shared_ptr<LifeToken> life;
    Component* owner;
    float rate;  // > 0: repeating
    std::string name;
    std::function<void()> action;
  };
  struct RoutineEntry {
    uint64_t id;
    std::shared_ptr<LifeToken> life;
    Component* owner;
    Routine routine;
    WaitRequest wait;
    double due = 0;
    long waitFrame = 0;
    bool cancelled = false;
  };
  // True for a cancelled entry, which leaves its list.
  static bool Swept(bool cancelled, const LifeToken& life, Component* owner);
  bool OwnerRunning(const std::shared_ptr<LifeToken>& life, const Component* owner) const;
  void Arm(RoutineEntry& e);
  bool Ready(const RoutineEntry& e) const;

  const Time* _time;
  uint64_t _nextId = 1;
  std::vector<std::shared_ptr<Timer>> _timers;
  // _timers[i]'s owner and id, packed (ids ascend with i).
  std::vector<const Component*> _timerOwners;
  std::vector<uint64_t> _timerIds;
  // The ids of each owner's timers in the list: a cancel finds its few among
  // thousands without a scan. Keyed by address, so a dead owner's entries may
  // linger under a new component at the same place until swept: the life token
  // tells them apart, as for any entry.
  std::unordered_map<const Component*, std::vector<uint64_t>> _timerIdsOf;
  void AddTimer(Component& owner, const TimerClock& clock, float rate, std::string name, std::function<void()> action);
  // Calls f(index) for each of owner's timers still in the list, in list order.
  template <class F>
  void ForEachTimerOf(const Component& owner, F&& f) const;
  void ForgetId(const Component* owner, uint64_t id);
  std::vector<TimerClock> _timerClocks;
  void Cancel(size_t index) { _timerClocks[index].cancelled = true; }
  std::vector<std::shared_ptr<RoutineEntry>> _routines;
};

}  // namespace engine
