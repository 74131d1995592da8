#include "services/sound_resources_manager.h"

#include "engine/core/log.h"
#include "engine/data/resources.h"

void SoundResourcesManager::Awake() {
  AResourcesManager::Awake();
  effects = LoadDictionary<engine::AudioClip>(EFFECTS_PATH);
  musics = LoadDictionary<engine::AudioClip>(MUSICS_PATH);
  // Every later "NOT FOUND" line names only the sound; say once where they were looked for.
  const auto& root = GetWorld().GetSystem<engine::Resources>().Root();
  if (effects.empty())
    engine::log::Warning("[SOUNDMANAGER] no sound effect in '" + (root / EFFECTS_PATH).string() +
                         "' (missing, empty or none decodes); effects stay silent");
  if (musics.empty())
    engine::log::Warning("[SOUNDMANAGER] no music in '" + (root / MUSICS_PATH).string() +
                         "' (missing, empty or none decodes); the theme stays silent");
}
