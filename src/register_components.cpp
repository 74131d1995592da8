/*
 * Runs the registration function of each engine and game module once, the engine's modules before
 * the game's. A new module needs its call added here.
 */
#include "register_components.h"

#include "engine/animation/animator.h"
#include "engine/audio/audio_registration.h"
#include "engine/camera_rig/camera_brain.h"
#include "engine/navigation/navigation_components.h"
#include "engine/physics/register_physics.h"
#include "engine/render/mesh_renderer.h"
#include "engine/ui/ui_registration.h"
#include "control/register_control.h"
#include "foundation/register_foundation.h"
#include "game/register_game.h"
#include "herd/register_herd.h"
#include "powers/register_powers.h"
#include "progression/register_progression.h"
#include "ui/register_ui.h"
#include "services/register_services.h"

void RegisterAllComponents() {
  // A plain flag without a lock, so calls are meant for one thread.
  static bool done = false;
  if (done) return;
  // Set before the work starts, so a call made from inside a registration function returns at once
  // instead of registering twice.
  done = true;
  engine::RegisterRenderComponents();
  engine::RegisterAnimationComponents();
  engine::RegisterPhysicsComponents();
  engine::RegisterNavigationComponents();
  engine::RegisterCameraRigComponents();
  engine::RegisterAudioComponents();
  engine::RegisterAudioAssets();
  engine::RegisterUiComponents();
  RegisterFoundationComponents();
  RegisterServicesComponents();
  RegisterGameComponents();
  RegisterHerdComponents();
  RegisterControlComponents();
  RegisterPowersComponents();
  RegisterProgressionComponents();
  RegisterGameUiComponents();
}
