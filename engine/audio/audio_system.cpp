/*
 * Owns the world's output device and drives it twice a frame: OnInput advances its clock, and
 * OnEndOfFrame places the listener and then syncs the sources. SetDevice puts the silent device in
 * place of null, which lets the other methods use the pointer unchecked once the constructor has
 * run. Volume and listener pose are also kept here, so a replacement device starts with the
 * current settings.
 */
#include "engine/audio/audio_system.h"

#include <algorithm>

#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_silent.h"
#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/scene/scene_object.h"

namespace engine {

namespace {
AudioSystem::DeviceFactory& DefaultFactory() {
  // Built on first use, so the factory can be set at any point of startup, even from another
  // file's static initialiser.
  static AudioSystem::DeviceFactory factory;
  return factory;
}
}  // namespace

void AudioSystem::SetDefaultDeviceFactory(DeviceFactory factory) { DefaultFactory() = std::move(factory); }

AudioSystem::AudioSystem(World& world) : WorldSystem(world, SystemSlot::Audio) {
  std::unique_ptr<AudioDevice> device;
  if (const DeviceFactory& factory = DefaultFactory()) {
    device = factory();
    if (!device) log::Warning("audio: the default device factory made no device; using the silent device");
  }
  SetDevice(std::move(device));
}

AudioSystem::~AudioSystem() = default;

void AudioSystem::SetDevice(std::unique_ptr<AudioDevice> device) {
  if (!device) device = std::make_unique<SilentAudioDevice>();
  if (_device) {
    // Voices are released while their device still exists. The copy keeps the loop valid if a
    // release changes _sources.
    const std::vector<Ref<AudioSource>> sources = _sources;
    for (const auto& s : sources)
      if (AudioSource* source = s.Get()) source->ReleaseVoices(*_device);
  }
  _device = std::move(device);
  _device->SetMasterGain(_volume);
  _device->SetListener(_listenerPosition, _listenerRotation);
}

SilentAudioDevice* AudioSystem::Silent() const { return dynamic_cast<SilentAudioDevice*>(_device.get()); }

void AudioSystem::SetVolume(float volume) {
  // NaN fails the comparison and becomes 0, so it mutes.
  _volume = volume >= 0.0f ? std::min(volume, 1.0f) : 0.0f;
  _device->SetMasterGain(_volume);
}

// There is no duplicate check as there is for listeners: a source must register once, or it is
// synced twice per frame.
void AudioSystem::Register(AudioSource& source) { _sources.emplace_back(&source); }

void AudioSystem::Register(AudioListener& listener) {
  const Ref<AudioListener> ref(&listener);
  // A listener that registers again keeps its earlier place, and that place decides which one
  // UpdateListener picks.
  if (std::find(_listeners.begin(), _listeners.end(), ref) == _listeners.end()) _listeners.push_back(ref);
}

// Unscaled time keeps the device's clock running at normal speed while the game is slowed or
// paused.
void AudioSystem::OnInput() { _device->Update(GetWorld().GetTime().UnscaledDeltaTime()); }

void AudioSystem::UpdateListener() {
  AudioListener* active = nullptr;
  int activeCount = 0;
  for (const auto& l : _listeners) {
    if (!l || !l->IsActiveAndEnabled()) continue;
    if (!active) active = l.Get();
    ++activeCount;
  }
  if (activeCount > 1 && !_warnedListeners) {
    // Never reset, so the warning appears once per system and not every frame.
    _warnedListeners = true;
    log::Warning("audio: " + std::to_string(activeCount) + " active audio listeners; the world hears from '" +
                 active->Owner().Name() + "', the first enabled");
  }
  _activeListener = active;
  if (active) {
    _listenerPosition = active->GetTransform().Position();
    _listenerRotation = active->GetTransform().Rotation();
  } else {
    // Without a listener the world hears from the origin, not from the last listener's pose.
    _listenerPosition = Vec3(0.0f);
    _listenerRotation = kIdentityQuat;
  }
  _device->SetListener(_listenerPosition, _listenerRotation);
}

void AudioSystem::OnEndOfFrame() {
  // 1. Forget destroyed sources and listeners.
  std::erase_if(_sources, [](const Ref<AudioSource>& s) { return !s; });
  std::erase_if(_listeners, [](const Ref<AudioListener>& l) { return !l; });
  // 2. The listener first: custom roll-off of the sources depends on it.
  UpdateListener();
  // 3. Sources, over a copy: a sync never registers, but stay safe if one ever does.
  const std::vector<Ref<AudioSource>> sources = _sources;
  // Each Ref is resolved at its turn, so a source destroyed earlier in the loop is skipped.
  for (const auto& s : sources)
    if (AudioSource* source = s.Get()) source->Sync(*_device);
}

}  // namespace engine
