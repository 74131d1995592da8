/*
 * Ties names used in component data to member pointers of two component types, inside one block
 * that runs a single time per process. The first call does the work and later calls pass straight
 * through.
 */
#include "engine/navigation/navigation_components.h"

#include <mutex>

#include "engine/data/component_registry.h"
#include "engine/navigation/nav_mesh_agent.h"
#include "engine/navigation/nav_mesh_surface.h"

namespace engine {

void RegisterNavigationComponents() {
  static std::once_flag once;
  // Threads that arrive during the first call wait until it has finished, so none returns with
  // half the fields registered. If the block throws, the flag stays unset and the next call runs
  // it again.
  std::call_once(once, [] {
    ComponentRegistry::Instance()
        .Register<NavMeshAgent>("NavMeshAgent")
        .Field("speed", &NavMeshAgent::speed)
        .Field("acceleration", &NavMeshAgent::acceleration)
        .Field("angularSpeed", &NavMeshAgent::angularSpeed)
        .Field("radius", &NavMeshAgent::radius)
        .Field("height", &NavMeshAgent::height)
        .Field("stoppingDistance", &NavMeshAgent::stoppingDistance)
        .Field("updatePosition", &NavMeshAgent::updatePosition)
        .Field("updateRotation", &NavMeshAgent::updateRotation)
        .Field("fullSteering", &NavMeshAgent::fullSteering)
        .Field("steering", &NavMeshAgent::steering);
    // A string here is the key and the pointer is its target, so a member can be renamed without
    // touching data as long as its string stays.
    ComponentRegistry::Instance()
        .Register<NavMeshSurface>("NavMeshSurface")
        .Field("center", &NavMeshSurface::center)
        .Field("size", &NavMeshSurface::size)
        .Field("obstacleLayers", &NavMeshSurface::obstacleLayers)
        .Field("cacheKey", &NavMeshSurface::cacheKey)
        .Field("cellSize", &NavMeshSurface::cellSize)
        .Field("agentRadius", &NavMeshSurface::agentRadius)
        .Field("maxAgents", &NavMeshSurface::maxAgents)
        .Field("crowdRange", &NavMeshSurface::crowdRange);
  });
}

}  // namespace engine
