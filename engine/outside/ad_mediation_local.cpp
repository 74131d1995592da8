/*
 * Simulates an ad mediation service inside the process: load and show requests are journalled,
 * checked against the current state and answered later by events posted through the outside
 * services. Nothing loads or shows until Initialize has been answered. A full-screen unit then
 * moves from idle through loading, ready and showing back to idle, and one such ad at a time may
 * be on screen, whatever its unit. The single banner runs a separate cycle of load, impression and
 * timed refresh. Posted answers cannot be cancelled, so generation and show numbers tell the late
 * ones that they no longer apply.
 */
#include <algorithm>
#include <cassert>
#include <cctype>

#include "engine/core/bounded_journal.h"
#include "engine/core/log.h"
#include "engine/outside/ad_mediation.h"
#include "engine/outside/outside_services.h"

namespace engine {

const char* ToString(AdFormat format) {
  switch (format) {
    case AdFormat::Interstitial: return "INTER";
    case AdFormat::Rewarded: return "REWARDED";
    case AdFormat::Banner: return "BANNER";
  }
  // Reached only by a value outside the enumerators; the switch has no default.
  return "UNKNOWN";
}

LocalAdMediation::LocalAdMediation(OutsideServices& outside) : _outside(&outside) {
  FormatSettings& inter = Settings(AdFormat::Interstitial);
  // The amount reported for one impression, so a thousand interstitials add up to 3.5.
  inter.revenue = 0.0035;
  FormatSettings& rewarded = Settings(AdFormat::Rewarded);
  rewarded.showSeconds = 10.0f;
  rewarded.revenue = 0.012;
  FormatSettings& banner = Settings(AdFormat::Banner);
  banner.revenue = 0.00003;  // a banner impression is worth far less than a full-screen one
}

// Checks the shape of the key only. The cast matters because isalnum is undefined for the negative
// values a plain char can hold.
bool LocalAdMediation::IsValidSdkKey(const std::string& key) {
  return key.size() == 86 && std::all_of(key.begin(), key.end(), [](char c) {
           return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
         });
}

double LocalAdMediation::Now() const { return _outside->GetWorld().GetTime().RealTime(); }

void LocalAdMediation::Trace(const std::string& line) const {
  if (_verbose) log::Debug("Ad mediation: " + line);
}

// Must not be called from the constructor: no shared owner exists then, so the lock below would
// come back empty. Answers get the service as a parameter and need not capture it.
void LocalAdMediation::Later(float seconds, std::function<void(LocalAdMediation&)> answer) {
  // The answer keeps the service alive, so a service replaced meanwhile still
  // delivers what it owes.
  std::shared_ptr<LocalAdMediation> self = weak_from_this().lock();
  assert(self && "LocalAdMediation must be created with std::make_shared");
  // With NDEBUG the assert is gone, and this check keeps the null pointer from being posted.
  if (!self) {
    log::Error("Ad mediation: the local service was not created with std::make_shared; answer dropped");
    return;
  }
  _outside->Post(seconds, [self, answer = std::move(answer)] { answer(*self); });
}

// ---- start-up ----

void LocalAdMediation::Initialize(const MediationSettings& settings) {
  // Journalled before the checks, so refused and repeated starts are on record too.
  AppendBounded(_journal.initRequests, settings);
  if (_initAsked) {
    log::Warning("Ad mediation: already started; the second start is ignored");
    return;
  }
  if (!IsValidSdkKey(settings.sdkKey)) {
    log::Error(std::string("Ad mediation: ") + (settings.sdkKey.empty() ? "no SDK key" : "the SDK key was refused") +
               " (expected 86 letters, digits, '-' or '_'); the service does not start");
    return;
  }
  // Set only once the key has passed, so a start with a bad key can be tried again. A start that
  // fails in its answer cannot, because the flag stays set.
  _initAsked = true;
  _verbose = settings.verboseLogging;
  Later(_initLatency, [](LocalAdMediation& self) {
    // Read when the answer arrives, so a change made during the latency still counts.
    if (self._initFailing) {
      log::Error("Ad mediation: the service could not start");
      return;
    }
    // Set before the event goes out, so that a handler can load ads straight away.
    self._initialized = true;
    self.Trace("started, country " + self._countryCode);
    self.OnSdkInitializedEvent.Invoke(self.Configuration());
  });
}

MediationConfiguration LocalAdMediation::Configuration() const {
  MediationConfiguration c;
  c.countryCode = _initialized ? _countryCode : "";
  c.consentDialogState = _initialized ? _consentState : ConsentDialogState::Unknown;
  return c;
}

void LocalAdMediation::ShowMediationDebugger() {
  ++_journal.debuggerShown;
  _debuggerVisible = true;
  log::Info("Ad mediation: debugging screen opened");
}

void LocalAdMediation::SetLocalExtraParameter(const std::string& adUnitId, const std::string& key,
                                              const std::string& value) {
  _extras[adUnitId][key] = value;
}

// The static empty map gives units without parameters something that outlives the call to refer
// to. Looking up does not add an entry.
const std::map<std::string, std::string>& LocalAdMediation::ExtraParameters(const std::string& adUnitId) const {
  static const std::map<std::string, std::string> none;
  auto it = _extras.find(adUnitId);
  return it == _extras.end() ? none : it->second;
}

// Returns all parameters of the unit but removes the two bid entries, which serve a single load.
// With a bid response and a parameter "x" set, the first load carries both and the second only
// "x".
std::map<std::string, std::string> LocalAdMediation::TakeExtras(const std::string& adUnitId) {
  auto it = _extras.find(adUnitId);
  if (it == _extras.end()) return {};
  std::map<std::string, std::string> carried = it->second;
  it->second.erase(EXTRA_BID_RESPONSE);
  it->second.erase(EXTRA_BID_ERROR);
  return carried;
}

AdInfo LocalAdMediation::NewCreative(AdFormat format, const std::string& adUnitId) {
  const FormatSettings& s = Settings(format);
  AdInfo a;
  a.adUnitId = adUnitId;
  a.format = format;
  a.formatLabel = ToString(format);
  a.networkName = s.networkName;
  a.networkPlacement = s.networkName + "-" + adUnitId;
  // One counter serves all formats: the first creative is local-creative-1, whichever format asks
  // for it.
  a.creativeId = "local-creative-" + std::to_string(++_nextCreative);
  a.revenue = std::max(0.0, s.revenue);
  return a;
}

// ---- full-screen formats ----

void LocalAdMediation::LoadAd(AdFormat format, const std::string& adUnitId) {
  if (format == AdFormat::Banner) {
    log::Error("Ad mediation: LoadAd is for interstitial and rewarded units; banners load once created");
    return;
  }
  // Extras are taken before the checks below, so a load refused there has used up its bid entries
  // as well.
  AppendBounded(_journal.loads, LoadRequest{format, adUnitId, TakeExtras(adUnitId)});
  // Posts the failure, so the caller never gets the event from inside its own LoadAd call. The
  // inner lambda holds copies, since the arguments may be gone by then.
  auto fail = [this, format, adUnitId](AdError error) {
    Later(0.0f, [format, adUnitId, error](LocalAdMediation& self) {
      self.Trace("load failed: " + adUnitId + ": " + error.message);
      self.EventsOf(format).OnAdLoadFailedEvent.Invoke(adUnitId, error);
    });
  };
  if (!_initialized) return fail({AdError::NotInitialized, "the service has not started"});
  if (adUnitId.empty()) return fail({AdError::InvalidUnit, "no ad unit id"});
  Unit& u = _units[adUnitId];
  // An idle unit may change format; a busy one is tied to the format it was loaded for. A unit
  // that is ready as an interstitial refuses a rewarded load.
  if (u.status != UnitStatus::Idle && u.format != format)
    return fail({AdError::InvalidUnit, "the unit is used by another format"});
  switch (u.status) {
    // No event of its own: the answer of the load in flight serves both requests.
    case UnitStatus::Loading:
      Trace("load of " + adUnitId + " already in flight");
      return;
    case UnitStatus::Showing:
      return fail({AdError::AdShowing, "the unit's ad is showing"});
    case UnitStatus::Ready:
      // The waiting creative is announced again instead of being replaced. It is copied because
      // the unit may have been shown and reloaded before the event goes out.
      Later(0.0f, [format, adUnitId, ad = u.ad](LocalAdMediation& self) {
        self.EventsOf(format).OnAdLoadedEvent.Invoke(adUnitId, ad);
      });
      return;
    case UnitStatus::Idle:
      break;
  }
  u.format = format;
  u.status = UnitStatus::Loading;
  // Both a load and an accepted show raise the number. If a load takes 1, its show makes it 2 and
  // the next load 3, so an answer still holding 1 is recognised as old.
  const uint64_t generation = ++u.generation;
  Later(Settings(format).loadSeconds, [format, adUnitId, generation](LocalAdMediation& self) {
    Unit& unit = self._units[adUnitId];
    if (unit.generation != generation || unit.status != UnitStatus::Loading) return;
    if (self.Settings(format).loadFailing) {
      // Idle again before the event, so a handler can retry from inside it.
      unit.status = UnitStatus::Idle;
      self.Trace("no fill for " + adUnitId);
      self.EventsOf(format).OnAdLoadFailedEvent.Invoke(adUnitId, AdError{AdError::NoFill, "no fill"});
      return;
    }
    unit.ad = self.NewCreative(format, adUnitId);
    unit.status = UnitStatus::Ready;
    const AdInfo ad = unit.ad;  // handlers may load or show again
    self.Trace("loaded " + adUnitId + " (" + ad.creativeId + ")");
    self.EventsOf(format).OnAdLoadedEvent.Invoke(adUnitId, ad);
  });
}

bool LocalAdMediation::IsAdReady(AdFormat format, const std::string& adUnitId) const {
  if (!_initialized) return false;
  auto it = _units.find(adUnitId);
  return it != _units.end() && it->second.format == format && it->second.status == UnitStatus::Ready;
}

void LocalAdMediation::ShowAd(AdFormat format, const std::string& adUnitId, const std::string& placement) {
  AppendBounded(_journal.shows, ShowRequest{format, adUnitId, placement});
  // Stand-alone details for refusals that have no creative; they are replaced by the loaded ad
  // once one is found.
  AdInfo info;
  info.adUnitId = adUnitId;
  info.format = format;
  info.formatLabel = ToString(format);
  info.placement = placement;
  auto fail = [this, format, adUnitId](AdError error, AdInfo ad) {
    Later(0.0f, [format, adUnitId, error, ad](LocalAdMediation& self) {
      self.Trace("display failed: " + adUnitId + ": " + error.message);
      self.EventsOf(format).OnAdDisplayFailedEvent.Invoke(adUnitId, error, ad);
    });
  };
  if (format == AdFormat::Banner) return fail({AdError::InvalidUnit, "banners are shown with ShowBanner"}, info);
  if (!_initialized) return fail({AdError::NotInitialized, "the service has not started"}, info);
  // Tests the flag and not the showing state, which is filled in only when the posted display
  // runs. Two calls in one frame would otherwise both pass.
  if (_showBusy) return fail({AdError::AdShowing, "another ad is showing"}, info);
  auto it = _units.find(adUnitId);
  if (it == _units.end() || it->second.format != format || it->second.status != UnitStatus::Ready)
    return fail({AdError::NotReady, "no ad is ready for this unit"}, info);
  Unit& u = it->second;
  info = u.ad;
  info.placement = placement;
  ++u.generation;
  if (Settings(format).displayFailing) {
    u.status = UnitStatus::Idle;  // the creative is spent
    return fail({AdError::DisplayFailed, "the ad could not be displayed"}, info);
  }
  u.status = UnitStatus::Showing;
  _showBusy = true;
  const uint64_t id = ++_nextShowId;
  Later(0.0f, [format, adUnitId, info, id](LocalAdMediation& self) {
    // A negative duration counts as zero, which keeps the end from lying before the start.
    const float seconds = std::max(0.0f, self.Settings(format).showSeconds);
    self._showing = Showing{};
    self._showing.active = true;
    self._showing.format = format;
    self._showing.info = info;
    self._showing.startReal = self.Now();
    self._showing.endReal = self._showing.startReal + seconds;
    self._showing.id = id;
    self.Trace("displayed " + adUnitId);
    FullscreenEvents& events = self.EventsOf(format);
    events.OnAdDisplayedEvent.Invoke(adUnitId, info);
    events.OnAdRevenuePaidEvent.Invoke(adUnitId, info);
    // The timer carries the show's number. If show 1 is closed early and show 2 has begun when the
    // timer of 1 runs out, FinishShow sees the mismatch and leaves show 2 alone.
    self.Later(seconds, [id](LocalAdMediation& s) {
      // A closed ad is finished by its close answer, never by its timer.
      if (s._showing.closed) return;
      s.FinishShow(id, true);
    });
  });
}

// Ends a show once, from its timer (completed) or from Close (not completed). A call for a show
// that is over or has been followed by another does nothing.
void LocalAdMediation::FinishShow(uint64_t id, bool completed) {
  if (!_showing.active || _showing.id != id) return;
  // The state is copied and cleared before any event, so a handler may start the next show at once
  // without its state being wiped here.
  const Showing ended = _showing;
  _showing = Showing{};
  _showBusy = false;
  Unit& u = _units[ended.info.adUnitId];
  if (u.status == UnitStatus::Showing) u.status = UnitStatus::Idle;
  FullscreenEvents& events = EventsOf(ended.format);
  // The reward comes before the hidden event and only for a full run: a 10 second rewarded ad
  // closed after 4 seconds is hidden without one.
  if (completed && ended.format == AdFormat::Rewarded) {
    Trace("reward granted for " + ended.info.adUnitId);
    events.OnAdReceivedRewardEvent.Invoke(ended.info.adUnitId, AdReward{}, ended.info);
  }
  Trace("hidden " + ended.info.adUnitId);
  events.OnAdHiddenEvent.Invoke(ended.info.adUnitId, ended.info);
}

float LocalAdMediation::SecondsLeft() const {
  if (!Visible()) return 0.0f;
  return static_cast<float>(std::max(0.0, _showing.endReal - Now()));
}

bool LocalAdMediation::CloseAllowed() const {
  if (!Visible()) return false;
  // Can be closed at any moment, at the price of the reward.
  if (_showing.format == AdFormat::Rewarded) return true;
  // The small tolerance absorbs rounding in the subtraction, so a close at exactly skipSeconds is
  // not refused.
  return Now() - _showing.startReal + 1e-9 >= Settings(_showing.format).skipSeconds;
}

bool LocalAdMediation::Close() {
  if (!CloseAllowed()) return false;
  // Marked now, although the ad ends on the posted answer. A timer running out in between would
  // otherwise complete the show and grant a reward.
  _showing.closed = true;
  const uint64_t id = _showing.id;
  Later(0.0f, [id](LocalAdMediation& self) { self.FinishShow(id, false); });
  return true;
}

bool LocalAdMediation::Click() {
  if (!Visible()) return false;
  const AdFormat format = _showing.format;
  // Copied, since the ad may be over when the click is reported.
  const AdInfo info = _showing.info;
  Later(0.0f, [format, info](LocalAdMediation& self) {
    self.EventsOf(format).OnAdClickedEvent.Invoke(info.adUnitId, info);
  });
  return true;
}

// ---- banner ----

void LocalAdMediation::CreateBanner(const std::string& adUnitId, BannerPosition position) {
  AppendBounded(_journal.bannersCreated, adUnitId);
  if (!_initialized) {
    log::Error("Ad mediation: banner " + adUnitId + " created before the service started; ignored");
    return;
  }
  if (adUnitId.empty()) {
    log::Error("Ad mediation: a banner needs an ad unit id; ignored");
    return;
  }
  // Any existing banner blocks a new one, even under the same ad unit id.
  if (_banner.created) {
    log::Warning("Ad mediation: a banner exists already (" + _banner.adUnitId + "); ignored");
    return;
  }
  _banner = BannerState{};
  _banner.adUnitId = adUnitId;
  _banner.position = position;
  _banner.created = true;
  LoadBanner();
}

void LocalAdMediation::SetBannerPlacement(const std::string& adUnitId, const std::string& placement) {
  if (!_banner.created || _banner.adUnitId != adUnitId) {
    log::Warning("Ad mediation: no banner " + adUnitId + " to name; ignored");
    return;
  }
  // Stored twice: in the current creative, and apart from it because each load replaces the
  // creative and has to put the placement back.
  _banner.ad.placement = placement;
  _bannerPlacement = placement;
}

void LocalAdMediation::LoadBanner() {
  const std::string unit = _banner.adUnitId;
  AppendBounded(_journal.loads, LoadRequest{AdFormat::Banner, unit, TakeExtras(unit)});
  // Starting a load outdates the pending answer and refresh timer of the load before it.
  const uint64_t generation = ++_banner.generation;
  Later(Settings(AdFormat::Banner).loadSeconds, [generation](LocalAdMediation& self) {
    BannerState& b = self._banner;
    if (!b.created || b.generation != generation) return;
    if (self.Settings(AdFormat::Banner).loadFailing) {
      self.Trace("no fill for banner " + b.adUnitId);
      // A failed load is tried again by the refresh timer. The previous creative, if there is one,
      // stays in place meanwhile.
      self.ArmBannerRefresh(generation);
      self.Banner.OnAdLoadFailedEvent.Invoke(b.adUnitId, AdError{AdError::NoFill, "no fill"});
      return;
    }
    b.ad = self.NewCreative(AdFormat::Banner, b.adUnitId);
    b.ad.placement = self._bannerPlacement;
    b.loaded = true;
    // Each new creative earns its own impression.
    b.impressionCounted = false;
    self.ArmBannerRefresh(generation);
    const std::string unit = b.adUnitId;
    const AdInfo ad = b.ad;
    self.Banner.OnAdLoadedEvent.Invoke(unit, ad);
    // Pays now if the banner is already shown; otherwise ShowBanner triggers the count later.
    self.CountBannerImpression();
  });
}

void LocalAdMediation::ArmBannerRefresh(uint64_t generation) {
  Later(_bannerRefresh, [generation](LocalAdMediation& self) {
    if (!self._banner.created || self._banner.generation != generation) return;
    // A hidden banner keeps its creative; it is refreshed once it shows again.
    if (self._banner.shown) {
      self.LoadBanner();
    } else {
      // Waits another full interval under the same generation, so a banner shown again is
      // refreshed at the next expiry and not at once.
      self.ArmBannerRefresh(generation);
    }
  });
}

// Called after a load and after a show, whichever completes the conditions. The flag limits it to
// one payment per creative, so hiding and showing again earns nothing more.
void LocalAdMediation::CountBannerImpression() {
  BannerState& b = _banner;
  if (!b.created || !b.shown || !b.loaded || b.impressionCounted) return;
  b.impressionCounted = true;
  const std::string unit = b.adUnitId;
  const AdInfo ad = b.ad;
  Banner.OnAdRevenuePaidEvent.Invoke(unit, ad);
}

void LocalAdMediation::ShowBanner(const std::string& adUnitId) {
  AppendBounded(_journal.bannerShown, true);
  if (!_banner.created || _banner.adUnitId != adUnitId) {
    log::Warning("Ad mediation: no banner " + adUnitId + " to show; ignored");
    return;
  }
  _banner.shown = true;
  // Conditions are tested when this runs: a banner hidden again before then is not counted.
  Later(0.0f, [](LocalAdMediation& self) { self.CountBannerImpression(); });
}

void LocalAdMediation::HideBanner(const std::string& adUnitId) {
  AppendBounded(_journal.bannerShown, false);
  if (!_banner.created || _banner.adUnitId != adUnitId) {
    log::Warning("Ad mediation: no banner " + adUnitId + " to hide; ignored");
    return;
  }
  _banner.shown = false;
}

bool LocalAdMediation::BannerVisible() const { return _banner.created && _banner.shown && _banner.loaded; }

BannerPosition LocalAdMediation::BannerAt() const { return _banner.position; }

bool LocalAdMediation::ClickBanner() {
  if (!BannerVisible()) return false;
  const AdInfo ad = _banner.ad;
  Later(0.0f, [ad](LocalAdMediation& self) { self.Banner.OnAdClickedEvent.Invoke(ad.adUnitId, ad); });
  return true;
}

}  // namespace engine
