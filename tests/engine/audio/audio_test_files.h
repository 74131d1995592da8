#pragma once
// Sound files and clips made by the tests themselves, so the repository holds
// no binary audio: files are written with libsndfile into a temporary folder.
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <sndfile.h>

namespace audio_test {

namespace fs = std::filesystem;

// A fresh folder under the system's temporary directory, removed with its contents.
class TempDir {
 public:
  TempDir() {
    static std::atomic<int> counter{0};
    _path = fs::temp_directory_path() /
            ("dinoherd-audio-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    fs::create_directories(_path);
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(_path, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& Path() const { return _path; }
  fs::path operator/(const std::string& name) const { return _path / name; }

 private:
  fs::path _path;
};

// Interleaved sine of `frames` frames, the same in every channel.
inline std::vector<float> Sine(int64_t frames, int channels, int sampleRate, double hz, float amplitude) {
  std::vector<float> out(static_cast<size_t>(frames * channels));
  for (int64_t f = 0; f < frames; ++f)
    for (int c = 0; c < channels; ++c)
      out[static_cast<size_t>(f * channels + c)] =
          amplitude * static_cast<float>(std::sin(2.0 * M_PI * hz * static_cast<double>(f) / sampleRate));
  return out;
}

// Writes a sound file with libsndfile; `format` is SF_FORMAT_* major | subtype.
inline bool WriteSound(const fs::path& path, int format, int channels, int sampleRate,
                       const std::vector<float>& interleaved) {
  SF_INFO info{};
  info.channels = channels;
  info.samplerate = sampleRate;
  info.format = format;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!f) return false;
  const sf_count_t frames = static_cast<sf_count_t>(interleaved.size()) / channels;
  const bool ok = sf_writef_float(f, interleaved.data(), frames) == frames;
  sf_close(f);
  return ok;
}

inline bool WriteSound(const fs::path& path, int format, int channels, int sampleRate,
                       const std::vector<int16_t>& interleaved) {
  SF_INFO info{};
  info.channels = channels;
  info.samplerate = sampleRate;
  info.format = format;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!f) return false;
  const sf_count_t frames = static_cast<sf_count_t>(interleaved.size()) / channels;
  const bool ok = sf_writef_short(f, interleaved.data(), frames) == frames;
  sf_close(f);
  return ok;
}

// A 16-bit mono WAV of `seconds` of a quiet tone.
inline bool WriteToneWav(const fs::path& path, double seconds, int sampleRate = 8000) {
  return WriteSound(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, sampleRate,
                    Sine(static_cast<int64_t>(seconds * sampleRate), 1, sampleRate, 440.0, 0.25f));
}

}  // namespace audio_test
