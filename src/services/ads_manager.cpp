/*
 * Runs the banner, interstitial and rewarded ads over the mediation service. Awake starts the
 * services, and their initialized event sets the consent and then subscribes and loads each format
 * that has a key. A full-screen request stores its callback and a pending flag; the hidden or
 * display-failed event loads the next ad and then hands the callback its answer. Time scale, music
 * and the interstitial countdown are shared by these paths, so each way out of an ad has to
 * restore them. Revenue events go to the session data, the analytics service and campaign
 * attribution.
 */
#include "services/ads_manager.h"

#include <utility>

#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/outside/analytics_sdk.h"
#include "engine/outside/attribution_service.h"
#include "engine/outside/browser.h"
#include "engine/outside/header_bidding.h"
#include "engine/outside/outside_services.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/world.h"
#include "engine/ui/image.h"
#include "services/analytics_manager.h"
#include "services/campaign_attribution_manager.h"
#include "services/gdpr_manager.h"
#include "services/mmp_manager.h"
#include "services/qv_config.h"
#include "services/qv_data_manager.h"
#include "services/qv_log_categories.h"
#include "services/qv_manager.h"
#include "services/rate_manager.h"
#include "services/sound_manager.h"

using engine::AdFormat;
using engine::AdInfo;

// ---- helpers ----

const std::string& AdsManager::DATA_PRIVACY_URL() { return Config().DATA_PRIVACY_URL; }

engine::AdMediationSdk& AdsManager::Mediation() const {
  return GetWorld().GetSystem<engine::OutsideServices>().AdMediation();
}

engine::HeaderBiddingSdk& AdsManager::Bidding() const {
  return GetWorld().GetSystem<engine::OutsideServices>().HeaderBidding();
}

AnalyticsManager* AdsManager::Analytics() const {
  QVManager* qv = qvManager();
  return qv ? qv->analyticsManager() : nullptr;
}

QVDataManager* AdsManager::Data() const {
  QVManager* qv = qvManager();
  return qv ? qv->dataManager() : nullptr;
}

void AdsManager::PauseMusic() {
  QVManager* qv = qvManager();
  if (SoundManager* s = qv ? qv->soundManager() : nullptr) s->PauseMusic();
}

void AdsManager::UnPauseMusic() {
  QVManager* qv = qvManager();
  if (SoundManager* s = qv ? qv->soundManager() : nullptr) s->UnPauseMusic();
}

void AdsManager::SetShown(const engine::Ref<engine::Image>& image, bool shown) {
  if (engine::Image* i = image.Get()) i->Owner().SetActive(shown);
}

std::string AdsManager::GetInterstitialKey() const { return Config().AndroidInterstitial; }
std::string AdsManager::GetRewardedKey() const { return Config().AndroidRewarded; }
std::string AdsManager::GetBannerKey() const { return Config().AndroidBanner; }
std::string AdsManager::GetBiddingAppID() const { return Config().BiddingAndroidAppID; }
std::string AdsManager::GetBiddingInterstitialKey() const { return Config().BiddingAndroidInterstitial; }
std::string AdsManager::GetBiddingRewardedKey() const { return Config().BiddingAndroidRewarded; }
std::string AdsManager::GetBiddingBannerKey() const { return Config().BiddingAndroidBanner; }

bool AdsManager::IsAdsShow() const {
  const QVDataManager* d = Data();
  // Without a data manager there is no stored choice to read, so ads count as allowed.
  return d ? d->GetAdsShow() : true;
}

float AdsManager::GetInterstitialDelay() const {
  // A negative override means the configured interval applies; 0 is a real override and turns the
  // waiting time off.
  return delayInterstitialOverride >= 0.0f ? delayInterstitialOverride : Config().InterstitialInterval;
}

void AdsManager::TimeScaleOff() {
  engine::Time& time = GetWorld().GetTime();
  // A second full-screen ad over the first must not save the frozen scale.
  if (!_timeScaleSaved) {
    // With a scale of 0.5, the first ad saves 0.5; a second ad over it finds the flag set and
    // leaves 0.5 in place, where reading the scale again would have saved 0.
    _onDisplayTimeScale = time.TimeScale();
    _timeScaleSaved = true;
  }
  time.SetTimeScale(0.0f);
}

void AdsManager::TimeScaleOn() {
  // Without a saved scale there is nothing to restore, so an extra call leaves the game's current
  // scale alone.
  if (!_timeScaleSaved) return;
  _timeScaleSaved = false;
  GetWorld().GetTime().SetTimeScale(_onDisplayTimeScale);
}

// ---- start-up ----

void AdsManager::Awake() {
  BaseManager::Awake();
  SetShown(iBanner, false);
  SetShown(iInterstitial, false);
  // One key is enough to go on; a format whose own key is empty is skipped later by its
  // initializer.
  if (GetInterstitialKey().empty() && GetRewardedKey().empty() && GetBannerKey().empty()) {
    QVConfig::LogWarning(NOT_INIT);
    return;
  }
  QVManager* qv = qvManager();
  if (MmpManager* mmp = qv ? qv->mmpManager() : nullptr) {
    mmp->Init();
  } else {
    engine::log::Error("[Morvane] AdsManager : no MmpManager; the attribution services are not started");
  }
  InitMediation();
}

void AdsManager::InitMediation() {
  InitBidding();
  // Subscribed before Initialize is called, so that the report cannot be missed however early it
  // comes.
  Mediation().OnSdkInitializedEvent.Subscribe(
      this, [this](const engine::MediationConfiguration& c) { OnSdkInitializedEvent(c); });
  const QVConfig& config = Config();
  // Without the key no format is initialized, so the enable flags are not raised here and the show
  // methods refuse.
  if (config.SDK_KEY.empty()) {
    engine::log::Warning("[Morvane] AdsManager : no SDK key (set SDK_KEY or DINOHERD_SDK_KEY); the ad-mediation "
                         "service is not started and every ad request is refused");
    return;
  }
  engine::MediationSettings settings;
  settings.sdkKey = config.SDK_KEY;
  settings.userId = config.deviceKey(GetWorld());
  // activeLogs is a set of bits; only the AdMediation bit matters here.
  settings.verboseLogging = (config.activeLogs & AdMediation) != 0;
  Mediation().Initialize(settings);
}

void AdsManager::InitBidding() {
  const std::string appId = GetBiddingAppID();
  // Header bidding is optional: with no app id, mediation starts without it. The load methods look
  // at the slot keys, not at this id, so the two belong together in the configuration.
  if (appId.empty()) return;
  engine::HeaderBiddingSdk& bidding = Bidding();
  bidding.Initialize(appId);
  bidding.SetAdNetwork(Mediation().PlatformName());
  bidding.SetLocationEnabled(true);
}

void AdsManager::OnSdkInitializedEvent(const engine::MediationConfiguration& configuration) {
  // Formats subscribe to their events once; a repeated report changes nothing.
  if (_sdkConfiguration) return;
  _sdkConfiguration = configuration;
  // Lets DisplayGDPR open the consent dialog instead of the web page.
  if (configuration.consentDialogState == engine::ConsentDialogState::Applies) _hasDataPrivacy = true;
  // Consent goes first because InitAds starts loading at once, and those first requests must
  // already carry the player's choice.
  InitConsent();
  InitAds();
}

void AdsManager::InitConsent() {
  const QVDataManager* d = Data();
  // Also run after the consent dialog closes, to pass the new answer on.
  Mediation().SetHasUserConsent(d ? d->GetGdprAds() : true);
  Mediation().SetIsAgeRestrictedUser(false);
}

void AdsManager::InitAds() {
  // Read before any format is set up: each revenue event writes the whole map back, so starting
  // from an empty one would erase the amounts stored earlier.
  _tooSmallRevenuesVB = Data() ? Data()->GetVelBrookRevenue() : std::map<std::string, double>{};
  InitializeBannerAds();
  InitializeInterstitialAds();
  InitializeRewardedAds();
}

void AdsManager::InitializeInterstitialAds() {
  if (GetInterstitialKey().empty()) return;
  _isEnableInterstitial = true;
  // The first interstitial is paced as well: the countdown starts at the full delay, not at zero.
  _delayInterstitial = GetInterstitialDelay();
  auto& e = Mediation().Interstitial;
  e.OnAdLoadFailedEvent.Subscribe(
      this, [this](const std::string&, const engine::AdError& err) { OnLoadFailed(AdFormat::Interstitial, err); });
  e.OnAdDisplayFailedEvent.Subscribe(
      this, [this](const std::string&, const engine::AdError& err, const AdInfo&) { OnInterstitialDisplayFailed(err); });
  e.OnAdHiddenEvent.Subscribe(this, [this](const std::string&, const AdInfo&) { OnInterstitialHidden(); });
  e.OnAdDisplayedEvent.Subscribe(this, [this](const std::string&, const AdInfo&) { OnInterstitialDisplayed(); });
  e.OnAdClickedEvent.Subscribe(this, [this](const std::string&, const AdInfo&) {
    if (AnalyticsManager* a = Analytics()) a->InterstitialClick();
  });
  e.OnAdRevenuePaidEvent.Subscribe(
      this, [this](const std::string& unit, const AdInfo& info) { OnRevenuePaid(AdFormat::Interstitial, unit, info); });
  // Loading comes after the subscriptions, so that an early failure still reaches OnLoadFailed and
  // its retry.
  LoadInterstitial();
}

void AdsManager::InitializeRewardedAds() {
  if (GetRewardedKey().empty()) return;
  _isEnableRewarded = true;
  auto& e = Mediation().Rewarded;
  // Only notes that the reward was earned. The caller is answered when the ad is hidden, so game
  // code runs once, after the ad has closed.
  e.OnAdReceivedRewardEvent.Subscribe(
      this, [this](const std::string&, const engine::AdReward&, const AdInfo&) { _finishRewarded = true; });
  e.OnAdHiddenEvent.Subscribe(this, [this](const std::string&, const AdInfo&) { OnRewardedHidden(); });
  e.OnAdLoadFailedEvent.Subscribe(
      this, [this](const std::string&, const engine::AdError& err) { OnLoadFailed(AdFormat::Rewarded, err); });
  e.OnAdDisplayFailedEvent.Subscribe(
      this, [this](const std::string&, const engine::AdError& err, const AdInfo&) { OnRewardedDisplayFailed(err); });
  e.OnAdDisplayedEvent.Subscribe(this, [this](const std::string&, const AdInfo&) { OnRewardedDisplayed(); });
  e.OnAdClickedEvent.Subscribe(this, [this](const std::string&, const AdInfo&) {
    if (AnalyticsManager* a = Analytics()) a->RewardedClick();
  });
  e.OnAdRevenuePaidEvent.Subscribe(
      this, [this](const std::string& unit, const AdInfo& info) { OnRevenuePaid(AdFormat::Rewarded, unit, info); });
  LoadRewardedAd();
}

void AdsManager::InitializeBannerAds() {
  if (GetBannerKey().empty()) return;
  _isEnableBanner = true;
  RequestBiddingBanner();
  auto& e = Mediation().Banner;
  e.OnAdClickedEvent.Subscribe(this, [this](const std::string&, const AdInfo&) {
    if (AnalyticsManager* a = Analytics()) a->BannerClick();
  });
  // The banner is counted here at each load, not when ShowBanner is called.
  e.OnAdLoadedEvent.Subscribe(this, [this](const std::string&, const AdInfo&) {
    if (AnalyticsManager* a = Analytics()) a->BannerShow();
  });
  // If the bid is still on its way, the banner does not exist yet; the call then only records the
  // wish, and CreateMediationBanner acts on it.
  if (Config().BannerDisplayOnInit) HideBanner(false);
  e.OnAdRevenuePaidEvent.Subscribe(
      this, [this](const std::string& unit, const AdInfo& info) { OnRevenuePaid(AdFormat::Banner, unit, info); });
}

// ---- loading ----

void AdsManager::LoadInterstitial() {
  // Only the first load asks for a bid. The flag is cleared before the request, so reloads and
  // retries go straight to mediation.
  if (isInterstitialFirstLoad && !GetBiddingInterstitialKey().empty()) {
    isInterstitialFirstLoad = false;
    LoadWithBid(AdFormat::Interstitial, interstitialAdRequest);
    return;
  }
  Mediation().LoadAd(AdFormat::Interstitial, GetInterstitialKey());
}

void AdsManager::LoadRewardedAd() {
  if (isRewardedFirstLoad && !GetBiddingRewardedKey().empty()) {
    isRewardedFirstLoad = false;
    LoadWithBid(AdFormat::Rewarded, rewardedAdRequest);
    return;
  }
  Mediation().LoadAd(AdFormat::Rewarded, GetRewardedKey());
}

// The request is taken by reference to the member that owns it, which keeps the bid request alive
// until its answer comes. A format other than Rewarded is treated as interstitial.
void AdsManager::LoadWithBid(AdFormat format, std::shared_ptr<engine::BidRequest>& request) {
  const bool rewarded = format == AdFormat::Rewarded;
  const std::string slot = rewarded ? GetBiddingRewardedKey() : GetBiddingInterstitialKey();
  const std::string unit = rewarded ? GetRewardedKey() : GetInterstitialKey();
  request = Bidding().CreateVideoRequest(VIDEO_BID_WIDTH, VIDEO_BID_HEIGHT, slot);
  // The answer comes on a later frame; this manager may be gone by then.
  engine::Ref<AdsManager> self(this);
  // Both answers end in a load, so a failed bid does not cost the ad. The bid result has to be
  // attached to the unit before LoadAd, since it is meant for that load.
  request->Start(
      [self, format, unit](const engine::BidResponse& response) {
        if (!self) return;
        self->Mediation().SetLocalExtraParameter(unit, engine::AdMediationSdk::EXTRA_BID_RESPONSE,
                                                 response.ToParameter());
        self->Mediation().LoadAd(format, unit);
      },
      [self, format, unit](const engine::BidError& error) {
        if (!self) return;
        self->Mediation().SetLocalExtraParameter(unit, engine::AdMediationSdk::EXTRA_BID_ERROR, error.ToParameter());
        self->Mediation().LoadAd(format, unit);
      });
}

void AdsManager::RequestBiddingBanner() {
  const std::string slot = GetBiddingBannerKey();
  if (slot.empty()) {
    CreateMediationBanner();
    return;
  }
  // An earlier banner request is released before its pointer is overwritten.
  if (bannerAdRequest) bannerAdRequest->Release();
  bannerAdRequest = Bidding().CreateBannerRequest(BANNER_BID_WIDTH, BANNER_BID_HEIGHT, slot);
  engine::Ref<AdsManager> self(this);
  // As with the video bids, success and failure both go on to create the banner and differ only in
  // the parameter attached first.
  bannerAdRequest->Start(
      [self](const engine::BidResponse& response) {
        if (!self) return;
        self->Mediation().SetLocalExtraParameter(self->GetBannerKey(), engine::AdMediationSdk::EXTRA_BID_RESPONSE,
                                                 response.ToParameter());
        self->CreateMediationBanner();
      },
      [self](const engine::BidError& error) {
        if (!self) return;
        self->Mediation().SetLocalExtraParameter(self->GetBannerKey(), engine::AdMediationSdk::EXTRA_BID_ERROR,
                                                 error.ToParameter());
        self->CreateMediationBanner();
      });
}

void AdsManager::CreateMediationBanner() {
  // Keeps a single banner even if more than one bid answer arrives.
  if (_bannerCreated) return;
  _bannerCreated = true;
  const std::string unit = GetBannerKey();
  Mediation().CreateBanner(unit, engine::BannerPosition::BottomCenter);
  Mediation().SetBannerPlacement(unit, BANNER_PLACEMENT);
  // A banner asked for while its bid was on the way shows now.
  if (!_bannerHide && IsAdsShow()) Mediation().ShowBanner(unit);
}

// ---- interstitial ----

bool AdsManager::IsRatePromptShowing() const {
  QVManager* qv = qvManager();
  const RateManager* rate = qv ? qv->rateManager() : nullptr;
  return rate && rate->IsShow();
}

// Tells whether ShowInterstitial would show an ad now. force skips the countdown and nothing else:
// the player's ad setting, the rate prompt, a pending request and an ad that is not ready still
// refuse.
bool AdsManager::IsInterstitial(bool force) const {
  // A request still in progress keeps its callback: a second one is refused.
  return _canDisplayInterstitial && IsAdsShow() && _isEnableInterstitial && (_delayInterstitial <= 0.0f || force) &&
         !IsRatePromptShowing() && !_interstitialPending && !_rewardedPending &&
         Mediation().IsAdReady(AdFormat::Interstitial, GetInterstitialKey());
}

bool AdsManager::ShowInterstitial(std::function<void()> action, float delai, bool force) {
  if (!IsInterstitial(force)) {
    // A refusal restores permission, so a cleared _canDisplayInterstitial blocks one request and
    // not the next. The action still runs, at once, because the caller's flow continues from it.
    _canDisplayInterstitial = true;
    if (action) action();
    return false;
  }
  // A delay of -1 shows the ad at once without the image, 0 shows both at once, and 1.5 shows the
  // image and brings the ad 1.5 later.
  SetShown(iInterstitial, delai >= 0.0f);
  PauseMusic();
  aInterstitial = std::move(action);
  // Action and flag are in place before ShowAd, because FinishInterstitial ignores an end that
  // arrives while nothing is pending. The flag also covers the delay, so no other full-screen ad
  // can be requested meanwhile.
  _interstitialPending = true;
  if (delai <= 0.0f) {
    Mediation().ShowAd(AdFormat::Interstitial, GetInterstitialKey());
  } else {
    Invoke(delai, [this] { Mediation().ShowAd(AdFormat::Interstitial, GetInterstitialKey()); });
  }
  return true;
}

void AdsManager::OnInterstitialDisplayed() {
  // Visible differs from pending: pending starts with the request, visible only when the ad is
  // really on screen and time is frozen.
  _interstitialVisible = true;
  TimeScaleOff();
  if (AnalyticsManager* a = Analytics()) a->InterstitialShow();
  if (QVDataManager* d = Data()) d->IncrementInterstitialsNb();
}

void AdsManager::OnInterstitialHidden() {
  _interstitialVisible = false;
  // If a rewarded ad is still on screen, time stays frozen and that ad's end restores it.
  if (!_rewardedVisible) TimeScaleOn();
  LoadInterstitial();
  // Pacing starts before the action runs, so a request made by the action is paced.
  _delayInterstitial = GetInterstitialDelay();
  // Runs last, so the action finds the time scale, the loading and the pacing already settled.
  FinishInterstitial();
}

void AdsManager::OnInterstitialDisplayFailed(const engine::AdError& error) {
  engine::log::Warning("[Morvane] AdsManager : interstitial failed to display: " + error.message);
  // A failure normally comes before the ad was displayed, when time was not frozen by it; only a
  // visible ad has a scale to give back. The countdown is not restarted here, so a failed ad does
  // not delay the next attempt.
  if (_interstitialVisible) {
    _interstitialVisible = false;
    if (!_rewardedVisible) TimeScaleOn();
  }
  LoadInterstitial();
  // The request is over: whoever waits for its action must not wait for ever.
  FinishInterstitial();
}

void AdsManager::FinishInterstitial() {
  // Both the hidden and the failed event can end a request; the first one answers and a second
  // finds nothing pending, so the action runs at most once.
  if (!_interstitialPending) return;
  _interstitialPending = false;
  UnPauseMusic();
  SetShown(iInterstitial, false);
  // The member is emptied before the action runs, so a new request made inside the action can
  // store its own callback without it being overwritten afterwards.
  std::function<void()> action = std::exchange(aInterstitial, nullptr);
  if (action) action();
}

// ---- rewarded ----

bool AdsManager::IsRewardBasedVideo() const {
  // Unlike interstitials, rewarded ads depend on neither the player's ad setting nor the
  // countdown.
  return _isEnableRewarded && Mediation().IsAdReady(AdFormat::Rewarded, GetRewardedKey());
}

bool AdsManager::ShowRewarded(std::function<void(bool)> action) {
  // A refused request keeps no callback: the one of a request in progress
  // stays in place and still gets its answer.
  if (!IsRewardBasedVideo() || _rewardedPending || _interstitialPending) {
    // The refusal is reported through the callback before this method returns, so callers must be
    // ready for an immediate answer.
    if (action) action(false);
    return false;
  }
  aRewarded = std::move(action);
  PauseMusic();
  // Cleared before each ad, so that a reward event left from an earlier one cannot count for this
  // one.
  _finishRewarded = false;
  _rewardedPending = true;
  Mediation().ShowAd(AdFormat::Rewarded, GetRewardedKey());
  return true;
}

void AdsManager::OnRewardedDisplayed() {
  _rewardedVisible = true;
  TimeScaleOff();
  if (AnalyticsManager* a = Analytics()) a->RewardedShow();
  if (QVDataManager* d = Data()) d->IncrementRewardedsNb();
}

void AdsManager::OnRewardedHidden() {
  _rewardedVisible = false;
  if (!_interstitialVisible) TimeScaleOn();
  LoadRewardedAd();
  // The flag is passed by value, so FinishRewarded can clear the member and still report the
  // result. A reward event has to come before this point to count.
  FinishRewarded(_finishRewarded);
}

void AdsManager::OnRewardedDisplayFailed(const engine::AdError& error) {
  engine::log::Warning("[Morvane] AdsManager : rewarded ad failed to display: " + error.message);
  if (_rewardedVisible) {
    _rewardedVisible = false;
    if (!_interstitialVisible) TimeScaleOn();
  }
  LoadRewardedAd();
  // A failed display answers false even if a reward event was seen.
  FinishRewarded(false);
}

void AdsManager::FinishRewarded(bool rewarded) {
  if (!_rewardedPending) return;
  _rewardedPending = false;
  _finishRewarded = false;
  UnPauseMusic();
  // Emptied first for the same reason as the interstitial's action: the callback may ask for
  // another ad.
  std::function<void(bool)> action = std::exchange(aRewarded, nullptr);
  if (action) action(rewarded);
}

void AdsManager::OnLoadFailed(AdFormat format, const engine::AdError& error) {
  engine::log::Info(std::string("[Morvane] AdsManager : ") + engine::ToString(format) + " load failed (" +
                    error.message + "); retrying in " + std::to_string(static_cast<int>(RELOAD_DELAY)) + " s");
  // Only interstitial and rewarded ads subscribe to this handler, so the else branch means
  // interstitial. Each failed retry comes back here, which repeats the attempt without limit.
  if (format == AdFormat::Rewarded) {
    Invoke(RELOAD_DELAY, [this] { LoadRewardedAd(); });
  } else {
    Invoke(RELOAD_DELAY, [this] { LoadInterstitial(); });
  }
}

// ---- banner ----

void AdsManager::HideBanner(bool hide) {
  if (!_isEnableBanner) {
    QVConfig::LogWarning(NOT_INIT);
    return;
  }
  const std::string unit = GetBannerKey();
  if (IsAdsShow()) {
    // The wish is recorded even before the banner exists; CreateMediationBanner reads it when the
    // bid is answered.
    _bannerHide = hide;
    if (_bannerCreated) {
      if (hide) {
        Mediation().HideBanner(unit);
      } else {
        Mediation().ShowBanner(unit);
      }
    }
    SetShown(iBanner, !hide);
  } else {
    // With ads off the banner is hidden whatever was asked, and _bannerHide keeps its last value.
    if (_bannerCreated) Mediation().HideBanner(unit);
    SetShown(iBanner, false);
  }
}

// ---- privacy ----

void AdsManager::OpenDataPrivacyPage() {
  if (DATA_PRIVACY_URL().empty()) {
    engine::log::Warning("[Morvane] AdsManager : no data-privacy page configured (DATA_PRIVACY_URL)");
    return;
  }
  GetWorld().GetSystem<engine::OutsideServices>().GetBrowser().OpenUrl(DATA_PRIVACY_URL());
}

void AdsManager::DisplayGDPR() {
  // Without a page to open the button would do nothing; the dialog is the privacy page then.
  if (!_hasDataPrivacy && !DATA_PRIVACY_URL().empty()) {
    OpenDataPrivacyPage();
    return;
  }
  QVManager* qv = qvManager();
  GdprManager* gdpr = qv ? qv->gdprManager() : nullptr;
  if (!gdpr) {
    engine::log::Error("[Morvane] AdsManager : no GdprManager under the services root; opening the data-privacy page");
    OpenDataPrivacyPage();
    return;
  }
  // Remembered before hiding, because HideBanner(true) can overwrite _bannerHide and the callback
  // must know whether to bring the banner back.
  const bool bannerWasShown = !_bannerHide;
  if (bannerWasShown) HideBanner(true);
  // The dialog answers on a later frame; this manager may be gone by then.
  engine::Ref<AdsManager> self(this);
  gdpr->Show([self, bannerWasShown] {
    if (!self) return;
    // The new consent is passed on before the banner returns.
    self->InitConsent();
    if (bannerWasShown) {
      self->HideBanner(true);
      // HideBanner asks IsAdsShow again, so the banner comes back only if ads are still allowed.
      self->HideBanner(false);
    }
  });
}

// ---- revenue ----

AdData AdsManager::OnAdRevenuePaidEvent(const std::string& adUnitId, const AdInfo& adInfo) const {
  AdData d;
  // Narrowed to float for the session record; the analytics and attribution paths keep the double.
  d.revenue = static_cast<float>(adInfo.revenue);
  d.country_code = Mediation().Configuration().countryCode;
  d.network_name = adInfo.networkName;
  d.network_placement = adInfo.networkPlacement;
  d.placement = adInfo.placement;
  // The ad's own unit id is preferred; the id given with the event is used when that is empty.
  d.ad_unit_id = adInfo.adUnitId.empty() ? adUnitId : adInfo.adUnitId;
  d.creative_id = adInfo.creativeId;
  return d;
}

void AdsManager::OnAdRevenuePaidEventVelbrook(const std::string& adUnitId, const AdInfo& adInfo) {
  // Small amounts are added up per format, network and country until they are worth an event. If a
  // bucket holds 0.004 and an ad pays 0.003, value is 0.007: at or above the threshold the full
  // 0.007 is sent and the bucket removed, below it 0.007 is stored.
  const std::string bucket = adInfo.formatLabel + adInfo.networkName + Mediation().Configuration().countryCode;
  double value = adInfo.revenue;
  auto it = _tooSmallRevenuesVB.find(bucket);
  if (it != _tooSmallRevenuesVB.end()) value += it->second;
  if (value >= REVENUE_THRESHOLD) {
    // Removed once its amount is part of value, so that it is not sent a second time with the next
    // event.
    if (it != _tooSmallRevenuesVB.end()) _tooSmallRevenuesVB.erase(it);
    GetWorld().GetSystem<engine::OutsideServices>().Analytics().LogEvent(
        IMPRESSION_EVENT, {{"ad_platform", Mediation().PlatformName()},
                           {"ad_source", adInfo.networkName},
                           {"ad_unit_name", adInfo.adUnitId.empty() ? adUnitId : adInfo.adUnitId},
                           {"ad_format", adInfo.formatLabel},
                           {"value", value},
                           {"currency", std::string("USD")}});
  } else {
    // Assigned, not added: value already includes what the bucket held.
    _tooSmallRevenuesVB[bucket] = value;
  }
  // Stored every time, so that small amounts survive a restart.
  if (QVDataManager* d = Data()) d->SetVelBrookRevenue(_tooSmallRevenuesVB);
}

void AdsManager::OnRevenuePaid(AdFormat format, const std::string& adUnitId, const AdInfo& adInfo) {
  if (AnalyticsManager* a = Analytics()) {
    SessionData& s = a->GetSession();
    // A format that is neither banner nor rewarded goes into the interstitial list.
    auto& list = format == AdFormat::Banner ? s.ads_banner
                 : format == AdFormat::Rewarded ? s.ads_rewarded
                                                : s.ads_interstitial;
    list.push_back(OnAdRevenuePaidEvent(adUnitId, adInfo));
  }
  OnAdRevenuePaidEventVelbrook(adUnitId, adInfo);
  QVManager* qv = qvManager();
  MmpManager* mmp = qv ? qv->mmpManager() : nullptr;
  // Attribution is skipped when any link of the chain is missing; the session record and the
  // analytics event above do not depend on it.
  if (CampaignAttributionManager* b = mmp ? mmp->campaignAttributionManager.Get() : nullptr) {
    engine::AdRevenue r;
    r.source = Mediation().PlatformName();
    r.revenue = adInfo.revenue;
    r.currency = "USD";
    r.network = adInfo.networkName;
    r.adUnit = adInfo.adUnitId.empty() ? adUnitId : adInfo.adUnitId;
    r.placement = adInfo.placement;
    b->OnAdRevenuePaid(r);
  }
}

// ---- every frame ----

void AdsManager::Update() {
  const engine::Time& time = GetWorld().GetTime();
  if (engine::Image* loader = iLoader.Get()) {
    engine::Transform& t = loader->GetTransform();
    // Uses the frame's scaled time, so the loader stands still while the time scale is 0.
    t.SetLocalRotation(t.LocalRotation() * engine::QuatFromEuler({0.0f, 0.0f, LOADER_SPEED * time.DeltaTime()}));
  }
  // Unscaled time keeps the countdown running while the game is paused. The last step may pass
  // zero, for example 0.010 less a 0.016 frame gives -0.006; it then stops, and IsInterstitial
  // accepts any value up to 0.
  if (_delayInterstitial > 0.0f) _delayInterstitial -= time.UnscaledDeltaTime();
}
