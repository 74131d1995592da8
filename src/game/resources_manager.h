#pragma once
// ResourcesManager: picks and caches the map template of each biome.
#include <string>
#include <vector>

#include "foundation/a_resources_manager.h"

class Map;

class ResourcesManager : public AResourcesManager {
 public:
  static inline const std::string PATH_MAP = "Maps/";
  static inline const std::string PATH_MAP_AB = "MapsAB/";

  // Map templates per biome ("Maps/Map0" ..) [Limit: 0..MAX_MAPS].
  static constexpr int32_t MAX_MAPS = 64;
  int32_t numberMaps = 2;
  int32_t numberMapsAB = 2;

  engine::TemplateRef<Map> GetMap(int biome);
  // Why the last GetMap returned no template ("file: /json/path: ..."); empty after a success.
  const std::string& LastError() const { return _lastError; }

 protected:
  void Awake() override;

 private:
  std::vector<engine::TemplateRef<Map>> _maps;
  std::string _lastError;
};
