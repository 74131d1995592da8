#pragma once
// AdsManager: interstitial, rewarded and banner advertisements through the
// ad-mediation service, with a header-bidding bid before the first load of each
// format in a run.
//
// Start-up (creation step): with at least one ad unit id configured it starts
// the attribution services (MmpManager.Init) and the mediation service; once
// the service reports that it started, consent goes to it and each configured
// format is initialised and loaded. With no unit id it writes the configuration
// warning "[Ads] not init" and every request is refused.
//
// What the game relies on:
//  - ShowInterstitial(action, delai, force): `action` always runs exactly once:
//    at once when refused, after the ad when shown, also when the ad fails to
//    display. Refused: the first request of every run, a request within the
//    pacing interval (real seconds since the last interstitial closed;
//    `force` skips only this), no ad ready, or another full-screen request
//    still in progress.
//  - ShowRewarded(action): action(true) after an ad that granted its reward;
//    action(false) when no ad could show (refused at once), the ad was closed
//    early or failed to display. Exactly once per call.
//  - While a full-screen ad is on screen the game clock is frozen (time scale
//    0) and the music paused; the time scale found when the first of them
//    appeared is restored when the last closes.
//
// Revenue of every paid impression goes to the analytics session (its
// ads_interstitial / ads_rewarded / ads_banner lists), to attribution service B,
// and to the revenue batching: amounts below REVENUE_THRESHOLD are added up per
// bucket (ad format + network + country) in QVDataManager's revenue table,
// which survives a restart, until the bucket is worth one
// "custom_ad_impression_VB" analytics event.
//
// Outside answers arrive on later frames and run in real time, also while the
// time scale is 0. Failed loads are retried after RELOAD_DELAY seconds of game
// time; failed displays load again at once.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/ref.h"
#include "engine/outside/ad_mediation.h"
#include "services/analytics_data.h"
#include "services/base_manager.h"

namespace engine {
class Image;
class BidRequest;
class HeaderBiddingSdk;
}  // namespace engine

class AnalyticsManager;
class QVDataManager;

class AdsManager : public BaseManager {
 public:
  // Texts used as they stand.
  static constexpr const char* NOT_INIT = "[Ads] not init";
  static constexpr const char* IMPRESSION_EVENT = "custom_ad_impression_VB";
  static constexpr const char* BANNER_PLACEMENT = "MY_BANNER_PLACEMENT";
  // A bucket's sum is reported once it reaches this, US dollars.
  static constexpr double REVENUE_THRESHOLD = 0.0001;
  // Seconds of game time before a failed load is tried again.
  static constexpr float RELOAD_DELAY = 2.0f;
  // Degrees per second of game time the loader turns (about the screen axis).
  static constexpr float LOADER_SPEED = -270.0f;
  // Header-bidding request sizes, pixels.
  static constexpr int VIDEO_BID_WIDTH = 320, VIDEO_BID_HEIGHT = 480;
  static constexpr int BANNER_BID_WIDTH = 320, BANNER_BID_HEIGHT = 50;

  // The publisher's data-privacy page (the configuration's DATA_PRIVACY_URL
  // setting; only http and https addresses are opened).
  static const std::string& DATA_PRIVACY_URL();

  // ---- scene UI, set in the template (each may be absent) ----
  engine::Ref<engine::Image> iInterstitial;  // overlay while a delayed interstitial is pending
  engine::Ref<engine::Image> iLoader;        // spinner inside the overlay
  engine::Ref<engine::Image> iBanner;        // backdrop shown exactly while the banner is

  // When >= 0, replaces the configured InterstitialInterval (seconds).
  float delayInterstitialOverride = -1.0f;

  bool rewardedVisible() const { return _rewardedVisible; }
  bool interstitialVisible() const { return _interstitialVisible; }
  // Real seconds left before an interstitial may show (<= 0: may show).
  float delayInterstitial() const { return _delayInterstitial; }
  void delayInterstitial(float) {}

  // ---- called by the game ----
  // `delai` >= 0 shows the overlay at once; > 0 also waits that many seconds of
  // game time before asking for the ad. True when an ad will show.
  bool ShowInterstitial(std::function<void()> action = {}, float delai = -1.0f, bool force = false);
  // True when an ad will show.
  bool ShowRewarded(std::function<void(bool)> action);
  // Rewarded ads are initialised and one is ready now.
  bool IsRewardBasedVideo() const;
  bool IsInterstitialOrRewardedVisible() const { return _rewardedVisible || _interstitialVisible; }

  // ---- called inside the layer ----
  // Hides (true) or shows (false) the banner and its backdrop. Before banners
  // are initialised: the warning "[Ads] not init".
  void HideBanner(bool hide);
  // Settings panel's privacy button: the data-privacy page, or the consent
  // dialog when the mediation service reported that consent rules apply. With
  // no data-privacy page configured the dialog opens too, so the button never
  // does nothing.
  void DisplayGDPR();
  // Every condition for showing an interstitial now.
  bool IsInterstitial(bool force) const;
  // delayInterstitialOverride when >= 0, else the configuration's InterstitialInterval.
  float GetInterstitialDelay() const;
  bool IsAdsShow() const;
  // Empty on this platform.
  std::string GetAppTrackingStatus() const { return ""; }
  // Freeze the game clock (saving the time scale) / restore the saved scale.
  // Nested freezes keep the first saved scale.
  void TimeScaleOff();
  void TimeScaleOn();

  // Ad unit and bidding ids from the configuration (empty: switched off).
  std::string GetInterstitialKey() const;
  std::string GetRewardedKey() const;
  std::string GetBannerKey() const;
  std::string GetBiddingAppID() const;
  std::string GetBiddingInterstitialKey() const;
  std::string GetBiddingRewardedKey() const;
  std::string GetBiddingBannerKey() const;

  // ---- state, read by tests and the settings panel ----
  bool IsEnableInterstitial() const { return _isEnableInterstitial; }
  bool IsEnableRewarded() const { return _isEnableRewarded; }
  bool IsEnableBanner() const { return _isEnableBanner; }
  bool BannerHidden() const { return _bannerHide; }
  bool HasDataPrivacy() const { return _hasDataPrivacy; }
  // Revenue not yet reported, per bucket (as stored).
  const std::map<std::string, double>& TooSmallRevenues() const { return _tooSmallRevenuesVB; }

 protected:
  void Awake() override;
  void Update() override;

 private:
  engine::AdMediationSdk& Mediation() const;
  engine::HeaderBiddingSdk& Bidding() const;
  AnalyticsManager* Analytics() const;
  QVDataManager* Data() const;
  bool IsRatePromptShowing() const;
  void PauseMusic();
  void UnPauseMusic();
  static void SetShown(const engine::Ref<engine::Image>& image, bool shown);

  // Start-up.
  void InitMediation();
  void InitBidding();
  void OnSdkInitializedEvent(const engine::MediationConfiguration& configuration);
  void InitConsent();
  void InitAds();
  void InitializeInterstitialAds();
  void InitializeRewardedAds();
  void InitializeBannerAds();

  // Loading (the first load of a format in a run carries a bid).
  void LoadInterstitial();
  void LoadRewardedAd();
  void LoadWithBid(engine::AdFormat format, std::shared_ptr<engine::BidRequest>& request);
  void RequestBiddingBanner();
  void CreateMediationBanner();

  // Full-screen events.
  void OnInterstitialDisplayed();
  void OnInterstitialHidden();
  void OnInterstitialDisplayFailed(const engine::AdError& error);
  void FinishInterstitial();
  void OnRewardedDisplayed();
  void OnRewardedHidden();
  void OnRewardedDisplayFailed(const engine::AdError& error);
  void FinishRewarded(bool rewarded);
  void OnLoadFailed(engine::AdFormat format, const engine::AdError& error);

  // Revenue.
  AdData OnAdRevenuePaidEvent(const std::string& adUnitId, const engine::AdInfo& adInfo) const;
  void OnAdRevenuePaidEventVelbrook(const std::string& adUnitId, const engine::AdInfo& adInfo);
  void OnRevenuePaid(engine::AdFormat format, const std::string& adUnitId, const engine::AdInfo& adInfo);

  void OpenDataPrivacyPage();

  bool _rewardedVisible = false;
  bool _interstitialVisible = false;
  std::function<void(bool)> aRewarded;
  std::function<void()> aInterstitial;
  bool _finishRewarded = false;
  float _delayInterstitial = 0.0f;
  bool _isEnableRewarded = false;
  bool _isEnableInterstitial = false;
  bool _isEnableBanner = false;
  bool _bannerHide = true;
  bool _hasDataPrivacy = false;
  bool _canDisplayInterstitial = false;
  std::optional<engine::MediationConfiguration> _sdkConfiguration;
  float _onDisplayTimeScale = 0.0f;
  std::map<std::string, double> _tooSmallRevenuesVB;
  bool isInterstitialFirstLoad = true;
  bool isRewardedFirstLoad = true;
  std::shared_ptr<engine::BidRequest> interstitialAdRequest, rewardedAdRequest;
  std::shared_ptr<engine::BidRequest> bannerAdRequest;

  // A request accepted and not finished yet (its action still to run).
  bool _interstitialPending = false;
  bool _rewardedPending = false;
  // _onDisplayTimeScale holds a scale to restore.
  bool _timeScaleSaved = false;
  bool _bannerCreated = false;
};
