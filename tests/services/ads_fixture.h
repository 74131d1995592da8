#pragma once
// A launch of the services layer with advertising configured: the real
// services template, a configuration with the three ad units and an SDK key,
// the local ad-mediation and header-bidding stand-ins set to short, known
// timings before the services start, and optionally the game's music.
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/audio/audio_source.h"
#include "engine/data/resources.h"
#include "engine/data/template.h"
#include "engine/outside/ad_mediation.h"
#include "engine/outside/analytics_sdk.h"
#include "engine/outside/attribution_service.h"
#include "engine/outside/clock.h"
#include "engine/outside/device_facts.h"
#include "engine/outside/header_bidding.h"
#include "engine/outside/outside_services.h"
#include "engine/prefs/preferences.h"
#include "engine/scene/world.h"
#include "services/ads_manager.h"
#include "services/analytics_manager.h"
#include "services/qv_data_manager.h"
#include "services/qv_manager.h"
#include "services/register_services.h"
#include "services/sound_manager.h"
#include "services_fixture.h"

namespace ads_test {

using engine::AdFormat;
using services_test::kFrame;
using services_test::TempDir;

inline const std::string kInterUnit = "inter-unit";
inline const std::string kRewardedUnit = "rewarded-unit";
inline const std::string kBannerUnit = "banner-unit";

// 86 letters, digits, '-' and '_'.
inline std::string SdkKey() { return std::string(40, 'k') + "-_" + std::string(44, '7'); }

inline nlohmann::json AdsConfig() {
  nlohmann::json c = services_test::BaseConfig();
  c["SDK_KEY"] = SdkKey();
  c["AndroidInterstitial"] = kInterUnit;
  c["AndroidRewarded"] = kRewardedUnit;
  c["AndroidBanner"] = kBannerUnit;
  c["InterstitialInterval"] = 20;
  c["SoundMusic"] = true;
  return c;
}

struct AdsOptions {
  nlohmann::json config = nlohmann::json::object();  // merged over AdsConfig()
  std::string prefsFile;                              // empty: preferences in memory
  bool music = false;                                 // load the game's sounds and play "Theme"
};

// One launch; only one may be alive at a time (the services root is process-wide).
class AdsLaunch {
 public:
  explicit AdsLaunch(AdsOptions options = {}) {
    RegisterServicesComponents();
    nlohmann::json config = AdsConfig();
    config.merge_patch(options.config);
    data.Write("QVConfigData.json", config.dump(2));
    // The game's own data (the services templates and what they name), but
    // this configuration, and the sounds only when asked for (they take time).
    for (const auto& entry : std::filesystem::directory_iterator(DINOHERD_SOURCE_DATA_DIR)) {
      const std::string name = entry.path().filename().string();
      if (name == "QVConfigData.json" || (name == "Sounds" && !options.music)) continue;
      std::filesystem::create_symlink(entry.path(), data.Path() / name);
    }
    if (!options.prefsFile.empty()) world.SetPreferences(engine::OpenPreferencesFile(options.prefsFile));
    world.GetSystem<engine::Resources>().SetRoot(data.Path());
    outside().SetClock(std::make_shared<engine::ManualClock>(services_test::kMarch10Noon));

    engine::LocalAdMediation& m = mediation();
    m.SetInitLatency(0.0f);
    for (AdFormat f : {AdFormat::Interstitial, AdFormat::Rewarded, AdFormat::Banner}) m.Settings(f).loadSeconds = 0.1f;
    m.Settings(AdFormat::Interstitial).showSeconds = 2.0f;
    m.Settings(AdFormat::Interstitial).skipSeconds = 1.0f;
    m.Settings(AdFormat::Rewarded).showSeconds = 3.0f;
    bidding().SetLatency(0.1f);

    std::string error;
    root = engine::LoadScene(world, "Services/QVServices", &error);
    EXPECT_TRUE(root) << error;
    qv = root ? root->GetComponent<QVManager>() : nullptr;
    if (options.music && qv && qv->soundManager()) qv->soundManager()->PlayMusic("Theme");
  }

  engine::OutsideServices& outside() { return world.GetSystem<engine::OutsideServices>(); }
  engine::LocalAdMediation& mediation() { return dynamic_cast<engine::LocalAdMediation&>(outside().AdMediation()); }
  engine::LocalHeaderBidding& bidding() {
    return dynamic_cast<engine::LocalHeaderBidding&>(outside().HeaderBidding());
  }
  engine::LocalAnalyticsSdk& analytics() { return dynamic_cast<engine::LocalAnalyticsSdk&>(outside().Analytics()); }
  engine::LocalCampaignAttribution& campaign() {
    return dynamic_cast<engine::LocalCampaignAttribution&>(outside().CampaignAttribution());
  }
  AdsManager& ads() { return *qv->adsManager(); }
  QVDataManager& store() { return *qv->dataManager(); }
  SessionData& session() { return qv->analyticsManager()->GetSession(); }
  engine::AudioSource* music() { return qv->soundManager()->audioSourceMusics(); }
  float timeScale() const { return world.GetTime().TimeScale(); }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) world.Step(kFrame);
  }
  void Seconds(double s) { Frames(static_cast<int>(std::ceil(s / kFrame))); }
  // Steps frames until `done` holds, for at most `timeout` seconds of real time.
  bool Until(const std::function<bool()>& done, double timeout = 10.0) {
    for (double t = 0; t < timeout; t += kFrame) {
      if (done()) return true;
      world.Step(kFrame);
    }
    return done();
  }
  bool UntilReady(AdFormat format) {
    return Until([&] {
      return mediation().IsAdReady(format, format == AdFormat::Rewarded ? kRewardedUnit : kInterUnit);
    });
  }
  bool UntilReady() { return UntilReady(AdFormat::Interstitial) && UntilReady(AdFormat::Rewarded); }
  // Loads the mediation service was asked for, of one unit.
  std::vector<engine::LocalAdMediation::LoadRequest> LoadsOf(const std::string& unit) {
    std::vector<engine::LocalAdMediation::LoadRequest> out;
    for (const auto& l : mediation().Received().loads)
      if (l.adUnitId == unit) out.push_back(l);
    return out;
  }
  // Shows a rewarded ad and waits for its answer: 1 rewarded, 0 not, -1 no answer.
  int WatchRewarded() {
    if (!UntilReady(AdFormat::Rewarded)) return -1;
    auto answer = std::make_shared<int>(-1);  // outlives this call if the answer never comes
    ads().ShowRewarded([answer](bool r) { *answer = r ? 1 : 0; });
    Until([&] { return *answer >= 0; });
    return *answer;
  }

  TempDir data;
  engine::World world;
  engine::SceneObject* root = nullptr;
  QVManager* qv = nullptr;
};

}  // namespace ads_test
