// The clips the game plays, loaded from the game's own data root the way the
// sound manager loads them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/core/log.h"
#include "engine/data/resources.h"
#include "engine/scene/world.h"
#include "services/sound_manager.h"
#include "services/sound_resources_manager.h"

namespace {

// Every effect name the game asks for.
const std::vector<std::string>& GameEffects() {
  // This list is also the exact expected content of the effects folder, because a test below
  // compares the sizes. A clip added to the folder needs its name here, and the other way round.
  static const std::vector<std::string> names = {
      "Explosion", "SwitchDino", "BPlay", "SelectShop", "SelectMove", "SelectOk", "GrabDinosaur",
      "Success3", "Giant", "Invincibility", "Lose", "Win", "Punch1", "Punch2", "Punch3", "Punch4",
      "MediumMonster1", "MediumMonster2", "MediumMonster3", "MediumMonster4", "MediumMonster5"};
  return names;
}

class SoundClips : public ::testing::Test {
 protected:
  // The order matters: the type is registered and the root set before the component is added. No
  // frame is stepped before the tests read `effects` and `musics`, so the clips must be in place
  // by then.
  void SetUp() override {
    RegisterSoundComponents();
    world.GetSystem<engine::Resources>().SetRoot(DINOHERD_SOURCE_DATA_DIR);
    rc = world.CreateObject("SoundResourcesManager")->AddComponent<SoundResourcesManager>();
  }
  engine::LogCapture log;  // before the load, so its problems are seen
  engine::World world;
  SoundResourcesManager* rc = nullptr;
};

// The index is a sample index, which equals the frame index only for a mono clip. Returning int
// leaves room for differences such as 32767 - (-32768) = 65535.
int Samples16(const engine::AudioClip& clip, int64_t i) { return clip.Int16Samples()[static_cast<size_t>(i)]; }

}  // namespace

TEST_F(SoundClips, EveryEffectTheGamePlaysHasAShortMono22kHzClip) {
  for (const engine::LogLine& line : log.Lines())
    EXPECT_LT(line.level, engine::LogLevel::Warning) << "loading reported: " << line.text;
  for (const std::string& name : GameEffects()) {
    auto it = rc->effects.find(name);
    // An ASSERT is needed here because the next line reads through the iterator, which must not be
    // end().
    ASSERT_NE(it, rc->effects.end()) << name << " has no clip in Sounds/Effects";
    const engine::AudioClip& clip = *it->second.asset;
    EXPECT_EQ(clip.Name(), name);
    EXPECT_EQ(clip.SampleRate(), 22050) << name;
    EXPECT_EQ(clip.Channels(), 1) << name;
    EXPECT_EQ(clip.Type(), engine::AudioClip::SampleType::Int16) << name;
    EXPECT_GE(clip.Duration(), 0.1) << name;
    EXPECT_LE(clip.Duration(), 1.0) << name;
    const auto samples = clip.Int16Samples();
    // Samples are compared by absolute value so that a negative peak counts: a lowest sample of
    // -12000 gives 12000. The threshold of 8000 is about a quarter of the 16-bit range.
    const int peak = std::abs(*std::max_element(samples.begin(), samples.end(),
                                                [](int16_t a, int16_t b) { return std::abs(a) < std::abs(b); }));
    EXPECT_GT(peak, 8000) << name << " is nearly silent";
  }
  // Each listed name was found above, so equal sizes mean that the folder holds no further clip.
  EXPECT_EQ(rc->effects.size(), GameEffects().size()) << "an effect the game never plays";
}

TEST_F(SoundClips, EffectsAreDistinctSounds) {
  // Same length and samples would mean one recipe written out under two names.
  for (size_t a = 0; a < GameEffects().size(); ++a)
    for (size_t b = a + 1; b < GameEffects().size(); ++b) {
      const auto& x = *rc->effects.at(GameEffects()[a]).asset;
      const auto& y = *rc->effects.at(GameEffects()[b]).asset;
      // The form of std::equal with both ends returns false for different lengths, so clips fail
      // only when length and content both match.
      EXPECT_FALSE(std::equal(x.Int16Samples().begin(), x.Int16Samples().end(), y.Int16Samples().begin(),
                              y.Int16Samples().end()))
          << GameEffects()[a] << " and " << GameEffects()[b] << " are the same sound";
    }
}

TEST_F(SoundClips, TheMusicIsASeamlessLoop) {
  // With no clip the loop below would run zero times and pass, so an empty folder has to stop the
  // test first.
  ASSERT_FALSE(rc->musics.empty()) << "Sounds/Musics holds no clip";
  for (const auto& [name, ref] : rc->musics) {
    const engine::AudioClip& clip = *ref.asset;
    EXPECT_EQ(clip.SampleRate(), 22050) << name;
    EXPECT_EQ(clip.Channels(), 1) << name;
    EXPECT_GE(clip.Duration(), 8.0) << name;
    EXPECT_LE(clip.Duration(), 15.0) << name;
    // Across the loop point the wave moves no more than it does anywhere inside.
    int largestStep = 0;
    for (int64_t i = 1; i < clip.Frames(); ++i)
      largestStep = std::max(largestStep, std::abs(Samples16(clip, i) - Samples16(clip, i - 1)));
    // Compares the jump from the last sample back to the first with the largest jump inside. If
    // the largest inner step is 900, a jump of 300 passes, while one of 1200 would be heard as a
    // click and fails.
    EXPECT_LE(std::abs(Samples16(clip, 0) - Samples16(clip, clip.Frames() - 1)), largestStep) << name;
  }
  EXPECT_TRUE(rc->musics.count("Theme"));
}
