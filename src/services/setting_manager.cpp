/*
 * Runs the settings panel: it shows the switches the configuration allows, wires the buttons and
 * turns taps into changes of stored preferences. Awake decides which switches are visible and
 * Start relies on that to show or hide the whole row, so their order matters. A switch tap goes
 * through Data() to the preference, then to the sound or vibration service where one is involved,
 * and ends in UpdateIHM, which paints from the stored values and not from local state. Services
 * are looked up through qvManager() at the time of use, not kept in fields.
 */
#include "services/setting_manager.h"

#include <utility>

#include "engine/core/log.h"
#include "engine/outside/ad_mediation.h"
#include "engine/outside/device_facts.h"
#include "engine/outside/outside_services.h"
#include "engine/scene/world.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "services/ab_testing_manager.h"
#include "services/ads_manager.h"
#include "services/i18n_manager.h"
#include "services/qv_config.h"
#include "services/qv_data_manager.h"
#include "services/qv_manager.h"
#include "services/sound_manager.h"
#include "services/switch_label.h"
#include "services/vibration_manager.h"

namespace {

void Missing(const std::string& what) { engine::log::Error("[Morvane] SettingManager : " + what); }

}  // namespace

// ---- creation and start-up ----

void SettingManager::Awake() {
  BaseManager::Awake();
  ReportMissingFields();
  const QVConfig& config = Config();
  SetShown(bSoundEffect, config.SoundEffect);
  SetShown(bSoundMusic, config.SoundMusic);
  SetShown(bVibration, config.Vibration);
  SetShown(bLang, false);
  if (tVersion) tVersion->text = VersionText();
  if (bVersion) bVersion->onClick.Subscribe(this, [this] { OnVersionClick(); });
}

void SettingManager::Start() {
  // Must come before the panelBts test, which counts bLang: with all three features off and two
  // languages loaded, the row has to stay visible for the language button.
  SetupLanguageButton();
  if (panelBts)
    panelBts->SetActive(IsShown(bSoundEffect) || IsShown(bSoundMusic) || IsShown(bVibration) || IsShown(bLang));
  if (bClose) bClose->onClick.Subscribe(this, [this] { Owner().SetActive(false); });
  if (bDataPrivacy) bDataPrivacy->onClick.Subscribe(this, [this] { OnDataPrivacy(); });
  if (bSoundEffect) bSoundEffect->onClick.Subscribe(this, [this] { OnSoundEffect(); });
  if (bSoundMusic) bSoundMusic->onClick.Subscribe(this, [this] { OnSoundMusic(); });
  if (bVibration) bVibration->onClick.Subscribe(this, [this] { OnVibration(); });
  if (I18nManager* i18n = qvManager() ? qvManager()->i18nManager() : nullptr)
    i18n->onChange.Subscribe(this, [this] { UpdateIHM(); });
  UpdateIHM();
}

void SettingManager::ReportMissingFields() const {
  // This only reports; the code that uses these references tests them again, which is what lets a
  // partial panel work. `content` is not listed because nothing here reads it.
  const std::pair<const char*, bool> fields[] = {
      {"bClose", static_cast<bool>(bClose)},           {"bDataPrivacy", static_cast<bool>(bDataPrivacy)},
      {"bSoundEffect", static_cast<bool>(bSoundEffect)}, {"bSoundMusic", static_cast<bool>(bSoundMusic)},
      {"bVibration", static_cast<bool>(bVibration)},   {"panelBts", static_cast<bool>(panelBts)},
      {"bLang", static_cast<bool>(bLang)},             {"tVersion", static_cast<bool>(tVersion)},
      {"bVersion", static_cast<bool>(bVersion)}};
  for (const auto& [name, set] : fields)
    if (!set)
      Missing(std::string("field ") + name + " is not set on '" + Owner().Name() +
              "'; that part of the panel is left out");
  // UpdateIHM tints the switches through their images.
  const std::pair<const char*, const engine::Ref<engine::Button>*> switches[] = {
      {"bSoundEffect", &bSoundEffect}, {"bSoundMusic", &bSoundMusic}, {"bVibration", &bVibration}};
  for (const auto& [name, button] : switches)
    if (*button && !(*button)->Owner().GetComponent<engine::Image>())
      Missing(std::string("the button ") + name + " ('" + (*button)->Owner().Name() +
              "') has no Image; its on / off state is not shown");
}

void SettingManager::SetupLanguageButton() {
  QVManager* qv = qvManager();
  I18nManager* i18n = qv ? qv->i18nManager() : nullptr;
  // A single language leaves nothing to switch to, so the button keeps the hidden state set in
  // Awake.
  if (!i18n || !bLang || i18n->GetLanguages().size() <= 1) return;
  SetShown(bLang, true);
  engine::Image* flag = bLang->Owner().GetComponent<engine::Image>();
  if (!flag) Missing("the button bLang ('" + bLang->Owner().Name() + "') has no Image; the flag is not shown");
  // Looks up the manager and the Image on every call instead of keeping pointers, because the
  // click handler holds a copy of this lambda and runs long after this method has returned.
  auto paintFlag = [this] {
    QVManager* q = qvManager();
    I18nManager* languages = q ? q->i18nManager() : nullptr;
    engine::Image* image = bLang ? bLang->Owner().GetComponent<engine::Image>() : nullptr;
    if (languages && image) image->sprite = languages->GetCurrentStrite();
  };
  paintFlag();
  bLang->onClick.Subscribe(this, [this, paintFlag] {
    QVManager* q = qvManager();
    if (I18nManager* languages = q ? q->i18nManager() : nullptr) languages->NextLanguages();
    // Comes after NextLanguages(), so the flag is read from the new current language.
    paintFlag();
  });
}

std::string SettingManager::VersionText() const {
  std::string text = std::string(VERSION_PREFIX) +
                     GetWorld().GetSystem<engine::OutsideServices>().Device().ApplicationVersion() + VERSION_SDK +
                     QVConfig::VERSION;
  QVManager* qv = qvManager();
  ABTestingManager* ab = qv ? qv->abTestingManager() : nullptr;
  if (const std::string sample = ab ? ab->GetPlayerSample() : ""; !sample.empty()) text += " (" + sample + ")";
  return text;
}

// ---- panel ----

void SettingManager::Show() { Owner().SetActive(true); }

void SettingManager::UpdateIHM() {
  const QVConfig& config = Config();
  QVDataManager* data = Data();
  if (!data) return;
  if (config.SoundEffect) Paint(bSoundEffect, data->GetSoundEffect());
  if (config.SoundMusic) Paint(bSoundMusic, data->GetSoundMusic());
  if (config.Vibration) Paint(bVibration, data->GetVibration());
}

// ---- taps ----

void SettingManager::OnSoundEffect() {
  QVDataManager* data = Data();
  if (!data) return;
  data->ToggleSoundEffect();
  UpdateIHM();
}

void SettingManager::OnSoundMusic() {
  QVDataManager* data = Data();
  if (!data) return;
  data->ToggleSoundMusic();
  // qvManager() needs no null test here: Data() got its result through it, so a non-null `data`
  // means the manager exists. OnVibration relies on the same rule.
  if (SoundManager* sound = qvManager()->soundManager()) {
    sound->CheckStartStopMusic();
  } else {
    Missing("no SoundManager under the services root; the music switch takes effect at the next music request");
  }
  UpdateIHM();
}

void SettingManager::OnVibration() {
  QVDataManager* data = Data();
  if (!data) return;
  data->ToggleVibration();
  if (VibrationManager* vibration = qvManager()->vibrationManager()) {
    vibration->LightImpact(VibrationManager::DEFAULT_DELTA, "");
  } else {
    Missing("no VibrationManager under the services root; no pulse confirms the vibration switch");
  }
  UpdateIHM();
}

void SettingManager::OnDataPrivacy() {
  QVManager* qv = qvManager();
  if (AdsManager* ads = qv ? qv->adsManager() : nullptr) {
    ads->DisplayGDPR();
  } else {
    Missing("no AdsManager under the services root; the data-privacy button does nothing");
  }
}

void SettingManager::OnVersionClick() {
  const double now = GetWorld().GetTime().GameTime();
  // Taps at 10.0 and 10.2 are 0.2 apart, below 0.3, and open the screen; a third at 10.4 opens it
  // again, since each tap is compared with the one just before it.
  if (now - _versionLastClick < DOUBLE_TAP_SECONDS)
    GetWorld().GetSystem<engine::OutsideServices>().AdMediation().ShowMediationDebugger();
  _versionLastClick = now;
}

// ---- helpers ----

QVDataManager* SettingManager::Data() const {
  QVManager* qv = qvManager();
  QVDataManager* data = qv ? qv->dataManager() : nullptr;
  // The error is logged here for every caller, so they simply return on null.
  if (!data) Missing("no QVDataManager under the services root; the switches cannot be read or changed");
  return data;
}

void SettingManager::Paint(const engine::Ref<engine::Button>& button, bool on) const {
  if (!button) return;
  // The tint and the state label are handled apart: a button without the label object still gets
  // its tint, and one without an Image still gets its words.
  if (engine::Image* image = button->Owner().GetComponent<engine::Image>()) image->color = on ? COLOR_ON : COLOR_OFF;
  engine::SceneObject* state = button->Owner().Find(STATE_LABEL);
  if (!state) return;
  if (engine::Image* back = state->GetComponent<engine::Image>()) back->color = on ? STATE_ON_COLOR : STATE_OFF_COLOR;
  WriteSwitchState(*state, on);
}

void SettingManager::SetShown(const engine::Ref<engine::Button>& button, bool shown) {
  if (button) button->Owner().SetActive(shown);
}

bool SettingManager::IsShown(const engine::Ref<engine::Button>& button) {
  // ActiveSelf() reads the button's own flag, the one SetShown writes. A state that counted the
  // parents would depend on panelBts, whose visibility this result decides. An unset button counts
  // as not shown.
  return button && button->Owner().ActiveSelf();
}
