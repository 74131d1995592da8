/*
 * Runs the consent dialog: three pages under one canvas, of which at most one is shown, plus a
 * grid of partner privacy links built from a JSON table. Show() queues the caller's action and
 * opens the first page; the buttons lead to the other pages or to Answer(), which stores the two
 * choices, hides the dialog, passes the choices to the services and then runs the queued actions.
 * The creation step decides once whether the dialog can be used, and a dialog that cannot be used
 * lets its callers go on without asking.
 */
#include "services/gdpr_manager.h"

#include <algorithm>
#include <optional>

#include "engine/core/log.h"
#include "engine/data/component_registry.h"
#include "engine/data/resources.h"
#include "engine/data/template.h"
#include "engine/outside/analytics_sdk.h"
#include "engine/outside/browser.h"
#include "engine/outside/device_facts.h"
#include "engine/outside/outside_services.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/world.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"
#include "engine/ui/ui_registration.h"
#include "engine/ui/widget.h"
#include "foundation/register_foundation.h"
#include "services/i18n_manager.h"
#include "services/json_text.h"
#include "services/mmp_manager.h"
#include "services/qv_config.h"
#include "services/qv_data_manager.h"
#include "services/qv_manager.h"
#include "services/switch_label.h"

namespace {

constexpr const char* LOG = "[Morvane] GdprManager : ";

QVDataManager* Data() {
  QVManager* qv = BaseManager::qvManager();
  return qv ? qv->dataManager() : nullptr;
}

MmpManager* Mmp() {
  QVManager* qv = BaseManager::qvManager();
  return qv ? qv->mmpManager() : nullptr;
}

}  // namespace

void RegisterGdprComponents() {
  // Repeated calls return here, so the types are registered once however many callers ask.
  static bool done = false;
  if (done) return;
  done = true;
  engine::RegisterUiComponents();
  engine::ComponentRegistry::Instance()
      .Register<GdprManager>("GdprManager")
      .Order(ORDER_SERVICES)
      .Field("canvas", &GdprManager::canvas)
      .Field("pfBPrivacy", &GdprManager::pfBPrivacy)
      .Field("gridPrivacies", &GdprManager::gridPrivacies)
      .Field("step1", &GdprManager::step1)
      .Field("step2", &GdprManager::step2)
      .Field("step3", &GdprManager::step3)
      .Field("bS1Accept", &GdprManager::bS1Accept)
      .Field("bS1No", &GdprManager::bS1No)
      .Field("bS2Accept", &GdprManager::bS2Accept)
      .Field("bS2Next", &GdprManager::bS2Next)
      .Field("bS3Accept", &GdprManager::bS3Accept)
      .Field("bS3Back", &GdprManager::bS3Back)
      .Field("togAnalytics", &GdprManager::togAnalytics)
      .Field("togAds", &GdprManager::togAds)
      .Field("texts", &GdprManager::texts)
      .Field("gridColumns", &GdprManager::gridColumns)
      .Field("gridSpacing", &GdprManager::gridSpacing);
}

// ---- creation ----

void GdprManager::Awake() {
  // The base step comes first because it fills the slot that Data(), Mmp() and qvManager() read
  // below. LoadPartners must also precede BuildPartnerButtons, which reads the list it fills.
  BaseManager::Awake();
  _usable = CheckSetUp();
  LoadPartners();
  BuildPartnerButtons();
  HideAll();
  ReplaceGameName();

  auto wire = [&](const engine::Ref<engine::Button>& b, std::function<void()> onClick) {
    // An unset button is skipped here; CheckSetUp has already reported it.
    if (b) b->onClick.Subscribe(this, std::move(onClick));
  };
  wire(bS1Accept, [this] { Accept(); });
  wire(bS2Accept, [this] { Accept(); });
  wire(bS1No, [this] { ShowStep2(); });
  wire(bS2Next, [this] { ShowStep3(); });
  wire(bS3Back, [this] { ShowStep2(); });
  wire(bS3Accept, [this] { SaveSwitches(); });
  // The lambda captures its own copy of the Ref, since the loop's list is gone when the event
  // fires, and looks the toggle up again each time.
  for (const auto& t : {togAnalytics, togAds})
    if (engine::Toggle* toggle = t.Get()) toggle->onValueChanged.Subscribe(this, [this, t](bool) { PaintToggle(t.Get()); });

  if (QVManager* qv = qvManager()) {
    if (I18nManager* i18n = qv->i18nManager())
      i18n->onChange.Subscribe(this, [this] {
        // A new language can bring in texts that hold the placeholder again, so the name is put
        // back and the switches are repainted.
        ReplaceGameName();
        PaintToggle(togAnalytics.Get());
        PaintToggle(togAds.Get());
      });
  }
  // An answer from an earlier launch reaches the attribution services once they exist.
  auto passStoredAds = [] {
    QVDataManager* data = Data();
    MmpManager* m = Mmp();
    // Without a stored answer nothing is sent: GetGdprAds() alone would not tell whether the
    // player has ever been asked.
    if (data && m && data->HasKey(QVDataManager::GDPR_ADS)) m->SetConsent(data->GetGdprAds());
  };
  if (MmpManager* mmp = Mmp()) {
    // When the services have already started, waiting for OnMmpsInit could mean waiting for an
    // event that has passed, so the answer is sent at once.
    if (mmp->IsStarted()) {
      passStoredAds();
    } else {
      mmp->OnMmpsInit.Subscribe(this, passStoredAds);
    }
  }
}

bool GdprManager::CheckSetUp() const {
  // Gathers the missing names first, so one log line reports them together. The partner button
  // template and its grid are not required here: without them the dialog still works, only without
  // links.
  std::vector<std::string> missing;
  auto need = [&](bool present, const char* field) {
    if (!present) missing.emplace_back(field);
  };
  need(static_cast<bool>(canvas), "canvas");
  need(static_cast<bool>(step1), "step1");
  need(static_cast<bool>(step2), "step2");
  need(static_cast<bool>(step3), "step3");
  need(static_cast<bool>(bS1Accept), "bS1Accept");
  need(static_cast<bool>(bS1No), "bS1No");
  need(static_cast<bool>(bS2Accept), "bS2Accept");
  need(static_cast<bool>(bS2Next), "bS2Next");
  need(static_cast<bool>(bS3Accept), "bS3Accept");
  need(static_cast<bool>(bS3Back), "bS3Back");
  need(static_cast<bool>(togAnalytics), "togAnalytics");
  need(static_cast<bool>(togAds), "togAds");
  if (missing.empty()) return true;
  std::string fields;
  for (const std::string& f : missing) fields += (fields.empty() ? "" : ", ") + f;
  engine::log::Error(std::string(LOG) + "'" + Owner().Name() + "': fields not set: " + fields +
                     "; the consent dialog cannot be shown");
  return false;
}

void GdprManager::LoadPartners() {
  // Cleared first, so each early return below leaves an empty list. A bad entry, by contrast, is
  // skipped alone and the remaining ones are still read.
  privacies.clear();
  const std::optional<std::string> text = GetWorld().GetSystem<engine::Resources>().LoadText(PARTNERS_RESOURCE);
  const std::string source = std::string(PARTNERS_RESOURCE) + ".json";
  if (!text) {
    engine::log::Error(std::string(LOG) + "partner table \"" + PARTNERS_RESOURCE + "\" not found; no privacy links");
    return;
  }
  std::string error;
  const std::optional<nlohmann::json> j = ParseJsonText(*text, source, error);
  if (!j) {
    engine::log::Error(std::string(LOG) + error + "; no privacy links");
    return;
  }
  if (!j->is_object() || !j->contains("partners") || !(*j)["partners"].is_array()) {
    engine::log::Error(std::string(LOG) + source + ": expected {\"partners\": [...]}; no privacy links");
    return;
  }
  const nlohmann::json& list = (*j)["partners"];
  for (size_t i = 0; i < list.size(); ++i) {
    const nlohmann::json& p = list[i];
    const std::string path = source + ": /partners/" + std::to_string(i);
    if (!p.is_object() || !p.contains("label") || !p["label"].is_string() || p["label"].get<std::string>().empty() ||
        !p.contains("link") || !p["link"].is_string()) {
      engine::log::Error(std::string(LOG) + path + ": expected {\"label\": text, \"link\": address, \"display\": bool}; "
                                                    "left out");
      continue;
    }
    // A wrong type must be caught here, because value("display", true) below falls back to true
    // only for an absent key and throws on a value that is not a boolean.
    if (p.contains("display") && !p["display"].is_boolean()) {
      engine::log::Error(std::string(LOG) + path + "/display: expected a boolean; left out");
      continue;
    }
    const std::string link = p["link"].get<std::string>();
    if (!engine::IsWebAddress(link)) {
      engine::log::Error(std::string(LOG) + path + "/link: '" + link +
                         "' is not a web address (http or https); the partner is not shown");
      continue;
    }
    privacies.emplace_back(p["label"].get<std::string>(), link, p.value("display", true));
  }
}

void GdprManager::BuildPartnerButtons() {
  if (!pfBPrivacy || !gridPrivacies) {
    engine::log::Error(std::string(LOG) + "'" + Owner().Name() +
                       "': pfBPrivacy or gridPrivacies is not set; no privacy links");
    return;
  }
  std::vector<const Privacy*> shown;
  for (const Privacy& p : privacies)
    if (p.display) shown.push_back(&p);
  // At least 1, since the row and column are found by dividing by it.
  const int columns = std::max(1, gridColumns);
  for (size_t i = 0; i < shown.size(); ++i) {
    std::string error;
    engine::Button* copy = engine::Instantiate(GetWorld(), pfBPrivacy, {.parent = gridPrivacies.Get()}, &error);
    if (!copy) {
      engine::log::Error(std::string(LOG) + "cannot copy the privacy button: " + error);
      return;
    }
    // Shows the copy even when the template itself is kept inactive.
    copy->Owner().SetActive(true);
    copy->Owner().SetName("Privacy-" + shown[i]->label);
    if (engine::Text* label = copy->Label()) label->text = shown[i]->label;
    // The click handler outlives this function and its list of pointers, so it keeps its own copy
    // of the address.
    const std::string link = shown[i]->link;
    copy->onClick.Subscribe(this, [this, link] { OpenPrivacy(link); });

    // Grid: rows from the top, each row centred on the grid.
    if (engine::Widget* w = copy->Owner().GetComponent<engine::Widget>()) {
      const int row = static_cast<int>(i) / columns, column = static_cast<int>(i) % columns;
      // The last row may be shorter. With 5 partners in 3 columns, row 1 holds min(3, 5 - 3) = 2
      // buttons.
      const int inRow = std::min<int>(columns, static_cast<int>(shown.size()) - row * columns);
      const engine::Vec2 cell = w->RectSize() + gridSpacing;
      w->anchorMin = w->anchorMax = {0.5f, 1.0f};
      w->pivot = {0.5f, 1.0f};
      // Measured from the grid's top centre. In that row of 2, columns 0 and 1 sit at -0.5 and
      // +0.5 cells, one cell down; a full row of 3 sits at -1, 0 and +1.
      w->anchoredPosition = {(static_cast<float>(column) - (inRow - 1) * 0.5f) * cell.x, -row * cell.y};
    }
  }
}

// ---- pages ----

bool GdprManager::IsShown() const { return canvas && canvas->Owner().ActiveSelf(); }

void GdprManager::HideAll() {
  if (canvas) canvas->Owner().SetActive(false);
  for (const auto& page : {step1, step2, step3})
    if (page) page->SetActive(false);
}

void GdprManager::ShowPage(engine::SceneObject* page) {
  // _usable guarantees that the canvas was set at creation, which is why it is used below without
  // a test.
  if (!_usable || !page) return;
  // Hiding everything first keeps two pages from being visible together, whichever page was open
  // before.
  HideAll();
  canvas->Owner().SetActive(true);
  page->SetActive(true);
  // Elements of a page shown for the first time translate themselves now.
  ReplaceGameName();
}

void GdprManager::Show(std::function<void()> action) {
  if (action) _action.push_back(std::move(action));
  if (!_usable) {
    engine::log::Error(std::string(LOG) + "Show: the dialog is not set up; nothing asked, the caller goes on");
    std::vector<std::function<void()>> actions;
    // The queue is emptied before the actions run, so one that calls Show() again does not disturb
    // the loop.
    actions.swap(_action);
    for (auto& a : actions) a();
    return;
  }
  QVDataManager* data = Data();
  // The switches start from the stored answers, or on when there is no data manager. They are set
  // without notification, so onValueChanged does not repaint them and PaintToggle is called
  // directly.
  togAnalytics->SetIsOn(data ? data->GetGdprAnalytics() : true, /*notify=*/false);
  togAds->SetIsOn(data ? data->GetGdprAds() : true, /*notify=*/false);
  PaintToggle(togAnalytics.Get());
  PaintToggle(togAds.Get());
  ShowPage(step1.Get());
}

void GdprManager::ShowStep2() { ShowPage(step2.Get()); }
// Changing page leaves the switches alone; only Show() reloads them, so going back to step 2 and
// on again keeps the player's unsaved choices.
void GdprManager::ShowStep3() { ShowPage(step3.Get()); }

// ---- answers ----

void GdprManager::Accept() { Answer(true, true); }

void GdprManager::SaveSwitches() {
  if (!togAnalytics || !togAds) return;
  Answer(togAnalytics->IsOn(), togAds->IsOn());
}

void GdprManager::Answer(bool analytics, bool ads) {
  // A missing data manager costs only the storage: the answer still takes effect for this run and
  // the queued actions still go on.
  if (QVDataManager* data = Data()) {
    data->SetGdprAnalytics(analytics);
    data->SetGdprAds(ads);
  } else {
    engine::log::Error(std::string(LOG) + "no QVDataManager: the consent answers are not stored");
  }
  // Hidden before the actions run; done afterwards, it would close a dialog that one of them had
  // just opened again.
  HideAll();
  ApplyConsent(analytics, ads);
  // An action may open the dialog again: take the list first.
  std::vector<std::function<void()>> actions;
  actions.swap(_action);
  for (auto& a : actions) a();
}

void GdprManager::ApplyConsent(bool analytics, bool ads) {
  // The ads answer goes to the attribution services and the analytics answer to the analytics SDK.
  // Both stored answers are applied again at a later launch, the first by this class's creation
  // step, the second by AnalyticsSdkManager.
  if (MmpManager* mmp = Mmp()) mmp->SetConsent(ads);
  GetWorld().GetSystem<engine::OutsideServices>().Analytics().SetAnalyticsCollectionEnabled(analytics);
}

void GdprManager::OpenPrivacy(const std::string& link) {
  // The browser opens web addresses only; the table was checked when it loaded.
  GetWorld().GetSystem<engine::OutsideServices>().GetBrowser().OpenUrl(link);
}

// ---- look ----

std::string GdprManager::ProductName() const {
  const std::string& name = Config().Name;
  if (!name.empty()) return name;
  // An empty configured name falls back to the application identifier, so the placeholder is not
  // simply replaced by an empty configuration value.
  return GetWorld().GetSystem<engine::OutsideServices>().Device().ApplicationIdentifier();
}

void GdprManager::ReplaceGameName() {
  const std::string placeholder = GAME_PLACEHOLDER;
  std::string name;
  for (const auto& ref : texts) {
    engine::Text* t = ref.Get();
    // A hidden text may carry a translation element that has not taken its
    // key yet; changing the text now would change the key. It is done when shown.
    if (!t || !t->Owner().ActiveInHierarchy() || t->text.find(placeholder) == std::string::npos) continue;
    // Looked up at the first text that needs it, then reused for the remaining ones.
    if (name.empty()) name = ProductName();
    // The search resumes after the inserted name, so a name that contains the placeholder cannot
    // loop forever: a 4-letter name put in at position 5 continues from 9.
    for (size_t at = t->text.find(placeholder); at != std::string::npos; at = t->text.find(placeholder, at + name.size()))
      t->text.replace(at, placeholder.size(), name);
  }
}

void GdprManager::PaintToggle(engine::Toggle* toggle) {
  // Null is accepted because the language handler passes both switches even when one is not set.
  if (!toggle) return;
  if (engine::Image* image = toggle->Owner().GetComponent<engine::Image>())
    image->color = toggle->IsOn() ? TOGGLE_ON : TOGGLE_OFF;
  // Written even when the switch has no image to colour, so the state can still be read as text.
  WriteSwitchState(toggle->Owner(), toggle->IsOn());
}
