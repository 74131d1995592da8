#pragma once
// OpenAlAudioDevice: sound output through OpenAL Soft.
//
// One ALC device and context per instance. Each clip is uploaded once into an
// OpenAL buffer shared by every voice that plays it; the buffer is freed after
// the last voice lets go and the clip itself is gone. Voices are pooled OpenAL
// sources, created on demand up to AudioDeviceOptions::maxVoices and reused.
//
// Loudness and direction follow audio_spatial.h, computed here each time a
// voice, the listener or the mix changes: OpenAL's own distance model is off
// and each source sits listener-relative on a unit vector, so OpenAL only pans.
// This keeps spatial blend and custom curves exact and the same as the silent
// device reports. No Doppler shift (voices carry no velocity).
//
// On a machine without sound hardware Open fails; OpenAL Soft's `null` backend
// (ALSOFT_DRIVERS=null, set before the first OpenAL call of the process) opens
// anyway and mixes to nowhere, and its `wave` backend writes the mix to the file
// named by an ALSOFT_CONF file.
#include <memory>
#include <string>

#include "engine/audio/audio_device.h"

namespace engine {

class OpenAlAudioDevice final : public AudioDevice {
 public:
  // Opens `options.deviceName` (or the default output). Null with `error` set
  // ("OpenAL Soft could not open ...") when no device or context can be made;
  // writes no log line (OpenBestAudioDevice does).
  static std::unique_ptr<OpenAlAudioDevice> Open(const AudioDeviceOptions& options, std::string& error);
  ~OpenAlAudioDevice() override;

  std::string Name() const override;
  VoiceId CreateVoice() override;
  void DestroyVoice(VoiceId voice) override;
  bool IsVoice(VoiceId voice) const override;
  int VoiceCount() const override;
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
  float MasterGain() const override;
  // Frees buffers nobody uses any more, reports OpenAL errors and a lost device.
  void Update(double realDeltaSeconds) override;

  // OpenAL buffers alive now: one per clip in use (or cached while the clip lives).
  int BufferCount() const;

 private:
  struct Impl;
  explicit OpenAlAudioDevice(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> _impl;
};

}  // namespace engine
