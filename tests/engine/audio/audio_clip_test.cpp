/*
 * Writes small sound files into a temporary folder, loads them as AudioClip objects and compares
 * shape and samples with what was written. The failure cases capture the log and check that a clip
 * that cannot be made comes back as null with a reason. LoadFromFile and the From functions log
 * that reason themselves, while TryLoadFromFile hands it back in a string. The last test builds
 * clips from samples in memory, where the same kind of checks apply.
 */
#include <fstream>

#include <gtest/gtest.h>

#include "engine/audio/audio_clip.h"
#include "engine/core/log.h"
#include "tests/engine/audio/audio_test_files.h"

using engine::AudioClip;
using engine::LogCapture;
using engine::LogLevel;
using namespace audio_test;

namespace {

TEST(AudioClip, DecodesEachFormatWithItsShapeAndSamples) {
  struct Case {
    const char* file;
    int format;
    int channels;
    int rate;
    AudioClip::SampleType type;
  };
  // The 8 and 16 bit formats are expected as Int16, while 24 bit, float and Vorbis are expected as
  // Float32.
  const Case cases[] = {
      {"mono16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 22050, AudioClip::SampleType::Int16},
      {"stereo8.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 2, 8000, AudioClip::SampleType::Int16},
      {"deep24.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1, 44100, AudioClip::SampleType::Float32},
      {"float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 48000, AudioClip::SampleType::Float32},
      {"lossless.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 44100, AudioClip::SampleType::Int16},
      {"vorbis.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 1, 44100, AudioClip::SampleType::Float32},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // The division drops the remainder, 22050 / 4 being 5512, which is why the duration is
    // compared with frames / rate and not with 0.25.
    const int64_t frames = c.rate / 4;  // 0.25 s
    const std::vector<float> written = Sine(frames, c.channels, c.rate, 440.0, 0.5f);
    ASSERT_TRUE(WriteSound(dir / c.file, c.format, c.channels, c.rate, written));

    auto clip = AudioClip::LoadFromFile(dir / c.file);
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->Name(), fs::path(c.file).stem().string());
    EXPECT_EQ(clip->Channels(), c.channels);
    EXPECT_EQ(clip->SampleRate(), c.rate);
    EXPECT_EQ(clip->Frames(), frames);
    EXPECT_DOUBLE_EQ(clip->Duration(), static_cast<double>(frames) / c.rate);
    EXPECT_EQ(clip->Type(), c.type);
    // The decoded sound is the one written (8 bits and Vorbis are coarse).
    const size_t probe = static_cast<size_t>(frames / 3) * c.channels;  // mid-clip, away from codec edges
    // Samples are interleaved, so the index is a frame number times the channel count: the 2000
    // stereo frames at 8000 Hz give 666 * 2 = 1332, a left sample. Dividing by 32768 brings Int16
    // into the -1 to 1 range of the written floats.
    const float got = c.type == AudioClip::SampleType::Int16 ? clip->Int16Samples()[probe] / 32768.0f
                                                             : clip->FloatSamples()[probe];
    EXPECT_NEAR(got, written[probe], 0.05f);
    EXPECT_EQ((c.type == AudioClip::SampleType::Int16 ? clip->Int16Samples().size() : clip->FloatSamples().size()),
              static_cast<size_t>(frames * c.channels));
  }
}

TEST(AudioClip, BadFileGivesNullAndOneErrorLineNamingFileAndReason) {
  TempDir dir;
  auto writeText = [&](const std::string& name, const std::string& text) {
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // path is returned.
    std::ofstream(dir / name, std::ios::binary) << text;
    return dir / name;
  };
  struct Case {
    fs::path file;
    const char* reason;  // null: libsndfile's own wording
  };
  fs::create_directories(dir / "folder.wav");
  ASSERT_TRUE(
      WriteSound(dir / "surround.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 6, 8000, Sine(800, 6, 8000, 440, 0.1f)));
  ASSERT_TRUE(WriteSound(dir / "silence.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000, std::vector<int16_t>{}));
  // The header-only text is given with its length of 16, because it contains zero bytes and would
  // otherwise end at the first of them.
  const Case cases[] = {
      {dir / "missing.wav", "file not found"},
      {dir / "folder.wav", "not a regular file"},
      {writeText("empty.wav", ""), nullptr},
      {writeText("text.wav", "this is not a sound file at all, only some words"), nullptr},
      {writeText("header-only.wav", std::string("RIFF\x24\x00\x00\x00WAVEfmt ", 16)), nullptr},
      {dir / "surround.wav", "6 channels (mono or stereo only)"},
      {dir / "silence.wav", "no audio frames"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.string());
    LogCapture log;
    EXPECT_EQ(AudioClip::LoadFromFile(c.file), nullptr);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].level, LogLevel::Error);
    const std::string line = log.Lines()[0].text;
    const std::string head = "audio: cannot load clip '" + c.file.string() + "': ";
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(line.rfind(head, 0), 0u) << line;
    EXPECT_GT(line.size(), head.size()) << "a reason follows the file";
    if (c.reason) {
      EXPECT_TRUE(log.Contains(c.reason)) << line;
    }

    std::string error;
    EXPECT_EQ(AudioClip::TryLoadFromFile(c.file, error), nullptr);
    EXPECT_FALSE(error.empty());
    // The capture is still the one from above, so the count stays at the single line LoadFromFile
    // wrote.
    EXPECT_EQ(log.Lines().size(), 1u) << "TryLoadFromFile leaves the reporting to its caller";
  }
}

TEST(AudioClip, ClipsMadeInCodeCheckTheirShape) {
  // The 1000 samples are shared by two channels, which makes 500 frames, or half a second at rate
  // 1000.
  auto tone = AudioClip::FromInt16("Beep", 2, 1000, std::vector<int16_t>(1000, 7));
  ASSERT_TRUE(tone);
  EXPECT_EQ(tone->Frames(), 500);
  EXPECT_DOUBLE_EQ(tone->Duration(), 0.5);
  auto other = AudioClip::FromFloat("Hum", 1, 1000, std::vector<float>(10, 0.1f));
  ASSERT_TRUE(other);
  EXPECT_NE(tone->Id(), other->Id());

  struct Case {
    int channels, rate;
    size_t samples;
    const char* reason;
  };
  // Each case breaks a single rule: 9 samples divide evenly by 3 channels, so only the channel
  // count is wrong there, while 5 samples cannot fill whole stereo frames.
  for (const Case& c : {Case{3, 1000, 9, "3 channels"}, Case{1, 0, 10, "sample rate 0"},
                        Case{2, 1000, 0, "no audio frames"}, Case{2, 1000, 5, "whole number"}}) {
    LogCapture log;
    EXPECT_EQ(AudioClip::FromInt16("Bad", c.channels, c.rate, std::vector<int16_t>(c.samples)), nullptr);
    EXPECT_EQ(log.Count("audio: cannot make clip 'Bad'"), 1);
    EXPECT_TRUE(log.Contains(c.reason)) << c.reason;
  }
}

}  // namespace
