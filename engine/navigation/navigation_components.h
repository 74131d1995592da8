#pragma once
// Registers the navigation components and their configurable fields with
// ComponentRegistry::Instance(), so templates can carry them:
//
//   {"type": "NavMeshAgent", "enabled": false, "speed": 6, "radius": 0.8, "fullSteering": true}
//
// Call once at start-up, before templates load; calling again changes nothing.
namespace engine {

void RegisterNavigationComponents();

}  // namespace engine
