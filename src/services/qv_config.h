#pragma once
// QVConfig: the one configuration asset of the services layer.
//
// Loaded from the resource "QVConfigData" (data/QVConfigData.json), a JSON
// object whose members are the fields below by name. Every member is optional:
// a missing one keeps the default written here. A member of the wrong kind is
// reported with the file and its JSON path and keeps its default; an unknown
// member is reported as a warning (a typo would otherwise pass silently); text
// that is not JSON, or a missing file, is reported and every default is kept.
// Nothing here stops the game.
//
// The secrets and addresses of the layer (SDK_KEY, API_KEY, the attribution app
// token, the server addresses) are settings here, never literals in code. Each
// may be overridden by an environment variable (see ApplyEnvironment), and no
// key or token value is ever written to the log.
#include <memory>
#include <string>
#include <vector>

#include "services/qv_log_categories.h"

namespace engine {
class World;
}

class QVConfig {
 public:
  // Version of the services layer (the settings panel shows it).
  static constexpr const char* VERSION = "1.33.2";
  // Resource name of the asset.
  static constexpr const char* RESOURCE = "QVConfigData";

  // A local notification to schedule.
  struct Notification {
    std::string key, title, message;
    int minutes = 0;  // delay [Limit: >= 0]
    bool repeats = false;
    bool optionAlert = false, optionSound = false, optionBadge = false;
    int numberBadge = 0;
  };

  // ---- fields, in declaration order ----
  std::string gameQvId;
  bool Vibration = false;
  bool VibrationDebugLog = false;
  bool SoundEffect = false;
  bool SoundMusic = false;
  bool NotifAuthorizationAlert = true;
  bool NotifAuthorizationBadge = true;
  bool NotifAuthorizationSound = true;
  std::vector<Notification> NotificationsAuto;
  int ABVersion = 1;              // A/B test generation
  std::string ABForcedSample;     // applied in development builds only
  std::vector<std::string> ABSamples;
  bool ABDebugLog = true;
  bool RateBoxShow = false;
  bool BannerDisplayOnInit = true;
  bool BannerDisplayOnInitEditor = true;
  float InterstitialInterval = 20.0f;  // seconds [Limit: >= 0]
  // QVLogCategories bits. JSON: an integer 0..7 or an array of names
  // ("ResourceLoad", "Requests", "AdMediation").
  int activeLogs = QVLogNone;
  std::string Name;
  std::string SocialAppId;        // empty: the social SDK is not started
  std::string SocialClientToken;  // secret
  std::string appleId;
  bool MmpTokenAttribution = true;
  std::string MmpTokenAttributionAppToken;  // secret
  bool MmpCampaignAttribution = true;
  std::string AdNetworkAndroidAppId, AdNetworkIosAppId;
  std::string IosInterstitial, IosRewarded, IosBanner;
  std::string AndroidInterstitial, AndroidRewarded, AndroidBanner;
  std::string BiddingIosAppID, BiddingIosInterstitial, BiddingIosRewarded, BiddingIosBanner;
  std::string BiddingAndroidAppID, BiddingAndroidInterstitial, BiddingAndroidRewarded, BiddingAndroidBanner;

  // ---- settings of the layer (secrets and addresses) ----
  std::string SDK_KEY;           // ad mediation: 86 letters, digits, '-' and '_' (secret)
  std::string API_KEY;           // attribution service B: 32 capital letters and digits (secret)
  std::string DATA_PRIVACY_URL;  // the publisher's data-privacy page (http or https)
  std::string URL_PROD;          // services server, production; ends with "/v"
  std::string URL_DEV;           // services server, development (local machine); ends with "/v"

  // The platform's unique device identifier (the ad-mediation user id).
  std::string deviceKey(engine::World& world) const;

  // "[Morvane][CONFIG]" immediately followed by `msg`, as a warning.
  static void LogWarning(const std::string& msg);

  // Loads RESOURCE through the world's resources, applies the environment
  // overrides and checks the settings. Never null: on any failure the defaults
  // are kept and the failure is logged.
  static std::shared_ptr<QVConfig> Create(engine::World& world);

  // Reads `text` (JSON) into a config. Each problem is appended to `errors` as
  // "source: /json/path: what is wrong"; the affected field keeps its default.
  // Unknown members go to `warnings`. Returns the defaults when `text` is not JSON.
  static QVConfig FromJson(const std::string& text, const std::string& source, std::vector<std::string>& errors,
                           std::vector<std::string>& warnings);

  // Overrides from the environment, when set and not empty: DINOHERD_SDK_KEY,
  // DINOHERD_API_KEY, DINOHERD_APP_TOKEN (MmpTokenAttributionAppToken),
  // DINOHERD_SOCIAL_CLIENT_TOKEN, DINOHERD_DATA_PRIVACY_URL, DINOHERD_URL_PROD,
  // DINOHERD_URL_DEV. Logs which were taken, never their values. Returns how many.
  int ApplyEnvironment();

  // Warnings about settings whose form is wrong (never quoting secret values).
  std::vector<std::string> CheckSettings() const;

  // Development builds (the --dev flag) keep the debug options of the
  // configuration and apply the forced A/B sample. Process-wide; false by default.
  static void SetDevelopmentBuild(bool development);
  static bool IsDevelopmentBuild();
};
