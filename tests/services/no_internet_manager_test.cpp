// NoInternetManager: the no-internet screen follows the device's reachability,
// checked every frame by the home menu, in the services tree the game builds.
#include <gtest/gtest.h>

#include <optional>

#include "engine/core/log.h"
#include "engine/data/resources.h"
#include "engine/data/template.h"
#include "engine/outside/device_facts.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widget.h"
#include "foundation/qv_behaviour.h"
#include "services/no_internet_manager.h"
#include "services_fixture.h"

using namespace services_test;
using engine::NetworkReachability;

namespace {

// What the home menu does: CheckInternet after the frame's updates.
struct HomeMenuStandIn : QVBehaviour {
 protected:
  // It runs in the late update, so an override set between two steps shows its effect within the
  // next step.
  void LateUpdate() override { qvManager()->noInternetManager()->CheckInternet(); }
};

// The cast is to a reference, so a device of another type throws std::bad_cast and fails the test
// instead of handing back a null pointer.
engine::LinuxDeviceFacts& Device(Launch& l) { return dynamic_cast<engine::LinuxDeviceFacts&>(l.outside().Device()); }

// An empty canvas handle counts as not shown. ActiveInHierarchy also takes the parents into
// account, so a screen under an inactive parent counts as hidden too.
bool ScreenShown(Launch& l) {
  engine::SceneObject* screen = l.qv->noInternetManager()->canvas.Get();
  return screen && screen->ActiveInHierarchy();
}

}  // namespace

TEST(NoInternetManager, TheScreenComesAndGoesWithTheConnection) {
  Launch l;
  // Offline is set before the first check, so the hidden screen seen there cannot be put down to a
  // working connection.
  Device(l).SetReachabilityOverride(NetworkReachability::NotReachable);
  ASSERT_TRUE(l.qv->noInternetManager());
  ASSERT_TRUE(l.qv->noInternetManager()->canvas);
  EXPECT_FALSE(ScreenShown(l)) << "hidden by the creation step, whatever the connection";

  l.world.CreateObject("MenuHome")->AddComponent<HomeMenuStandIn>();
  l.Frames(1);
  EXPECT_TRUE(ScreenShown(l)) << "offline on the home menu";
  engine::Widget* hit = l.world.GetSystem<engine::UiSystem>().RaycastAt({621, 1344});
  ASSERT_TRUE(hit);
  // Comparing the owner of the root canvas accepts any widget of the screen that happens to lie
  // under the point.
  EXPECT_EQ(&hit->RootCanvas()->Owner(), l.qv->noInternetManager()->canvas.Get())
      << "a tap in the middle of the screen lands on it, not on the menu below";

  // Each pass ends offline with the screen up again, so the second kind of connection also has a
  // visible screen to hide.
  for (NetworkReachability online :
       {NetworkReachability::ReachableViaLocalAreaNetwork, NetworkReachability::ReachableViaCarrierDataNetwork}) {
    Device(l).SetReachabilityOverride(online);
    l.Frames(1);
    EXPECT_FALSE(ScreenShown(l)) << "back online: hidden on the next frame";
    Device(l).SetReachabilityOverride(NetworkReachability::NotReachable);
    l.Frames(1);
    EXPECT_TRUE(ScreenShown(l));
  }
}

TEST(NoInternetManager, AManagerWithoutAScreenSaysSoAndDoesNothing) {
  // The capture has to exist before LoadScene, because the message counted below is logged before
  // CheckInternet is first called by hand.
  engine::LogCapture log;
  TempDir data;
  RegisterServicesComponents();
  data.Write("Services/Bare.json", R"({"name": "QVServices", "components": [{"type": "QVManager"}],
    "children": [{"name": "NoInternetManager", "components": [{"type": "NoInternetManager"}]}]})");
  engine::World world;
  world.GetSystem<engine::Resources>().SetRoot(data.Path());
  // Offline is the state in which the manager would want to show its screen, so the calls below
  // meet the missing canvas.
  dynamic_cast<engine::LinuxDeviceFacts&>(world.GetSystem<engine::OutsideServices>().Device())
      .SetReachabilityOverride(NetworkReachability::NotReachable);
  std::string error;
  engine::SceneObject* root = engine::LoadScene(world, "Services/Bare", &error);
  ASSERT_TRUE(root) << error;
  NoInternetManager* manager = root->GetComponent<QVManager>()->noInternetManager();
  ASSERT_TRUE(manager);
  EXPECT_EQ(log.Count("[Morvane] NoInternetManager : no screen set (field canvas) on 'NoInternetManager'"), 1);
  // No expectation follows: the test passes if both the direct call and a whole frame return
  // normally without a canvas.
  manager->CheckInternet();
  world.Step(kFrame);
}
