/*
 * Backs the behaviour base: creation fills an empty services-manager slot, destruction calls the
 * clean-up hook unless quitting, and delayed actions run as routines.
 */
#include "foundation/qv_behaviour.h"

#include "engine/core/routine.h"

engine::Ref<QVManager>& QVBehaviour::QVManagerInstance() {
  static engine::Ref<QVManager> instance;
  return instance;
}

void QVBehaviour::Awake() {
  // A destroyed manager reads as empty, so the next component created picks up the current
  // instance.
  if (!QVMANAGER) QVMANAGER = QVManagerInstance();
}

void QVBehaviour::OnDestroy() {
  if (!isQuitting) OnDestroyNotQuitting();
}

namespace {
// Captureless, parameters by value: everything the routine needs lives in its frame.
engine::Routine WaitThenRun(float delay, bool realtime, std::function<void()> action) {
  if (realtime) {
    co_await engine::WaitSecondsRealtime{delay};
  } else {
    co_await engine::WaitSeconds{delay};
  }
  action();
}
}  // namespace

void QVBehaviour::InvokeCallback(float delay, std::function<void()> lambda, bool unscaleTIme) {
  StartRoutine(WaitThenRun(delay, unscaleTIme, std::move(lambda)));
}
