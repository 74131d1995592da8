#pragma once
// Spawner: scatters neutral dinosaurs when a level starts, then adds one at a fixed
// rate; leaders also use it to create new herd members at a given place.
#include <vector>

#include "engine/data/field_traits.h"
#include "foundation/qv_behaviour.h"
#include "game/states.h"

class Spawner : public QVBehaviour {
 public:
  std::vector<engine::TemplateRef<engine::SceneObject>> _objectsToSpawn;
  std::vector<int32_t> _chancesToSpawn;
  // Neutral dinosaurs alive at once, and scattered at the start [Limit: 0..MAX_SPAWNED].
  static constexpr int32_t MAX_SPAWNED = 10000;
  int32_t _limitToSpawn = 20;
  int32_t _spawnAtStart = 3;
  float _spawnRadius = 10;
  float _spawnRadiusStart = 20;
  float _spawnRate = 3;

  engine::SceneObject* Spawn();
  engine::SceneObject* SpawnAtPos(const engine::Vec3& position);
  engine::SceneObject* Spawn(float radius, const engine::Vec3& position);
  engine::SceneObject* Spawn(const engine::TemplateRef<engine::SceneObject>& tpl, float radius,
                             const engine::Vec3& position);
  void StartSpawn();
  int32_t Count() const { return _cpt; }

  // Retries of the bounds test before a spawn gives up (the centre's disc may lie
  // wholly outside the map). A candidate must also stand on open ground, the
  // map's navigation mesh, when there is one: a dinosaur dropped inside a
  // building could never walk out of it.
  static constexpr int MAX_BOUNDS_TRIES = 64;

 protected:
  void Start() override;

 private:
  void OnStateChange(States s);
  int32_t _cpt = 0;
  int _timers = 0;
};
