/*
 * Turns the component's fields and calls into voices on the world's audio device: one for the
 * source's own clip and one per one-shot. Starting a sound acquires a voice, sets its clip, pushes
 * the settings and plays it. Sync later pushes fresh settings to voices still in use and destroys
 * stopped ones, so a stored id lasts only as long as its sound. Stop, disabling and destruction
 * release every voice at once.
 */
#include "engine/audio/audio_source.h"

#include <algorithm>

#include "engine/audio/audio_system.h"
#include "engine/core/log.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/world.h"

namespace engine {

namespace {
float Unit(float v) { return v >= 0.0f ? std::min(v, 1.0f) : 0.0f; }
}  // namespace

AudioDevice& AudioSource::Device() {
  AudioSystem& system = GetWorld().GetSystem<AudioSystem>();
  // Registration waits for the first sound, so a source that never plays adds no work to the
  // system; the flag keeps it from registering twice.
  if (!_registered) {
    _registered = true;
    system.Register(*this);
  }
  return system.Device();
}

AudioDevice* AudioSource::ExistingDevice() const {
  // With no voices there is nothing to act on, so Stop or Pause on an idle source ends here
  // without looking up the system.
  if (!_voice && _oneShots.empty()) return nullptr;
  AudioSystem* system = GetWorld().FindSystem<AudioSystem>();
  return system ? &system->Device() : nullptr;
}

bool AudioSource::CanStart(const char* what) const {
  if (IsActiveAndEnabled()) return true;
  log::Warning(std::string("audio: ") + what + " on the AudioSource of '" + Owner().Name() +
               "' is ignored: the source is disabled or its object inactive");
  return false;
}

VoiceSpatial AudioSource::Spatial() const {
  VoiceSpatial s;
  s.position = GetTransform().Position();
  s.spatialBlend = spatialBlend;
  s.minDistance = minDistance;
  s.maxDistance = maxDistance;
  s.rolloff = rolloffMode;
  // The device takes a single gain, not a curve, so the curve is evaluated here at distance /
  // maxDistance. With the default curve, 125 m of 500 m is 0.25 and gives gain 0.75. The 0.01
  // floor prevents division by zero, and without an audio system the listener counts as being at
  // the origin.
  if (rolloffMode == RolloffMode::Custom) {
    const AudioSystem* system = GetWorld().FindSystem<AudioSystem>();
    const Vec3 listener = system ? system->ListenerPosition() : Vec3(0.0f);
    const float maxD = maxDistance > 0.01f ? maxDistance : 0.01f;
    s.customGain = EvaluateRolloffCurve(rolloffCurve, glm::length(s.position - listener) / maxD);
  }
  return s;
}

void AudioSource::Push(AudioDevice& device, VoiceId voice, float scale, bool looping) const {
  // Mute sends gain 0 instead of stopping, so the position keeps advancing. Volume 0.8 with scale
  // 0.5 gives 0.4.
  device.SetGain(voice, mute ? 0.0f : Unit(volume) * scale);
  device.SetPitch(voice, pitch);
  device.SetLooping(voice, looping);
  device.SetSpatial(voice, Spatial());
}

void AudioSource::SetClip(std::shared_ptr<const AudioClip> newClip) {
  // Compares pointers: setting the same clip again does not cut the sound, while another object
  // with equal samples does.
  if (newClip == clip.asset) return;
  clip.asset = std::move(newClip);
  if (AudioDevice* device = ExistingDevice()) ReleaseClipVoice(*device);
}

void AudioSource::Play() {
  if (!CanStart("Play()")) return;
  if (!clip) {
    log::Warning("audio: Play() on the AudioSource of '" + Owner().Name() + "' has no clip to play");
    return;
  }
  AudioDevice& device = Device();
  // A voice the device still knows is reused, so calling Play again restarts the sound on it. A
  // new voice has no clip yet, so _voiceClip is reset to force the SetClip below.
  if (!device.IsVoice(_voice)) {
    _voice = device.CreateVoice();
    _voiceClip.reset();
    if (!_voice) return;  // the device logged the shortage
  }
  if (_voiceClip != clip.asset) {
    device.SetClip(_voice, clip.asset);
    _voiceClip = clip.asset;
  }
  // Settings go in before the start, so the sound begins with them and the silent device records
  // the right values.
  Push(device, _voice, 1.0f, loop);
  device.Play(_voice, PlayKind::Clip);
}

void AudioSource::PlayOneShot(std::shared_ptr<const AudioClip> oneShotClip, float volumeScale) {
  if (!CanStart("PlayOneShot()")) return;
  if (!oneShotClip) {
    log::Error("audio: PlayOneShot() on the AudioSource of '" + Owner().Name() + "' was given no clip");
    return;
  }
  AudioDevice& device = Device();
  const VoiceId voice = device.CreateVoice();
  if (!voice) return;  // the device logged the shortage
  // The clamped scale is stored with the voice, because Sync multiplies it with the current volume
  // again on later frames.
  const float scale = Unit(volumeScale);
  device.SetClip(voice, std::move(oneShotClip));
  Push(device, voice, scale, false);
  device.Play(voice, PlayKind::OneShot);
  _oneShots.push_back({voice, scale});
}

void AudioSource::Pause() {
  AudioDevice* device = ExistingDevice();
  if (!device) return;
  device->Pause(_voice);
  for (const OneShot& s : _oneShots) device->Pause(s.voice);
}

void AudioSource::UnPause() {
  AudioDevice* device = ExistingDevice();
  if (!device) return;
  device->Resume(_voice);
  for (const OneShot& s : _oneShots) device->Resume(s.voice);
}

void AudioSource::Stop() {
  if (AudioDevice* device = ExistingDevice()) ReleaseVoices(*device);
}

bool AudioSource::IsPlaying() const {
  AudioDevice* device = ExistingDevice();
  if (!device) return false;
  // _voice is null when only one-shots remain; it then does not report Playing and the one-shots
  // decide.
  if (device->State(_voice) == VoiceState::Playing) return true;
  return std::any_of(_oneShots.begin(), _oneShots.end(),
                     [&](const OneShot& s) { return device->State(s.voice) == VoiceState::Playing; });
}

bool AudioSource::IsPaused() const {
  AudioDevice* device = ExistingDevice();
  return device && device->State(_voice) == VoiceState::Paused;
}

double AudioSource::Time() const {
  AudioDevice* device = ExistingDevice();
  return device ? device->PlaybackTime(_voice) : 0.0;
}

std::vector<VoiceId> AudioSource::OneShotVoices() const {
  std::vector<VoiceId> out;
  for (const OneShot& s : _oneShots) out.push_back(s.voice);
  return out;
}

void AudioSource::OnEnable() {
  // Checking the clip first avoids Play's warning each time a source without one is enabled.
  if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::OnDestroy() { Stop(); }

void AudioSource::OnApplicationPause(bool paused) {
  AudioDevice* device = ExistingDevice();
  if (!device) return;
  if (paused) {
    // Only what is playing now, so a sound the game paused itself stays paused.
    std::vector<VoiceId> voices = OneShotVoices();
    // _voice may be null here; the Playing test below skips it.
    voices.push_back(_voice);
    for (VoiceId v : voices) {
      if (device->State(v) != VoiceState::Playing) continue;
      device->Pause(v);
      _pausedByApplication.push_back(v);
    }
  } else {
    for (VoiceId v : _pausedByApplication) device->Resume(v);
    _pausedByApplication.clear();
  }
}

void AudioSource::ReleaseClipVoice(AudioDevice& device) {
  device.DestroyVoice(_voice);
  _voice = {};
  _voiceClip.reset();
}

// Also forgets the voices paused by the application, so its return does not try to resume
// destroyed ones.
void AudioSource::ReleaseVoices(AudioDevice& device) {
  ReleaseClipVoice(device);
  for (const OneShot& s : _oneShots) device.DestroyVoice(s.voice);
  _oneShots.clear();
  _pausedByApplication.clear();
}

void AudioSource::Sync(AudioDevice& device) {
  if (_voice) {
    // A clip replaced or cleared through the field stops the sound, as SetClip does.
    if (_voiceClip != clip.asset || device.State(_voice) == VoiceState::Stopped) {
      // A finished sound gives its voice back here; a paused one is not Stopped and keeps it.
      ReleaseClipVoice(device);
    } else {
      Push(device, _voice, 1.0f, loop);
    }
  }
  for (OneShot& s : _oneShots) {
    if (device.State(s.voice) == VoiceState::Stopped) {
      device.DestroyVoice(s.voice);
      // Finished one-shots are only marked with a null id here and erased after the loop, since
      // erasing during it would invalidate the iteration.
      s.voice = {};
    } else {
      Push(device, s.voice, s.scale, false);
    }
  }
  std::erase_if(_oneShots, [](const OneShot& s) { return !s.voice; });
}

}  // namespace engine
