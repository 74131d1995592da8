#pragma once
// GdprManager: the three-page consent dialog.
//
//   page 1  accept all (bS1Accept)            | details (bS1No -> page 2)
//   page 2  accept all (bS2Accept)            | choices (bS2Next -> page 3); partner privacy links
//   page 3  save the two switches (bS3Accept) | back (bS3Back -> page 2)
// The only ways out are the accept buttons, so a shown dialog always ends with
// an answer. The advertising manager opens it (Show) from the settings panel's
// data-privacy button.
//
// Answers are stored in QVDataManager (GDPR_ANALYTICS, then GDPR_ADS) and passed on at
// once: the personalised-ads answer to the attribution services
// (MmpManager.SetConsent) and the analytics answer to the analytics SDK's
// collection switch. The advertising manager passes the ads answer to ad
// mediation in the action it gives to Show. An answer stored at an earlier
// launch is passed to the attribution services when they start (OnMmpsInit).
//
// Partners: the table is data, "Services/GdprPartners" (data/Services/GdprPartners.json):
//   {"partners": [{"label": "...", "link": "https://...", "display": true}, ...]}
// One link button (a copy of the template pfBPrivacy, its label set to `label`)
// is made under gridPrivacies per displayed partner, in table order, in a grid
// of gridColumns columns. Only web addresses (http, https) are accepted: an
// entry with another link is reported with its JSON path and not shown, and
// the browser refuses anything else again when a link is tapped.
//
// Texts: in every widget of `texts`, "[GAME]" is replaced by the game's product
// name (QVConfig.Name, else the application identifier) each time a page is
// shown and when the language changes, in the texts on screen only: a
// translated text (I18nElement) brings the placeholder back with every
// language, and a hidden one may not have taken its key (which holds the
// placeholder) yet.
//
// Set-up errors (a reference left unset, a missing partner file) are reported
// at creation. Show on a dialog that cannot be shown reports it and runs the
// caller's action at once, so the caller is never left waiting.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/data/field_traits.h"
#include "services/base_manager.h"

namespace engine {
class Button;
class Canvas;
class SceneObject;
class Text;
class Toggle;
}  // namespace engine

// Registers GdprManager with its template fields (and the UI components its
// dialog uses). Idempotent. Called by RegisterServicesComponents.
void RegisterGdprComponents();

class GdprManager : public BaseManager {
 public:
  static constexpr const char* PARTNERS_RESOURCE = "Services/GdprPartners";
  static constexpr const char* GAME_PLACEHOLDER = "[GAME]";
  // Tints of a consent switch (its Image), on and off; a Text on the switch
  // reads "ON" or "OFF" in the player's language (WriteSwitchState).
  static constexpr engine::Color TOGGLE_ON{0.20f, 0.72f, 0.35f, 1.0f};
  static constexpr engine::Color TOGGLE_OFF{0.62f, 0.62f, 0.62f, 1.0f};

  // One partner of the table.
  struct Privacy {
    std::string label;
    std::string link;  // the partner's privacy page (http or https)
    bool display = true;
    Privacy(std::string lab, std::string lin, bool display)
        : label(std::move(lab)), link(std::move(lin)), display(display) {}
  };

  // ---- scene UI (template fields) ----
  engine::Ref<engine::Canvas> canvas;                  // the dialog's root
  engine::TemplateRef<engine::Button> pfBPrivacy;      // one partner link button
  engine::Ref<engine::SceneObject> gridPrivacies;      // parent of the link buttons
  engine::Ref<engine::SceneObject> step1, step2, step3;
  engine::Ref<engine::Button> bS1Accept, bS1No;
  engine::Ref<engine::Button> bS2Accept, bS2Next;
  engine::Ref<engine::Button> bS3Accept, bS3Back;
  engine::Ref<engine::Toggle> togAnalytics, togAds;
  std::vector<engine::Ref<engine::Text>> texts;        // texts carrying "[GAME]"
  // Link-button grid: columns [Limit: >= 1] and gaps between cells (canvas units).
  int gridColumns = 3;
  engine::Vec2 gridSpacing{24.0f, 24.0f};

  // The partner table, read from PARTNERS_RESOURCE by the creation step.
  std::vector<Privacy> privacies;

  // Opens page 1 with the switches showing the stored answers (both true by
  // default). `action` runs once when the dialog closes with an answer; a
  // second Show before that keeps both actions, each running once.
  void Show(std::function<void()> action);
  void ShowStep2();
  void ShowStep3();
  // Both answers yes; closes; runs the pending actions.
  void Accept();
  // The dialog is on screen.
  bool IsShown() const;

 protected:
  void Awake() override;

 private:
  bool CheckSetUp() const;
  void LoadPartners();
  void BuildPartnerButtons();
  void ShowPage(engine::SceneObject* page);
  void HideAll();
  void SaveSwitches();
  // Stores the answers, passes them on, closes, runs the pending actions.
  void Answer(bool analytics, bool ads);
  void ApplyConsent(bool analytics, bool ads);
  void OpenPrivacy(const std::string& link);
  void ReplaceGameName();
  void PaintToggle(engine::Toggle* toggle);
  std::string ProductName() const;

  // Pending caller actions, in the order Show received them.
  std::vector<std::function<void()>> _action;
  bool _usable = false;
};
