/*
 * Keeps an index into the catalog's keys and turns each choice into a live character in the scene.
 * Awake collects the keys, OnEnable restores the stored index and the arrows step it; both routes
 * end in SelectCharacter, which removes the old character, spawns the new one, refreshes the
 * buttons and stores the index. The copy is handed to the player and the camera, and the power
 * icon is then read back from the player's character, so the refresh has to follow the spawn. A
 * replaced character shrinks away and stays listed in _leaving, so that the start of a level can
 * remove it at once.
 */
#include "progression/menu_character_selection.h"

#include <algorithm>

#include "control/cam.h"
#include "engine/core/log.h"
#include "engine/data/template.h"
#include "engine/physics/collider.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/world.h"
#include "engine/tween/tween_shortcuts.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/data_manager.h"
#include "game/game.h"
#include "game/player.h"
#include "game/services_calls.h"
#include "herd/dino_leader.h"
#include "powers/power_datas.h"
#include "progression/dino_datas.h"
#include "progression/selectable_character.h"
#include "ui/buttons.h"

namespace {

MenuHome* Home() {
  Game* g = QVBehaviour::game();
  return g ? g->menuHome.Get() : nullptr;
}

// Switches the whole owning object, not just the component.
void SetShown(engine::Component* c, bool shown) {
  if (c) c->Owner().SetActive(shown);
}

}  // namespace

// ---- creation and activation ----

void MenuCharacterSelection::Awake() {
  AMenu::Awake();
  if (engine::Button* b = btLeft.Get()) b->onClick.Subscribe(this, [this] { ButtonAction(false); });
  if (engine::Button* b = btRight.Get()) b->onClick.Subscribe(this, [this] { ButtonAction(true); });
  if (!btLeft || !btRight) engine::log::Error(Owner().Name() + ": btLeft or btRight is not set");
  if (DataManager* dm = dataManager()) {
    dm->UnlockNumCharacter(1);
  } else {
    engine::log::Error(Owner().Name() + ": no DataManager; the choice of dinosaur is not kept");
  }
  for (auto* b : {&bLeftV2, &bRightV2, &bLeftClone, &bRightClone}) SetShown(b->Get(), false);
  _characterKeys.clear();
  if (DinoDatas* catalog = DinoDatas::Instance()) {
    for (const DinoData* d : catalog->GetAllDinoDatas()) _characterKeys.push_back(d->Key());
  } else {
    engine::log::Error(Owner().Name() + ": no dinosaur catalog in the scene; nothing to choose from");
  }
  if (Game* g = game())
    g->onStateChange.Subscribe(this, [this](States s) {
      // A copy still scaling out must not take part in the level.
      if (s != States::Playing) return;
      // The scale-out tween holds only a Ref to the copy, so its completion finds nothing left to
      // destroy after this.
      for (auto& leaving : _leaving)
        if (engine::SceneObject* o = leaving.Get()) GetWorld().DestroyImmediate(o);
      _leaving.clear();
    });
}

void MenuCharacterSelection::OnEnable() {
  // A pause left over from an earlier showing must not keep the arrows off.
  SetArrowsInteractable(true);
  // Nothing to choose from: the character the scene has plays, so play stays offered.
  if (_characterKeys.empty()) {
    ShowPlay(true);
    return;
  }
  DataManager* dm = dataManager();
  _index = dm ? dm->GetNumCharacter() : 0;
  // A stored position from a longer catalog variant (or a damaged store) starts over.
  if (_index < 0 || _index >= static_cast<int32_t>(_characterKeys.size())) _index = 0;
  DinoData* data = Current();
  if (!data) {
    engine::log::Error(Owner().Name() + ": no catalog entry for key " +
                       std::to_string(_characterKeys[static_cast<size_t>(_index)]));
    ShowPlay(true);
    return;
  }
  SelectCharacter(data->Prefab());
  UpdateBiome(data->IsWater());
}

DinoData* MenuCharacterSelection::Current() const {
  DinoDatas* catalog = DinoDatas::Instance();
  // With no keys the index 0 already fails the range test, so callers get null instead of a read
  // past the end.
  if (!catalog || _index < 0 || _index >= static_cast<int32_t>(_characterKeys.size())) return nullptr;
  return catalog->GetDinoData(_characterKeys[static_cast<size_t>(_index)]);
}

// ---- browsing ----

void MenuCharacterSelection::ButtonAction(bool right) {
  ChangeCharacter(right);
  if (!IsSample()) return;
  SetArrowsInteractable(false);
  InvokeCallback(ARROWS_PAUSE, [this] { SetArrowsInteractable(true); });
}

void MenuCharacterSelection::ChangeCharacter(bool next) {
  if (_characterKeys.empty()) return;
  DataManager* dm = dataManager();
  const bool sample = IsSample();
  // One full turn at most: with nothing to show the browse comes back to where it began.
  for (size_t turn = 0; turn < _characterKeys.size(); ++turn) {
    // Runs once per step, so skipped entries sound too.
    game_services::PlayEffect("SwitchDino", 1);
    AddToIndex(next ? 1 : -1);
    DinoData* data = Current();
    // Provisional while entries are being skipped; OnCharacterSelected decides again for the entry
    // the browse stops at, also counting the stored unlock list.
    ShowPlay(data && data->IsUnlocked());
    if (sample && data) UpdateBiome(data->IsWater());
    if (!data) continue;
    // The template is dereferenced for its id, so the test for a set Prefab has to come first.
    const bool numbered = data->Prefab() && dm && dm->IsUnlockNumCharacter(SelectableCharacter::TemplateId(*data->Prefab().tpl));
    if (numbered || data->IsDisplayable()) break;
  }
  // If the browse ends on a key without an entry, the character already shown stays and the index
  // is not stored.
  if (DinoData* data = Current()) SelectCharacter(data->Prefab());
}

void MenuCharacterSelection::AddToIndex(int value) {
  if (_characterKeys.empty()) return;
  // Wraps at both ends: with 4 keys, 3 + 1 gives 0 and 0 - 1 gives 3. This suits steps of one; a
  // larger step past an end lands on the first or last entry and loses the remainder.
  _index += value;
  if (_index < 0) _index = static_cast<int32_t>(_characterKeys.size()) - 1;
  if (_index >= static_cast<int32_t>(_characterKeys.size())) _index = 0;
}

// ---- the shown dinosaur ----

void MenuCharacterSelection::SelectCharacter(const engine::TemplateRef<SelectableCharacter>& character) {
  // Has to run before the spawn: afterwards curChar would be the new copy, and that one would be
  // removed.
  DespawnCharacter();
  engine::SceneObject* spawn = tCharacterSpawn.Get();
  if (!spawn)
    if (Player* p = player()) spawn = &p->Owner();
  if (spawn && character) {
    SpawnCharacter(character, *spawn);
  } else {
    engine::log::Error(Owner().Name() + (character ? ": no spawn point and no player avatar for the dinosaur"
                                                   : ": the catalog entry has no character template"));
  }
  // Runs even when the spawn failed, because the buttons depend on the catalog entry and not on
  // the copy.
  OnCharacterSelected();
  if (engine::Text* t = tNickname.Get()) t->text = curChar ? curChar->nickname : std::string();
  // Locked entries are stored as well, so the menu reopens on the dinosaur shown last, playable or
  // not.
  if (DataManager* dm = dataManager()) dm->SetNumCharacter(_index);
}

void MenuCharacterSelection::SpawnCharacter(const engine::TemplateRef<SelectableCharacter>& character,
                                            engine::SceneObject& spawn) {
  Player* p = player();
  engine::InstantiateOptions options;
  options.position = spawn.GetTransform().Position();
  options.rotation = spawn.GetTransform().Rotation();
  // The spawn point gives only the pose; the parent is the player's object, whichever spawn point
  // is used.
  options.parent = p ? &p->Owner() : nullptr;
  std::string error;
  SelectableCharacter* copy = engine::Instantiate(GetWorld(), character, options, &error);
  // Assigned before the check, so a failed spawn leaves curChar null and SelectCharacter shows an
  // empty nickname.
  curChar = copy;
  if (!copy) {
    engine::log::Error(Owner().Name() + ": the dinosaur could not be spawned: " + error);
    return;
  }
  if (p) {
    if (Character* c = copy->Owner().GetComponent<Character>()) {
      p->SetCharacter(c);
    } else {
      engine::log::Error(Owner().Name() + ": '" + copy->Owner().Name() + "' has no Character to play with");
    }
  }
  if (Cam* c = cam()) {
    c->SetTarget(&copy->GetTransform());
    c->SetFollow(&copy->GetTransform());
    c->SetDistance(copy->cameraDist);
  }
  auto& t = copy->GetTransform();
  // The template's own scale is read before it is set to zero, since it is the size the tween has
  // to grow back to.
  const engine::Vec3 scale = t.LocalScale();
  t.SetLocalScale(engine::Vec3(0.0f));
  engine::DoScale(t, scale, SPAWN_TWEEN);
}

void MenuCharacterSelection::DespawnCharacter() {
  engine::SceneObject* old = curChar ? &curChar->Owner() : nullptr;
  // The first choice replaces the character the scene started with.
  if (!old)
    if (Player* p = player(); p && p->GetCharacter()) old = &p->GetCharacter()->Owner();
  curChar.Reset();
  if (!old || !old->IsAlive()) return;
  // It only shrinks away now: no contacts, no steering.
  for (engine::Collider* c : old->GetComponentsInChildren<engine::Collider>(true)) c->SetEnabled(false);
  if (Character* c = old->GetComponent<Character>()) c->SetEnabled(false);
  // Drops references to copies that are already gone, so the list does not grow with every press
  // of an arrow.
  _leaving.erase(std::remove_if(_leaving.begin(), _leaving.end(), [](const auto& r) { return !r; }), _leaving.end());
  _leaving.emplace_back(old);
  // The copy may be destroyed in mid-tween when a level starts, so the callback holds a Ref and
  // checks it.
  engine::Ref<engine::SceneObject> ref(old);
  engine::DoScale(old->GetTransform(), engine::Vec3(0.0f), SPAWN_TWEEN).OnComplete([ref] {
    if (engine::SceneObject* o = ref.Get()) o->GetWorld().Destroy(o);
  });
}

void MenuCharacterSelection::OnCharacterSelected() {
  DinoData* data = Current();
  bool unlocked = false;
  if (data) {
    const std::vector<int> stored = dataManager() ? dataManager()->GetUnlocks() : std::vector<int>{};
    // Either source is enough: the flag on the catalog entry or the entry's key in the stored
    // list.
    unlocked = data->IsUnlocked() || std::find(stored.begin(), stored.end(), data->Key()) != stored.end();
  }
  ShowPlay(unlocked);
  if (BRewardedAction* r = bRewardedAction.Get()) {
    SetShown(r, !unlocked);
    if (!unlocked) r->SetAction([this] { BuyCurrentRewarded(); });
  }
  Powers power = Powers::None;
  // Any missing link between player, character and leader leaves the power at None, which hides
  // the icon below.
  if (Player* p = player())
    if (Character* c = p->GetCharacter())
      if (DinoLeader* l = c->Leader()) power = l->Power();
  engine::Image* icon = iPower.Get();
  if (!icon) return;
  const PowerDatas* table = PowerDatas::Instance();
  const PowerData* pd = power == Powers::None || !table ? nullptr : table->GetData(power);
  SetShown(icon, pd != nullptr);
  if (pd) icon->sprite = pd->Sprite();
}

void MenuCharacterSelection::BuyCurrentRewarded() {
  // Looked up when the reward arrives; the button's action captures the menu, not an entry.
  DinoData* data = Current();
  if (!data) return;
  data->IsUnlocked(true);
  // The flag above changes the catalog entry in use; the stored key is what OnCharacterSelected
  // also searches.
  if (DataManager* dm = dataManager()) dm->AddUnlock(data->Key());
  SetShown(bRewardedAction.Get(), false);
  ShowPlay(true);
}

// ---- helpers ----

void MenuCharacterSelection::SetArrowsInteractable(bool value) {
  for (auto* b : {&btLeft, &btRight})
    if (engine::Button* button = b->Get()) button->interactable = value;
}

void MenuCharacterSelection::ShowPlay(bool shown) {
  if (MenuHome* home = Home()) SetShown(home->bPlay.Get(), shown);
}

void MenuCharacterSelection::UpdateBiome(bool water) {
  if (MenuHome* home = Home()) home->UpdateBiome(water ? 1 : 0);
}

bool MenuCharacterSelection::IsSample() const {
  const Game* g = game();
  return g && g->ABForceWaterCityDinos();
}
