#pragma once
// ParticleSystem: a burst or stream of short-lived particles (dust, sparks,
// trails), simulated here and drawn by the desktop renderer as small shapes.
//
// Particles move in world space, fall with `gravity` (m/s²) and fade and shrink
// over `lifetime` seconds of game time. Each system draws from its own
// generator, so effects never disturb the game's random sequence (a seeded run
// plays the same with or without a window); it is seeded from its world's seed
// and how many systems woke in that world before it, so a seeded run shows the
// same effects beside other worlds too.
#include <cstdint>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/random.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/component.h"
#include "engine/scene/enabled_list.h"

namespace engine {

struct Particle {
  Vec3 position;
  Vec3 velocity;
  float age = 0.0f;
  float lifetime = 1.0f;
  float size = 0.2f;
};

class ParticleSystem : public Component {
 public:
  bool playOnAwake = true;
  bool loop = false;          // keep emitting at `rate`
  int burst = 20;             // particles emitted at once when played
  float rate = 0.0f;          // particles per second while playing and looping
  float lifetime = 0.8f;      // seconds
  float startSpeed = 5.0f;    // metres per second, in a random direction of the upper half
  float startSize = 0.3f;     // metres
  float gravity = 9.81f;
  Color color{1.0f, 0.9f, 0.5f, 1.0f};
  MeshShape shape = MeshShape::Cube;
  int maxParticles = 500;

  void Play();
  // Stops emitting; live particles finish their lives unless `clear`.
  void Stop(bool clear = false);
  void Clear() { _particles.clear(); }
  bool IsPlaying() const { return _playing; }
  // Advances the simulation by `seconds` at once (as if that much time had passed).
  void Simulate(float seconds);
  // Still emitting or still showing particles.
  bool IsBusy() const { return _playing || !_particles.empty(); }
  const std::vector<Particle>& Particles() const { return _particles; }

  static std::vector<ParticleSystem*> All(const class World& world);

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  void Emit(int count);
  void Step(float dt);
  EnabledMark _enabledMark;
  Random _rng;
  std::vector<Particle> _particles;
  float _emitDebt = 0.0f;
  bool _playing = false;
};

}  // namespace engine
