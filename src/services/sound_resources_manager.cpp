#include "services/sound_resources_manager.h"

void SoundResourcesManager::Awake() {
  AResourcesManager::Awake();
  effects = LoadDictionary<engine::AudioClip>(EFFECTS_PATH);
  musics = LoadDictionary<engine::AudioClip>(MUSICS_PATH);
}
