#include "engine/render/particle_system.h"

#include <algorithm>

#include "engine/scene/scene_object.h"
#include "engine/scene/world.h"

namespace engine {

namespace {
std::vector<std::pair<const World*, Ref<ParticleSystem>>>& Systems() {
  static std::vector<std::pair<const World*, Ref<ParticleSystem>>> list;
  return list;
}
}  // namespace

void ParticleSystem::Awake() {
  _rng.Seed(InstanceId() * 0x9e3779b97f4a7c15ull + 1);
  if (playOnAwake) Play();
}

void ParticleSystem::OnEnable() { Systems().emplace_back(&GetWorld(), Ref<ParticleSystem>(this)); }

void ParticleSystem::OnDisable() {
  std::erase_if(Systems(), [&](const auto& e) { return !e.second || e.second.Get() == this; });
}

std::vector<ParticleSystem*> ParticleSystem::All(const World& world) {
  std::vector<ParticleSystem*> out;
  for (auto& [w, r] : Systems())
    if (w == &world && r && r->IsActiveAndEnabled()) out.push_back(r.Get());
  return out;
}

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
    Vec3 dir = _rng.OnUnitSphere();
    dir.y = std::abs(dir.y);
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
