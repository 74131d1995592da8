#pragma once
// The game's fixed calls into the services layer. Each reaches the layer through
// qvManager; a scene without the services (unit fixtures) skips sounds and runs the
// menu actions at once, which is what the layer does when an ad cannot be shown.
#include <functional>
#include <string>

#include "foundation/qv_behaviour.h"

namespace game_services {

// SoundManager.PlayEffect(song, volume, pitch, "", 0.03).
void PlayEffect(const std::string& song, float volume = 1, float pitch = 1);
// SoundManager.PlayMusic(song) unless music was asked for already (playing,
// paused by an ad or waiting for the player's music switch): the theme starts
// once and carries on across levels.
void StartMusic(const std::string& song);
// A pitch drawn uniformly from [lo, hi] with the world's generator.
float RandomPitch(engine::World& world, float lo = 0.8f, float hi = 1.2f);
// AdsManager.ShowInterstitial(action, -1, false); without the layer the action runs now.
void ShowInterstitial(std::function<void()> action);
// AdsManager.ShowRewarded(action); without the layer the action gets false.
void ShowRewarded(std::function<void(bool)> action);
bool IsInterstitialOrRewardedVisible();
// AdsManager.IsRewardBasedVideo(): a rewarded advert is ready; false without the layer.
bool IsRewardBasedVideo();
void OnGameStarted(int level);
void OnGameFinished(bool levelComplete);
bool IsPlayerSample(const std::string& name);

}  // namespace game_services
