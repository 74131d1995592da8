#pragma once
// SoundManager: the game's sound effects and background music.
//
// Effects are asked for by clip name ("Win", "Punch3"); clips come from
// SoundResourcesManager ("Sounds/Effects", "Sounds/Musics"). Each effect name +
// instance key gets one audio source, made on first play on a child object
// "AudioSourceEffects-<name>" and reused for every later play (sources are never
// made or destroyed per play). Music plays on one looping source, the child
// "AudioSourceMusics", made on the first music request that may play.
//
// Effects:
//  - gated by the configuration's SoundEffect and the player's effects switch
//    (QVDataManager.GetSoundEffect); while either is off every request is
//    dropped silently, before the name is even checked;
//  - a name with no clip writes "[SOUNDMANAGER] EFFECT NOT FOUND <name>" as an
//    error, on every request, and makes no source;
//  - anti-repeat: after a start, the same name + key does not start again for
//    `delta` seconds of game time (0.03 by default). Game time, so while the
//    time scale is 0 (a full-screen ad) the window does not run out;
//  - a one-shot layers on earlier ones of the same source; they all follow the
//    source's latest volume and pitch. A looping play restarts the clip;
//  - a 3D request moves the source under `spacialParent` (at its origin) and
//    makes it fully 3D with a custom roll-off to `spacialMaxDistance`; it stays
//    there for later plays. If that parent is destroyed, the source goes with
//    it and the next request makes a new one under the manager.
//
// Music: gated by CanMusic() (the configuration's SoundMusic and the player's
// music switch). The advertising manager pauses and resumes it around
// full-screen ads; the settings panel calls CheckStartStopMusic after the music
// switch changed. A request refused because music was off is remembered, and
// CheckStartStopMusic plays it once music is allowed again.
//
// Main thread only, like every component.
#include <concepts>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "engine/audio/audio_source.h"
#include "engine/core/ref.h"
#include "engine/scene/scene_object.h"
#include "services/base_manager.h"

class SoundResourcesManager;
class QVDataManager;

// Registers SoundManager and SoundResourcesManager (no configurable fields:
// folders and defaults are fixed) with engine::ComponentRegistry::Instance() at
// execution order ORDER_SERVICES, and the audio clip asset type they load.
// Idempotent.
void RegisterSoundComponents();

class SoundManager : public BaseManager {
 public:
  // Log texts, used as they stand (the name follows directly).
  static constexpr const char* EFFECT_NOT_FOUND = "[SOUNDMANAGER] EFFECT NOT FOUND ";
  static constexpr const char* EFFECT_NOT_FOUND_OR_NOT_LOOPING = "[SOUNDMANAGER] EFFECT NOT FOUND OR NOT LOOPING ";
  static constexpr const char* MUSIC_NOT_FOUND = "[SOUNDMANAGER] MUSIC NOT FOUND ";
  // Names of the objects the manager makes under its own object.
  static constexpr const char* EFFECT_OBJECT_PREFIX = "AudioSourceEffects-";
  static constexpr const char* MUSIC_OBJECT = "AudioSourceMusics";
  static constexpr float DEFAULT_DELTA = 0.03f;         // seconds of game time
  static constexpr float DEFAULT_MUSIC_VOLUME = 0.5f;   // [0, 1]

  // One play request.
  struct SoundEffectSetup {
    float delta = DEFAULT_DELTA;  // s of game time before the same name + key may start again
    std::string key;              // tells apart independent copies of one effect
    float volume = 1;             // [0, 1]
    float pitch = 1;              // playback rate, (0, 10]
    bool loop = false;            // looping clip instead of a one-shot
    engine::Ref<engine::SceneObject> spacialParent;  // set: a 3D sound following this object
    float spacialMaxDistance = 10;                   // metres, where a 3D sound falls silent
  };

  // One effect name + key.
  struct SoundElement {
    engine::Ref<engine::AudioSource> audioSource;
    double time = 0;  // game time (s) before which it may not start again
  };

  // ---- effects ----
  void PlayEffect(const std::string& song, float volume = 1, const std::string& key = "", float delta = DEFAULT_DELTA);
  void PlayEffect(const std::string& song, float volume, float pitch, const std::string& key = "",
                  float delta = DEFAULT_DELTA);
  // `loop` must be a real bool: a string literal key would otherwise convert to
  // bool and pick this overload instead of the one above.
  template <class B>
    requires std::same_as<B, bool>
  void PlayEffect(const std::string& song, float volume, float pitch, B loop, const std::string& key = "",
                  float delta = DEFAULT_DELTA) {
    SoundEffectSetup setup;
    setup.volume = volume;
    setup.pitch = pitch;
    setup.loop = loop;
    setup.key = key;
    setup.delta = delta;
    _PlayEffect(song, setup);
  }
  // A 3D effect following `spacialParent` (null: an ordinary 2D effect).
  void PlayEffect(const std::string& song, float volume, float pitch, engine::SceneObject* spacialParent,
                  float spacialMaxDistance, bool loop = false, const std::string& key = "",
                  float delta = DEFAULT_DELTA);

  // Pause / resume the looping effect `song` (empty key). Never played: nothing.
  // Played but not looping: the error EFFECT_NOT_FOUND_OR_NOT_LOOPING + song.
  void PauseEffect(const std::string& song);
  void UnPauseEffect(const std::string& song);
  // Stops every sound of `song` (empty key); never played: the error EFFECT_NOT_FOUND + song.
  void StopEffect(const std::string& song);
  // The source of `song` (empty key); empty, after the error EFFECT_NOT_FOUND +
  // song, when it was never played or its source is gone.
  engine::Ref<engine::AudioSource> GetEffectAudioSource(const std::string& song);

  // ---- music ----
  // The configuration's SoundMusic and the player's music switch are both on.
  bool CanMusic() const;
  // Plays `song` from the start, looping, at `volume`. Music off: nothing (no
  // source is made) and the request is remembered. Unknown name: the error
  // MUSIC_NOT_FOUND + song, and nothing plays.
  void PlayMusic(const std::string& song, float volume = DEFAULT_MUSIC_VOLUME);
  // A music request is under way: playing, paused, or waiting for the
  // player to switch music on. Lets a caller start the theme only once.
  bool MusicStarted() const;
  // Pauses the music, if a music source exists.
  void PauseMusic();
  // Resumes it, if a music source exists and CanMusic().
  void UnPauseMusic();
  // Clears the music source's clip (the music stops), if the source exists.
  void StopMusic();
  // After the player's music switch changed: resumes the music when the switch
  // is now on, else pauses it. Reads only the switch, not the configuration.
  // A request remembered while music was off plays now, if CanMusic().
  void CheckStartStopMusic();

  // ---- inspection ----
  SoundResourcesManager* rc() const { return _rc.Get(); }
  engine::AudioSource* audioSourceMusics() const { return _audioSourceMusics.Get(); }

 protected:
  // Creation step: the BaseManager step, then the child "SoundResourcesManager".
  void Awake() override;

 private:
  using ElementKey = std::pair<std::string, std::string>;  // (name, key)

  // Where every effect request ends.
  void _PlayEffect(const std::string& song, const SoundEffectSetup& setup);
  // A new child object of the manager named `name` (T's type name when empty) carrying a T.
  template <class T>
  T* CreateChild(const std::string& name);
  bool CanEffect() const;
  QVDataManager* Data() const;
  // The element of `song` with the empty key, or null.
  SoundElement* FindElement(const std::string& song);
  void PauseOrResume(const std::string& song, bool pause);

  engine::Ref<engine::AudioSource> _audioSourceMusics;
  // Keyed by (name, key) rather than their concatenation, so "Punch" + "1" and
  // "Punch1" + "" stay two effects.
  std::map<ElementKey, SoundElement> _effects;
  engine::Ref<SoundResourcesManager> _rc;
  // The last music request refused while music was off.
  std::optional<std::pair<std::string, float>> _pendingMusic;
};
