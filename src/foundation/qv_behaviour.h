#pragma once
// QVBehaviour: base of every game component.
//
// It gives each component
//  - the class-wide registry of the scene's core services (six slots, each filled
//    by its service in its own creation step, read from anywhere);
//  - InvokeCallback, one delayed action on this component;
//  - quit tracking: OnDestroyNotQuitting runs on destruction, except during shutdown.
//
// A destroyed service reads as empty in its slot (the slots are weak handles).
// Creation order: the services manager is created before everything else and the
// Game before every component that subscribes to it in its creation step; the
// engine obtains this through execution orders (see RegisterFoundationComponents).
#include <functional>

#include "engine/core/ref.h"
#include "engine/scene/component.h"

class Game;
class DataManager;
class ResourcesManager;
class QVManager;
class Player;
class Cam;

class QVBehaviour : public engine::Component {
 public:
  // ---- registry (public read) ----
  static Game* game() { return GAME.Get(); }
  static DataManager* dataManager() { return DATAMANAGER.Get(); }
  static ResourcesManager* resourcesManager() { return RESOURCESMANAGER.Get(); }
  static QVManager* qvManager() { return QVMANAGER.Get(); }
  static Player* player() { return PLAYER.Get(); }
  static Cam* cam() { return CAM.Get(); }

  // Runs `lambda` once, `delay` seconds later (real seconds when `unscaleTIme`,
  // game seconds otherwise, so it stretches while the time scale is lowered), on
  // a later frame even for a delay of 0. Dropped if this component's object is
  // deactivated or destroyed first.
  void InvokeCallback(float delay, std::function<void()> lambda, bool unscaleTIme = false);

  // The services manager's own class-wide `instance`. It lives here so that the
  // creation step can read it; the services manager writes it.
  static engine::Ref<QVManager>& QVManagerInstance();

 protected:
  // Creation step: fills the services-manager slot when it is empty.
  void Awake() override;
  // Quit notification.
  void OnApplicationQuit() override { isQuitting = true; }
  // Destruction step.
  void OnDestroy() override;
  // Clean-up that must not run while the application shuts down.
  virtual void OnDestroyNotQuitting() {}

  // Each service writes its own slot, passing itself.
  template <class S>
  static void game(S* self) { GAME = engine::Ref<Game>(self); }
  template <class S>
  static void dataManager(S* self) { DATAMANAGER = engine::Ref<DataManager>(self); }
  template <class S>
  static void resourcesManager(S* self) { RESOURCESMANAGER = engine::Ref<ResourcesManager>(self); }
  template <class S>
  static void player(S* self) { PLAYER = engine::Ref<Player>(self); }
  template <class S>
  static void cam(S* self) { CAM = engine::Ref<Cam>(self); }
  // The services-manager slot has no working setter: only the creation step writes it.

  bool isQuitting = false;

 private:
  static inline engine::Ref<Game> GAME;
  static inline engine::Ref<DataManager> DATAMANAGER;
  static inline engine::Ref<ResourcesManager> RESOURCESMANAGER;
  static inline engine::Ref<QVManager> QVMANAGER;
  static inline engine::Ref<Player> PLAYER;
  static inline engine::Ref<Cam> CAM;
};
