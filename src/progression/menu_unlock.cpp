/*
 * Runs a win page whose gauge shows the progress to the next unlock and whose buttons act on the
 * unlock progression. SetUI sets the gauge at once; UpdateUI hides the buttons, animates the fill
 * and then shows those that fit the result. An update for an inactive page is kept until OnEnable
 * replays it, and OnDisable stops the animation and gives the win screen its next button back. The
 * two derived pages choose which image _curFill refers to, and do so before calling the base
 * SetUI, which writes to it.
 */
#include "progression/menu_unlock.h"

#include "engine/core/log.h"
#include "engine/data/template.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/world.h"
#include "engine/tween/tween_system.h"
#include "engine/tween/ui_tweens.h"
#include "engine/ui/button.h"
#include "engine/ui/horizontal_layout.h"
#include "engine/ui/image.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widget.h"
#include "game/game.h"
#include "game/services_calls.h"
#include "progression/features_unlock.h"
#include "progression/unlockable.h"

namespace {

MenuWin* Win() {
  Game* g = QVBehaviour::game();
  return g ? g->menuWin.Get() : nullptr;
}

FeaturesUnlock* Progression() {
  Game* g = QVBehaviour::game();
  return g ? g->GetFeaturesUnlock() : nullptr;
}

void SetShown(const engine::Ref<engine::Button>& b, bool shown) {
  if (engine::Button* button = b.Get()) button->Owner().SetActive(shown);
}

// Unlocks before the win screen moves on, as Next may take this page away.
void Claim() {
  if (FeaturesUnlock* f = Progression()) f->UnlockCurrent();
  if (MenuWin* w = Win()) w->Next();
}

}  // namespace

// ---- MenuUnlock ----

void MenuUnlock::Start() {
  for (const auto* b : {&bBuy, &bFree})
    if (engine::Button* button = b->Get()) button->onClick.Subscribe(this, [] { Claim(); });
  if (engine::Button* b = bLater.Get())
    b->onClick.Subscribe(this, [] {
      if (MenuWin* w = Win()) w->Next();
    });
  if (engine::Button* b = bUnlockNow.Get()) {
    b->onClick.Subscribe(this, [] {
      // The progression is looked up after the advert has ended, and an advert not watched to the
      // end unlocks nothing.
      game_services::ShowRewarded([](bool done) {
        if (!done) return;
        if (FeaturesUnlock* f = Progression()) f->UnlockNow();
      });
    });
  } else {
    engine::log::Error(Owner().Name() + ": MenuUnlock.bUnlockNow is not set");
  }
}

void MenuUnlock::Update() {
  // Checked every frame, because an advert can become available or run out while the page is open.
  if (engine::Button* b = bUnlockNow.Get()) b->interactable = game_services::IsRewardBasedVideo();
}

void MenuUnlock::OnEnable() {
  // Without a progression (no table, or none in the scene) there is nothing to show.
  if (_isDeactivate || !_isAb || !Progression()) {
    if (MenuWin* w = Win()) w->NextNoAd();
    return;
  }
  // The virtual call reaches the derived page and clears _isStored, so an update is replayed once.
  if (_isStored) UpdateUI(_storedPercent, _storedClaimed);
}

void MenuUnlock::OnDisable() {
  // A gauge animation cut short leaves its buttons to the next update.
  if (engine::Image* fill = _curFill.Get())
    if (auto* tweens = GetWorld().FindSystem<engine::TweenSystem>()) tweens->Kill(fill);
  // The win screen's next button belongs to every page: give it back when this
  // page goes, or a page shown after a claim would have no way on.
  if (MenuWin* w = Win()) SetShown(w->bNext, true);
}

void MenuUnlock::SetUI(const std::string& /*sprite*/, float percent, bool doubleLock) {
  if (engine::Image* fill = _curFill.Get()) fill->SetFillAmount(percent);
  _doubleLock = doubleLock;
}

void MenuUnlock::UpdateUI(float percent, bool alreadyClaim) {
  if (!Owner().ActiveInHierarchy()) {
    // Only the latest update is kept: a second one arriving while hidden overwrites the first.
    _storedPercent = percent;
    _storedClaimed = alreadyClaim;
    _isStored = true;
    return;
  }
  DeactivateButtons();
  // A full gauge means that T has reached N: with P = 5 and N = 10, T = 8 gives 0.6 and T = 10
  // gives 1.
  const bool claim = percent >= 1.0f;
  SetShown(bUnlockNow, !claim);
  engine::Ref<MenuUnlock> self(this);
  auto done = [self, claim, alreadyClaim] {
    if (MenuUnlock* m = self.Get()) m->SetActiveButtons(claim, alreadyClaim);
  };
  if (engine::Image* fill = _curFill.Get()) {
    // Stops a gauge still moving from an earlier update, so that two tweens never drive the same
    // fill.
    GetWorld().GetSystem<engine::TweenSystem>().Kill(fill);
    engine::DoFillAmount(*fill, percent, TIME_TO_UPDATE).SetDelay(UPDATE_DELAY).OnComplete(done);
  } else {
    engine::log::Error(Owner().Name() + ": the unlock menu has no gauge to animate");
    // With no gauge the buttons still return after the same 0.5 + 0.5 = 1 s; otherwise they would
    // stay hidden.
    InvokeCallback(UPDATE_DELAY + TIME_TO_UPDATE, done);
  }
  _isStored = false;
}

void MenuUnlock::DeactivateButtons() {
  if (MenuWin* w = Win()) SetShown(w->bNext, false);
  SetShown(bBuy, false);
  SetShown(bLater, false);
  SetShown(bFree, false);
}

void MenuUnlock::SetActiveButtons(bool claim, bool alreadyClaim) {
  if (claim) {
    if (_doubleLock && !alreadyClaim && _curPrice != 0) return;
    SetShown(bFree, true);
  } else if (MenuWin* w = Win()) {
    SetShown(w->bNext, true);
  }
}

void MenuUnlock::DeactiveUnlock() {
  SetShown(bUnlockNow, false);
  DeactivateButtons();
  // Has to follow DeactivateButtons, which has just hidden this button.
  if (MenuWin* w = Win()) SetShown(w->bNext, true);
  _isDeactivate = true;
}

// ---- MenuUnlockSingle ----

void MenuUnlockSingle::SetUI(const std::string& sprite, float percent, bool doubleLock) {
  if (Unlockable* u = _unlockable.Get()) {
    u->SetSprite(sprite);
    u->SetPercent(percent);
    _curFill = u->Fill();
  }
  MenuUnlock::SetUI(sprite, percent, doubleLock);
}

// ---- MenuUnlockScroll ----

void MenuUnlockScroll::Awake() {
  MenuUnlock::Awake();
  _isAb = false;
}

void MenuUnlockScroll::SetAllUI(const std::vector<UnlockData>& datas, int curIndex, float curPercent) {
  engine::SceneObject* content = _content.Get();
  if (!content || !_unlockablePrefab) {
    engine::log::Error(Owner().Name() + ": MenuUnlockScroll needs _content and _unlockablePrefab");
    return;
  }
  for (size_t i = 0; i < datas.size(); ++i) {
    engine::InstantiateOptions options;
    options.parent = content;
    Unlockable* u = engine::Instantiate(GetWorld(), _unlockablePrefab, options);
    if (!u) continue;
    // The sprite also serves as the widget's identity: SetUI finds the current step by comparing
    // it.
    u->SetSprite(datas[i].GetSprite());
    _unlockables.emplace_back(u);
    const int index = static_cast<int>(i);
    // With five steps, curIndex 2 and curPercent 0.4, the fills are 1, 1, 0.4, 0 and 0.
    u->SetFill(index < curIndex ? 1.0f : index > curIndex ? 0.0f : curPercent);
  }
  if (auto* layout = content->GetComponent<engine::HorizontalLayout>())
    _padding = static_cast<int32_t>(layout->padding.left);
}

void MenuUnlockScroll::SetUI(const std::string& sprite, float percent, bool doubleLock) {
  for (const auto& ref : _unlockables) {
    Unlockable* u = ref.Get();
    if (!u) continue;
    engine::Image* fill = u->Fill();
    // Steps that share an icon all match, and the last of them becomes the current one.
    if (fill && fill->sprite == sprite) {
      u->SetPercent(percent);
      u->HideText(false);
      _curUnlockable = u;
      _curFill = fill;
      FocusOnElement(*u);
      MenuUnlock::SetUI(sprite, percent, doubleLock);
    } else {
      u->HideText(true);
    }
  }
}

void MenuUnlockScroll::UpdateUI(float percent, bool alreadyClaim) {
  MenuUnlock::UpdateUI(percent, alreadyClaim);
  if (Unlockable* u = _curUnlockable.Get()) FocusOnElement(*u);
}

void MenuUnlockScroll::FocusOnElement(Unlockable& target) {
  engine::SceneObject* content = _content.Get();
  if (!content) return;
  // Widgets just added to the row have no valid position until the layout has run, and x is read
  // from it below.
  GetWorld().GetSystem<engine::UiSystem>().ForceLayoutRebuild();
  const auto* widget = target.Owner().GetComponent<engine::Widget>();
  const float x = widget ? widget->anchoredPosition.x : target.GetTransform().LocalPosition().x;
  auto& t = content->GetTransform();
  // Moves the row and not the target: with x = 900 and a padding of 200 the content goes to -700.
  t.SetLocalPosition(engine::Vec3(-(x - static_cast<float>(_padding)), t.LocalPosition().y, 0.0f));
}
