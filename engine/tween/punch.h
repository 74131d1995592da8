#pragma once
// Punch: a vector value kicked towards start + punch that swings back and forth
// around its start with shrinking swings and comes to rest exactly on it.
//
// Swings: 1 + vibrato turning points at even intervals, the first at
// start + punch, each later one smaller (linearly, down to 1 / (1 + vibrato) of
// the punch); they alternate between the punch side and the opposite side,
// where `elasticity` scales how far past the start the value goes (1 as far as
// on the punch side, 0 not past the start at all). Between turning points the
// value moves smoothly (a half cosine). The tween's ease (OutQuad by default)
// warps time over the whole punch. The last write is the start value itself.
#include <functional>

#include "engine/core/math.h"
#include "engine/tween/tween.h"

namespace engine {

// Offset from the start, as a multiple of the punch vector, at eased fraction
// `t` (clamped to [0, 1]): 0 at both ends. `vibrato` [Limit: >= 0; less reads as
// 0, more than 1000 as 1000]; `elasticity` [Limit: 0..1; clamped].
float PunchOffset(float t, int vibrato, float elasticity);

class PunchTween final : public Tween {
 public:
  PunchTween(const Object* target, std::function<Vec3()> getter, std::function<void(const Vec3&)> setter,
             const Vec3& punch, float duration, int vibrato, float elasticity);

 protected:
  void Startup(bool relative) override;
  void Apply(float eased) override;

 private:
  std::function<Vec3()> _getter;
  std::function<void(const Vec3&)> _setter;
  Vec3 _start{0.0f};
  Vec3 _punch;
  int _vibrato;
  float _elasticity;
};

}  // namespace engine
