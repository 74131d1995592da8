#pragma once
// AudioSource: a component that plays clips from its scene object.
//
// Its own clip plays with Play() (looping when `loop`); PlayOneShot layers
// further clips on top, each on a voice of its own, so several overlap and none
// cuts off another. Settings are plain fields, read when a sound starts and
// again at the end of every frame, so a change (volume, pitch, loop, position,
// 3D settings) reaches sounds already playing within the frame; one-shots
// follow the source's volume and pitch too. Sounds play in real time (the
// world's time scale does not slow them).
//
// Life cycle:
//   enable      with playOnAwake and a clip, Play() (every time it is enabled)
//   disable     the object deactivating, or the component disabled: every sound
//               of the source stops, as on Stop(); it does not resume later
//   destroy     every sound stops with the component (Destroy: at the end of the frame)
//   app pause   sounds playing are paused and resume with the application
// A source on an inactive object, or disabled, cannot start sounds: Play and
// PlayOneShot write a warning and do nothing.
#include <memory>
#include <span>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_device.h"
#include "engine/audio/audio_spatial.h"
#include "engine/data/field_traits.h"
#include "engine/scene/component.h"

namespace engine {

class AudioSystem;

class AudioSource : public Component {
 public:
  // ---- configurable fields (templates read them by these names) ----
  AssetRef<AudioClip> clip;  // what Play() plays; replacing or clearing it stops that sound
  float volume = 1;          // [0, 1], clamped
  float pitch = 1;           // playback rate, (0, 10]; 2 is an octave up and twice as fast
  bool loop = false;         // Play() repeats the clip until stopped
  bool playOnAwake = true;   // play the clip whenever the component becomes enabled
  bool mute = false;         // keeps playing at gain 0
  float spatialBlend = 0;    // [0, 1]: 0 2D (no roll-off), 1 fully 3D at the object's position
  float minDistance = 1;     // metres: full volume inside it. [Limit: > 0]
  float maxDistance = 500;   // metres: where roll-off ends (linear and custom reach their end value)
  RolloffMode rolloffMode = RolloffMode::Logarithmic;
  // Custom roll-off: keys (distance / maxDistance, gain), increasing distance.
  // The default fades in a straight line to silence at maxDistance.
  std::vector<Vec2> rolloffCurve{{0.0f, 1.0f}, {1.0f, 0.0f}};

  const std::shared_ptr<const AudioClip>& Clip() const { return clip.asset; }
  // Sets the clip at run time; a different clip stops the one playing (not one-shots).
  void SetClip(std::shared_ptr<const AudioClip> newClip);

  // Starts the clip from its beginning (also when playing or paused). Without a
  // clip, writes a warning naming the object.
  void Play();
  // Plays `oneShotClip` once on top of whatever plays, at volume x volumeScale
  // ([0, 1], clamped). Stop() and Pause() act on one-shots too.
  void PlayOneShot(std::shared_ptr<const AudioClip> oneShotClip, float volumeScale = 1);
  // Pauses every sound of the source, keeping its position.
  void Pause();
  // Resumes what Pause() paused.
  void UnPause();
  // Stops every sound of the source, one-shots included.
  void Stop();

  // Whether any sound of the source (its clip or a one-shot) is playing; false when paused.
  bool IsPlaying() const;
  // Whether the clip started by Play() is paused.
  bool IsPaused() const;
  // Position of the clip started by Play(), seconds of clip time; 0 when it is not playing.
  double Time() const;
  // One-shots still sounding (playing or paused).
  int OneShotCount() const { return static_cast<int>(_oneShots.size()); }

  // The voice of the clip started by Play() (null when none), for inspection.
  VoiceId ClipVoice() const { return _voice; }
  std::vector<VoiceId> OneShotVoices() const;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void OnApplicationPause(bool paused) override;

 private:
  friend class AudioSystem;
  struct OneShot {
    VoiceId voice;
    float scale = 1;
  };

  // The world's device, registering this source for end-of-frame updates.
  AudioDevice& Device();
  // The device when this source has voices on it, else null (never creates one).
  AudioDevice* ExistingDevice() const;
  bool CanStart(const char* what) const;
  void Push(AudioDevice& device, VoiceId voice, float scale, bool looping) const;
  VoiceSpatial Spatial() const;
  void ReleaseClipVoice(AudioDevice& device);
  void ReleaseVoices(AudioDevice& device);
  // End of frame: settings and position to every voice; finished voices back to the pool.
  void Sync(AudioDevice& device);

  VoiceId _voice;
  std::shared_ptr<const AudioClip> _voiceClip;  // the clip set on _voice
  std::vector<OneShot> _oneShots;
  std::vector<VoiceId> _pausedByApplication;
  bool _registered = false;
};

// Roll-off modes in templates: "Logarithmic", "Linear", "Custom", or 0, 1, 2.
template <>
struct FieldTraits<RolloffMode> {
  static std::string Kind() { return "roll-off mode (\"Logarithmic\", \"Linear\" or \"Custom\")"; }
  static bool Read(const nlohmann::json& j, RolloffMode& out, FieldContext&, std::string& error) {
    for (RolloffMode m : {RolloffMode::Logarithmic, RolloffMode::Linear, RolloffMode::Custom}) {
      if ((j.is_string() && j.get<std::string>() == ToString(m)) ||
          (j.is_number_integer() && j.get<int64_t>() == static_cast<int64_t>(m))) {
        out = m;
        return true;
      }
    }
    error = "expected \"Logarithmic\", \"Linear\" or \"Custom\" (or 0, 1, 2)";
    return false;
  }
};

}  // namespace engine
