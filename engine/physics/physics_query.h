#pragma once
// Vocabulary of physics queries: layer masks, trigger handling, ray hits.
#include <cstdint>

#include "engine/core/math.h"

namespace engine {

class Collider;
class Rigidbody;

// One bit per physics layer (bit n is layer n, 0..31).
using LayerMask = uint32_t;
inline constexpr LayerMask ALL_LAYERS = 0xFFFFFFFFu;
// Mask of one layer; 0 for a layer outside 0..31.
constexpr LayerMask LayerBit(int layer) { return layer >= 0 && layer < 32 ? LayerMask{1} << layer : 0; }

// Whether a query reports trigger colliders.
enum class QueryTriggers { Ignore, Collide };

// What a ray cast hit. The pointers are valid for the current call only (keep
// a Ref<Collider> to hold on to the collider).
struct RaycastHit {
  Collider* collider = nullptr;
  Rigidbody* rigidbody = nullptr;  // the collider's attached rigidbody, or null
  Vec3 point{0.0f};                // world position of the hit, metres
  Vec3 normal{0.0f};               // unit surface normal at the hit, facing the ray's origin
  float distance = 0.0f;           // from the ray's origin to the hit, metres
};

}  // namespace engine
