#pragma once
// Map: one level's copy of a map template. Reads its bounds from four markers and,
// in its start step, lays out the level (spawn point, rival leaders, dragon).
#include <string>
#include <vector>

#include "engine/data/field_traits.h"
#include "foundation/qv_behaviour.h"

class Dragon;

class Map : public QVBehaviour {
 public:
  // editor data
  engine::Ref<engine::SceneObject> _xMinTrans, _xMaxTrans, _zMinTrans, _zMaxTrans;
  engine::Ref<engine::SceneObject> _dragonSpawn;
  std::vector<engine::TemplateRef<Dragon>> _dragons;

  engine::Vec3 GetSpawnPoint() const;
  bool IsInBounds(const engine::Vec3& position) const;
  void RemoveIA();
  int NbIA() const { return _nbIA; }
  // Why the layout could place no rival although the level asks for some (a
  // waypoint set of fewer than 3, no LeaderSpawn, no leader template for the
  // biome); empty otherwise.
  const std::string& LayoutError() const { return _layoutError; }
  // The dragon placed by the layout (none before the start step).
  Dragon* SpawnedDragon() const { return _dragon.Get(); }

  float XMin() const { return _xMin; }
  float XMax() const { return _xMax; }
  float ZMin() const { return _zMin; }
  float ZMax() const { return _zMax; }

 protected:
  void Awake() override;
  void Start() override;

 private:
  void SpawnLeaders();
  int32_t _nbIA = 0;
  std::string _layoutError;
  float _xMin = 0, _xMax = 0, _zMin = 0, _zMax = 0;
  engine::Ref<Dragon> _dragon;
};
