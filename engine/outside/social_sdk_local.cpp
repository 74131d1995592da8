/*
 * Completes initialisation and visibility changes through posted answers that work on the shared
 * State, so they do not touch the service object itself.
 */
#include "engine/core/log.h"
#include "engine/outside/outside_services.h"
#include "engine/outside/social_sdk.h"

namespace engine {

void LocalSocialSdk::Init(const SocialSettings& settings, const std::string& locale,
                          std::function<void()> onInitComplete, std::function<void(bool isGameShown)> onHideGame) {
  _requests.push_back({settings, locale});
  // Replaced at once, so a visibility change already pending reaches the new handler.
  _state->onHideGame = std::move(onHideGame);
  const bool configured = !settings.appId.empty();
  _outside->Post(_latency, [state = _state, configured, done = std::move(onInitComplete)] {
    // The app id was judged at the call, failing is read on delivery. A failed repeat leaves an
    // earlier success in place.
    if (configured && !state->failing) state->initialized = true;
    if (done) done();
  });
}

void LocalSocialSdk::ActivateApp() {
  if (!_state->initialized) {
    log::Warning("Social SDK: app activation ignored before initialisation");
    return;
  }
  ++_activations;
}

void LocalSocialSdk::SimulateGameVisibility(bool isGameShown) {
  _outside->Post(_latency, [state = _state, isGameShown] {
    if (state->onHideGame) state->onHideGame(isGameShown);
  });
}

}  // namespace engine
