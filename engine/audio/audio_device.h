#pragma once
// AudioDevice: what the engine needs from a sound output, behind one small
// interface. Implementations: OpenAlAudioDevice (audio_openal.h, the desktop
// game) and SilentAudioDevice (audio_silent.h, tests and headless runs, records
// what was played).
//
// A voice plays one clip at a time with its own gain, pitch, looping and
// spatial settings; AudioSource components own voices through VoiceIds. Voices
// come from a fixed-size pool, so several one-shots overlap without creating
// device objects per play. Main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_spatial.h"
#include "engine/core/math.h"

namespace engine {

// Handle to a voice: {slot, generation}; zero is null. Destroying a voice bumps
// its slot's generation, so an old id reads as stale and every call with it is
// ignored (State() reads Stopped).
struct VoiceId {
  uint32_t slot = 0;
  uint32_t generation = 0;
  bool IsNull() const { return generation == 0; }
  explicit operator bool() const { return !IsNull(); }
  bool operator==(const VoiceId&) const = default;
};

enum class VoiceState { Stopped, Playing, Paused };
const char* ToString(VoiceState state);

// Why a voice is started: a source's own clip, or a one-shot layered on it.
// Devices treat both alike; the silent device records it.
enum class PlayKind { Clip, OneShot };

struct AudioDeviceOptions {
  // OpenAL output device name; empty for the system default.
  std::string deviceName;
  // Voices that may exist at once. [Limit: >= 1]
  int maxVoices = 128;
};

class AudioDevice {
 public:
  virtual ~AudioDevice() = default;

  // For log lines: "OpenAL Soft (device)", "silent".
  virtual std::string Name() const = 0;

  // ---- voices ----
  // A stopped voice without a clip: gain 1, pitch 1, not looping, 2D. Null when
  // the pool is exhausted (one warning per shortage, not per request).
  virtual VoiceId CreateVoice() = 0;
  // Stops the voice and returns it to the pool. Null and stale ids are ignored.
  virtual void DestroyVoice(VoiceId voice) = 0;
  virtual bool IsVoice(VoiceId voice) const = 0;
  // Voices in use now.
  virtual int VoiceCount() const = 0;

  // The clip the voice plays; stops the voice. Null clears it.
  virtual void SetClip(VoiceId voice, std::shared_ptr<const AudioClip> clip) = 0;
  // Linear gain [0, 1] before roll-off and the master gain; clamped.
  virtual void SetGain(VoiceId voice, float gain) = 0;
  // Playback rate, 1 normal, 2 an octave up and twice as fast. Values <= 0 (or
  // NaN) are taken as 0.01; at most 10.
  virtual void SetPitch(VoiceId voice, float pitch) = 0;
  virtual void SetLooping(VoiceId voice, bool looping) = 0;
  virtual void SetSpatial(VoiceId voice, const VoiceSpatial& spatial) = 0;

  // Starts the clip from its beginning (also when playing or paused). Without a
  // clip the voice stays stopped.
  virtual void Play(VoiceId voice, PlayKind kind = PlayKind::Clip) = 0;
  // Playing -> paused, keeping the position; otherwise nothing.
  virtual void Pause(VoiceId voice) = 0;
  // Paused -> playing from where it paused; otherwise nothing.
  virtual void Resume(VoiceId voice) = 0;
  // Stops and rewinds.
  virtual void Stop(VoiceId voice) = 0;
  // A non-looping clip becomes Stopped by itself after Duration() / pitch seconds.
  virtual VoiceState State(VoiceId voice) const = 0;
  // Position in the clip, seconds of clip time (0 when stopped).
  virtual double PlaybackTime(VoiceId voice) const = 0;

  // ---- listener and mix ----
  // Where the voices are heard from; rotation turns the listener's forward (+Z)
  // and up (+Y) into the world.
  virtual void SetListener(const Vec3& position, const Quat& rotation) = 0;
  // Gain applied to everything, [0, 1]; clamped.
  virtual void SetMasterGain(float gain) = 0;
  virtual float MasterGain() const = 0;

  // Once per frame, with the frame's real time in seconds (>= 0). Sound plays in
  // real time: the world's time scale neither slows nor freezes it.
  virtual void Update(double realDeltaSeconds) = 0;
};

// The device the desktop game wants: OpenAL Soft when a sound device opens,
// otherwise the silent device, with one warning line giving the reason. On
// success one info line names the device.
std::unique_ptr<AudioDevice> OpenBestAudioDevice(const AudioDeviceOptions& options = {});

}  // namespace engine
