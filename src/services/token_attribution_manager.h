#pragma once
// TokenAttributionManager: adapter of attribution service A, started with the
// configured app token (MmpTokenAttributionAppToken, or DINOHERD_APP_TOKEN) in
// its production environment with its own logging suppressed. Service A takes
// no events from the layer.
#include "services/mmp_base_manager.h"

class TokenAttributionManager : public MmpBaseManager {
 public:
  void Init() override;
};
