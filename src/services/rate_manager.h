#pragma once
// RateManager: the bridge to the rating prompt of OutsideServices.
//
// At start-up, when the configuration's RateBoxShow is on, it gives the prompt
// the store identifiers: the iOS store id `appleId` and the Android package id
// (the application identifier). Without them the prompt never shows, so with
// RateBoxShow off every Show is refused by the prompt (and logged there).
//
// OnGameFinished(levelComplete) asks for the prompt after a won level when
// RateBoxShow is on; the prompt's own rules decide whether it appears. Nothing
// in the game calls it yet. The advertising manager reads IsShow() so that no
// interstitial covers the prompt.
#include "services/base_manager.h"

class RateManager : public BaseManager {
 public:
  // The rating prompt is on screen.
  bool IsShow() const;
  // Asks for the prompt: unconditionally when `force`, else under the prompt's
  // own rules.
  void Show(bool force);
  // After a level: Show(false) when RateBoxShow is on and `levelComplete`.
  void OnGameFinished(bool levelComplete);

 protected:
  // Start-up: the store identifiers, when RateBoxShow is on.
  void Start() override;
};
