#pragma once
// SettingManager: the settings panel. Switches for sound effects, music and
// vibration, a language button, a data-privacy button, a close button and the
// version label "v<app version>  sdk<QVConfig::VERSION>[ (<A/B sample>)]".
//
// The component sits on the panel's own object (data/Services/SettingsPanel.json),
// which is inactive while the panel is hidden; QVManager finds it among
// inactive objects. Show() activates that object, the close button deactivates
// it; the first Show() therefore runs the creation and start-up steps.
//
// Creation step: each switch is shown only when its feature is configured
// (QVConfig SoundEffect, SoundMusic, Vibration); the language button is hidden;
// the version label is written. Start-up: the language button is shown when
// more than one language table is loaded; the switch row (panelBts) is hidden
// when none of its buttons is shown; the buttons are wired; UpdateIHM().
//
// Each switch shows its state in words too, since a tint alone barely reads:
// a child object named STATE_LABEL (an Image with a Text) shows the translated
// "ON" / "OFF" (WriteSwitchState) on STATE_ON_COLOR / STATE_OFF_COLOR,
// repainted with the switches and when the language changes.
//
// Taps: a switch toggles the player's preference in QVDataManager (stored at
// once) and repaints; the music switch also has SoundManager apply it at once;
// the vibration switch asks VibrationManager for one LightImpact after the
// toggle, so turning vibration on pulses and turning it off does not. The
// data-privacy button calls AdsManager.DisplayGDPR(). Two taps on the version
// label within DOUBLE_TAP_SECONDS of game time open the ad-mediation service's
// debugging screen; nothing in the panel shows that it exists.
//
// A button missing from the template is reported once at creation and the
// rest of the panel works; a missing service is reported when its button is
// tapped.
#include <limits>
#include <string>

#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/scene/scene_object.h"
#include "services/base_manager.h"

namespace engine {
class Button;
class Image;
class Text;
}  // namespace engine

class QVDataManager;

class SettingManager : public BaseManager {
 public:
  static constexpr engine::Color COLOR_ON{1.0f, 1.0f, 1.0f, 1.0f};
  static constexpr engine::Color COLOR_OFF{0.7f, 0.7f, 0.7f, 1.0f};
  static constexpr engine::Color STATE_ON_COLOR{0.25f, 0.70f, 0.42f, 1.0f};
  static constexpr engine::Color STATE_OFF_COLOR{0.36f, 0.40f, 0.47f, 1.0f};
  static constexpr const char* STATE_LABEL = "State";
  // Longest gap between the two taps on the version label, seconds of game time.
  static constexpr float DOUBLE_TAP_SECONDS = 0.3f;
  // Pieces of the version label, used as they stand.
  static constexpr const char* VERSION_PREFIX = "v";
  static constexpr const char* VERSION_SDK = "  sdk";

  // ---- scene UI, set in the template ----
  engine::Ref<engine::Button> bClose;
  engine::Ref<engine::Button> bDataPrivacy;
  engine::Ref<engine::Button> bSoundEffect;  // its Image is tinted COLOR_ON / COLOR_OFF
  engine::Ref<engine::Button> bSoundMusic;
  engine::Ref<engine::Button> bVibration;
  engine::Ref<engine::SceneObject> panelBts;  // the row holding the switches and bLang
  engine::Ref<engine::SceneObject> content;   // the panel's content (not used by the code)
  engine::Ref<engine::Button> bLang;          // its Image shows the current language's flag
  engine::Ref<engine::Text> tVersion;
  engine::Ref<engine::Button> bVersion;       // the version label's tap area

  // Opens the panel (the home menu's settings button).
  void Show();
  // Repaints the switches whose feature is configured: COLOR_ON when the
  // player's preference is on, COLOR_OFF otherwise.
  void UpdateIHM();

  // The version label's text, as the creation step writes it.
  std::string VersionText() const;

 protected:
  void Awake() override;
  void Start() override;

 private:
  void ReportMissingFields() const;
  void SetupLanguageButton();
  void OnSoundEffect();
  void OnSoundMusic();
  void OnVibration();
  void OnDataPrivacy();
  void OnVersionClick();
  QVDataManager* Data() const;
  void Paint(const engine::Ref<engine::Button>& button, bool on) const;
  static void SetShown(const engine::Ref<engine::Button>& button, bool shown);
  static bool IsShown(const engine::Ref<engine::Button>& button);

  // Game time of the last tap on the version label. It starts at minus
  // infinity, so the first tap of a run is never taken as the second of a pair.
  double _versionLastClick = -std::numeric_limits<double>::infinity();
};
