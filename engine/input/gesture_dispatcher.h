#pragma once
// GestureDispatcher: the world's pointer input. Pointer events are queued at
// any time and delivered to the registered gesture recognisers at the start of
// the next frame (World::Step, phase 1), in the order they were queued.
//
//   auto pan = std::make_shared<PanRecognizer>(0.0f);
//   pan->onStateChanged.Subscribe(this, [this](PanRecognizer& p) { ... });
//   GetWorld().GetSystem<GestureDispatcher>().Add(pan, this);  // dropped when `this` dies
//
// Every registered recogniser sees every event, in registration order, and
// then its once-a-frame call (OnFrame), even in a frame without events. Which
// pointers a recogniser follows is its own business (a pan follows one).
// Handlers may add and remove recognisers while events are delivered: a removed
// one gets no further event, an added one gets the events after the current one.
#include <cstddef>
#include <memory>
#include <vector>

#include "engine/core/object.h"
#include "engine/input/gesture_recognizer.h"
#include "engine/input/pointer_event.h"
#include "engine/scene/world.h"

namespace engine {

class GestureDispatcher : public WorldSystem {
 public:
  explicit GestureDispatcher(World& world);

  // Queues an event for the next input phase. Events queued while events are
  // being delivered wait for the following frame, so a handler cannot loop
  // the phase. An event with a non-finite position is dropped with a warning.
  void Queue(const PointerEvent& event);
  size_t PendingCount() const { return _queue.size(); }

  // Registers a recogniser; null or already registered is ignored. With an
  // `owner` (a component, typically), the registration lasts as long as the
  // owner: once it is destroyed the recogniser gets no more events and the
  // dispatcher releases it. Without an owner it lasts until Remove.
  void Add(std::shared_ptr<GestureRecognizer> recognizer, const Object* owner = nullptr);
  // Unregisters; the recogniser forgets a gesture in progress without
  // reporting it. Unknown recognisers are ignored.
  void Remove(const GestureRecognizer* recognizer);
  void Remove(const std::shared_ptr<GestureRecognizer>& recognizer) { Remove(recognizer.get()); }
  bool Contains(const GestureRecognizer* recognizer) const;
  // Registrations whose owner is alive.
  size_t RecognizerCount() const;

  // Delivers the queued events, then the recognisers' frame call (the world
  // calls it in phase 1 of every frame).
  void OnInput() override;

 private:
  struct Registration {
    std::shared_ptr<GestureRecognizer> recognizer;
    std::shared_ptr<LifeToken> owner;
    bool hasOwner = false;
    bool removed = false;
    bool Live() const { return !removed && (!hasOwner || owner->alive); }
  };
  void DropDead();

  std::vector<std::shared_ptr<Registration>> _registrations;
  std::vector<PointerEvent> _queue;
  bool _delivering = false;
};

}  // namespace engine
