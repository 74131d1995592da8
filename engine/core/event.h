#pragma once
// Multicast event. Handlers run in the order they were added. A handler that
// belongs to a component (or any engine object) is skipped once its owner is
// destroyed, so a dead subscriber is never called. Handlers may subscribe and
// unsubscribe while the event is being raised: the raise walks a snapshot and
// re-checks each entry before calling it.
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/object.h"

namespace engine {

using SubscriptionId = uint64_t;

template <class... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;

  // `owner` may be null for a handler that lives as long as the event.
  SubscriptionId Subscribe(const Object* owner, Handler handler) {
    auto e = std::make_shared<Entry>();
    e->id = ++_nextId;
    e->owner = owner ? owner->Life() : nullptr;
    e->hasOwner = owner != nullptr;
    e->handler = std::move(handler);
    _entries.push_back(std::move(e));
    return _entries.back()->id;
  }
  SubscriptionId Subscribe(Handler handler) { return Subscribe(nullptr, std::move(handler)); }

  void Unsubscribe(SubscriptionId id) {
    for (auto it = _entries.begin(); it != _entries.end(); ++it) {
      if ((*it)->id == id) {
        (*it)->removed = true;
        _entries.erase(it);
        return;
      }
    }
  }
  // Removes every handler owned by `owner`.
  void UnsubscribeAll(const Object* owner) {
    std::erase_if(_entries, [&](const std::shared_ptr<Entry>& e) {
      if (e->owner == owner->Life()) e->removed = true;
      return e->removed;
    });
  }
  void Clear() {
    for (auto& e : _entries) e->removed = true;
    _entries.clear();
  }

  void Invoke(Args... args) {
    Prune();
    const auto snapshot = _entries;
    for (const auto& e : snapshot) {
      if (e->removed || (e->hasOwner && !e->owner->alive)) continue;
      e->handler(args...);
    }
  }

  // Live handlers (dead owners not counted).
  size_t Count() const {
    size_t n = 0;
    for (const auto& e : _entries)
      if (!e->hasOwner || e->owner->alive) ++n;
    return n;
  }

 private:
  struct Entry {
    SubscriptionId id = 0;
    std::shared_ptr<LifeToken> owner;
    bool hasOwner = false;
    bool removed = false;
    Handler handler;
  };
  void Prune() {
    std::erase_if(_entries, [](const std::shared_ptr<Entry>& e) { return e->hasOwner && !e->owner->alive; });
  }
  std::vector<std::shared_ptr<Entry>> _entries;
  SubscriptionId _nextId = 0;
};

}  // namespace engine
