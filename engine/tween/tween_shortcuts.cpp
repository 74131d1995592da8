/*
 * Builds transform tweens by pairing a getter and a setter lambda and handing both to the
 * TweenSystem of the object's world. Creation leaves the transform untouched: the getter runs when
 * the tween starts, the setter on later writes. The lambdas hold a raw Transform pointer, so each
 * tween is made with the owning object as its target, which ends the calls once that object is
 * destroyed.
 */
#include "engine/tween/tween_shortcuts.h"

#include <memory>

#include "engine/tween/tween_system.h"

namespace engine {
namespace {

SceneObject* TargetOf(Transform& t) { return &t.Owner(); }

// One coordinate of a vector property, leaving the others as they are then, so
// tweens of different axes of one transform combine.
template <class Get, class Set>
TweenHandle DoAxis(Transform& t, int axis, float to, float duration, Get get, Set set) {
  Transform* tr = &t;
  return TweensOf(t).DoFloat(
      TargetOf(t), [tr, axis, get] { return (tr->*get)()[axis]; },
      [tr, axis, get, set](float v) {
        // Only the chosen component is replaced in a freshly read vector: with (1, 2, 3) now, axis
        // 1 and v = 5, it writes (1, 5, 3). A vector kept from the start would undo what tweens of
        // other axes wrote since.
        Vec3 p = (tr->*get)();
        p[axis] = v;
        (tr->*set)(p);
      },
      to, duration);
}

// Euler angles of a start rotation in [0, 360), with rounding noise just below
// 360 read as 0 so that a tween to 0 does not turn a full circle.
Vec3 StartAngles(const Quat& q) {
  Vec3 e = EulerFromQuat(q);
  // 359.9995 becomes about -0.0005, a tiny step from 0, while 359.5 is left alone and a tween from
  // there to 0 runs down through 359.5 degrees.
  for (int i = 0; i < 3; ++i)
    if (e[i] > 360.0f - 1e-3f) e[i] -= 360.0f;
  return e;
}

// A rotation tween: world or local rotation through the given accessors.
TweenHandle DoRotation(Transform& t, const Vec3& degrees, float duration, RotateMode mode,
                       Quat (Transform::*get)() const, void (Transform::*set)(const Quat&)) {
  Transform* tr = &t;
  TweenSystem& tweens = TweensOf(t);
  switch (mode) {
    case RotateMode::Fast:
      // The end is stored as an orientation, so from 0 an end of (0, 270, 0) turns 90 degrees the
      // other way.
      return tweens.To<Quat>(
          TargetOf(t), [tr, get] { return (tr->*get)(); }, [tr, set](const Quat& q) { (tr->*set)(q); },
          QuatFromEuler(degrees), duration);
    case RotateMode::FastBeyond360:
      // Angles are blended as plain numbers and become a rotation on each write, which keeps whole
      // turns. No shorter way is sought: y from 350 to 10 turns back through 340 degrees.
      return tweens.To<Vec3>(
          TargetOf(t), [tr, get] { return StartAngles((tr->*get)()); },
          [tr, set](const Vec3& e) { (tr->*set)(QuatFromEuler(e)); }, degrees, duration);
    case RotateMode::WorldAxisAdd:
    case RotateMode::LocalAxisAdd: {
      // The tweened value is the turn added so far; the start rotation is read
      // with it, when the tween starts.
      auto start = std::make_shared<Quat>(kIdentityQuat);
      const bool world = mode == RotateMode::WorldAxisAdd;
      // The getter fills the `start` that the setter uses, so it must run first; the tween's start
      // step ensures that. Returning zero makes the end equal `degrees` with or without
      // SetRelative.
      return tweens.To<Vec3>(
          TargetOf(t),
          [tr, get, start] {
            *start = (tr->*get)();
            return Vec3(0.0f);
          },
          [tr, set, start, world](const Vec3& turn) {
            if (turn == Vec3(0.0f)) return (tr->*set)(*start);
            // The left factor turns about the fixed axes, the right one about the object's own.
            // Each write builds on `start`, not on the previous result, so rounding does not pile
            // up.
            const Quat add = QuatFromEuler(turn);
            (tr->*set)(world ? add * *start : *start * add);
          },
          degrees, duration);
    }
  }
  return {};
}

}  // namespace

TweenSystem& TweensOf(const Transform& transform) { return transform.Owner().GetWorld().GetSystem<TweenSystem>(); }

TweenHandle DoMove(Transform& t, const Vec3& to, float duration) {
  Transform* tr = &t;
  // All three components are written, so beside a single-axis tween of the same position the one
  // created later wins on that axis.
  return TweensOf(t).To<Vec3>(
      TargetOf(t), [tr] { return tr->Position(); }, [tr](const Vec3& p) { tr->SetPosition(p); }, to, duration);
}
TweenHandle DoMoveX(Transform& t, float to, float d) {
  return DoAxis(t, 0, to, d, &Transform::Position, &Transform::SetPosition);
}
TweenHandle DoMoveY(Transform& t, float to, float d) {
  return DoAxis(t, 1, to, d, &Transform::Position, &Transform::SetPosition);
}
TweenHandle DoMoveZ(Transform& t, float to, float d) {
  return DoAxis(t, 2, to, d, &Transform::Position, &Transform::SetPosition);
}

TweenHandle DoLocalMove(Transform& t, const Vec3& to, float duration) {
  Transform* tr = &t;
  return TweensOf(t).To<Vec3>(
      TargetOf(t), [tr] { return tr->LocalPosition(); }, [tr](const Vec3& p) { tr->SetLocalPosition(p); }, to,
      duration);
}
TweenHandle DoLocalMoveX(Transform& t, float to, float d) {
  return DoAxis(t, 0, to, d, &Transform::LocalPosition, &Transform::SetLocalPosition);
}
TweenHandle DoLocalMoveY(Transform& t, float to, float d) {
  return DoAxis(t, 1, to, d, &Transform::LocalPosition, &Transform::SetLocalPosition);
}
TweenHandle DoLocalMoveZ(Transform& t, float to, float d) {
  return DoAxis(t, 2, to, d, &Transform::LocalPosition, &Transform::SetLocalPosition);
}

TweenHandle DoScale(Transform& t, const Vec3& to, float duration) {
  Transform* tr = &t;
  return TweensOf(t).To<Vec3>(
      TargetOf(t), [tr] { return tr->LocalScale(); }, [tr](const Vec3& s) { tr->SetLocalScale(s); }, to, duration);
}
TweenHandle DoScale(Transform& t, float to, float duration) { return DoScale(t, Vec3(to), duration); }

TweenHandle DoRotate(Transform& t, const Vec3& degrees, float duration, RotateMode mode) {
  return DoRotation(t, degrees, duration, mode, &Transform::Rotation, &Transform::SetRotation);
}
TweenHandle DoLocalRotate(Transform& t, const Vec3& degrees, float duration, RotateMode mode) {
  return DoRotation(t, degrees, duration, mode, &Transform::LocalRotation, &Transform::SetLocalRotation);
}

TweenHandle DoPunchScale(Transform& t, const Vec3& punch, float duration, int vibrato, float elasticity) {
  Transform* tr = &t;
  // A punch that starts while another is still swinging takes the displaced scale as its start and
  // settles there; completing the first one beforehand avoids the drift.
  return TweensOf(t).Punch(
      TargetOf(t), [tr] { return tr->LocalScale(); }, [tr](const Vec3& s) { tr->SetLocalScale(s); }, punch, duration,
      vibrato, elasticity);
}

TweenHandle DoPunchPosition(Transform& t, const Vec3& punch, float duration, int vibrato, float elasticity) {
  Transform* tr = &t;
  return TweensOf(t).Punch(
      TargetOf(t), [tr] { return tr->LocalPosition(); }, [tr](const Vec3& p) { tr->SetLocalPosition(p); }, punch,
      duration, vibrato, elasticity);
}

TweenHandle DoPunchRotation(Transform& t, const Vec3& punchDegrees, float duration, int vibrato, float elasticity) {
  Transform* tr = &t;
  auto start = std::make_shared<Quat>(kIdentityQuat);
  return TweensOf(t).Punch(
      TargetOf(t),
      [tr, start] {
        *start = tr->LocalRotation();
        return Vec3(0.0f);
      },
      [tr, start](const Vec3& turn) {
        // At zero turn the captured rotation is written back unmultiplied, so the punch ends on
        // exactly the value it began with.
        tr->SetLocalRotation(turn == Vec3(0.0f) ? *start : *start * QuatFromEuler(turn));
      },
      punchDegrees, duration, vibrato, elasticity);
}

int KillTweens(Transform& t, bool complete) { return TweensOf(t).Kill(TargetOf(t), complete); }
int CompleteTweens(Transform& t) { return TweensOf(t).Complete(TargetOf(t)); }

}  // namespace engine
