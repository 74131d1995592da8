/*
 * Warns at creation when the configuration lists automatic notifications, because nothing here
 * acts on them: deleting does nothing and the status is empty text.
 */
#include "services/push_notification_manager.h"

#include "services/qv_config.h"

void PushNotificationManager::Awake() {
  BaseManager::Awake();
  const size_t n = Config().NotificationsAuto.size();
  if (n > 0)
    QVConfig::LogWarning("[Notifications] " + std::to_string(n) +
                         " local notification(s) in NotificationsAuto; this build schedules none");
}

void PushNotificationManager::DeleteNotification(const std::string& /*key*/) {}

std::string PushNotificationManager::GetStatus() const { return ""; }
