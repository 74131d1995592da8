#pragma once
// AnalyticsSdkManager: starts the analytics SDK. At start-up it asks the SDK to
// check its dependencies; when that completes, whatever the result (which is
// logged when it is a failure), analytics collection is enabled, unless the
// player refused analytics in the consent dialog (QVDataManager.GetGdprAnalytics).
#include "services/base_manager.h"

class AnalyticsSdkManager : public BaseManager {
 protected:
  void Start() override;
};
