// OpenAL Soft device.
//   [SECTION] helpers: clamps, error names
//   [SECTION] Impl: context binding, shared buffers, voice state to OpenAL
//   [SECTION] opening and closing
//   [SECTION] voices
//   [SECTION] listener, mix, frame upkeep
#include "engine/audio/audio_openal.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include "engine/audio/voice_table.h"
#include "engine/core/log.h"

namespace engine {

namespace {

// ---- [SECTION] helpers ----

float ClampGain(float g) { return g >= 0.0f ? std::min(g, 1.0f) : 0.0f; }
// Written as "greater than" so that NaN fails the test and becomes 0.01; 12 becomes 10.
float ClampPitch(float p) { return p > 0.01f ? std::min(p, 10.0f) : 0.01f; }

std::string AlErrorName(ALenum e) {
  switch (e) {
    case AL_INVALID_NAME: return "AL_INVALID_NAME";
    case AL_INVALID_ENUM: return "AL_INVALID_ENUM";
    case AL_INVALID_VALUE: return "AL_INVALID_VALUE";
    case AL_INVALID_OPERATION: return "AL_INVALID_OPERATION";
    case AL_OUT_OF_MEMORY: return "AL_OUT_OF_MEMORY";
    default: return "AL error " + std::to_string(e);
  }
}

// Opening can fail without an error being recorded, so ALC_NO_ERROR has a text of its own that
// reads sensibly inside the failure message.
std::string AlcErrorName(ALCenum e) {
  switch (e) {
    case ALC_NO_ERROR: return "no error code";
    case ALC_INVALID_DEVICE: return "ALC_INVALID_DEVICE";
    case ALC_INVALID_CONTEXT: return "ALC_INVALID_CONTEXT";
    case ALC_INVALID_ENUM: return "ALC_INVALID_ENUM";
    case ALC_INVALID_VALUE: return "ALC_INVALID_VALUE";
    case ALC_OUT_OF_MEMORY: return "ALC_OUT_OF_MEMORY";
    default: return "ALC error " + std::to_string(e);
  }
}

}  // namespace

// ---- [SECTION] Impl ----

struct OpenAlAudioDevice::Impl {
  // The settings as last requested, already clamped. The gain is kept apart from the roll-off so
  // that Apply can work out the product again whenever the listener or the spatial settings
  // change.
  struct Voice {
    ALuint source = 0;  // kept with the slot for reuse; 0 until first made
    std::shared_ptr<const AudioClip> clip;
    float gain = 1;
    float pitch = 1;
    bool looping = false;
    VoiceSpatial spatial;
  };
  // One uploaded clip, shared by the voices that play it. The weak pointer lets the clip die while
  // its buffer is cached; `users` counts the voices that have it attached.
  struct Buffer {
    ALuint name = 0;
    std::weak_ptr<const AudioClip> clip;
    int users = 0;
  };

  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  std::string name;
  bool hasFloat32 = false;
  bool hasDisconnect = false;
  bool disconnectedLogged = false;
  bool shortageLogged = false;
  VoiceTable<Voice> voices;
  std::unordered_map<uint64_t, Buffer> buffers;  // by AudioClip::Id
  Vec3 listenerPosition{0.0f};
  Quat listenerRotation = kIdentityQuat;
  float masterGain = 1;

  explicit Impl(int maxVoices) : voices(maxVoices) {}

  // Several devices may live in one process (one per world); calls go to ours.
  void Bind() const {
    if (alcGetCurrentContext() != context) alcMakeContextCurrent(context);
  }

  // Reading the error also clears it, and OpenAL keeps only the first one since the last read. An
  // error left by an earlier unchecked call is therefore reported under this `what`.
  bool Check(const std::string& what) const {
    const ALenum e = alGetError();
    if (e == AL_NO_ERROR) return true;
    log::Error("audio: OpenAL " + AlErrorName(e) + " in " + what);
    return false;
  }

  // The clip's shared buffer, uploaded on first use; 0 (logged) on failure.
  ALuint Acquire(const std::shared_ptr<const AudioClip>& clip) {
    // A cached buffer is reused even when its user count has dropped to 0, as long as Update has
    // not deleted it yet.
    auto it = buffers.find(clip->Id());
    if (it != buffers.end()) {
      ++it->second.users;
      return it->second.name;
    }
    Buffer b;
    b.clip = clip;
    alGenBuffers(1, &b.name);
    if (!Check("alGenBuffers for clip '" + clip->Name() + "'")) return 0;
    const bool stereo = clip->Channels() == 2;
    if (clip->Type() == AudioClip::SampleType::Int16) {
      auto s = clip->Int16Samples();
      alBufferData(b.name, stereo ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, s.data(),
                   static_cast<ALsizei>(s.size_bytes()), clip->SampleRate());
    } else if (hasFloat32) {
      auto s = clip->FloatSamples();
      alBufferData(b.name, stereo ? AL_FORMAT_STEREO_FLOAT32 : AL_FORMAT_MONO_FLOAT32, s.data(),
                   static_cast<ALsizei>(s.size_bytes()), clip->SampleRate());
    } else {
      // Without float buffers, convert once at upload.
      auto s = clip->FloatSamples();
      std::vector<int16_t> pcm(s.size());
      // Clamping first keeps the cast within 16 bits: 1.5 becomes 32767, -1 becomes -32767 and 0.5
      // becomes 16383. OpenAL copies the data during the upload, so the vector can be local.
      for (size_t i = 0; i < s.size(); ++i) pcm[i] = static_cast<int16_t>(std::clamp(s[i], -1.0f, 1.0f) * 32767.0f);
      alBufferData(b.name, stereo ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, pcm.data(),
                   static_cast<ALsizei>(pcm.size() * sizeof(int16_t)), clip->SampleRate());
    }
    if (!Check("uploading clip '" + clip->Name() + "'")) {
      alDeleteBuffers(1, &b.name);
      // Clears an error the delete may have raised, so the next Check does not blame another call
      // for it.
      alGetError();
      return 0;
    }
    b.users = 1;
    // Only a successful upload is entered in the map, so a failed clip is tried again the next
    // time it is set.
    buffers.emplace(clip->Id(), b);
    return b.name;
  }

  // Only lowers the count; the buffer itself stays until Update finds it unused and its clip gone.
  void Release(const std::shared_ptr<const AudioClip>& clip) {
    if (!clip) return;
    auto it = buffers.find(clip->Id());
    if (it != buffers.end() && it->second.users > 0) --it->second.users;
  }

  // Detaches the voice's clip (the source must be stopped first).
  void DetachClip(Voice& v) {
    // The source lets go of the buffer before the count drops, because OpenAL refuses to delete a
    // buffer that is still attached to a source.
    alSourcei(v.source, AL_BUFFER, 0);
    Release(v.clip);
    v.clip.reset();
  }

  // Sends the voice's gain and direction to its source. Roll-off goes into the gain, since
  // OpenAL's own distance model is off, and the position serves only to pan. A sound straight
  // ahead, (0, 0, 1), is sent as (0, 0, -1).
  void Apply(Voice& v) const {
    alSourcef(v.source, AL_GAIN, v.gain * SpatialGain(v.spatial, listenerPosition));
    // Engine frame: x right, y up, z forward; OpenAL's listener looks down -z.
    const Vec3 d = PanDirection(v.spatial, listenerPosition, listenerRotation);
    alSource3f(v.source, AL_POSITION, d.x, d.y, -d.z);
  }

  ALint SourceState(const Voice& v) const {
    // The value that remains if the query fails; State() reads it as Stopped.
    ALint state = AL_INITIAL;
    alGetSourcei(v.source, AL_SOURCE_STATE, &state);
    return state;
  }
};

// ---- [SECTION] opening and closing ----

std::unique_ptr<OpenAlAudioDevice> OpenAlAudioDevice::Open(const AudioDeviceOptions& options, std::string& error) {
  // A null name asks OpenAL for the system's default device.
  const char* requested = options.deviceName.empty() ? nullptr : options.deviceName.c_str();
  const std::string which = requested ? "output device '" + options.deviceName + "'" : "the default output device";
  ALCdevice* device = alcOpenDevice(requested);
  if (!device) {
    // There is no device to ask after a failed open, so the error is read with null; the context
    // failure below asks the device.
    error = "OpenAL Soft could not open " + which + " (" + AlcErrorName(alcGetError(nullptr)) + ")";
    return nullptr;
  }
  ALCcontext* context = alcCreateContext(device, nullptr);
  if (!context) {
    error = "OpenAL Soft opened " + which + " but could not create a context (" + AlcErrorName(alcGetError(device)) +
            ")";
    // No Impl owns the device yet, so it has to be closed by hand on this path.
    alcCloseDevice(device);
    return nullptr;
  }
  auto impl = std::make_unique<Impl>(options.maxVoices);
  impl->device = device;
  impl->context = context;
  // The al calls below act on the current context, so ours must be bound before the float
  // extension is queried and the distance model set.
  impl->Bind();
  const ALCchar* described = alcIsExtensionPresent(device, "ALC_ENUMERATE_ALL_EXT")
                            ? alcGetString(device, ALC_ALL_DEVICES_SPECIFIER)
                            : alcGetString(device, ALC_DEVICE_SPECIFIER);
  impl->name = std::string("OpenAL Soft (") + (described ? described : "unnamed device") + ")";
  impl->hasFloat32 = alIsExtensionPresent("AL_EXT_FLOAT32");
  impl->hasDisconnect = alcIsExtensionPresent(device, "ALC_EXT_disconnect");
  alDistanceModel(AL_NONE);  // roll-off is ours (audio_spatial.h)
  // Drops any error left by the setup, so the first Check does not report it under an unrelated
  // name.
  alGetError();
  return std::unique_ptr<OpenAlAudioDevice>(new OpenAlAudioDevice(std::move(impl)));
}

OpenAlAudioDevice::OpenAlAudioDevice(std::unique_ptr<Impl> impl) : _impl(std::move(impl)) {}

// The order matters: sources are deleted before the buffers they hold, and the context is made
// non-current before it is destroyed, with the device closed last.
OpenAlAudioDevice::~OpenAlAudioDevice() {
  Impl& m = *_impl;
  m.Bind();
  m.voices.ForEachSlot([](Impl::Voice& v) {
    // DestroyVoice leaves the source with its slot, so free slots can hold one too; 0 marks a slot
    // that never got any.
    if (v.source == 0) return;
    alSourceStop(v.source);
    alSourcei(v.source, AL_BUFFER, 0);
    alDeleteSources(1, &v.source);
  });
  for (auto& [id, b] : m.buffers) alDeleteBuffers(1, &b.name);
  m.Check("closing the device");
  alcMakeContextCurrent(nullptr);
  alcDestroyContext(m.context);
  alcCloseDevice(m.device);
}

// ---- [SECTION] voices ----

std::string OpenAlAudioDevice::Name() const { return _impl->name; }

// Takes a slot from the table, makes an OpenAL source only if the slot has none yet, and resets
// the voice to its defaults. Either a full table or OpenAL's refusal of another source gives a
// null id.
VoiceId OpenAlAudioDevice::CreateVoice() {
  Impl& m = *_impl;
  m.Bind();
  VoiceId id = m.voices.Acquire();
  Impl::Voice* v = m.voices.Find(id);
  if (v && v->source == 0) {
    alGenSources(1, &v->source);
    if (alGetError() != AL_NO_ERROR) {
      // OpenAL's own source limit came first: the pool is full from here.
      v->source = 0;
      m.voices.Release(id);
      id = {};
    } else {
      // Positions are relative to the listener, because PanDirection has already accounted for
      // where it stands and faces. These two settings are made once, as nothing else here changes
      // them.
      alSourcei(v->source, AL_SOURCE_RELATIVE, AL_TRUE);
      alSourcef(v->source, AL_ROLLOFF_FACTOR, 0.0f);
    }
  }
  if (!id) {
    // One warning per shortage: the flag is cleared when DestroyVoice frees a slot.
    if (!m.shortageLogged) {
      m.shortageLogged = true;
      log::Warning("audio: all " + std::to_string(m.voices.Count()) + " voices of " + m.name +
                   " are in use; sounds are dropped until one frees");
    }
    return {};
  }
  Impl::Voice* fresh = m.voices.Find(id);
  // The source name has to survive the reset below, or the slot would lose its source and a new
  // one would be made at the next reuse.
  const ALuint source = fresh->source;
  *fresh = Impl::Voice{};
  fresh->source = source;
  // A reused source still has its last owner's pitch, looping, gain and position. The first two
  // are reset here, the others by Apply.
  alSourcef(source, AL_PITCH, 1.0f);
  alSourcei(source, AL_LOOPING, AL_FALSE);
  m.Apply(*fresh);
  return id;
}

void OpenAlAudioDevice::DestroyVoice(VoiceId voice) {
  Impl& m = *_impl;
  Impl::Voice* v = m.voices.Find(voice);
  if (!v) return;
  m.Bind();
  // The voice is stopped and its clip detached while the id is still valid; after the release the
  // slot may go to a new owner.
  alSourceStop(v->source);
  m.DetachClip(*v);
  m.voices.Release(voice);
  m.shortageLogged = false;
}

bool OpenAlAudioDevice::IsVoice(VoiceId voice) const { return _impl->voices.Find(voice) != nullptr; }

int OpenAlAudioDevice::VoiceCount() const { return _impl->voices.Count(); }

void OpenAlAudioDevice::SetClip(VoiceId voice, std::shared_ptr<const AudioClip> clip) {
  Impl& m = *_impl;
  Impl::Voice* v = m.voices.Find(voice);
  if (!v) return;
  m.Bind();
  alSourceStop(v->source);
  // Setting the same clip again costs no new upload: the count may fall to 0 here, but the buffer
  // stays in the map and Acquire finds it.
  m.DetachClip(*v);
  if (!clip) return;
  const ALuint buffer = m.Acquire(clip);
  if (buffer == 0) return;  // logged; the voice stays without a clip
  alSourcei(v->source, AL_BUFFER, static_cast<ALint>(buffer));
  v->clip = std::move(clip);
}

void OpenAlAudioDevice::SetGain(VoiceId voice, float gain) {
  Impl& m = *_impl;
  if (Impl::Voice* v = m.voices.Find(voice)) {
    m.Bind();
    v->gain = ClampGain(gain);
    // The clamped gain is not sent alone; Apply multiplies it by the roll-off.
    m.Apply(*v);
  }
}

void OpenAlAudioDevice::SetPitch(VoiceId voice, float pitch) {
  Impl& m = *_impl;
  if (Impl::Voice* v = m.voices.Find(voice)) {
    m.Bind();
    v->pitch = ClampPitch(pitch);
    alSourcef(v->source, AL_PITCH, v->pitch);
  }
}

void OpenAlAudioDevice::SetLooping(VoiceId voice, bool looping) {
  Impl& m = *_impl;
  if (Impl::Voice* v = m.voices.Find(voice)) {
    m.Bind();
    v->looping = looping;
    alSourcei(v->source, AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
  }
}

void OpenAlAudioDevice::SetSpatial(VoiceId voice, const VoiceSpatial& spatial) {
  Impl& m = *_impl;
  Impl::Voice* v = m.voices.Find(voice);
  // Unchanged settings return before any OpenAL call, so repeating them every frame is cheap.
  if (!v || v->spatial == spatial) return;
  m.Bind();
  v->spatial = spatial;
  m.Apply(*v);
}

void OpenAlAudioDevice::Play(VoiceId voice, PlayKind) {
  Impl& m = *_impl;
  Impl::Voice* v = m.voices.Find(voice);
  // A voice whose clip failed to upload has none, so it stays silent here without a second error.
  if (!v || !v->clip) return;
  m.Bind();
  // alSourcePlay resumes a paused source; rewinding first always starts over.
  alSourceRewind(v->source);
  alSourcePlay(v->source);
  m.Check("playing clip '" + v->clip->Name() + "'");
}

void OpenAlAudioDevice::Pause(VoiceId voice) {
  Impl& m = *_impl;
  Impl::Voice* v = m.voices.Find(voice);
  if (!v) return;
  m.Bind();
  if (m.SourceState(*v) == AL_PLAYING) alSourcePause(v->source);
}

void OpenAlAudioDevice::Resume(VoiceId voice) {
  Impl& m = *_impl;
  Impl::Voice* v = m.voices.Find(voice);
  if (!v) return;
  m.Bind();
  // The test is needed because alSourcePlay would start a stopped source and restart a playing one
  // from its beginning.
  if (m.SourceState(*v) == AL_PAUSED) alSourcePlay(v->source);
}

void OpenAlAudioDevice::Stop(VoiceId voice) {
  Impl& m = *_impl;
  Impl::Voice* v = m.voices.Find(voice);
  if (!v) return;
  m.Bind();
  alSourceStop(v->source);
}

VoiceState OpenAlAudioDevice::State(VoiceId voice) const {
  const Impl& m = *_impl;
  const Impl::Voice* v = m.voices.Find(voice);
  if (!v) return VoiceState::Stopped;
  m.Bind();
  switch (m.SourceState(*v)) {
    case AL_PLAYING: return VoiceState::Playing;
    case AL_PAUSED: return VoiceState::Paused;
    // Covers a source that has never played as well as one that was stopped or ran to its end.
    default: return VoiceState::Stopped;
  }
}

double OpenAlAudioDevice::PlaybackTime(VoiceId voice) const {
  const Impl& m = *_impl;
  const Impl::Voice* v = m.voices.Find(voice);
  if (!v) return 0.0;
  m.Bind();
  const ALint state = m.SourceState(*v);
  // A stopped source reads as 0. For the others the offset is in clip time, so one real second at
  // pitch 2 moves it by two.
  if (state != AL_PLAYING && state != AL_PAUSED) return 0.0;
  ALfloat seconds = 0;
  alGetSourcef(v->source, AL_SEC_OFFSET, &seconds);
  return seconds;
}

// ---- [SECTION] listener, mix, frame upkeep ----

void OpenAlAudioDevice::SetListener(const Vec3& position, const Quat& rotation) {
  Impl& m = *_impl;
  if (m.listenerPosition == position && m.listenerRotation == rotation) return;
  m.Bind();
  // Both values must be stored before the loop, since Apply reads them from the Impl.
  m.listenerPosition = position;
  m.listenerRotation = rotation;
  m.voices.ForEachInUse([&](VoiceId, Impl::Voice& v) {
    // A voice with blend 0 is skipped. If it gains a blend later, SetSpatial calls Apply, which
    // uses the listener stored above.
    if (v.spatial.spatialBlend > 0.0f) m.Apply(v);
  });
}

void OpenAlAudioDevice::SetMasterGain(float gain) {
  Impl& m = *_impl;
  m.Bind();
  m.masterGain = ClampGain(gain);
  // Set on the listener, so it scales the whole mix and no voice's gain has to be sent again.
  alListenerf(AL_GAIN, m.masterGain);
}

float OpenAlAudioDevice::MasterGain() const { return _impl->masterGain; }

void OpenAlAudioDevice::Update(double) {
  Impl& m = *_impl;
  m.Bind();
  // Buffers of clips that are gone and that no voice plays.
  for (auto it = m.buffers.begin(); it != m.buffers.end();) {
    // Both conditions are needed. A clip that is still alive keeps its buffer between plays, so a
    // sound repeated now and then is not uploaded each time; a buffer in use is still attached to
    // a source.
    if (it->second.users == 0 && it->second.clip.expired()) {
      alDeleteBuffers(1, &it->second.name);
      // Erasing invalidates the iterator, so the loop goes on from the one that erase returns.
      it = m.buffers.erase(it);
    } else {
      ++it;
    }
  }
  // Most setters do not check for errors themselves; what they leave behind is collected here, at
  // most one line per frame.
  m.Check("the frame's audio calls");
  // Asked only where the extension exists, and no longer once the loss has been logged, so the
  // error appears once.
  if (m.hasDisconnect && !m.disconnectedLogged) {
    ALCint connected = ALC_TRUE;
    alcGetIntegerv(m.device, ALC_CONNECTED, 1, &connected);
    if (!connected) {
      m.disconnectedLogged = true;
      log::Error("audio: " + m.name + " was disconnected; sound is silent from now on");
    }
  }
}

// Includes buffers without users that Update has not deleted yet.
int OpenAlAudioDevice::BufferCount() const { return static_cast<int>(_impl->buffers.size()); }

}  // namespace engine
