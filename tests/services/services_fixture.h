#pragma once
// A launch of the services layer as the game builds it: the real template
// data/Services/QVServices.json (with the templates beside it), a
// configuration written for the test into a temporary data root, preferences
// in memory or in a file shared by several launches, and a wall clock the test
// sets.
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/data/resources.h"
#include "engine/data/template.h"
#include "engine/outside/analytics_sdk.h"
#include "engine/outside/attribution_service.h"
#include "engine/outside/clock.h"
#include "engine/outside/outside_services.h"
#include "engine/outside/social_sdk.h"
#include "engine/prefs/preferences.h"
#include "engine/scene/world.h"
#include "services/qv_config.h"
#include "services/qv_manager.h"
#include "services/register_services.h"

namespace services_test {

namespace fs = std::filesystem;

constexpr float kFrame = 1.0f / 60.0f;
constexpr int64_t kDayMs = 86'400'000;
constexpr int64_t kMarch10Noon = 1'710'072'000'000;  // 2024-03-10 12:00 UTC
constexpr const char* kApiKey = "TESTKEY0123456789ABCDEFGHIJKLMNO";  // 32 capitals and digits

class TempDir {
 public:
  TempDir() {
    char tmpl[] = "/tmp/dinoherd-services-XXXXXX";
    _path = mkdtemp(tmpl);
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(_path, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& Path() const { return _path; }
  std::string File(const std::string& name) const { return (_path / name).string(); }
  void Write(const std::string& name, const std::string& text) const {
    fs::create_directories((_path / name).parent_path());
    std::ofstream(_path / name) << text;
  }

 private:
  fs::path _path;
};

// Both attribution services on and configured, the social SDK configured.
inline nlohmann::json BaseConfig() {
  return {{"API_KEY", kApiKey},
          {"MmpTokenAttributionAppToken", "test-app-token"},
          {"SocialAppId", "test-social-app"},
          {"SocialClientToken", "test-client-token"}};
}

// Sets the development-build switch for one scope.
class DevelopmentBuild {
 public:
  explicit DevelopmentBuild(bool on) : _was(QVConfig::IsDevelopmentBuild()) { QVConfig::SetDevelopmentBuild(on); }
  ~DevelopmentBuild() { QVConfig::SetDevelopmentBuild(_was); }

 private:
  bool _was;
};

// Sets an environment variable for one scope.
class EnvVar {
 public:
  EnvVar(const char* name, const char* value) : _name(name) {
    if (const char* old = getenv(name)) _old = old, _had = true;
    setenv(name, value, 1);
  }
  ~EnvVar() {
    if (_had) {
      setenv(_name.c_str(), _old.c_str(), 1);
    } else {
      unsetenv(_name.c_str());
    }
  }

 private:
  std::string _name, _old;
  bool _had = false;
};

struct LaunchOptions {
  nlohmann::json config = BaseConfig();
  std::string prefsFile;  // empty: preferences in memory
  int64_t nowMs = kMarch10Noon;
  // Runs on the preferences before the services start (an earlier install's state).
  std::function<void(engine::Preferences&)> before;
  // Adds resources to the data root before the services start.
  std::function<void(const TempDir&)> files;
};

// One launch. Only one launch may be alive at a time: the services root is
// process-wide, as on a phone.
class Launch {
 public:
  explicit Launch(LaunchOptions options = {}) {
    RegisterServicesComponents();
    data.Write("QVConfigData.json", options.config.dump(2));
    // The services template and the templates it refers to.
    std::error_code copied;
    fs::copy(fs::path(DINOHERD_SOURCE_DATA_DIR) / "Services", data.Path() / "Services", fs::copy_options::recursive,
             copied);
    EXPECT_FALSE(copied) << copied.message();
    if (options.files) options.files(data);
    if (!options.prefsFile.empty()) world.SetPreferences(engine::OpenPreferencesFile(options.prefsFile));
    if (options.before) options.before(world.GetPreferences());
    world.GetSystem<engine::Resources>().SetRoot(data.Path());
    clock = std::make_shared<engine::ManualClock>(options.nowMs);
    outside().SetClock(clock);
    std::string error;
    root = engine::LoadScene(world, "Services/QVServices", &error);
    EXPECT_TRUE(root) << error;
    qv = root ? root->GetComponent<QVManager>() : nullptr;
  }

  engine::OutsideServices& outside() { return world.GetSystem<engine::OutsideServices>(); }
  engine::LocalAnalyticsSdk& analytics() { return dynamic_cast<engine::LocalAnalyticsSdk&>(outside().Analytics()); }
  engine::LocalCampaignAttribution& campaign() {
    return dynamic_cast<engine::LocalCampaignAttribution&>(outside().CampaignAttribution());
  }
  engine::LocalTokenAttribution& token() {
    return dynamic_cast<engine::LocalTokenAttribution&>(outside().TokenAttribution());
  }
  engine::LocalSocialSdk& social() { return dynamic_cast<engine::LocalSocialSdk&>(outside().Social()); }
  engine::Preferences& prefs() { return world.GetPreferences(); }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) world.Step(kFrame);
  }

  TempDir data;
  engine::World world;
  std::shared_ptr<engine::ManualClock> clock;
  engine::SceneObject* root = nullptr;
  QVManager* qv = nullptr;
};

}  // namespace services_test
