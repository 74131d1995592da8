#pragma once
// AudioClip: decoded sound, ready to hand to an audio device.
//
// Any format libsndfile reads (WAV, FLAC, Ogg Vorbis, AIFF ...) decodes to
// interleaved PCM: 16-bit integers for files of 16 bits or fewer, 32-bit floats
// for deeper or compressed ones, so nothing is lost on the way. Mono or stereo
// only. A clip is immutable once made and shared (std::shared_ptr<const
// AudioClip>) by every source that plays it; devices upload it once.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace engine {

class AudioClip {
 public:
  enum class SampleType { Int16, Float32 };

  // Decodes a sound file. On failure (missing, unreadable, not a sound, more
  // than two channels, no frames) returns null and writes one error line that
  // names the file and the reason.
  static std::shared_ptr<const AudioClip> LoadFromFile(const std::filesystem::path& file);
  // Same, but writes no log line: the reason alone (without the file) goes to
  // `error`, for a caller that reports it with the file (the resource loader).
  static std::shared_ptr<const AudioClip> TryLoadFromFile(const std::filesystem::path& file, std::string& error);

  // Clips made in code (generated tones, tests). `samples` are interleaved, a
  // multiple of `channels`; channels 1 or 2; sampleRate in Hz, > 0. Bad
  // arguments give null and an error line naming the clip.
  static std::shared_ptr<const AudioClip> FromInt16(std::string name, int channels, int sampleRate,
                                                    std::vector<int16_t> samples);
  // Float samples in [-1, 1].
  static std::shared_ptr<const AudioClip> FromFloat(std::string name, int channels, int sampleRate,
                                                    std::vector<float> samples);

  // Asset name: the file stem ("Explosion" for Sounds/Effects/Explosion.wav).
  const std::string& Name() const { return _name; }
  int Channels() const { return _channels; }
  // Frames per second, Hz.
  int SampleRate() const { return _sampleRate; }
  // Samples per channel.
  int64_t Frames() const { return _frames; }
  // Length at pitch 1, seconds.
  double Duration() const { return static_cast<double>(_frames) / _sampleRate; }
  SampleType Type() const { return _type; }
  // Interleaved samples; only the span of the clip's Type() is non-empty.
  std::span<const int16_t> Int16Samples() const { return _int16; }
  std::span<const float> FloatSamples() const { return _float; }
  // Unique for the process and never reused: devices key uploaded buffers by it.
  uint64_t Id() const { return _id; }

 private:
  AudioClip(std::string name, int channels, int sampleRate, SampleType type);
  // Checks the shape of a clip; false with `error` set when it cannot be played.
  static bool CheckShape(int channels, int sampleRate, size_t sampleCount, std::string& error);

  std::string _name;
  int _channels;
  int _sampleRate;
  int64_t _frames = 0;
  SampleType _type;
  std::vector<int16_t> _int16;
  std::vector<float> _float;
  uint64_t _id;
};

}  // namespace engine
