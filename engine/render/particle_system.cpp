#include "engine/render/particle_system.h"

#include <algorithm>

#include "engine/scene/enabled_list.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/world.h"

namespace engine {

namespace {
// How many systems woke in a world: object ids run across the process, so a
// seed from them would change with whatever another world created.
struct Woken {
  uint64_t count = 0;
};
}  // namespace

void ParticleSystem::Awake() {
  World& world = GetWorld();
  const uint64_t nth = ++world.Registry<Woken>().count;
  _rng.Seed(world.Rng().Seed() ^ (nth * 0x9e3779b97f4a7c15ull));
  if (playOnAwake) Play();
}

void ParticleSystem::OnEnable() { EnabledList<ParticleSystem>::Enabled(*this, _enabledMark); }

void ParticleSystem::OnDisable() { EnabledList<ParticleSystem>::Disabled(_enabledMark); }

std::vector<ParticleSystem*> ParticleSystem::All(const World& world) { return EnabledList<ParticleSystem>::Of(world); }

void ParticleSystem::Play() {
  _playing = true;
  Emit(burst);
}

void ParticleSystem::Stop(bool clear) {
  _playing = false;
  _emitDebt = 0.0f;
  if (clear) _particles.clear();
}

void ParticleSystem::Emit(int count) {
  const Vec3 origin = GetTransform().Position();
  for (int i = 0; i < count && static_cast<int>(_particles.size()) < maxParticles; ++i) {
    // Upward cone: a near-horizontal particle would dip below its origin at once.
    Vec3 dir = _rng.OnUnitSphere();
    dir.y = std::max(std::abs(dir.y), 0.25f);
    dir = glm::normalize(dir);
    Particle p;
    p.position = origin;
    p.velocity = dir * startSpeed * _rng.Range(0.5f, 1.0f);
    p.lifetime = lifetime * _rng.Range(0.7f, 1.0f);
    p.size = startSize * _rng.Range(0.6f, 1.0f);
    _particles.push_back(p);
  }
}

void ParticleSystem::Step(float dt) {
  if (dt <= 0.0f) return;
  for (Particle& p : _particles) {
    p.age += dt;
    p.velocity.y -= gravity * dt;
    p.position += p.velocity * dt;
  }
  std::erase_if(_particles, [](const Particle& p) { return p.age >= p.lifetime; });
  if (_playing && loop && rate > 0.0f) {
    _emitDebt += rate * dt;
    const int n = static_cast<int>(_emitDebt);
    _emitDebt -= static_cast<float>(n);
    Emit(n);
  } else if (_playing && !loop && _particles.empty()) {
    _playing = false;  // a burst is over once its particles are gone
  }
}

void ParticleSystem::Simulate(float seconds) {
  // Fixed sub-steps so a long simulation follows the same arcs as live play.
  while (seconds > 0.0f) {
    const float dt = std::min(seconds, 1.0f / 60.0f);
    Step(dt);
    seconds -= dt;
  }
}

void ParticleSystem::Update() { Step(GetWorld().GetTime().DeltaTime()); }

}  // namespace engine
