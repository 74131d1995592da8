#pragma once
// MmpBaseManager: base of the attribution adapters that MmpManager fans out to.
// Every operation is empty here; each adapter overrides what its service takes.
#include <string>

#include "services/base_manager.h"

class MmpBaseManager : public BaseManager {
 public:
  // Starts the adapter's service. MmpManager activates the adapter's object first.
  virtual void Init() {}
  virtual void SendEvent(const std::string& /*eventName*/) {}
  virtual void SetConsent(bool /*consent*/) {}
};
