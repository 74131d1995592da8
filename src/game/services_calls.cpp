/*
 * Forwards the game's requests to the sound, advert, analytics and A/B test managers. Every
 * manager is looked up again on each call, through Qv(), and each step is checked for null, so
 * callers need no checks of their own. Queries answer false when their manager is absent.
 */
#include "game/services_calls.h"

#include "engine/scene/world.h"
#include "services/ab_testing_manager.h"
#include "services/ads_manager.h"
#include "services/qv_manager.h"
#include "services/sound_manager.h"

namespace game_services {

namespace {
QVManager* Qv() { return QVBehaviour::qvManager(); }
}  // namespace

void PlayEffect(const std::string& song, float volume, float pitch) {
  if (auto* q = Qv())
    if (auto* s = q->soundManager()) s->PlayEffect(song, volume, pitch, "", 0.03f);
}

void StartMusic(const std::string& song) {
  if (auto* q = Qv())
    if (auto* s = q->soundManager(); s && !s->MusicStarted()) s->PlayMusic(song);
}

float RandomPitch(engine::World& world, float lo, float hi) { return world.Rng().Range(lo, hi); }

void ShowInterstitial(std::function<void()> action) {
  if (auto* q = Qv())
    if (auto* a = q->adsManager()) {
      a->ShowInterstitial(std::move(action), -1.0f, false);
      // Returning here keeps the action from also running through the fallback below; from this
      // point the adverts manager holds it.
      return;
    }
  if (action) action();
}

void ShowRewarded(std::function<void(bool)> action) {
  if (auto* q = Qv())
    if (auto* a = q->adsManager()) {
      a->ShowRewarded(std::move(action));
      return;
    }
  // The caller still gets its answer, so a menu waiting for the result can go on without granting
  // a reward.
  if (action) action(false);
}

bool IsInterstitialOrRewardedVisible() {
  if (auto* q = Qv())
    if (auto* a = q->adsManager()) return a->IsInterstitialOrRewardedVisible();
  return false;
}

bool IsRewardBasedVideo() {
  if (auto* q = Qv())
    if (auto* a = q->adsManager()) return a->IsRewardBasedVideo();
  return false;
}

void OnGameStarted(int level) {
  if (auto* q = Qv()) q->OnGameStarted(level);
}

void OnGameFinished(bool levelComplete) {
  if (auto* q = Qv()) q->OnGameFinished(levelComplete, 0);
}

bool IsPlayerSample(const std::string& name) {
  if (auto* q = Qv())
    if (auto* ab = q->abTestingManager()) return ab->IsPlayerSample(name);
  return false;
}

}  // namespace game_services
