#pragma once
// SoundResourcesManager: the clip tables of the sound manager.
//
// Its creation step loads every audio clip under "Sounds/Effects" and
// "Sounds/Musics" (subfolders included) once, keyed by asset name (the file
// stem: "Sounds/Effects/Punch1.wav" is "Punch1"); a name that repeats keeps the
// clip loaded last. A missing folder leaves its table empty (the resource
// loader warns); a file that does not decode is reported with its path and left
// out. The tables are then kept for the process's life.
//
// SoundManager creates this component on its child object "SoundResourcesManager".
#include <map>
#include <string>

#include "engine/audio/audio_clip.h"
#include "engine/data/field_traits.h"
#include "foundation/a_resources_manager.h"

class SoundResourcesManager : public AResourcesManager {
 public:
  // Resource folders, relative to the data root.
  static constexpr const char* EFFECTS_PATH = "Sounds/Effects";
  static constexpr const char* MUSICS_PATH = "Sounds/Musics";

  // Clip name -> clip.
  std::map<std::string, engine::AssetRef<engine::AudioClip>> effects;
  std::map<std::string, engine::AssetRef<engine::AudioClip>> musics;

 protected:
  // Creation step: the QVBehaviour step, then both folders.
  void Awake() override;
};
