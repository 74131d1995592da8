/*
 * Simulates playback without output: calls edit plain per-voice records, and Update alone moves
 * time forward. A voice is acquired, given a clip and settings, then played; Play logs the
 * settings as they stand, so they must be set first to show in the record. Ids the voice table
 * does not find are ignored by the setters and answered with stopped or zero by the queries.
 * Master gain and listener position matter only when a snapshot works out its audible gain.
 */
#include "engine/core/bounded_journal.h"
#include "engine/audio/audio_silent.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"

namespace engine {

namespace {
// NaN fails the comparison and becomes 0, which std::clamp would let through; 1.5 becomes 1.
float ClampGain(float g) { return g >= 0.0f ? std::min(g, 1.0f) : 0.0f; }
// The 0.01 floor also catches NaN, zero and negatives, so a playing voice always moves forward; 12
// becomes 10.
float ClampPitch(float p) { return p > 0.01f ? std::min(p, 10.0f) : 0.01f; }
}  // namespace

SilentAudioDevice::SilentAudioDevice(const AudioDeviceOptions& options) : _voices(options.maxVoices) {}

VoiceId SilentAudioDevice::CreateVoice() {
  VoiceId id = _voices.Acquire();
  if (!id && !_shortageLogged) {
    // Warns once per shortage; the flag holds until DestroyVoice frees a voice, so repeated
    // attempts do not flood the log.
    _shortageLogged = true;
    log::Warning("audio: all " + std::to_string(_voices.Capacity()) + " voices of the silent device are in use");
  }
  return id;
}

// Clears the record before giving the slot back, so an idle slot does not keep the clip alive.
void SilentAudioDevice::DestroyVoice(VoiceId voice) {
  Voice* v = _voices.Find(voice);
  if (!v) return;
  *v = Voice{};
  _voices.Release(voice);
  _shortageLogged = false;
}

void SilentAudioDevice::SetClip(VoiceId voice, std::shared_ptr<const AudioClip> clip) {
  if (Voice* v = _voices.Find(voice)) {
    v->clip = std::move(clip);
    v->state = VoiceState::Stopped;
    v->time = 0;
  }
}

void SilentAudioDevice::SetGain(VoiceId voice, float gain) {
  if (Voice* v = _voices.Find(voice)) v->gain = ClampGain(gain);
}

void SilentAudioDevice::SetPitch(VoiceId voice, float pitch) {
  if (Voice* v = _voices.Find(voice)) v->pitch = ClampPitch(pitch);
}

void SilentAudioDevice::SetLooping(VoiceId voice, bool looping) {
  if (Voice* v = _voices.Find(voice)) v->looping = looping;
}

void SilentAudioDevice::SetSpatial(VoiceId voice, const VoiceSpatial& spatial) {
  if (Voice* v = _voices.Find(voice)) v->spatial = spatial;
}

void SilentAudioDevice::Play(VoiceId voice, PlayKind kind) {
  Voice* v = _voices.Find(voice);
  if (!v || !v->clip) return;
  v->state = VoiceState::Playing;
  v->kind = kind;
  v->time = 0;
  // The blend is clamped here because SetSpatial stores it as given.
  AppendBounded(_plays, PlayRecord{v->clip->Name(), v->gain, v->pitch, v->looping, kind == PlayKind::OneShot,
                    std::clamp(v->spatial.spatialBlend, 0.0f, 1.0f), _clock, voice});
}

void SilentAudioDevice::Pause(VoiceId voice) {
  Voice* v = _voices.Find(voice);
  if (v && v->state == VoiceState::Playing) v->state = VoiceState::Paused;
}

void SilentAudioDevice::Resume(VoiceId voice) {
  Voice* v = _voices.Find(voice);
  if (v && v->state == VoiceState::Paused) v->state = VoiceState::Playing;
}

void SilentAudioDevice::Stop(VoiceId voice) {
  if (Voice* v = _voices.Find(voice)) {
    v->state = VoiceState::Stopped;
    v->time = 0;
  }
}

VoiceState SilentAudioDevice::State(VoiceId voice) const {
  const Voice* v = _voices.Find(voice);
  return v ? v->state : VoiceState::Stopped;
}

double SilentAudioDevice::PlaybackTime(VoiceId voice) const {
  const Voice* v = _voices.Find(voice);
  return v ? v->time : 0.0;
}

void SilentAudioDevice::SetListener(const Vec3& position, const Quat& rotation) {
  _listenerPosition = position;
  _listenerRotation = rotation;
}

void SilentAudioDevice::SetMasterGain(float gain) { _masterGain = ClampGain(gain); }

void SilentAudioDevice::Update(double dt) {
  // The negated test also rejects NaN, which would otherwise stay in the clock for good.
  if (!(dt > 0.0)) return;
  _clock += dt;
  _voices.ForEachInUse([dt](VoiceId, Voice& v) {
    if (v.state != VoiceState::Playing || !v.clip) return;
    const double duration = v.clip->Duration();
    // At pitch 2 a dt of 0.5 adds 1 second, so a voice at 2.5 in a 3-second clip reaches 3.5:
    // looping, it wraps to 0.5; otherwise it stops at 0.
    v.time += dt * v.pitch;
    if (v.time < duration) return;
    if (v.looping) {
      // A long frame can pass the end several times, so one subtraction would not do: 7.5 in a
      // 3-second clip gives 1.5.
      v.time = std::fmod(v.time, duration);
    } else {
      v.state = VoiceState::Stopped;
      v.time = 0;
    }
  });
}

int SilentAudioDevice::PlayCount(const std::string& clipName) const {
  return static_cast<int>(
      std::count_if(_plays.begin(), _plays.end(), [&](const PlayRecord& r) { return r.clip == clipName; }));
}

VoiceSnapshot SilentAudioDevice::Snapshot(const Voice& v) const {
  VoiceSnapshot s{v.clip, v.gain, v.pitch, v.looping, v.spatial, v.state, v.kind, v.time, 0.0f};
  // For example, gain 0.5, spatial gain 0.5 and master gain 0.8 give 0.2.
  s.audibleGain = v.gain * SpatialGain(v.spatial, _listenerPosition) * _masterGain;
  return s;
}

std::optional<VoiceSnapshot> SilentAudioDevice::Inspect(VoiceId voice) const {
  const Voice* v = _voices.Find(voice);
  if (!v) return std::nullopt;
  return Snapshot(*v);
}

std::vector<VoiceSnapshot> SilentAudioDevice::PlayingVoices() const {
  std::vector<VoiceSnapshot> out;
  _voices.ForEachInUse([&](VoiceId, const Voice& v) {
    if (v.state == VoiceState::Playing) out.push_back(Snapshot(v));
  });
  return out;
}

}  // namespace engine
