/*
 * Checks how the services configuration is turned from JSON into settings, and what is logged on
 * the way. Most tests write a JSON text to a temporary directory, load it through a short-lived
 * World whose resource root is that directory, and then compare the returned settings and the
 * captured log. The capture must be alive before the load, since reports are made while loading.
 * Together the tests cover a full file, an empty object, damaged or mistyped data, environment
 * overrides, badly formed keys and addresses, and the configuration in the source data directory.
 */
#include <gtest/gtest.h>

#include "services/qv_config.h"
#include "services_fixture.h"

using namespace services_test;

namespace {

// Warnings and errors of the configuration (information lines do not count).
int Problems(const engine::LogCapture& log) {
  int n = 0;
  // Both conditions have to hold, so warnings from other parts of the engine are ignored along
  // with the configuration's own information lines.
  for (const auto& line : log.Lines())
    if (line.level >= engine::LogLevel::Warning && line.text.find("[Morvane][CONFIG]") != std::string::npos) ++n;
  return n;
}

// Loads the configuration of `text` (or none) the way the services root does.
std::shared_ptr<QVConfig> LoadFrom(const TempDir& dir, const std::string* text) {
  // A null text writes nothing, which leaves the loader with a missing file; that is a different
  // case from a file without settings.
  if (text) dir.Write("QVConfigData.json", *text);
  // The world ends with this function while the configuration is returned, so callers read the
  // settings after the world they were loaded from is gone.
  engine::World w;
  w.GetSystem<engine::Resources>().SetRoot(dir.Path());
  return QVConfig::Create(w);
}

}  // namespace

// Each switch is given the opposite of the default checked in the next test, so one that was not
// read would show. The keys and addresses have the expected form, because a warning about them
// would break the check for zero problems.
TEST(QVConfig, ReadsEveryFieldByName) {
  TempDir dir;
  const nlohmann::json j = {
      {"gameQvId", "g1"}, {"Vibration", true}, {"VibrationDebugLog", true}, {"SoundEffect", true},
      {"SoundMusic", true}, {"NotifAuthorizationAlert", false}, {"NotifAuthorizationBadge", false},
      {"NotifAuthorizationSound", false},
      {"NotificationsAuto",
       {{{"key", "k"}, {"title", "t"}, {"message", "m"}, {"minutes", 90}, {"repeats", true}, {"optionAlert", true},
         {"optionSound", true}, {"optionBadge", true}, {"numberBadge", 3}}}},
      {"ABVersion", 4}, {"ABForcedSample", "F"}, {"ABSamples", {"B", "C"}}, {"ABDebugLog", false},
      {"RateBoxShow", true}, {"BannerDisplayOnInit", false}, {"BannerDisplayOnInitEditor", false},
      {"InterstitialInterval", 35.5}, {"activeLogs", {"Requests", "AdMediation"}}, {"Name", "Dino"},
      {"SocialAppId", "sa"}, {"SocialClientToken", "sct"}, {"appleId", "ap"}, {"MmpTokenAttribution", false},
      {"MmpTokenAttributionAppToken", "tok"}, {"MmpCampaignAttribution", false}, {"AdNetworkAndroidAppId", "na"},
      {"AdNetworkIosAppId", "ni"}, {"IosInterstitial", "ii"}, {"IosRewarded", "ir"}, {"IosBanner", "ib"},
      {"AndroidInterstitial", "ai"}, {"AndroidRewarded", "ar"}, {"AndroidBanner", "ab"}, {"BiddingIosAppID", "bia"},
      {"BiddingIosInterstitial", "bii"}, {"BiddingIosRewarded", "bir"}, {"BiddingIosBanner", "bib"},
      {"BiddingAndroidAppID", "baa"}, {"BiddingAndroidInterstitial", "bai"}, {"BiddingAndroidRewarded", "bar"},
      {"BiddingAndroidBanner", "bab"}, {"SDK_KEY", std::string(86, 'k')}, {"API_KEY", kApiKey},
      {"DATA_PRIVACY_URL", "https://privacy.test/page"}, {"URL_PROD", "https://prod.test/v"},
      {"URL_DEV", "http://localhost:8080/v"}};
  engine::LogCapture log;
  const std::string text = j.dump();
  auto c = LoadFrom(dir, &text);
  EXPECT_EQ(Problems(log), 0) << "a complete, valid file reports nothing";
  EXPECT_EQ(c->gameQvId, "g1");
  EXPECT_TRUE(c->Vibration && c->VibrationDebugLog && c->SoundEffect && c->SoundMusic);
  EXPECT_FALSE(c->NotifAuthorizationAlert || c->NotifAuthorizationBadge || c->NotifAuthorizationSound);
  ASSERT_EQ(c->NotificationsAuto.size(), 1u);
  const QVConfig::Notification& n = c->NotificationsAuto[0];
  // Short, distinct values are joined and compared at once: "k", "t" and "m" give "ktm", and two
  // swapped fields would give another order. The longer sums below work the same way, for example
  // "ii", "ir" and "ib" give "iiirib".
  EXPECT_EQ(n.key + n.title + n.message, "ktm");
  EXPECT_EQ(n.minutes, 90);
  EXPECT_TRUE(n.repeats && n.optionAlert && n.optionSound && n.optionBadge);
  EXPECT_EQ(n.numberBadge, 3);
  EXPECT_EQ(c->ABVersion, 4);
  EXPECT_EQ(c->ABForcedSample, "F");
  EXPECT_EQ(c->ABSamples, (std::vector<std::string>{"B", "C"}));
  EXPECT_FALSE(c->ABDebugLog);
  EXPECT_TRUE(c->RateBoxShow);
  EXPECT_FALSE(c->BannerDisplayOnInit || c->BannerDisplayOnInitEditor);
  EXPECT_FLOAT_EQ(c->InterstitialInterval, 35.5f);
  // The list of names in the file becomes one value with a bit set for each name.
  EXPECT_EQ(c->activeLogs, Requests | AdMediation);
  EXPECT_EQ(c->Name + c->SocialAppId + c->SocialClientToken + c->appleId, "Dinosasctap");
  EXPECT_FALSE(c->MmpTokenAttribution || c->MmpCampaignAttribution);
  EXPECT_EQ(c->MmpTokenAttributionAppToken, "tok");
  EXPECT_EQ(c->AdNetworkAndroidAppId + c->AdNetworkIosAppId, "nani");
  EXPECT_EQ(c->IosInterstitial + c->IosRewarded + c->IosBanner, "iiirib");
  EXPECT_EQ(c->AndroidInterstitial + c->AndroidRewarded + c->AndroidBanner, "aiarab");
  EXPECT_EQ(c->BiddingIosAppID + c->BiddingIosInterstitial + c->BiddingIosRewarded + c->BiddingIosBanner,
            "biabiibirbib");
  EXPECT_EQ(c->BiddingAndroidAppID + c->BiddingAndroidInterstitial + c->BiddingAndroidRewarded +
                c->BiddingAndroidBanner,
            "baabaibarbab");
  EXPECT_EQ(c->SDK_KEY, std::string(86, 'k'));
  EXPECT_EQ(c->API_KEY, kApiKey);
  EXPECT_EQ(c->DATA_PRIVACY_URL, "https://privacy.test/page");
  EXPECT_EQ(c->URL_PROD, "https://prod.test/v");
  EXPECT_EQ(c->URL_DEV, "http://localhost:8080/v");
}

TEST(QVConfig, AbsentMembersKeepTheirDefaults) {
  TempDir dir;
  // An empty object is a valid configuration, unlike a missing file, so what is read here is
  // purely the defaults.
  const std::string empty = "{}";
  auto c = LoadFrom(dir, &empty);
  EXPECT_EQ(c->gameQvId, "");
  EXPECT_FALSE(c->Vibration || c->VibrationDebugLog || c->SoundEffect || c->SoundMusic || c->RateBoxShow);
  // Not all switches start as off: the notification permissions, the A/B debug log, both banner
  // switches and the two attribution switches are on unless the file says otherwise.
  EXPECT_TRUE(c->NotifAuthorizationAlert && c->NotifAuthorizationBadge && c->NotifAuthorizationSound);
  EXPECT_TRUE(c->NotificationsAuto.empty() && c->ABSamples.empty());
  EXPECT_EQ(c->ABVersion, 1);
  EXPECT_EQ(c->ABForcedSample, "");
  EXPECT_TRUE(c->ABDebugLog && c->BannerDisplayOnInit && c->BannerDisplayOnInitEditor);
  EXPECT_FLOAT_EQ(c->InterstitialInterval, 20.0f);
  EXPECT_EQ(c->activeLogs, QVLogNone);
  EXPECT_TRUE(c->MmpTokenAttribution && c->MmpCampaignAttribution);
  EXPECT_EQ(c->SocialAppId + c->MmpTokenAttributionAppToken + c->AndroidInterstitial + c->AndroidRewarded +
                c->AndroidBanner + c->BiddingAndroidAppID + c->SDK_KEY + c->API_KEY + c->URL_PROD,
            "");
}

// Each row holds one fault. The loop checks that it is reported once, at the right level and with
// the file's name, that the affected setting keeps its default, and whether the rest of the file
// was still used.
TEST(QVConfig, BadDataIsReportedWithFileAndPathAndTheDefaultsStay) {
  using engine::LogLevel;
  struct Case {
    const char* text;  // null: no file at all
    const char* report;
    LogLevel level;
    bool othersRead;  // the file's good members ("SoundMusic": true) are still read
  };
  // 100000 nested arrays must be turned away by the depth limit of 128, since following them
  // recursively could exhaust the stack. The string is a named variable because the table keeps
  // only a pointer into it, which must stay valid through the loop.
  const std::string deepLogs =
      R"({"SoundMusic": true, "activeLogs": )" + std::string(100000, '[') + std::string(100000, ']') + "}";
  // A fault in the JSON itself loses the whole file, while a bad member loses only itself. 1e999
  // does not fit a double, so parsing fails at its last digit, column 39; 1e300 does fit but is
  // beyond a float, so only that member is refused. Likewise 3000000000 exceeds the 32-bit maximum
  // of 2147483647, and 9 needs a bit above the allowed 7.
  const Case cases[] = {
      {R"({"SoundMusic": true, "ABVersion": 1e999})", "not valid JSON: line 1, column 39: number overflow",
       LogLevel::Error, false},
      {deepLogs.c_str(), "nested deeper than 128 levels", LogLevel::Error, false},
      {R"({"SoundMusic": true, "InterstitialInterval": 1e300})", "/InterstitialInterval: expected a number of seconds",
       LogLevel::Error, true},
      {nullptr, "no services configuration 'QVConfigData'", LogLevel::Error, false},
      {"{\"SoundMusic\": true,\n \"ABVersion\": }", "not valid JSON", LogLevel::Error, false},
      {"[1, 2]", "expected a JSON object of settings", LogLevel::Error, false},
      {R"({"SoundMusic": true, "ABVersion": "2"})", "/ABVersion: expected an integer", LogLevel::Error, true},
      {R"({"SoundMusic": true, "ABVersion": 3000000000})", "/ABVersion: integer 3000000000 is out of range",
       LogLevel::Error, true},
      {R"({"SoundMusic": true, "ABSamples": ["B", 3]})", "/ABSamples/1: expected a string", LogLevel::Error, true},
      {R"({"SoundMusic": true, "NotificationsAuto": [{"minutes": -5}]})", "/NotificationsAuto/0/minutes",
       LogLevel::Error, true},
      {R"({"SoundMusic": true, "InterstitialInterval": -1})",
       "/InterstitialInterval: expected a number of seconds >= 0", LogLevel::Error, true},
      {R"({"SoundMusic": true, "activeLogs": 9})", "/activeLogs: expected bit flags 0..7", LogLevel::Error, true},
      {R"({"SoundMusic": true, "activeLogs": ["Requests", "Sounds"]})", "/activeLogs/1", LogLevel::Error, true},
      {R"({"SoundMusic": true, "Vibraton": true})", "/Vibraton: unknown setting", LogLevel::Warning, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(no file)");
    TempDir dir;
    const std::string text = c.text ? c.text : "";
    engine::LogCapture log;
    // The text is empty for the row without a file, so the null pointer is what tells the loader
    // helper to write nothing.
    auto config = LoadFrom(dir, c.text ? &text : nullptr);
    // Loading returns a configuration object even when there is no file or it cannot be parsed, so
    // callers still get defaults.
    ASSERT_TRUE(config);
    int reports = 0;
    for (const auto& line : log.Lines()) {
      // Lines without the expected text are skipped, so the checks below apply to the matching
      // report and the count after the loop catches a missing or repeated one.
      if (line.text.find(c.report) == std::string::npos) continue;
      ++reports;
      EXPECT_EQ(line.level, c.level);
      EXPECT_NE(line.text.find("QVConfigData"), std::string::npos) << "names the file: " << line.text;
      EXPECT_EQ(line.text.rfind("[Morvane][CONFIG]", 0), 0u) << line.text;
    }
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(config->ABVersion, 1);
    // A list with one bad entry is dropped as a whole: ["B", 3] does not leave "B" behind, and a
    // notification with negative minutes is not kept with a corrected value.
    EXPECT_TRUE(config->ABSamples.empty() && config->NotificationsAuto.empty());
    EXPECT_FLOAT_EQ(config->InterstitialInterval, 20.0f);
    // The same holds for log names: "Requests" is valid, but next to the unknown "Sounds" it sets
    // no flag.
    EXPECT_EQ(config->activeLogs, QVLogNone);
    // SoundMusic is off by default, so finding it on proves that the loader went on reading the
    // other members.
    EXPECT_EQ(config->SoundMusic, c.othersRead);
  }
}

TEST(QVConfig, SyntaxErrorsSayWhere) {
  TempDir dir;
  // The value is missing after the line break, so the parser stops on the second line of the text.
  const std::string text = "{\"SoundMusic\": true,\n \"ABVersion\": }";
  engine::LogCapture log;
  LoadFrom(dir, &text);
  EXPECT_TRUE(log.Contains("line 2")) << "the parser's position reaches the log";
}

TEST(QVConfig, EnvironmentOverridesSecretsAndAddressesAndNeverLogsValues) {
  TempDir dir;
  // The file supplies an API_KEY of its own, so the environment has to replace a value that is
  // present; the other overrides fill settings the file leaves out.
  const std::string text = nlohmann::json{{"API_KEY", "FILEKEY0000000000000000000000000"}}.dump();
  const std::string envKey = "ENVKEY00000000000000000000000000";
  const std::string sdkKey(86, 'S');
  EnvVar api("DINOHERD_API_KEY", envKey.c_str());
  EnvVar sdk("DINOHERD_SDK_KEY", sdkKey.c_str());
  // This variable's name differs from its setting: it fills MmpTokenAttributionAppToken, as the
  // log line checked below confirms.
  EnvVar token("DINOHERD_APP_TOKEN", "env-app-token-secret");
  EnvVar prod("DINOHERD_URL_PROD", "https://prod.test/v");
  EnvVar dev("DINOHERD_URL_DEV", "http://127.0.0.1:9000/v");
  EnvVar unset("DINOHERD_DATA_PRIVACY_URL", "");  // empty: not an override
  engine::LogCapture log;
  auto c = LoadFrom(dir, &text);
  EXPECT_EQ(c->API_KEY, envKey);
  EXPECT_EQ(c->SDK_KEY, sdkKey);
  EXPECT_EQ(c->MmpTokenAttributionAppToken, "env-app-token-secret");
  EXPECT_EQ(c->URL_PROD, "https://prod.test/v");
  EXPECT_EQ(c->URL_DEV, "http://127.0.0.1:9000/v");
  EXPECT_EQ(c->DATA_PRIVACY_URL, "");
  // The log gives the names of the setting and of its variable, which is enough to trace where a
  // value came from without printing it.
  EXPECT_TRUE(log.Contains("API_KEY set from DINOHERD_API_KEY"));
  EXPECT_TRUE(log.Contains("MmpTokenAttributionAppToken set from DINOHERD_APP_TOKEN"));
  // Lines of every level are searched for each of the three secrets, so an information line that
  // quoted one would fail as well.
  for (const auto& line : log.Lines())
    for (const std::string& secret : {envKey, sdkKey, std::string("env-app-token-secret")})
      EXPECT_EQ(line.text.find(secret), std::string::npos) << line.text;
}

TEST(QVConfig, SettingsOfTheWrongFormAreWarnedWithoutQuotingSecrets) {
  struct Case {
    nlohmann::json settings;
    const char* warning;
  };
  // Each row breaks one rule. The production address has a good scheme but lacks the ending "/v",
  // while the development address has the ending but the wrong scheme. Both key values contain
  // "secret-key", so the check at the end of the loop notices if a warning quotes them.
  const Case cases[] = {
      {{{"API_KEY", "lowercase-secret-key"}}, "API_KEY is set but is not 32 capital letters and digits"},
      {{{"SDK_KEY", "short-secret-key"}}, "SDK_KEY is set but is not an 86-character key"},
      {{{"URL_PROD", "https://prod.test/api"}}, "URL_PROD is not an http or https address ending with \"/v\""},
      {{{"URL_DEV", "ftp://localhost/v"}}, "URL_DEV is not an http or https address"},
      {{{"DATA_PRIVACY_URL", "javascript:alert(1)"}}, "DATA_PRIVACY_URL is not an http or https address"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.warning);
    TempDir dir;
    const std::string text = c.settings.dump();
    engine::LogCapture log;
    LoadFrom(dir, &text);
    // The count must be exactly one, so the same setting may not be reported twice in a single
    // load.
    EXPECT_EQ(log.Count(c.warning), 1);
    EXPECT_FALSE(log.Contains("secret-key"));
  }
}

TEST(QVConfig, TheShippedConfigurationLoadsCleanly) {
  engine::LogCapture log;
  engine::World w;
  // The root is the source data directory instead of a temporary one, so LoadFrom is not used. An
  // unknown or badly formed setting added to that configuration makes this test fail, because
  // warnings count as problems too.
  w.GetSystem<engine::Resources>().SetRoot(DINOHERD_SOURCE_DATA_DIR);
  auto c = QVConfig::Create(w);
  EXPECT_EQ(Problems(log), 0);
  EXPECT_EQ(c->ABVersion, 1);
}
