/*
 * Forwards rating requests to the world's RatingPrompt, fetched anew for each call, and keeps no
 * state of its own. RateBoxShow gates the start-up step and the request after a level, while
 * IsShow and Show do not read it.
 */
#include "services/rate_manager.h"

#include "engine/core/log.h"
#include "engine/outside/device_facts.h"
#include "engine/outside/outside_services.h"
#include "engine/outside/rating_prompt.h"
#include "engine/scene/world.h"
#include "services/qv_config.h"

namespace {

engine::OutsideServices& Outside(const engine::Component& c) {
  return c.GetWorld().GetSystem<engine::OutsideServices>();
}

}  // namespace

void RateManager::Start() {
  if (!Config().RateBoxShow) return;
  engine::OutsideServices& outside = Outside(*this);
  engine::RatingPrompt& prompt = outside.GetRatingPrompt();
  prompt.SetStoreIds(Config().appleId, outside.Device().ApplicationIdentifier());
  // The answer is only logged here. Subscribing behind the RateBoxShow check means no answer is
  // logged when it is off.
  prompt.onAnswer.Subscribe(this, [](engine::RatingAnswer answer) {
    engine::log::Info(std::string("[Morvane] RateManager : the player answered the rating prompt: ") +
                      engine::ToString(answer));
  });
}

bool RateManager::IsShow() const { return Outside(*this).GetRatingPrompt().HasPrompt(); }

void RateManager::Show(bool force) { Outside(*this).GetRatingPrompt().Show(force); }

void RateManager::OnGameFinished(bool levelComplete) {
  if (Config().RateBoxShow && levelComplete) Show(false);
}
