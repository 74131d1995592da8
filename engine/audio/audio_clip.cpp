/*
 * Turns a sound file or a vector of samples into a shared, read-only clip. Each route passes the
 * shape check first, then goes through the private constructor, which takes the next id, and fills
 * only the sample vector that matches the clip's type. The file route picks that type from the
 * file's subtype and decodes all frames in one call. The frame count comes from what was really
 * decoded or supplied, so the clip's length follows the samples it holds.
 */
#include "engine/audio/audio_clip.h"

#include <atomic>
#include <system_error>

#include <sndfile.h>

#include "engine/core/log.h"

namespace engine {

namespace {

// Atomic, so clips made on different threads still get different ids.
std::atomic<uint64_t> g_nextClipId{1};

// Closes the libsndfile handle on every return path.
struct SndFile {
  SNDFILE* handle = nullptr;
  ~SndFile() {
    if (handle) sf_close(handle);
  }
};

// Subtypes that carry more than 16 bits (or are lossy, decoded as float by
// libsndfile anyway) keep their precision as floats.
bool WantsFloat(int format) {
  switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_24:
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT:
    case SF_FORMAT_DOUBLE:
    case SF_FORMAT_VORBIS:
    case SF_FORMAT_OPUS:
      return true;
    default:
      return false;
  }
}

}  // namespace

AudioClip::AudioClip(std::string name, int channels, int sampleRate, SampleType type)
    : _name(std::move(name)), _channels(channels), _sampleRate(sampleRate), _type(type), _id(g_nextClipId++) {}

// The channel count is tested first because the last test divides by it. That test rejects a
// stereo clip of 5 samples, whose third frame would lack its right channel.
bool AudioClip::CheckShape(int channels, int sampleRate, size_t sampleCount, std::string& error) {
  if (channels != 1 && channels != 2) {
    error = std::to_string(channels) + " channels (mono or stereo only)";
    return false;
  }
  if (sampleRate <= 0) {
    error = "sample rate " + std::to_string(sampleRate) + " Hz (must be > 0)";
    return false;
  }
  if (sampleCount == 0) {
    error = "no audio frames";
    return false;
  }
  if (sampleCount % static_cast<size_t>(channels) != 0) {
    error = std::to_string(sampleCount) + " samples is not a whole number of " + std::to_string(channels) +
            "-channel frames";
    return false;
  }
  return true;
}

std::shared_ptr<const AudioClip> AudioClip::LoadFromFile(const std::filesystem::path& file) {
  std::string error;
  auto clip = TryLoadFromFile(file, error);
  if (!clip) log::Error("audio: cannot load clip '" + file.string() + "': " + error);
  return clip;
}

std::shared_ptr<const AudioClip> AudioClip::TryLoadFromFile(const std::filesystem::path& file, std::string& error) {
  // With an error code the filesystem calls return false instead of throwing, so a path that
  // cannot be examined ends as an error text.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) {
    error = (std::filesystem::exists(file, ec) ? "not a regular file" : "file not found");
    return nullptr;
  }
  SF_INFO info{};
  SndFile f;
  f.handle = sf_open(file.c_str(), SFM_READ, &info);
  if (!f.handle) {
    // No handle exists after a failed open, so the reason is read from the library's global error.
    error = sf_strerror(nullptr);
    return nullptr;
  }
  std::string shape;
  if (info.frames < 0 ||
      !CheckShape(info.channels, info.samplerate, static_cast<size_t>(info.frames) * std::max(info.channels, 1),
                  shape)) {
    error = shape;
    return nullptr;
  }
  // A corrupt header can claim billions of frames; refuse before allocating.
  constexpr int64_t kMaxSamples = int64_t{1} << 28;  // about 50 minutes of 44.1 kHz stereo
  if (info.frames * info.channels > kMaxSamples) {
    error = "claims " + std::to_string(info.frames) + " frames, more than a clip may hold";
    return nullptr;
  }
  const SampleType type = WantsFloat(info.format) ? SampleType::Float32 : SampleType::Int16;
  // The constructor is private, which rules out std::make_shared. The pointer stays non-const here
  // so the samples can be filled in before the clip is returned as const.
  std::shared_ptr<AudioClip> clip(new AudioClip(file.stem().string(), info.channels, info.samplerate, type));
  const size_t count = static_cast<size_t>(info.frames) * info.channels;
  sf_count_t read = 0;
  // The readf calls count frames, not samples, so the buffer must hold frames × channels values:
  // 1000 stereo frames need 2000.
  if (type == SampleType::Float32) {
    clip->_float.resize(count);
    read = sf_readf_float(f.handle, clip->_float.data(), info.frames);
  } else {
    clip->_int16.resize(count);
    read = sf_readf_short(f.handle, clip->_int16.data(), info.frames);
  }
  if (read <= 0) {
    error = std::string("no audio data could be decoded (") + sf_strerror(f.handle) + ")";
    return nullptr;
  }
  if (read < info.frames) {
    // The header promised more than the file holds: keep what decodes, but say so.
    log::Warning("audio: clip '" + file.string() + "' is truncated: decoded " + std::to_string(read) + " of " +
                 std::to_string(info.frames) + " frames");
    // Only the vector in use is cut; the other stays empty. If 600 of 1000 stereo frames decode,
    // 2000 samples shrink to 1200, which drops the silent tail left by the first resize.
    clip->_float.resize(clip->_float.empty() ? 0 : static_cast<size_t>(read) * info.channels);
    clip->_int16.resize(clip->_int16.empty() ? 0 : static_cast<size_t>(read) * info.channels);
  }
  clip->_frames = read;
  return clip;
}

std::shared_ptr<const AudioClip> AudioClip::FromInt16(std::string name, int channels, int sampleRate,
                                                      std::vector<int16_t> samples) {
  std::string error;
  if (!CheckShape(channels, sampleRate, samples.size(), error)) {
    log::Error("audio: cannot make clip '" + name + "': " + error);
    return nullptr;
  }
  std::shared_ptr<AudioClip> clip(new AudioClip(std::move(name), channels, sampleRate, SampleType::Int16));
  // The size must be read before the vector is moved away below. The shape check made the division
  // exact: 88200 stereo samples give 44100 frames.
  clip->_frames = static_cast<int64_t>(samples.size() / channels);
  clip->_int16 = std::move(samples);
  return clip;
}

std::shared_ptr<const AudioClip> AudioClip::FromFloat(std::string name, int channels, int sampleRate,
                                                      std::vector<float> samples) {
  std::string error;
  if (!CheckShape(channels, sampleRate, samples.size(), error)) {
    log::Error("audio: cannot make clip '" + name + "': " + error);
    return nullptr;
  }
  std::shared_ptr<AudioClip> clip(new AudioClip(std::move(name), channels, sampleRate, SampleType::Float32));
  clip->_frames = static_cast<int64_t>(samples.size() / channels);
  clip->_float = std::move(samples);
  return clip;
}

}  // namespace engine
