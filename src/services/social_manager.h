#pragma once
// SocialManager: starts the social SDK when SocialAppId is configured and
// reports app activation once it is initialised. While the SDK covers the game
// with its own screens the game's time scale is 0, and 1 when it is shown again.
#include "services/base_manager.h"

class SocialManager : public BaseManager {
 public:
  static constexpr const char* LOCALE = "en_US";

  // The social SDK is configured.
  bool IsEnable() const { return _isEnable; }

 protected:
  void Awake() override;

 private:
  void InitCallback();
  void OnHideGame(bool isGameShown);

  bool _isEnable = false;
};
