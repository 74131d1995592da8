// PushNotificationManager: inert in this build, and says so when notifications
// are configured.
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "services/push_notification_manager.h"
#include "services_fixture.h"

using namespace services_test;

TEST(PushNotificationManager, StatusIsEmptyAndConfiguredNotificationsAreReportedAsNotScheduled) {
  // The run without notifications must stay silent; the run with two must report them exactly
  // once.
  for (int configured : {0, 2}) {
    SCOPED_TRACE(configured);
    // The capture is made before the launch, so messages logged during start-up are counted as
    // well.
    engine::LogCapture log;
    LaunchOptions o;
    o.config["NotificationsAuto"] = nlohmann::json::array();
    for (int i = 0; i < configured; ++i)
      o.config["NotificationsAuto"].push_back({{"key", "comeback" + std::to_string(i)}, {"minutes", 60}});
    Launch l(o);
    PushNotificationManager* push = l.qv->pushNotificationManager();
    ASSERT_TRUE(push);
    EXPECT_EQ(push->GetStatus(), "");
    // The key exists only in the second run, so deletion is tried with both an unknown and a
    // configured key.
    push->DeleteNotification("comeback0");
    EXPECT_EQ(log.Count("[Morvane][CONFIG][Notifications] 2 local notification(s) in NotificationsAuto; "
                        "this build schedules none"),
              configured == 2 ? 1 : 0);
  }
}
