#pragma once
// ServicesScreens: the screens a phone's SDKs draw over the game themselves,
// for the desktop's local stand-ins: the full-screen advertisement (countdown,
// close button, and for a rewarded one whether the reward was earned), the
// banner creative, the rating prompt and the mediation debugger.
//
// They are built as UI widgets under one screen-overlay canvas above every
// other (SORT_ORDER), so the window draws them like the rest of the UI and a
// click reaches their buttons through the pointer route the game's buttons use
// (the gesture dispatcher and UiSystem). A screen's backdrop takes the clicks
// meant for what lies below it. Every frame, after the world's updates, the
// screens are set from their models (engine::AdOverlay, the local rating
// prompt, the local mediation service); nothing here keeps a state of its own
// besides the last rewarded ad's outcome, shown for RESULT_SECONDS.
//
// Texts are looked up in the services' language tables (data/I18nBase) each
// frame, so a language switch shows at once.
//
// The screens' services-layer counterparts (settings, consent, no-internet,
// cross-promotion) are scene UI of the services template; they need nothing
// here.
#include "engine/core/ref.h"
#include "engine/scene/component.h"

namespace engine {
class Button;
class Image;
class SceneObject;
class Text;
class World;
}  // namespace engine

class ServicesScreens : public engine::Component {
 public:
  static constexpr int SORT_ORDER = 1000;          // above the services' own canvases (≤ 900)
  static constexpr float RESULT_SECONDS = 2.5f;    // real seconds the rewarded outcome stays up

  // Adds the screens to `world` as one root object "ServicesScreens". Call once
  // the game scene is loaded (the services must exist for the texts).
  static ServicesScreens* Add(engine::World& world);

  // ---- the widgets, for the window test ----
  struct Ad {
    engine::Ref<engine::SceneObject> root;
    engine::Ref<engine::Image> creative;   // a moving video frame
    engine::Ref<engine::Button> click;     // the creative takes the player to the advertiser
    engine::Ref<engine::Text> title, network, countdown, reward;
    engine::Ref<engine::Button> close;
    engine::Ref<engine::Text> closeLabel;
  };
  struct Result {
    engine::Ref<engine::SceneObject> root;
    engine::Ref<engine::Text> text;
  };
  struct Banner {
    engine::Ref<engine::SceneObject> root;
    engine::Ref<engine::Button> click;
    engine::Ref<engine::Text> text;
  };
  struct Rating {
    engine::Ref<engine::SceneObject> root;
    engine::Ref<engine::Text> title, body;
    engine::Ref<engine::Button> rate, later, never;
  };
  struct Debugger {
    engine::Ref<engine::SceneObject> root;
    engine::Ref<engine::Text> lines;
    engine::Ref<engine::Button> close;
  };
  const Ad& ad() const { return _ad; }
  const Result& result() const { return _result; }
  const Banner& banner() const { return _banner; }
  const Rating& rating() const { return _rating; }
  const Debugger& debugger() const { return _debugger; }

 protected:
  void Awake() override;
  void LateUpdate() override;

 private:
  void BuildAd(engine::SceneObject& canvas);
  void BuildResult(engine::SceneObject& canvas);
  void BuildBanner(engine::SceneObject& canvas);
  void BuildRating(engine::SceneObject& canvas);
  void BuildDebugger(engine::SceneObject& canvas);
  void SyncAd();
  void SyncBanner();
  void SyncRating();
  void SyncDebugger();

  Ad _ad;
  Result _result;
  Banner _banner;
  Rating _rating;
  Debugger _debugger;
  // The rewarded ad on screen has granted its reward.
  bool _rewardEarned = false;
  // Real time until which the last rewarded outcome shows; negative: none.
  double _resultUntil = -1.0;
};
