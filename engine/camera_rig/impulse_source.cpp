#include "engine/camera_rig/impulse_source.h"

#include <cmath>

#include "engine/scene/world.h"

namespace engine {

void ImpulseSource::GenerateImpulse(float force) {
  if (!(force > 0.0f)) return;
  // A random axis per impulse so two shakes do not look alike; drawn from the
  // world's generator so a seeded run stays reproducible.
  Vec3 axis = GetWorld().Rng().OnUnitSphere();
  GetWorld().Registry<Live>().impulses.push_back(
      {GetWorld().GetTime().GameTime(), force, amplitudeGain, frequency, duration, axis});
  onImpulse.Invoke(force);
}

Vec3 ImpulseSource::Displacement(const World& world, double now) {
  Live* found = world.FindRegistry<Live>();
  if (!found) return Vec3(0.0f);
  auto& live = found->impulses;
  std::erase_if(live, [&](const Impulse& i) { return now - i.start >= i.duration || now < i.start; });
  Vec3 sum(0.0f);
  for (const Impulse& i : live) {
    const float t = static_cast<float>(now - i.start);
    const float decay = 1.0f - t / i.duration;
    const float wave = std::sin(t * i.frequency * 2.0f * static_cast<float>(M_PI));
    sum += i.axis * (i.force * i.amplitude * decay * decay * wave);
  }
  return sum;
}

}  // namespace engine
