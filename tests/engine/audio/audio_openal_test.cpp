// The real OpenAL Soft path, on its `null` backend (mixes to nowhere, in real
// time) and its `wave` backend (mixes into a file we then read back). OpenAL
// Soft reads ALSOFT_DRIVERS once per process, at its first call, so every test
// here asks for `null` first, and the wave capture runs in a child process.
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "engine/audio/audio_openal.h"
#include "engine/audio/audio_silent.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/core/log.h"
#include "engine/scene/world.h"
#include "tests/engine/audio/audio_test_files.h"

using namespace engine;
using namespace audio_test;
using namespace std::chrono_literals;

namespace {

// The last argument replaces a value already in the environment, so a setting on the developer's
// machine does not win.
void UseNullBackend() { ::setenv("ALSOFT_DRIVERS", "null", 1); }

// Makes a mono clip from a sine; the float samples are scaled by 32767 and cut to whole numbers,
// so 0.5 becomes 16383.
std::shared_ptr<const AudioClip> Tone(const std::string& name, double seconds, int rate = 22050) {
  std::vector<int16_t> pcm;
  for (float v : Sine(static_cast<int64_t>(seconds * rate), 1, rate, 440.0, 0.5f))
    pcm.push_back(static_cast<int16_t>(v * 32767.0f));
  return AudioClip::FromInt16(name, 1, rate, std::move(pcm));
}

// Polls `done` in wall-clock time, up to `limit`.
template <class F>
bool WaitFor(F done, std::chrono::milliseconds limit = 3000ms) {
  // The condition is tested before the clock in each round, so a result that arrives during the
  // last sleep still counts, and false means it was not met after the limit had passed.
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

// Opens a device on the null backend for each test. A skip in SetUp also keeps the test body from
// running, so the bodies can use device without checking it.
class OpenAlNull : public testing::Test {
 protected:
  void SetUp() override {
    UseNullBackend();
    std::string error;
    device = OpenAlAudioDevice::Open({}, error);
    if (!device) GTEST_SKIP() << "OpenAL Soft cannot open even its null backend here: " << error;
  }
  LogCapture log;  // constructed first, so it also sees the device close
  std::unique_ptr<OpenAlAudioDevice> device;
};

TEST_F(OpenAlNull, PlaysPausesResumesStopsAndEndsAClip) {
  EXPECT_NE(device->Name().find("OpenAL Soft"), std::string::npos) << device->Name();
  auto clip = Tone("Beep", 0.3);
  const VoiceId v = device->CreateVoice();
  ASSERT_TRUE(v);
  device->SetClip(v, clip);
  device->SetGain(v, 0.5f);
  device->SetPitch(v, 1.5f);
  device->Play(v);
  EXPECT_EQ(device->State(v), VoiceState::Playing);
  // The position moves with the mixer in real time and not with Update, so the test has to wait
  // for it rather than read it right after Play.
  ASSERT_TRUE(WaitFor([&] { return device->PlaybackTime(v) > 0.02; })) << "the mixer advances the clip";

  device->Pause(v);
  EXPECT_EQ(device->State(v), VoiceState::Paused);
  const double pausedAt = device->PlaybackTime(v);
  std::this_thread::sleep_for(60ms);
  EXPECT_DOUBLE_EQ(device->PlaybackTime(v), pausedAt) << "paused voices do not advance";
  device->Resume(v);
  EXPECT_EQ(device->State(v), VoiceState::Playing);
  // Stopping also rewinds, unlike pausing: the position reads exactly 0 afterwards.
  device->Stop(v);
  EXPECT_EQ(device->State(v), VoiceState::Stopped);
  EXPECT_EQ(device->PlaybackTime(v), 0.0);

  // A whole play: 0.3 s at pitch 1.5 ends by itself after about 0.2 s.
  const auto start = std::chrono::steady_clock::now();
  device->Play(v);
  ASSERT_TRUE(WaitFor([&] { return device->State(v) == VoiceState::Stopped; }));
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The clip should take 0.3 / 1.5 = 0.2 s; the lower bound leaves room for coarse mixer steps,
  // and the wait above sets the upper limit.
  EXPECT_GT(took, 0.15);

  device->SetLooping(v, true);
  device->Play(v);
  // Longer than the 0.2 s of one pass at this pitch, which is still set, so a voice that did not
  // loop would have stopped by now.
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(device->State(v), VoiceState::Playing) << "a looping clip outlasts its duration";
  device->DestroyVoice(v);
  EXPECT_EQ(device->State(v), VoiceState::Stopped) << "a stale id reads as stopped";
  device->Play(v);  // and is ignored
  device->Update(0.016);
  EXPECT_EQ(log.Count("audio: OpenAL"), 0) << "no OpenAL error on the way";
}

TEST_F(OpenAlNull, VoicesOverlapOnOneSharedBufferPerClip) {
  auto punch = Tone("Punch", 1.0);
  auto roar = Tone("Roar", 1.0);
  std::vector<VoiceId> voices;
  // Three voices share the Punch clip and one has Roar, so four voices need just two buffers.
  for (const auto& clip : {punch, punch, punch, roar}) {
    voices.push_back(device->CreateVoice());
    device->SetClip(voices.back(), clip);
    device->Play(voices.back(), PlayKind::OneShot);
  }
  for (VoiceId v : voices) EXPECT_EQ(device->State(v), VoiceState::Playing);
  EXPECT_EQ(device->VoiceCount(), 4);
  EXPECT_EQ(device->BufferCount(), 2) << "each clip is uploaded once";

  for (VoiceId v : voices) device->DestroyVoice(v);
  // This drops the test's own pointer to Roar once its voice is gone, and the next Update can
  // release the buffer. Punch is still held here, so its buffer remains.
  roar.reset();
  device->Update(0.016);
  EXPECT_EQ(device->BufferCount(), 1) << "a clip that is gone frees its buffer; a live one stays cached";
  EXPECT_EQ(device->VoiceCount(), 0);
  const VoiceId again = device->CreateVoice();
  // The voice released last is handed out first. Its slot is the same but the id differs, so an
  // old id cannot reach the new sound.
  EXPECT_EQ(again.slot, voices.back().slot) << "released voices are reused";
  EXPECT_NE(again, voices.back());
  EXPECT_EQ(log.Count("audio: OpenAL"), 0);
}

TEST_F(OpenAlNull, PoolRunsOutWithOneWarning) {
  std::string error;
  // A second device with room for two voices, opened next to the one of the fixture.
  auto small = OpenAlAudioDevice::Open({.deviceName = "", .maxVoices = 2}, error);
  ASSERT_TRUE(small) << error;
  EXPECT_TRUE(small->CreateVoice());
  const VoiceId second = small->CreateVoice();
  EXPECT_TRUE(second);
  // A full pool gives an empty id. Both failed requests together log one warning, and freeing a
  // voice makes the next request work again.
  EXPECT_FALSE(small->CreateVoice());
  EXPECT_FALSE(small->CreateVoice());
  EXPECT_EQ(log.Count("voices of OpenAL Soft"), 1);
  small->DestroyVoice(second);
  EXPECT_TRUE(small->CreateVoice());
}

TEST_F(OpenAlNull, WorldSourcesDriveTheRealDevice) {
  // The pointer is taken before the device moves into the audio system, which owns it from then
  // on; it is valid only as long as that device stays in place.
  OpenAlAudioDevice* raw = device.get();
  World world;
  AudioSystem& audio = world.GetSystem<AudioSystem>();
  audio.SetDevice(std::move(device));
  SceneObject* dino = world.CreateObject("dino");
  auto* s = dino->AddComponent<AudioSource>();
  s->spatialBlend = 1;
  s->SetClip(Tone("Stomp", 2.0));
  s->loop = true;
  s->Play();
  auto growl = Tone("Growl", 2.0);
  s->PlayOneShot(growl);
  s->PlayOneShot(growl);
  for (int i = 0; i < 3; ++i) world.Step(1.0f / 60);
  EXPECT_TRUE(s->IsPlaying());
  // One voice for the looping clip and one for each of the two one-shots; Growl is played twice
  // from one buffer, so there are two buffers.
  EXPECT_EQ(raw->VoiceCount(), 3);
  EXPECT_EQ(raw->BufferCount(), 2);
  EXPECT_TRUE(WaitFor([&] { return s->Time() > 0.0; })) << "the clip advances in the mixer's time";

  s->Pause();
  EXPECT_FALSE(s->IsPlaying());
  s->UnPause();
  EXPECT_TRUE(s->IsPlaying());

  world.Destroy(dino);
  // Destroy is followed by a step before the voices are counted, so the removal has had its turn.
  world.Step(1.0f / 60);
  EXPECT_EQ(raw->VoiceCount(), 0) << "a destroyed source stops its sounds on the device";
  EXPECT_EQ(log.Count("audio: OpenAL"), 0);
}

TEST(OpenBestAudioDevice, FallsBackToSilentWithOneLineGivingTheReason) {
  UseNullBackend();
  LogCapture log;
  auto device = OpenBestAudioDevice({.deviceName = "Nonexistent Speakers"});
  ASSERT_TRUE(device);
  EXPECT_NE(dynamic_cast<SilentAudioDevice*>(device.get()), nullptr);
  ASSERT_EQ(log.Lines().size(), 1u);
  // The full text is compared, including OpenAL's error name, so a change in the wording of either
  // message has to be made here too.
  const LogLine line = log.Lines()[0];
  EXPECT_EQ(line.level, LogLevel::Warning);
  EXPECT_EQ(line.text,
            "audio: no sound device (OpenAL Soft could not open output device 'Nonexistent Speakers' "
            "(ALC_INVALID_VALUE)); using the silent device");
}

TEST(OpenBestAudioDevice, OpensOpenAlWhenAnOutputExists) {
  UseNullBackend();
  LogCapture log;
  auto device = OpenBestAudioDevice();
  // Without a usable backend the fallback is a valid result, so the test is skipped before the log
  // is checked for the line about OpenAL.
  if (dynamic_cast<SilentAudioDevice*>(device.get())) GTEST_SKIP() << "OpenAL Soft cannot open its null backend here";
  EXPECT_NE(dynamic_cast<OpenAlAudioDevice*>(device.get()), nullptr);
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(log.Lines()[0].text, "audio: playing through " + device->Name());
}

// The wave backend mixes what plays into a file. Run in a child process (a
// fresh OpenAL configuration); the parent reads the file back.
TEST(OpenAlWave, CapturedToneHasTheClipsLengthAtItsPitchAndPansToTheSource) {
  // In this style the child starts the test program anew instead of going on from a fork, so
  // OpenAL Soft reads its environment again and can pick the wave backend even if this process has
  // already used the null one.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child re-runs this test from the top: it takes the capture path from the parent.
  TempDir dir;
  // The variable is unset in the parent, which picks the path and exports it; the child inherits
  // it and so writes to the parent's file and not into its own temporary folder.
  const char* inherited = std::getenv("DINOHERD_TEST_WAVE_CAPTURE");
  const fs::path capture = inherited ? fs::path(inherited) : dir / "capture.wav";
  if (!inherited) ::setenv("DINOHERD_TEST_WAVE_CAPTURE", capture.c_str(), 1);
  // At double pitch the 0.4 s clip should be heard for 0.2 s.
  constexpr double kClipSeconds = 0.4, kPitch = 2.0;

  // Stays -1 if the child does not exit normally. Otherwise 77 means the device could not be
  // opened, 1 that the clip did not end in time and 0 that it did.
  int childCode = -1;
  EXPECT_EXIT(
      {
        const fs::path conf = capture.parent_path() / "alsoft.conf";
        std::ofstream(conf) << "[general]\nchannels = stereo\nfrequency = 44100\n[wave]\nfile = " << capture.string()
                            << "\n";
        ::setenv("ALSOFT_DRIVERS", "wave", 1);
        ::setenv("ALSOFT_CONF", conf.c_str(), 1);
        std::string error;
        auto device = OpenAlAudioDevice::Open({}, error);
        if (!device) std::_Exit(77);
        const VoiceId v = device->CreateVoice();
        device->SetClip(v, Tone("Capture", kClipSeconds, 44100));
        device->SetPitch(v, kPitch);
        VoiceSpatial right;
        right.position = Vec3(3, 0, 0);  // to the right of a listener at the origin facing +Z
        right.spatialBlend = 1;
        right.minDistance = 5;  // inside: full volume
        device->SetSpatial(v, right);
        std::this_thread::sleep_for(50ms);
        device->Play(v);
        const bool ended = WaitFor([&] { return device->State(v) == VoiceState::Stopped; });
        std::this_thread::sleep_for(100ms);
        device.reset();  // closing the device completes the file
        std::_Exit(ended ? 0 : 1);
      },
      [&](int status) {
        // Accepts any ending so that the code can be told apart below; a failed match here would
        // turn the skip for 77 into a failure. The predicate runs in the parent, so the assignment
        // is seen there.
        childCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return true;
      },
      "");
  // Removed again so that a repeated run in this process counts as the parent and picks a new
  // path.
  if (!inherited) ::unsetenv("DINOHERD_TEST_WAVE_CAPTURE");
  if (childCode == 77) GTEST_SKIP() << "OpenAL Soft's wave backend cannot open here";
  ASSERT_EQ(childCode, 0) << "the clip did not end on the wave device";

  // libsndfile wants the format field to be zero when a file is opened for reading, which the
  // empty braces provide.
  SF_INFO info{};
  SNDFILE* f = sf_open(capture.c_str(), SFM_READ, &info);
  ASSERT_NE(f, nullptr) << "no capture at " << capture;
  std::vector<float> mix(static_cast<size_t>(info.frames * info.channels));
  sf_readf_float(f, mix.data(), info.frames);
  sf_close(f);
  ASSERT_EQ(info.channels, 2);

  // The first and last frames louder than 0.02 in either channel mark the tone, which leaves out
  // the silence recorded before Play and after the end.
  int64_t first = -1, last = -1;
  double left = 0, rightEnergy = 0;
  for (int64_t i = 0; i < info.frames; ++i) {
    const float l = mix[static_cast<size_t>(2 * i)], r = mix[static_cast<size_t>(2 * i + 1)];
    left += l * l;
    rightEnergy += r * r;
    if (std::max(std::abs(l), std::abs(r)) > 0.02f) {
      if (first < 0) first = i;
      last = i;
    }
  }
  ASSERT_GE(first, 0) << "the capture is silent";
  // Both end frames belong to the tone, hence the + 1.
  const double heard = static_cast<double>(last - first + 1) / info.samplerate;
  EXPECT_NEAR(heard, kClipSeconds / kPitch, 0.01) << "the tone lasts its duration divided by its pitch";
  // Energy grows with the square of the amplitude, so a factor of 4 means the right channel is
  // more than twice as loud in amplitude.
  EXPECT_GT(rightEnergy, 4 * left) << "a source on the right is heard on the right";
}

}  // namespace
