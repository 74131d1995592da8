/*
 * Ties the control components to the text names and field names the component registry knows them
 * by; the strings are separate literals, so renaming a C++ member does not change them.
 */
#include "control/register_control.h"

#include "control/cam.h"
#include "control/joystick.h"
#include "control/scenery.h"
#include "engine/camera_rig/virtual_camera.h"
#include "engine/data/component_registry.h"
#include "engine/render/camera.h"
#include "engine/ui/image.h"
#include "foundation/register_foundation.h"

void RegisterControlComponents() {
  auto& r = engine::ComponentRegistry::Instance();
  r.Register<UiJoystick>("UiJoystick")
      .Field("isStatic", &UiJoystick::isStatic)
      .Field("iBg", &UiJoystick::iBg)
      .Field("iPoint", &UiJoystick::iPoint);
  r.Register<JoystickController>("JoystickController").Field("_uiJoystick", &JoystickController::_uiJoystick);
  r.Register<PanController>("PanController");
  // Cam has a service slot in QVBehaviour, so it alone here gets an explicit execution order, that
  // of the core services.
  r.Register<Cam>("Cam")
      .Field("qvCamera", &Cam::qvCamera)
      .Field("gameCam", &Cam::gameCam)
      .Field("selectCam", &Cam::selectCam)
      .Order(ORDER_CORE_SERVICES);
  r.Register<Building>("Building");
  r.Register<DestuctibleCar>("DestuctibleCar")
      .Field("fx", &DestuctibleCar::fx)
      .Field("fracture", &DestuctibleCar::fracture);
}
