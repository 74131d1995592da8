#include "engine/input/gesture_dispatcher.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/log.h"
#include "engine/input/screen.h"

namespace engine {

GestureDispatcher::GestureDispatcher(World& world) : WorldSystem(world, SystemSlot::Gestures) {
  // Recognisers and the app read the screen size; make sure it exists before
  // any callback could first ask for it.
  world.GetSystem<Screen>();
}

void GestureDispatcher::Queue(const PointerEvent& event) {
  if (!std::isfinite(event.position.x) || !std::isfinite(event.position.y)) {
    log::Warning(std::string("GestureDispatcher::Queue: dropped a ") + ToString(event.phase) + " of pointer " +
                 std::to_string(event.id) + " with a non-finite position");
    return;
  }
  _queue.push_back(event);
}

void GestureDispatcher::Add(std::shared_ptr<GestureRecognizer> recognizer, const Object* owner) {
  if (!recognizer || Contains(recognizer.get())) return;
  auto r = std::make_shared<Registration>();
  r->recognizer = std::move(recognizer);
  r->hasOwner = owner != nullptr;
  if (owner) r->owner = owner->Life();
  _registrations.push_back(std::move(r));
}

void GestureDispatcher::Remove(const GestureRecognizer* recognizer) {
  for (auto it = _registrations.begin(); it != _registrations.end(); ++it) {
    Registration& r = **it;
    if (r.recognizer.get() != recognizer || !r.Live()) continue;
    r.removed = true;
    std::shared_ptr<GestureRecognizer> keep = r.recognizer;  // outlives the erase
    _registrations.erase(it);
    keep->ResetSilently();
    return;
  }
}

bool GestureDispatcher::Contains(const GestureRecognizer* recognizer) const {
  return std::any_of(_registrations.begin(), _registrations.end(), [&](const auto& r) {
    return r->recognizer.get() == recognizer && r->Live();
  });
}

size_t GestureDispatcher::RecognizerCount() const {
  return static_cast<size_t>(
      std::count_if(_registrations.begin(), _registrations.end(), [](const auto& r) { return r->Live(); }));
}

void GestureDispatcher::DropDead() {
  // A dead owner's recogniser is released without a call: its callbacks would
  // reach a destroyed component.
  std::erase_if(_registrations, [](const std::shared_ptr<Registration>& r) {
    if (r->Live()) return false;
    r->removed = true;
    return true;
  });
}

void GestureDispatcher::OnInput() {
  if (_delivering) return;  // a handler asked for delivery: the outer loop is doing it
  _delivering = true;
  std::vector<PointerEvent> events;
  events.swap(_queue);
  for (const PointerEvent& e : events) {
    DropDead();
    const auto snapshot = _registrations;  // handlers may add and remove recognisers
    for (const auto& r : snapshot) {
      if (!r->Live() || !r->recognizer->Enabled()) continue;
      r->recognizer->HandlePointer(e);
    }
  }
  DropDead();
  const auto snapshot = _registrations;
  for (const auto& r : snapshot)
    if (r->Live() && r->recognizer->Enabled()) r->recognizer->OnFrame();
  DropDead();
  _delivering = false;
}

}  // namespace engine
