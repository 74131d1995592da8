/*
 * Plays effects and music through audio sources that are made on first use and then reused. The
 * PlayEffect overloads only fill a setup and hand it to _PlayEffect, which checks the switches,
 * finds the clip, applies the anti-repeat window and only then touches a source. Pausing, stopping
 * and fetching an effect go back to the same _effects table through FindElement. Music has a
 * single source plus _pendingMusic, which carries a refused request from PlayMusic to
 * CheckStartStopMusic. Awake must have made the clip tables' component first, or no name is found.
 */
#include "services/sound_manager.h"

#include "engine/audio/audio_registration.h"
#include "engine/core/log.h"
#include "engine/data/component_registry.h"
#include "engine/scene/world.h"
#include "foundation/register_foundation.h"
#include "services/qv_config.h"
#include "services/qv_data_manager.h"
#include "services/qv_manager.h"
#include "services/sound_resources_manager.h"

namespace {

using ClipTable = std::map<std::string, engine::AssetRef<engine::AudioClip>>;

// Null covers both an unknown name and an entry whose asset is null, so callers need only one
// test.
std::shared_ptr<const engine::AudioClip> FindClip(const ClipTable& table, const std::string& name) {
  auto it = table.find(name);
  return it == table.end() ? nullptr : it->second.asset;
}

}  // namespace

void RegisterSoundComponents() {
  static bool done = false;
  if (done) return;
  done = true;
  engine::RegisterAudioComponents();
  engine::RegisterAudioAssets();
  auto& r = engine::ComponentRegistry::Instance();
  r.Register<SoundResourcesManager>("SoundResourcesManager").Order(ORDER_SERVICES);
  r.Register<SoundManager>("SoundManager").Order(ORDER_SERVICES);
}

// ---- creation ----

void SoundManager::Awake() {
  BaseManager::Awake();
  // The empty name makes CreateChild ask the registry for the type's name, which
  // RegisterSoundComponents has set.
  _rc = CreateChild<SoundResourcesManager>("");
}

template <class T>
T* SoundManager::CreateChild(const std::string& name) {
  const std::string objectName = name.empty() ? engine::ComponentRegistry::Instance().NameOf(typeid(T)) : name;
  engine::SceneObject* child = GetWorld().CreateObject(objectName, &Owner());
  return child ? child->AddComponent<T>() : nullptr;
}

// ---- settings ----

QVDataManager* SoundManager::Data() const {
  QVManager* qv = qvManager();
  QVDataManager* data = qv ? qv->dataManager() : nullptr;
  if (!data) {
    // Static, so the error is written once per process and not once per manager, although the
    // lookup itself is repeated on every call.
    static bool told = false;
    if (!told) {
      told = true;
      engine::log::Error(
          "[SOUNDMANAGER] no QVDataManager under the services root; the player's sound switches read as on");
    }
  }
  return data;
}

bool SoundManager::CanEffect() const {
  // The configuration is tested first: with effects off there, the data manager is not looked up
  // and its absence is not reported.
  if (!Config().SoundEffect) return false;
  QVDataManager* data = Data();
  return data ? data->GetSoundEffect() : QVDataManager::DEFAULT_SOUNDEFFECT == 1;
}

bool SoundManager::CanMusic() const {
  if (!Config().SoundMusic) return false;
  QVDataManager* data = Data();
  return data ? data->GetSoundMusic() : QVDataManager::DEFAULT_SOUNDMUSIC == 1;
}

// ---- effects ----

void SoundManager::PlayEffect(const std::string& song, float volume, const std::string& key, float delta) {
  SoundEffectSetup setup;
  setup.volume = volume;
  setup.key = key;
  setup.delta = delta;
  _PlayEffect(song, setup);
}

void SoundManager::PlayEffect(const std::string& song, float volume, float pitch, const std::string& key,
                              float delta) {
  SoundEffectSetup setup;
  setup.volume = volume;
  setup.pitch = pitch;
  setup.key = key;
  setup.delta = delta;
  _PlayEffect(song, setup);
}

void SoundManager::PlayEffect(const std::string& song, float volume, float pitch, engine::SceneObject* spacialParent,
                              float spacialMaxDistance, bool loop, const std::string& key, float delta) {
  SoundEffectSetup setup;
  setup.volume = volume;
  setup.pitch = pitch;
  setup.spacialParent = spacialParent;
  setup.spacialMaxDistance = spacialMaxDistance;
  setup.loop = loop;
  setup.key = key;
  setup.delta = delta;
  _PlayEffect(song, setup);
}

void SoundManager::_PlayEffect(const std::string& song, const SoundEffectSetup& setup) {
  // Switched off: dropped before anything else, so no error either.
  if (!CanEffect()) return;
  SoundResourcesManager* rc = _rc.Get();
  const std::shared_ptr<const engine::AudioClip> clip = rc ? FindClip(rc->effects, song) : nullptr;
  if (!clip) {
    engine::log::Error(EFFECT_NOT_FOUND + song);
    return;
  }
  // Anti-repeat, in game time: a frozen time scale keeps the window shut.
  const double now = GetWorld().GetTime().GameTime();
  // Name and key together pick the source and its window, so the same effect under another key can
  // start inside this one's window.
  const ElementKey elementKey{song, setup.key};
  auto it = _effects.find(elementKey);
  // Example with delta 0.03: a start at 10.00 stores 10.03, so a request at 10.02 is dropped,
  // while one at 10.03 or later passes because the comparison is strict.
  if (it != _effects.end() && now < it->second.time) return;
  // The element's source, made on first play (or again when a destroyed 3D
  // parent took the old one with it).
  if (it == _effects.end()) it = _effects.emplace(elementKey, SoundElement{}).first;
  SoundElement& element = it->second;
  if (!element.audioSource) {
    engine::AudioSource* made = CreateChild<engine::AudioSource>(EFFECT_OBJECT_PREFIX + song);
    if (!made) return;  // the world logged why
    made->playOnAwake = false;  // it plays only when asked, never on re-activation
    element.audioSource = made;
  }
  engine::AudioSource& source = *element.audioSource;
  // Set only once a source is at hand, so a request that failed on its clip or its source does not
  // shut the window for the next one.
  element.time = now + setup.delta;
  source.volume = setup.volume;
  source.pitch = setup.pitch;
  // 3D: follows the parent from its origin, and stays 3D for later plays.
  if (engine::SceneObject* parent = setup.spacialParent.Get()) {
    engine::SceneObject& object = source.Owner();
    object.SetParent(parent, /*worldPositionStays=*/false);
    object.GetTransform().SetLocalPosition(engine::Vec3(0.0f));
    object.GetTransform().SetLocalRotation(engine::kIdentityQuat);
    source.maxDistance = setup.spacialMaxDistance;
    source.spatialBlend = 1;
    source.rolloffMode = engine::RolloffMode::Custom;
  }
  // One-shots layer on the source's earlier ones; a loop restarts its clip.
  if (!setup.loop) {
    source.PlayOneShot(clip);
  } else {
    source.SetClip(clip);
    source.loop = true;
    source.Play();
  }
}

SoundManager::SoundElement* SoundManager::FindElement(const std::string& song) {
  // Only the empty key is looked up, so pausing, stopping or fetching by name does not reach
  // copies that were played under a key of their own.
  auto it = _effects.find(ElementKey{song, ""});
  return it == _effects.end() ? nullptr : &it->second;
}

void SoundManager::PauseOrResume(const std::string& song, bool pause) {
  SoundElement* element = FindElement(song);
  if (!element) return;
  engine::AudioSource* source = element->audioSource.Get();
  // One message serves two cases: the source is gone, or its loop flag was not set by a looping
  // play.
  if (!source || !source->loop) {
    engine::log::Error(EFFECT_NOT_FOUND_OR_NOT_LOOPING + song);
    return;
  }
  if (pause) {
    source->Pause();
  } else {
    source->UnPause();
  }
}

void SoundManager::PauseEffect(const std::string& song) { PauseOrResume(song, true); }

void SoundManager::UnPauseEffect(const std::string& song) { PauseOrResume(song, false); }

void SoundManager::StopEffect(const std::string& song) {
  SoundElement* element = FindElement(song);
  if (!element) {
    engine::log::Error(EFFECT_NOT_FOUND + song);
    return;
  }
  // A source taken by its destroyed 3D parent has stopped already.
  if (engine::AudioSource* source = element->audioSource.Get()) source->Stop();
}

engine::Ref<engine::AudioSource> SoundManager::GetEffectAudioSource(const std::string& song) {
  SoundElement* element = FindElement(song);
  if (!element || !element->audioSource) {
    engine::log::Error(EFFECT_NOT_FOUND + song);
    return {};
  }
  return element->audioSource;
}

// ---- music ----

void SoundManager::PlayMusic(const std::string& song, float volume) {
  // Music off: remembered, so switching music back on can start it.
  if (!CanMusic()) {
    // Replaces any earlier refused request, so only the latest song and volume are kept.
    _pendingMusic.emplace(song, volume);
    return;
  }
  // Cleared before the clip is looked up, so a name that turns out to be unknown is not tried
  // again by CheckStartStopMusic.
  _pendingMusic.reset();
  // The source is made before the name is checked. After an unknown name it can therefore exist
  // without a clip, which is why MusicStarted tests the clip and not just the source.
  if (!_audioSourceMusics) {
    engine::AudioSource* made = CreateChild<engine::AudioSource>(MUSIC_OBJECT);
    if (!made) return;  // the world logged why
    made->playOnAwake = false;
    made->loop = true;
    _audioSourceMusics = made;
  }
  SoundResourcesManager* rc = _rc.Get();
  const std::shared_ptr<const engine::AudioClip> clip = rc ? FindClip(rc->musics, song) : nullptr;
  if (!clip) {
    engine::log::Error(MUSIC_NOT_FOUND + song);
    return;
  }
  _audioSourceMusics->SetClip(clip);
  _audioSourceMusics->volume = volume;
  _audioSourceMusics->Play();
}

bool SoundManager::MusicStarted() const {
  if (_pendingMusic) return true;
  const engine::AudioSource* music = _audioSourceMusics.Get();
  // Pausing keeps the clip, so paused music still counts as started; StopMusic removes it, and the
  // answer becomes false.
  return music && music->Clip();
}

void SoundManager::PauseMusic() {
  if (engine::AudioSource* music = _audioSourceMusics.Get()) music->Pause();
}

void SoundManager::UnPauseMusic() {
  engine::AudioSource* music = _audioSourceMusics.Get();
  // CanMusic is asked again because the music may have been switched off while it was paused.
  if (music && CanMusic()) music->UnPause();
}

void SoundManager::StopMusic() {
  // A stop also cancels a remembered request; otherwise turning the switch on later would start
  // music that had been stopped.
  _pendingMusic.reset();
  if (engine::AudioSource* music = _audioSourceMusics.Get()) music->SetClip(nullptr);
}

void SoundManager::CheckStartStopMusic() {
  QVDataManager* data = Data();
  const bool on = data ? data->GetSoundMusic() : QVDataManager::DEFAULT_SOUNDMUSIC == 1;
  if (on && _pendingMusic && CanMusic()) {
    // This must stay a copy. PlayMusic takes the song by reference and resets _pendingMusic before
    // using it, so a reference into the optional would dangle.
    const auto [song, volume] = *_pendingMusic;
    PlayMusic(song, volume);
    return;
  }
  engine::AudioSource* music = _audioSourceMusics.Get();
  if (!music) return;
  if (on) {
    music->UnPause();
  } else {
    music->Pause();
  }
}
