#pragma once
// AudioSystem: the world's sound output and the per-frame upkeep of its
// sources and listener.
//
//   auto& audio = world.GetSystem<AudioSystem>();
//   audio.SetDevice(std::make_unique<SilentAudioDevice>());   // tests
//   AudioSystem::SetDefaultDeviceFactory([] { return OpenBestAudioDevice(); });  // the app, once
//
// Frame phases it takes part in:
//   input        the device's clock advances by the frame's real time (the
//                silent device ends clips here)
//   end of frame the listener follows the active AudioListener; every source's
//                voices follow their object and settings; finished voices go
//                back to the pool. After LateUpdate, so cameras have moved.
#include <functional>
#include <memory>
#include <vector>

#include "engine/audio/audio_device.h"
#include "engine/core/ref.h"
#include "engine/scene/world.h"

namespace engine {

class AudioSource;
class AudioListener;
class SilentAudioDevice;

class AudioSystem final : public WorldSystem {
 public:
  using DeviceFactory = std::function<std::unique_ptr<AudioDevice>()>;

  // How systems created from now on get their device. Null (the default) gives
  // each a SilentAudioDevice. The desktop game passes OpenBestAudioDevice.
  static void SetDefaultDeviceFactory(DeviceFactory factory);

  // Opens its device at once, from the default factory.
  explicit AudioSystem(World& world);
  ~AudioSystem() override;

  AudioDevice& Device() { return *_device; }
  const AudioDevice& Device() const { return *_device; }
  // Replaces the device; every sound on the old one stops. Null means silent.
  void SetDevice(std::unique_ptr<AudioDevice> device);
  // The device, when it is the silent one; null otherwise.
  SilentAudioDevice* Silent() const;

  // Master volume of the world, [0, 1].
  float Volume() const { return _volume; }
  void SetVolume(float volume);

  // Where the world hears from, as of the last end of frame.
  Vec3 ListenerPosition() const { return _listenerPosition; }
  Quat ListenerRotation() const { return _listenerRotation; }
  // The listener in use as of the last end of frame; empty when none.
  Ref<AudioListener> ActiveListener() const { return _activeListener; }

  void OnInput() override;
  void OnEndOfFrame() override;

 private:
  friend class AudioSource;
  friend class AudioListener;
  void Register(AudioSource& source);
  void Register(AudioListener& listener);
  void UpdateListener();

  std::unique_ptr<AudioDevice> _device;
  std::vector<Ref<AudioSource>> _sources;      // sources that ever had a voice
  std::vector<Ref<AudioListener>> _listeners;  // in the order they were enabled
  Ref<AudioListener> _activeListener;
  Vec3 _listenerPosition{0.0f};
  Quat _listenerRotation = kIdentityQuat;
  float _volume = 1;
  bool _warnedListeners = false;
};

}  // namespace engine
