#pragma once
// Ad mediation: interstitial, rewarded and banner advertisements.
//
// The mediation service is started once with an SDK key and a user id; it
// reports its configuration (country, whether consent rules apply) on a later
// frame. A full-screen unit (interstitial or rewarded) is loaded, tested for
// readiness and shown; a banner is created once, loads by itself and is shown
// or hidden. Every outcome comes back as an event, on a later frame, through
// OutsideServices (never inside the call that asked):
//
//   full-screen  loaded | load failed      after LoadAd
//                displayed, revenue paid   after ShowAd of a ready unit
//                (rewarded: reward received) hidden
//                display failed            ShowAd of a unit that is not ready,
//                                          or a display that went wrong
//                clicked                   the player clicked the ad
//   banner       loaded (each new creative), load failed, clicked, revenue paid
//
// Ads run in real time: a time scale of 0 does not stop a showing ad.
//
// Local extra parameters are texts attached to a unit; the next load of that
// unit carries them (the header-bidding response or error travels this way,
// under EXTRA_BID_RESPONSE / EXTRA_BID_ERROR).
//
// The SDK key is a secret: nothing here writes it to the log.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/event.h"

namespace engine {

class OutsideServices;

enum class AdFormat { Interstitial, Rewarded, Banner };
// The format as the service labels it in ad infos: "INTER", "REWARDED", "BANNER".
const char* ToString(AdFormat format);

// One ad (a loaded creative) as the service describes it.
struct AdInfo {
  std::string adUnitId;
  AdFormat format = AdFormat::Interstitial;
  std::string formatLabel;       // ToString(format)
  std::string networkName;       // the network whose ad won
  std::string networkPlacement;  // that network's own placement id
  std::string placement;         // the placement name the game gave, or empty
  std::string creativeId;
  double revenue = 0.0;  // US dollars, this impression; known once displayed
};

struct AdError {
  enum Code { NotInitialized = -1, NoFill = 204, NotReady = -24, InvalidUnit = -5, DisplayFailed = -23, AdShowing = -25 };
  int code = 0;
  std::string message;
};

struct AdReward {
  std::string label = "coins";
  int amount = 1;
};

enum class ConsentDialogState { Unknown, Applies, DoesNotApply };

// What the service reports when it has started; the country may change later.
struct MediationConfiguration {
  std::string countryCode;  // ISO 3166-1 alpha-2, upper case ("US")
  ConsentDialogState consentDialogState = ConsentDialogState::Unknown;
};

struct MediationSettings {
  std::string sdkKey;  // secret
  std::string userId;
  bool verboseLogging = false;
};

enum class BannerPosition { TopCenter, BottomCenter };

// What the desktop app draws for a local full-screen ad: a screen with a
// countdown and a close button. Read it every frame; Close() is the player's
// close button, Click() a click on the ad.
class AdOverlay {
 public:
  virtual ~AdOverlay() = default;
  // A full-screen ad is on screen.
  virtual bool Visible() const = 0;
  virtual AdFormat Format() const = 0;
  virtual std::string AdUnitId() const = 0;
  virtual std::string NetworkName() const = 0;
  // Real seconds until the ad ends by itself (rewarded: until its reward); 0
  // when nothing shows. [Limit: >= 0]
  virtual float SecondsLeft() const = 0;
  // The close button may be used now: a rewarded ad always (closing before the
  // end forfeits the reward), an interstitial once its skip delay has passed.
  virtual bool CloseAllowed() const = 0;
  // The player closes the ad. False, and nothing happens, when nothing shows or
  // closing is not allowed yet. The hidden event follows on a later frame.
  virtual bool Close() = 0;
  // The player clicks the showing ad (the clicked event follows). False when nothing shows.
  virtual bool Click() = 0;
  // A banner is on screen (created, loaded and not hidden), at `BannerAt()`.
  virtual bool BannerVisible() const = 0;
  virtual BannerPosition BannerAt() const = 0;
};

class AdMediationSdk {
 public:
  // Names of the local extra parameters that carry a header-bidding answer.
  static constexpr const char* EXTRA_BID_RESPONSE = "header_bidding_response";
  static constexpr const char* EXTRA_BID_ERROR = "header_bidding_error";

  struct FullscreenEvents {
    Event<const std::string&, const AdInfo&> OnAdLoadedEvent;
    Event<const std::string&, const AdError&> OnAdLoadFailedEvent;
    Event<const std::string&, const AdError&, const AdInfo&> OnAdDisplayFailedEvent;
    Event<const std::string&, const AdInfo&> OnAdDisplayedEvent;
    Event<const std::string&, const AdInfo&> OnAdHiddenEvent;
    Event<const std::string&, const AdInfo&> OnAdClickedEvent;
    Event<const std::string&, const AdInfo&> OnAdRevenuePaidEvent;
    // Rewarded units only; before their hidden event.
    Event<const std::string&, const AdReward&, const AdInfo&> OnAdReceivedRewardEvent;
  };
  struct BannerEvents {
    Event<const std::string&, const AdInfo&> OnAdLoadedEvent;
    Event<const std::string&, const AdError&> OnAdLoadFailedEvent;
    Event<const std::string&, const AdInfo&> OnAdClickedEvent;
    Event<const std::string&, const AdInfo&> OnAdRevenuePaidEvent;
  };

  virtual ~AdMediationSdk() = default;

  // ---- events (handlers owned by a component are skipped once it is gone) ----
  Event<const MediationConfiguration&> OnSdkInitializedEvent;
  FullscreenEvents Interstitial;
  FullscreenEvents Rewarded;
  BannerEvents Banner;

  // ---- start-up ----
  // Starts the service; OnSdkInitializedEvent follows on a later frame. A key
  // the service refuses, or a service that cannot start, never reports.
  virtual void Initialize(const MediationSettings& settings) = 0;
  virtual bool IsInitialized() const = 0;
  // The configuration as it is now (empty country before start-up).
  virtual MediationConfiguration Configuration() const = 0;
  // The platform's name, as sent to analytics ("ad_platform").
  virtual std::string PlatformName() const = 0;

  // ---- privacy ----
  virtual void SetHasUserConsent(bool consent) = 0;
  virtual void SetIsAgeRestrictedUser(bool restricted) = 0;
  // Opens the service's debugging screen over the game.
  virtual void ShowMediationDebugger() = 0;

  // ---- full-screen formats (interstitial, rewarded) ----
  // A load already in flight for the unit is not started twice; a unit already
  // ready answers loaded again.
  virtual void LoadAd(AdFormat format, const std::string& adUnitId) = 0;
  virtual bool IsAdReady(AdFormat format, const std::string& adUnitId) const = 0;
  // Shows a ready unit; the unit is used up (load again after hidden or failed).
  virtual void ShowAd(AdFormat format, const std::string& adUnitId, const std::string& placement = "") = 0;
  // Replaces the unit's parameter `key` (carried by the unit's next load).
  virtual void SetLocalExtraParameter(const std::string& adUnitId, const std::string& key,
                                      const std::string& value) = 0;

  // ---- banner ----
  // Creates the banner (hidden) and starts loading it; creating it again is ignored.
  virtual void CreateBanner(const std::string& adUnitId, BannerPosition position) = 0;
  virtual void SetBannerPlacement(const std::string& adUnitId, const std::string& placement) = 0;
  // Ignored, with a log line, for a banner that was never created.
  virtual void ShowBanner(const std::string& adUnitId) = 0;
  virtual void HideBanner(const std::string& adUnitId) = 0;

  // The model of what a local ad shows on screen, or null when the service
  // draws its ads itself (a phone SDK).
  virtual AdOverlay* Overlay() { return nullptr; }
};

// Local stand-in. Loads take a set time and may be told to fail; a shown ad
// lasts a set time of real seconds (a rewarded one grants its reward at the
// end, unless closed earlier); revenue is reported per impression. Everything
// it receives is recorded for tests. Created through std::make_shared (its
// pending answers keep it alive).
class LocalAdMediation final : public AdMediationSdk,
                               public AdOverlay,
                               public std::enable_shared_from_this<LocalAdMediation> {
 public:
  static constexpr const char* PLATFORM_NAME = "LocalMediation";

  explicit LocalAdMediation(OutsideServices& outside);

  // SDK keys the service accepts: 86 letters, digits, '-' or '_'.
  static bool IsValidSdkKey(const std::string& key);

  // AdMediationSdk
  void Initialize(const MediationSettings& settings) override;
  bool IsInitialized() const override { return _initialized; }
  MediationConfiguration Configuration() const override;
  std::string PlatformName() const override { return PLATFORM_NAME; }
  void SetHasUserConsent(bool consent) override { _journal.consent.push_back(consent); }
  void SetIsAgeRestrictedUser(bool restricted) override { _journal.ageRestricted.push_back(restricted); }
  void ShowMediationDebugger() override;
  void LoadAd(AdFormat format, const std::string& adUnitId) override;
  bool IsAdReady(AdFormat format, const std::string& adUnitId) const override;
  void ShowAd(AdFormat format, const std::string& adUnitId, const std::string& placement = "") override;
  void SetLocalExtraParameter(const std::string& adUnitId, const std::string& key, const std::string& value) override;
  void CreateBanner(const std::string& adUnitId, BannerPosition position) override;
  void SetBannerPlacement(const std::string& adUnitId, const std::string& placement) override;
  void ShowBanner(const std::string& adUnitId) override;
  void HideBanner(const std::string& adUnitId) override;
  AdOverlay* Overlay() override { return this; }

  // AdOverlay
  bool Visible() const override { return _showing.active && !_showing.closed; }
  AdFormat Format() const override { return _showing.format; }
  std::string AdUnitId() const override { return Visible() ? _showing.info.adUnitId : ""; }
  std::string NetworkName() const override { return Visible() ? _showing.info.networkName : ""; }
  float SecondsLeft() const override;
  bool CloseAllowed() const override;
  bool Close() override;
  bool Click() override;
  bool BannerVisible() const override;
  BannerPosition BannerAt() const override;

  // ---- behaviour, for tests and the desktop game ----
  struct FormatSettings {
    float loadSeconds = 0.5f;   // real seconds from LoadAd (or banner creation) to its answer [>= 0]
    float showSeconds = 5.0f;   // real seconds an ad lasts on screen [>= 0]
    float skipSeconds = 3.0f;   // interstitials: real seconds before the close button works [>= 0]
    double revenue = 0.003;     // US dollars per impression [>= 0]
    std::string networkName = "LocalExchange";
    bool loadFailing = false;     // loads answer "no fill"
    bool displayFailing = false;  // shows of ready units fail (the unit is used up)
  };
  FormatSettings& Settings(AdFormat format) { return _formats[static_cast<int>(format)]; }
  const FormatSettings& Settings(AdFormat format) const { return _formats[static_cast<int>(format)]; }
  void SetInitLatency(float seconds) { _initLatency = seconds; }
  // While failing, start-up never reports (also one already asked for).
  void SetInitFailing(bool failing) { _initFailing = failing; }
  void SetCountryCode(std::string code) { _countryCode = std::move(code); }
  void SetConsentDialogState(ConsentDialogState state) { _consentState = state; }
  // Real seconds between two banner creatives while the banner shows [> 0].
  void SetBannerRefreshSeconds(float seconds) { _bannerRefresh = seconds > 0 ? seconds : _bannerRefresh; }
  // The player clicks the banner (the clicked event follows). False when no banner shows.
  bool ClickBanner();
  // The debugging screen was opened and not closed since.
  bool DebuggerVisible() const { return _debuggerVisible; }
  void CloseMediationDebugger() { _debuggerVisible = false; }

  struct LoadRequest {
    AdFormat format;
    std::string adUnitId;
    std::map<std::string, std::string> extras;  // the unit's extra parameters at that load
  };
  struct ShowRequest {
    AdFormat format;
    std::string adUnitId, placement;
  };
  struct Journal {
    std::vector<MediationSettings> initRequests;
    std::vector<bool> consent, ageRestricted;
    std::vector<LoadRequest> loads;
    std::vector<ShowRequest> shows;
    std::vector<std::string> bannersCreated;
    std::vector<bool> bannerShown;  // true: ShowBanner, false: HideBanner, in call order
    int debuggerShown = 0;
  };
  const Journal& Received() const { return _journal; }
  const std::map<std::string, std::string>& ExtraParameters(const std::string& adUnitId) const;

 private:
  enum class UnitStatus { Idle, Loading, Ready, Showing };
  struct Unit {
    AdFormat format = AdFormat::Interstitial;
    UnitStatus status = UnitStatus::Idle;
    uint64_t generation = 0;  // bumped by every load and show, so stale answers are dropped
    AdInfo ad;                // the loaded creative
  };
  struct Showing {
    bool active = false;
    bool closed = false;  // the player closed it; the hidden event is on its way
    AdFormat format = AdFormat::Interstitial;
    AdInfo info;
    double startReal = 0.0, endReal = 0.0;  // world real time, seconds
    uint64_t id = 0;
  };
  struct BannerState {
    std::string adUnitId;
    BannerPosition position = BannerPosition::BottomCenter;
    bool created = false, shown = false, loaded = false, impressionCounted = false;
    uint64_t generation = 0;
    AdInfo ad;
  };

  double Now() const;
  FullscreenEvents& EventsOf(AdFormat format) { return format == AdFormat::Rewarded ? Rewarded : Interstitial; }
  AdInfo NewCreative(AdFormat format, const std::string& adUnitId);
  void Later(float seconds, std::function<void(LocalAdMediation&)> answer);
  void FinishShow(uint64_t id, bool completed);
  void LoadBanner();
  void ArmBannerRefresh(uint64_t generation);
  void CountBannerImpression();
  // Moves the unit's header-bidding parameters (single-use answers) into a load.
  std::map<std::string, std::string> TakeExtras(const std::string& adUnitId);
  void Trace(const std::string& line) const;

  OutsideServices* _outside;
  FormatSettings _formats[3];
  std::map<std::string, Unit> _units;
  Showing _showing;
  bool _showBusy = false;  // a show was accepted and has not ended
  std::map<std::string, std::map<std::string, std::string>> _extras;  // per unit
  uint64_t _nextShowId = 0;
  uint64_t _nextCreative = 0;
  BannerState _banner;
  std::string _bannerPlacement;
  float _bannerRefresh = 30.0f;
  float _initLatency = 0.2f;
  bool _initFailing = false;
  bool _initialized = false;
  bool _initAsked = false;
  bool _verbose = false;
  bool _debuggerVisible = false;
  std::string _countryCode = "US";
  ConsentDialogState _consentState = ConsentDialogState::DoesNotApply;
  Journal _journal;
};

}  // namespace engine
