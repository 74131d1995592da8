#pragma once
// Base of everything the scene can destroy: scene objects and components.
//
// Every object owns a small shared life token. Handles (`Ref<T>`) keep the token,
// not the object, so a handle outlives its target safely and reads as empty
// from the moment the target is destroyed.
#include <cstdint>
#include <memory>

namespace engine {

struct LifeToken {
  bool alive = true;
};

class Object {
 public:
  Object();
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  // False once the object has been destroyed (its destruction hooks have run).
  // Read from the object itself: the frame's loops ask this of every component,
  // and the shared token lives elsewhere in memory.
  bool IsAlive() const { return _alive; }
  // Unique for the process, never reused. Counts the objects of every world, so
  // it names an object but must not steer anything a seed should replay.
  uint64_t InstanceId() const { return _id; }
  const std::shared_ptr<LifeToken>& Life() const { return _life; }

 protected:
  void MarkDestroyed() {
    _alive = false;
    _life->alive = false;
  }

 private:
  std::shared_ptr<LifeToken> _life;
  uint64_t _id;
  bool _alive = true;  // mirrors _life->alive
};

}  // namespace engine
