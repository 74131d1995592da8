/*
 * Awake opens the _isEnable gate only when an app id is configured, then either activates an SDK
 * that is already initialised or starts it with two callbacks. Those callbacks lead into
 * InitCallback and OnHideGame, and both check the gate again before acting.
 */
#include "services/social_manager.h"

#include "engine/core/log.h"
#include "engine/outside/outside_services.h"
#include "engine/outside/social_sdk.h"
#include "engine/scene/world.h"
#include "services/qv_config.h"

void SocialManager::Awake() {
  BaseManager::Awake();
  const QVConfig& config = Config();
  if (config.SocialAppId.empty()) {
    QVConfig::LogWarning("[Social] not started: SocialAppId is empty");
    return;
  }
  _isEnable = true;
  engine::SocialSdk& sdk = GetWorld().GetSystem<engine::OutsideServices>().Social();
  if (sdk.IsInitialized()) {
    InitCallback();
    return;
  }
  // The SDK answers on a later frame; this component may be gone by then.
  engine::Ref<SocialManager> self(this);
  sdk.Init({config.SocialAppId, config.SocialClientToken}, LOCALE,
           [self] {
             if (self) self->InitCallback();
           },
           [self](bool isGameShown) {
             if (self) self->OnHideGame(isGameShown);
           });
}

void SocialManager::InitCallback() {
  if (!_isEnable) return;
  engine::SocialSdk& sdk = GetWorld().GetSystem<engine::OutsideServices>().Social();
  // The completion callback carries no result, so success is read back from the SDK here.
  if (sdk.IsInitialized()) {
    sdk.ActivateApp();
  } else {
    engine::log::Info("[Morvane] SocialManager : failed to initialise the social SDK");
  }
}

void SocialManager::OnHideGame(bool isGameShown) {
  // Scale 0 stops game time while the game is hidden.
  if (_isEnable) GetWorld().GetTime().SetTimeScale(isGameShown ? 1.0f : 0.0f);
}
