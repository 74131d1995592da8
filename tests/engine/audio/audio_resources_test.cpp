/*
 * Checks that sound files and prefab templates on disk turn into clips and playing sources. A test
 * writes files under a temporary root, loads them by extensionless path through Resources, and
 * reads results from the returned objects, the captured log and the silent device's play records.
 * The audio asset and component types are registered before anything is loaded.
 */
#include <fstream>

#include <gtest/gtest.h>

#include "engine/audio/audio_registration.h"
#include "engine/audio/audio_silent.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/core/log.h"
#include "engine/data/resources.h"
#include "engine/data/template.h"
#include "engine/scene/world.h"
#include "tests/engine/audio/audio_test_files.h"

using namespace engine;
using namespace audio_test;

namespace {

// Members are destroyed in reverse order, so the world goes before the folder its resources were
// read from.
struct DataRoot {
  TempDir dir;
  World world;
  Resources& res = world.GetSystem<Resources>();
  SilentAudioDevice* device = nullptr;

  DataRoot() {
    RegisterAudioAssets();
    RegisterAudioComponents();
    res.SetRoot(dir.Path());
    // The raw pointer is taken before the move, which leaves `d` null; the audio system then owns
    // the device and `device` only borrows it.
    auto d = std::make_unique<SilentAudioDevice>();
    device = d.get();
    world.GetSystem<AudioSystem>().SetDevice(std::move(d));
  }
  // Creates the parent folders first, because neither std::ofstream nor libsndfile makes missing
  // directories.
  fs::path File(const std::string& relative) {
    fs::create_directories((dir.Path() / relative).parent_path());
    return dir.Path() / relative;
  }
  // The temporary stream closes at the end of the statement, so the text is on disk before a load.
  // An existing file is overwritten.
  void Text(const std::string& relative, const std::string& text) { std::ofstream(File(relative)) << text; }
};

TEST(AudioResources, ClipsLoadByPathAndByFolderAndBadOnesAreNamed) {
  DataRoot d;
  ASSERT_TRUE(WriteToneWav(d.File("Sounds/Effects/Explosion.wav"), 0.5));
  // Lies one folder deeper than the others, so finding Punch1 below shows that LoadAll descends
  // into subfolders and names clips without their folder.
  ASSERT_TRUE(WriteSound(d.File("Sounds/Effects/Hits/Punch1.flac"), SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 8000,
                         Sine(800, 2, 8000, 300, 0.3f)));
  ASSERT_TRUE(WriteSound(d.File("Sounds/Effects/Wind.ogg"), SF_FORMAT_OGG | SF_FORMAT_VORBIS, 1, 22050,
                         Sine(22050, 1, 22050, 200, 0.3f)));
  d.Text("Sounds/Effects/Broken.wav", "not a sound");
  d.Text("Sounds/Effects/readme.txt", "ignored: not a sound extension");

  auto boom = d.res.Load<AudioClip>("Sounds/Effects/Explosion");
  ASSERT_TRUE(boom);
  EXPECT_EQ(boom->Name(), "Explosion");
  EXPECT_DOUBLE_EQ(boom->Duration(), 0.5);
  // Compares pointers, so an equal but separately loaded clip would fail.
  EXPECT_EQ(d.res.Load<AudioClip>("Sounds/Effects/Explosion"), boom) << "loaded once, then shared";

  LogCapture log;
  const auto all = d.res.LoadAll<AudioClip>("Sounds/Effects");
  std::vector<std::string> names;
  for (const auto& [name, clip] : all) {
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->Name(), name);
    names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Explosion", "Punch1", "Wind"}));
  EXPECT_EQ(log.Count("Broken.wav"), 1) << "the bad file is reported once, with its file";
  EXPECT_EQ(log.Lines().size(), 1u);
}

TEST(AudioResources, TemplateConfiguresASourceThatPlaysOnAwake) {
  DataRoot d;
  ASSERT_TRUE(WriteToneWav(d.File("Sounds/Musics/Theme.wav"), 1.0));
  const std::string speaker = R"({
    "name": "Speaker", "position": [4, 0, 0],
    "components": [{
      "type": "AudioSource", "clip": {"asset": "Sounds/Musics/Theme"},
      "volume": 0.4, "pitch": 1.5, "loop": true, "playOnAwake": true, "mute": false,
      "spatialBlend": 1, "minDistance": 1, "maxDistance": 8,
      "rolloffMode": "Custom", "rolloffCurve": [[0, 1], [1, 0]]
    }]
  })";
  d.Text("Prefabs/Speaker.json", speaker);
  std::string error;
  SceneObject* root = Instantiate(d.world, d.res.LoadTemplate("Prefabs/Speaker", &error), {}, &error);
  ASSERT_TRUE(root) << error;
  auto* s = root->GetComponent<AudioSource>();
  ASSERT_TRUE(s);
  EXPECT_EQ(s->rolloffMode, RolloffMode::Custom);
  // No step has run yet, so the sound was started by Instantiate itself.
  ASSERT_EQ(d.device->Plays().size(), 1u);
  const PlayRecord& play = d.device->Plays()[0];
  EXPECT_EQ(play.clip, "Theme");
  EXPECT_FLOAT_EQ(play.volume, 0.4f);
  EXPECT_FLOAT_EQ(play.pitch, 1.5f);
  EXPECT_TRUE(play.loop);
  EXPECT_FLOAT_EQ(play.spatialBlend, 1.0f);
  // No listener exists, so distance is measured from the origin: 4 / 8 = 0.5 gives 0.5 on the
  // curve, times volume 0.4 is 0.2.
  d.world.Step(0.1f);
  EXPECT_NEAR(d.device->Inspect(s->ClipVoice())->audibleGain, 0.4f * 0.5f, 1e-5f) << "4 m of 8 on the curve";

  // Data mistakes are reported with the file and the field.
  struct Case {
    std::string field;
    std::string expected;
  };
  for (const Case& c : {Case{R"("rolloffMode": "Loud")", "rolloffMode"},
                        Case{R"("rolloffMode": 7)", "rolloffMode"},
                        Case{R"("clip": {"asset": "Sounds/Musics/Missing"})", "Missing"},
                        Case{R"("volume": "loud")", "volume"}}) {
    // Every case rewrites and reloads the same path, so a failed load must not be remembered.
    d.Text("Prefabs/Bad.json", R"({"name": "Bad", "components": [{"type": "AudioSource", )" + c.field + "}]}");
    LogCapture log;
    std::string why;
    EXPECT_FALSE(d.res.LoadTemplate("Prefabs/Bad", &why)) << c.field;
    EXPECT_NE(why.find("Bad.json"), std::string::npos) << why;
    EXPECT_NE(why.find(c.expected), std::string::npos) << why;
  }
}

}  // namespace
