/*
 * Runs the bonus offer, from drawing the bonuses to handing the home screen back.
 * BMReward::Display hides the character selection and calls the base Display, whose virtual
 * SetupUI refreshes the applicable bonuses and builds the buttons. From there the offer ends in
 * Hide, when skipped or dismissed, or in OnClickBonus, when a bonus is taken. Advert and tween
 * callbacks come back later, so they hold Refs and check them again before touching the menu.
 */
#include "powers/bonus_menu.h"

#include <string>

#include "engine/core/log.h"
#include "engine/data/template.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/world.h"
#include "engine/tween/tween_system.h"
#include "engine/tween/ui_tweens.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/data_manager.h"
#include "game/game.h"
#include "game/services_calls.h"
#include "powers/bonus_module.h"
#include "services/i18n_element.h"

namespace {
MenuHome* Home() {
  Game* g = QVBehaviour::game();
  return g ? g->menuHome.Get() : nullptr;
}
}  // namespace

// ---- BonusButton ----

void BonusButton::Setup(Bonus* bonus) {
  data = bonus;
  SetupUI();
}

// The module gets the charges first, because UpdateUI asks it whether the bonus is active. With 2
// or -1 charges the answer is yes and the button stops being interactable; with 0 it stays usable.
void BonusButton::UnlockBonus(int32_t persistence) {
  if (Bonus* b = data.Get()) BonusModule::UnlockBonus(b->key, persistence);
  UpdateUI();
}

void BonusButton::SetupUI() {
  Bonus* b = data.Get();
  if (!b) return;
  if (engine::Text* t = tName.Get()) {
    // The key is the label; a translated label follows the language.
    if (auto* i18n = t->Owner().GetComponent<I18nElement>()) {
      i18n->SetKey(b->key);
    } else {
      t->text = b->key;
    }
  }
  if (engine::Image* icon = iIcon.Get()) icon->sprite = b->sprite;
}

// Setup does not call this, so a new button keeps its template's interactable state until a bonus
// is unlocked through it.
void BonusButton::UpdateUI() {
  engine::Button* button = bActivate.Get();
  Bonus* b = data.Get();
  if (button && b) button->interactable = !BonusModule::IsBonusActive(b->key);
}

// ---- BonusMenu ----

void BonusMenu::ShowPlayButton(bool shown) {
  if (MenuHome* home = Home())
    if (engine::Button* play = home->bPlay.Get()) play->Owner().SetActive(shown);
}

void BonusMenu::Start() {
  engine::Button* b = bNoThanks.Get();
  if (!b) {
    engine::log::Error(Owner().Name() + ": bNoThanks is not set");
    return;
  }
  // The interstitial may end after the menu is gone, hence the Ref. Hide is virtual, so in a
  // BMReward this also brings back the character selection.
  engine::Ref<BonusMenu> self(this);
  b->onClick.Subscribe(this, [self] {
    game_services::ShowInterstitial([self] {
      if (BonusMenu* m = self.Get()) m->Hide();
    });
  });
}

void BonusMenu::Display() {
  Owner().SetActive(true);
  // Virtual: a derived menu fills _content here, so the buttons can be collected only afterwards.
  SetupUI();
  bonusBtn.clear();
  if (engine::SceneObject* content = _content.Get())
    for (BonusButton* button : content->GetComponentsInChildren<BonusButton>()) bonusBtn.emplace_back(button);
  // A setup that found nothing to offer has hidden the menu already; hiding the
  // play button then would leave the home screen without one.
  if (Owner().ActiveSelf()) ShowPlayButton(false);
}

// Refreshes the module's list for the current map. A derived menu must call this before it asks
// for active or inactive bonuses, or it would get the previous map's.
void BonusMenu::SetupUI() { BonusModule::Reset(); }

// Returns null, after logging, when _content is unset or the template gives no button; callers
// must allow for that.
BonusButton* BonusMenu::AddBonusBtn(Bonus* bonus) {
  engine::SceneObject* content = _content.Get();
  if (!content) {
    engine::log::Error(Owner().Name() + ": _content is not set");
    return nullptr;
  }
  engine::InstantiateOptions options;
  options.parent = content;
  std::string error;
  BonusButton* button = engine::Instantiate(GetWorld(), _pfBonusButton, options, &error);
  if (!button) {
    engine::log::Error(Owner().Name() + ": the bonus button could not be built" +
                       (error.empty() ? " (its template has no BonusButton)" : ": " + error));
    return nullptr;
  }
  button->Owner().SetActive(true);
  button->Setup(bonus);
  return button;
}

void BonusMenu::Hide() {
  Owner().SetActive(false);
  // The buttons go with the offer, so the next display does not add its draw to the old one.
  if (engine::SceneObject* content = _content.Get())
    for (engine::SceneObject* child : content->Children()) GetWorld().Destroy(child);
  bonusBtn.clear();
  ShowPlayButton(true);
}

// Turns the effects off only; the charges stay as they are.
void BonusMenu::DeactivateAll() {
  if (BonusModule* m = BonusModule::Instance()) m->DeactivateAll();
}

// ---- BMReward ----

void BMReward::DisplayCustom(bool value) {
  MenuHome* home = Home();
  if (!home) return;
  home->DisplayCustom(value);
  // Without a character selection nothing else brings the play button back.
  if (value && !home->customMenu) ShowPlayButton(true);
}

void BMReward::Display() {
  // The selection gives way to the offer first; the paths that end the offer turn it on again.
  DisplayCustom(false);
  if (engine::Button* no = bNoThanks.Get()) {
    no->Owner().SetActive(true);
    // A faded dismiss button from the last offer would come back invisible.
    if (auto* image = no->Owner().GetComponent<engine::Image>()) {
      // The fade is stopped before the alpha is restored, as a running one would go on pulling it
      // down to 0.
      GetWorld().GetSystem<engine::TweenSystem>().Kill(image);
      image->color.a = 1;
    }
  }
  BonusMenu::Display();
  const DataManager* d = dataManager();
  const int level = d ? d->GetLevel() : DataManager::DEFAULT_LEVEL;
  // Tested after the base display because that recomputes the applicable bonuses: a bonus excluded
  // on this map does not suppress the offer, even with charges left. Without a DataManager the
  // default level decides.
  if (level == 1 || !BonusModule::GetActiveBonuses().empty()) Hide();
}

void BMReward::SetupUI() {
  BonusMenu::SetupUI();
  std::vector<Bonus*> list = BonusModule::GetInactiveBonuses();
  // Hiding here leaves the menu inactive, which the base Display checks before it takes the play
  // button away.
  if (list.empty()) {
    Hide();
    return;
  }
  auto& rng = GetWorld().Rng();
  // Each drawn bonus leaves the list, so the two offers always differ. With one inactive bonus the
  // loop stops after one round, and a button that could not be built still uses up its round.
  for (int i = 0; i < 2 && !list.empty(); ++i) {
    const int index = rng.Range(0, static_cast<int>(list.size()));
    BonusButton* button = AddBonusBtn(list[static_cast<size_t>(index)]);
    list.erase(list.begin() + index);
    engine::Button* activate = button ? button->bActivate.Get() : nullptr;
    if (!activate) continue;
    engine::Ref<BMReward> self(this);
    engine::Ref<BonusButton> taken(button);
    // The charges are granted only if the advert was watched and both the menu and the button
    // still exist when it ends. The green tint then marks the bonus as taken.
    activate->onClick.Subscribe(button, [self, taken] {
      game_services::ShowRewarded([self, taken](bool watched) {
        BMReward* menu = self.Get();
        BonusButton* b = taken.Get();
        if (!watched || !menu || !b) return;
        b->UnlockBonus(menu->persistence);
        if (engine::Button* a = b->bActivate.Get())
          if (auto* image = a->Owner().GetComponent<engine::Image>()) image->color = engine::Color{0, 1, 0, 1};
        menu->OnClickBonus();
      });
    });
  }
}

void BMReward::OnClickBonus() {
  engine::Button* no = bNoThanks.Get();
  // An inactive dismiss button means the offer has already been closed, by an earlier bonus for
  // instance, so there is nothing left to fade.
  if (!no || !no->Owner().ActiveInHierarchy()) return;
  auto* image = no->Owner().GetComponent<engine::Image>();
  // Without an image there is nothing to fade, so the fade's end result is applied at once.
  if (!image) {
    no->Owner().SetActive(false);
    DisplayCustom(true);
    return;
  }
  engine::Ref<BMReward> self(this);
  engine::DoFade(*image, 0, 0.5f).SetEase(engine::Ease::Linear).OnComplete([self] {
    BMReward* m = self.Get();
    if (!m) return;
    if (engine::Button* b = m->bNoThanks.Get()) b->Owner().SetActive(false);
    DisplayCustom(true);
  });
}

// The base removes the offer and restores the play button; the character selection follows.
void BMReward::Hide() {
  BonusMenu::Hide();
  DisplayCustom(true);
}
