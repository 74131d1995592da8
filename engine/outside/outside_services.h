#pragma once
// OutsideServices: the world's stand-ins for what a phone build gets from vendor
// SDKs (analytics, attribution, social, ad mediation, header bidding, haptics,
// rating prompt, device facts, browser, wall clock).
//
// Each service sits behind a small interface (one header per kind); this system
// owns one instance of each, local stand-ins by default, which tests or a port
// replace with Set*. Answers of asynchronous services are posted here and
// delivered in the input phase of a later frame, never inside the call that
// asked, so callers see the same ordering as with a real SDK.
//
//   auto& outside = world.GetSystem<engine::OutsideServices>();
//   outside.Analytics().LogEvent("qv_level_finished");
//   outside.SetClock(std::make_shared<engine::ManualClock>(ms));   // tests
//
// The browser is the real one (xdg-open) even in tests: a test that opens an
// address sets a RecordingBrowser first.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/scene/world.h"

namespace engine {

class AnalyticsSdk;
class TokenAttributionService;
class CampaignAttributionService;
class SocialSdk;
class DeviceFacts;
class Browser;
class Clock;
class AdMediationSdk;
class HeaderBiddingSdk;
class Haptics;
class RatingPrompt;

class OutsideServices : public WorldSystem {
 public:
  explicit OutsideServices(World& world);
  ~OutsideServices() override;

  AnalyticsSdk& Analytics() { return *_analytics; }
  TokenAttributionService& TokenAttribution() { return *_tokenAttribution; }
  CampaignAttributionService& CampaignAttribution() { return *_campaignAttribution; }
  SocialSdk& Social() { return *_social; }
  DeviceFacts& Device() { return *_device; }
  Browser& GetBrowser() { return *_browser; }
  Clock& GetClock() { return *_clock; }
  AdMediationSdk& AdMediation() { return *_adMediation; }
  HeaderBiddingSdk& HeaderBidding() { return *_headerBidding; }
  Haptics& GetHaptics() { return *_haptics; }
  RatingPrompt& GetRatingPrompt() { return *_ratingPrompt; }

  // Replace a service (null is ignored). Answers already posted by the old one
  // are still delivered: they keep what they need alive.
  void SetAnalytics(std::shared_ptr<AnalyticsSdk> s);
  void SetTokenAttribution(std::shared_ptr<TokenAttributionService> s);
  void SetCampaignAttribution(std::shared_ptr<CampaignAttributionService> s);
  void SetSocial(std::shared_ptr<SocialSdk> s);
  void SetDevice(std::shared_ptr<DeviceFacts> s);
  void SetBrowser(std::shared_ptr<Browser> s);
  void SetClock(std::shared_ptr<Clock> s);
  void SetAdMediation(std::shared_ptr<AdMediationSdk> s);
  void SetHeaderBidding(std::shared_ptr<HeaderBiddingSdk> s);
  void SetHaptics(std::shared_ptr<Haptics> s);
  void SetRatingPrompt(std::shared_ptr<RatingPrompt> s);

  // Runs `answer` in the input phase of the first later frame whose real time is
  // at least `delaySeconds` (>= 0; real seconds, whatever the time scale) after
  // now. Due answers run in order of due time, then of posting.
  void Post(float delaySeconds, std::function<void()> answer);
  size_t PendingAnswers() const { return _answers.size(); }

  void OnInput() override;

 private:
  struct Answer {
    double due;
    long postedFrame;
    uint64_t seq;
    std::function<void()> run;
  };
  std::shared_ptr<AnalyticsSdk> _analytics;
  std::shared_ptr<TokenAttributionService> _tokenAttribution;
  std::shared_ptr<CampaignAttributionService> _campaignAttribution;
  std::shared_ptr<SocialSdk> _social;
  std::shared_ptr<DeviceFacts> _device;
  std::shared_ptr<Browser> _browser;
  std::shared_ptr<Clock> _clock;
  std::shared_ptr<AdMediationSdk> _adMediation;
  std::shared_ptr<HeaderBiddingSdk> _headerBidding;
  std::shared_ptr<Haptics> _haptics;
  std::shared_ptr<RatingPrompt> _ratingPrompt;
  std::vector<Answer> _answers;
  uint64_t _nextSeq = 0;
};

}  // namespace engine
