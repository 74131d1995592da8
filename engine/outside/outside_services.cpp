/*
 * Owns the outside services and the queue that delays their answers. Construction fills every slot
 * with a default, and the setters swap single slots. Services hand closures to Post, which stamps
 * each with a due time, the current frame and a sequence number. OnInput then moves the due ones
 * out of the queue and runs them in order.
 */
#include "engine/outside/outside_services.h"

#include <algorithm>

#include "engine/outside/ad_mediation.h"
#include "engine/outside/analytics_sdk.h"
#include "engine/outside/attribution_service.h"
#include "engine/outside/browser.h"
#include "engine/outside/clock.h"
#include "engine/outside/device_facts.h"
#include "engine/outside/haptics.h"
#include "engine/outside/header_bidding.h"
#include "engine/outside/rating_prompt.h"
#include "engine/outside/social_sdk.h"

namespace engine {

// The services receive *this while it is still being built, and _answers is declared after them.
// Their constructors may keep the address but must not call Post.
OutsideServices::OutsideServices(World& world)
    : WorldSystem(world, SystemSlot::OutsideServices),
      _analytics(std::make_shared<LocalAnalyticsSdk>(*this)),
      _tokenAttribution(std::make_shared<LocalTokenAttribution>(*this)),
      _campaignAttribution(std::make_shared<LocalCampaignAttribution>(*this)),
      _social(std::make_shared<LocalSocialSdk>(*this)),
      _device(std::make_shared<LinuxDeviceFacts>(*this)),
      _browser(std::make_shared<XdgBrowser>()),
      _clock(std::make_shared<SystemClock>()),
      _adMediation(std::make_shared<LocalAdMediation>(*this)),
      _headerBidding(std::make_shared<LocalHeaderBidding>(*this)),
      _haptics(std::make_shared<LocalHaptics>(*this)),
      _ratingPrompt(std::make_shared<LocalRatingPrompt>(*this)) {}

OutsideServices::~OutsideServices() = default;

// Skipping null keeps each pointer valid, since the getters dereference without a check. A
// reference taken from a getter before a swap may dangle afterwards, because this class drops its
// share of the old service.
void OutsideServices::SetAnalytics(std::shared_ptr<AnalyticsSdk> s) { if (s) _analytics = std::move(s); }
void OutsideServices::SetTokenAttribution(std::shared_ptr<TokenAttributionService> s) { if (s) _tokenAttribution = std::move(s); }
void OutsideServices::SetCampaignAttribution(std::shared_ptr<CampaignAttributionService> s) { if (s) _campaignAttribution = std::move(s); }
void OutsideServices::SetSocial(std::shared_ptr<SocialSdk> s) { if (s) _social = std::move(s); }
void OutsideServices::SetDevice(std::shared_ptr<DeviceFacts> s) { if (s) _device = std::move(s); }
void OutsideServices::SetBrowser(std::shared_ptr<Browser> s) { if (s) _browser = std::move(s); }
void OutsideServices::SetClock(std::shared_ptr<Clock> s) { if (s) _clock = std::move(s); }
void OutsideServices::SetAdMediation(std::shared_ptr<AdMediationSdk> s) { if (s) _adMediation = std::move(s); }
void OutsideServices::SetHeaderBidding(std::shared_ptr<HeaderBiddingSdk> s) { if (s) _headerBidding = std::move(s); }
void OutsideServices::SetHaptics(std::shared_ptr<Haptics> s) { if (s) _haptics = std::move(s); }
void OutsideServices::SetRatingPrompt(std::shared_ptr<RatingPrompt> s) { if (s) _ratingPrompt = std::move(s); }

void OutsideServices::Post(float delaySeconds, std::function<void()> answer) {
  if (!answer) return;
  const Time& t = GetWorld().GetTime();
  // Negative and NaN delays both fail the comparison and become 0.
  const double delay = delaySeconds > 0.0f ? delaySeconds : 0.0;
  _answers.push_back({t.RealTime() + delay, t.FrameCount(), _nextSeq++, std::move(answer)});
}

void OutsideServices::OnInput() {
  const Time& t = GetWorld().GetTime();
  // Take the due answers out first: an answer may post more, which wait for a
  // later frame.
  std::vector<Answer> due;
  std::vector<Answer> later;
  for (auto& a : _answers) {
    // With delay 0.5 posted at real time 2.0, the answer is due at 2.5: a frame at 2.49 keeps it,
    // one at 2.51 runs it. The strict frame test holds a zero delay back until the next frame, and
    // the small tolerance absorbs rounding in the sum.
    const bool ready = a.postedFrame < t.FrameCount() && a.due <= t.RealTime() + 1e-9;
    (ready ? due : later).push_back(std::move(a));
  }
  // Must happen before any answer runs, because an answer that calls Post appends to _answers.
  _answers = std::move(later);
  std::stable_sort(due.begin(), due.end(), [](const Answer& a, const Answer& b) {
    return a.due != b.due ? a.due < b.due : a.seq < b.seq;
  });
  for (auto& a : due) a.run();
}

}  // namespace engine
