#pragma once
// Tweens of a scene object's transform, created on its world's TweenSystem.
// The target of each is the transform's SceneObject, so
// KillTweens(transform) / CompleteTweens(transform), or
// TweenSystem::Kill(&object), reach them. Positions in metres, angles in
// degrees, durations in seconds of the tween's clock. Moves, scales and
// rotations read their start when the tween starts (after its delay).
#include "engine/scene/scene_object.h"
#include "engine/tween/tween.h"

namespace engine {

class TweenSystem;

// How a rotation tween reaches its end.
enum class RotateMode : uint8_t {
  // Along the shorter arc to the end orientation (never more than 180 degrees).
  Fast,
  // Each Euler angle from its start value to the given one, so (0, 720, 0)
  // from 0 turns twice; with SetRelative the angles add to the start ones.
  FastBeyond360,
  // The given angles are a turn added on top of the start rotation about the
  // world axes (the parent's for local rotations): (0, 360, 0) is one full
  // turn about the vertical; always relative to the start.
  WorldAxisAdd,
  // The same about the object's own axes.
  LocalAxisAdd,
};

TweenSystem& TweensOf(const Transform& transform);

// World position.
TweenHandle DoMove(Transform& transform, const Vec3& to, float duration);
TweenHandle DoMoveX(Transform& transform, float to, float duration);
TweenHandle DoMoveY(Transform& transform, float to, float duration);
TweenHandle DoMoveZ(Transform& transform, float to, float duration);
// Local position; DoLocalMoveY is the local height.
TweenHandle DoLocalMove(Transform& transform, const Vec3& to, float duration);
TweenHandle DoLocalMoveX(Transform& transform, float to, float duration);
TweenHandle DoLocalMoveY(Transform& transform, float to, float duration);
TweenHandle DoLocalMoveZ(Transform& transform, float to, float duration);
// Local scale, per axis or uniform.
TweenHandle DoScale(Transform& transform, const Vec3& to, float duration);
TweenHandle DoScale(Transform& transform, float to, float duration);
// World or local rotation to Euler angles `degrees` (applied Z, X, then Y).
TweenHandle DoRotate(Transform& transform, const Vec3& degrees, float duration, RotateMode mode = RotateMode::Fast);
TweenHandle DoLocalRotate(Transform& transform, const Vec3& degrees, float duration,
                          RotateMode mode = RotateMode::Fast);

// Punches (see punch.h) of the local scale, local position and local rotation
// (Euler degrees about the object's own axes): they swing around the start and
// end exactly on it. `vibrato` [Limit: >= 0], `elasticity` [Limit: 0..1].
TweenHandle DoPunchScale(Transform& transform, const Vec3& punch, float duration, int vibrato = 10,
                         float elasticity = 1.0f);
TweenHandle DoPunchPosition(Transform& transform, const Vec3& punch, float duration, int vibrato = 10,
                            float elasticity = 1.0f);
TweenHandle DoPunchRotation(Transform& transform, const Vec3& punchDegrees, float duration, int vibrato = 10,
                            float elasticity = 1.0f);

// Every tween whose target is the transform's object (see TweenSystem::Kill
// and TweenSystem::Complete). Return how many were stopped or completed.
int KillTweens(Transform& transform, bool complete = false);
int CompleteTweens(Transform& transform);

}  // namespace engine
