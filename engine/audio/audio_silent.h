#pragma once
// SilentAudioDevice: plays nothing, records every start and simulates playback
// time, so tests and headless runs see exactly what the game would have heard.
//
// Playback time follows the real time handed to Update (the world's unscaled
// frame time): a playing voice advances by dt * pitch seconds of clip time per
// update; a non-looping one stops on reaching the clip's duration, a looping
// one wraps. A paused voice does not advance. A voice started during a frame
// first advances in the next frame's Update.
#include <optional>
#include <string>
#include <vector>

#include "engine/audio/audio_device.h"
#include "engine/audio/voice_table.h"

namespace engine {

// One start of a voice, as it was when it started.
struct PlayRecord {
  std::string clip;   // the clip's name
  float volume = 1;   // the voice's gain: source volume x one-shot scale (0 when muted)
  float pitch = 1;
  bool loop = false;
  bool oneShot = false;
  float spatialBlend = 0;
  double time = 0;    // device clock when it started, seconds (see Clock())
  VoiceId voice;
};

// A voice's present settings and state.
struct VoiceSnapshot {
  std::shared_ptr<const AudioClip> clip;
  float gain = 1;
  float pitch = 1;
  bool looping = false;
  VoiceSpatial spatial;
  VoiceState state = VoiceState::Stopped;
  PlayKind kind = PlayKind::Clip;
  double playbackTime = 0;
  // What the listener would hear: gain x spatial gain x master gain.
  float audibleGain = 1;
};

class SilentAudioDevice final : public AudioDevice {
 public:
  explicit SilentAudioDevice(const AudioDeviceOptions& options = {});

  std::string Name() const override { return "silent"; }
  VoiceId CreateVoice() override;
  void DestroyVoice(VoiceId voice) override;
  bool IsVoice(VoiceId voice) const override { return _voices.Find(voice) != nullptr; }
  int VoiceCount() const override { return _voices.Count(); }
  void SetClip(VoiceId voice, std::shared_ptr<const AudioClip> clip) override;
  void SetGain(VoiceId voice, float gain) override;
  void SetPitch(VoiceId voice, float pitch) override;
  void SetLooping(VoiceId voice, bool looping) override;
  void SetSpatial(VoiceId voice, const VoiceSpatial& spatial) override;
  void Play(VoiceId voice, PlayKind kind = PlayKind::Clip) override;
  void Pause(VoiceId voice) override;
  void Resume(VoiceId voice) override;
  void Stop(VoiceId voice) override;
  VoiceState State(VoiceId voice) const override;
  double PlaybackTime(VoiceId voice) const override;
  void SetListener(const Vec3& position, const Quat& rotation) override;
  void SetMasterGain(float gain) override;
  float MasterGain() const override { return _masterGain; }
  void Update(double realDeltaSeconds) override;

  // ---- inspection ----
  // Every start since construction or ClearPlays, oldest first.
  const std::vector<PlayRecord>& Plays() const { return _plays; }
  void ClearPlays() { _plays.clear(); }
  // Starts of clips with that name.
  int PlayCount(const std::string& clipName) const;
  // A voice's state, or nothing for a null or stale id.
  std::optional<VoiceSnapshot> Inspect(VoiceId voice) const;
  // Snapshots of the voices that are playing now.
  std::vector<VoiceSnapshot> PlayingVoices() const;
  // Seconds of real time handed to Update so far.
  double Clock() const { return _clock; }
  Vec3 ListenerPosition() const { return _listenerPosition; }
  Quat ListenerRotation() const { return _listenerRotation; }

 private:
  struct Voice {
    std::shared_ptr<const AudioClip> clip;
    float gain = 1;
    float pitch = 1;
    bool looping = false;
    VoiceSpatial spatial;
    VoiceState state = VoiceState::Stopped;
    PlayKind kind = PlayKind::Clip;
    double time = 0;
  };
  VoiceSnapshot Snapshot(const Voice& v) const;

  VoiceTable<Voice> _voices;
  std::vector<PlayRecord> _plays;
  double _clock = 0;
  float _masterGain = 1;
  Vec3 _listenerPosition{0.0f};
  Quat _listenerRotation = kIdentityQuat;
  bool _shortageLogged = false;
};

}  // namespace engine
