#pragma once
// PushNotificationManager: notification status. Inert in this (Android-style)
// build: no local notification is scheduled, the status is empty text.
//
// The configuration's NotificationsAuto are therefore never scheduled; the
// creation step says so once in the log when any are configured, so that a
// list added to the data does not pass silently.
#include <string>

#include "services/base_manager.h"

class PushNotificationManager : public BaseManager {
 public:
  // Removes a scheduled notification: nothing is ever scheduled here.
  void DeleteNotification(const std::string& key);
  // The notification permission status sent with the analytics session: empty.
  std::string GetStatus() const;

 protected:
  void Awake() override;
};
