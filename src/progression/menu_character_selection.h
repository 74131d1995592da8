#pragma once
// MenuCharacterSelection: the home screen's dinosaur browser (MenuHome's
// customMenu). The dinosaur shown is spawned in front of the camera as the
// player's own character, so the one chosen is the one that plays the next
// level. Entries neither unlocked nor announced as coming are skipped while
// browsing; a locked one shows the rewarded-unlock button instead of play. The
// position shown last is stored ("NUMCHARACTER"), and a water dinosaur switches
// the game to the water maps: when the menu is shown, and also while browsing for
// players in the "force-water-city-dinos" sample.
#include <cstdint>
#include <vector>

#include "ui/menus.h"
#include "engine/data/field_traits.h"

namespace engine {
class Text;
}  // namespace engine
class BRewardedAction;
class DinoData;
class SelectableCharacter;

class MenuCharacterSelection : public AMenu {
 public:
  static constexpr float SPAWN_TWEEN = 0.5f;   // scale-in and scale-out of a shown dinosaur [Units: s]
  static constexpr float ARROWS_PAUSE = 1.0f;  // arrows ignore taps after a press, in the sample [Units: s]

  // editor data
  // Where the shown dinosaur stands; the player's avatar when not set.
  engine::Ref<engine::SceneObject> tCharacterSpawn;
  engine::Ref<BRewardedAction> bRewardedAction;
  engine::Ref<engine::Image> iPower;
  engine::Ref<engine::Button> btLeft;
  engine::Ref<engine::Button> btRight;
  engine::Ref<engine::Text> tNickname;
  engine::Ref<engine::Button> bLeftV2;
  engine::Ref<engine::Button> bRightV2;
  engine::Ref<engine::Button> bLeftClone;
  engine::Ref<engine::Button> bRightClone;

  // The catalog entry shown, or null.
  DinoData* Current() const;
  int Index() const { return _index; }
  SelectableCharacter* CurrentCharacter() const { return curChar.Get(); }
  const std::vector<int32_t>& CharacterKeys() const { return _characterKeys; }

  // The arrows: the next (right) or previous shown entry.
  void ButtonAction(bool right);
  void ChangeCharacter(bool next);
  // Run by the rewarded button once its advert was watched to the end.
  void BuyCurrentRewarded();

 protected:
  void Awake() override;
  void OnEnable() override;

 private:
  void AddToIndex(int value);
  void SelectCharacter(const engine::TemplateRef<SelectableCharacter>& character);
  void SpawnCharacter(const engine::TemplateRef<SelectableCharacter>& character, engine::SceneObject& spawn);
  void DespawnCharacter();
  void OnCharacterSelected();
  void SetArrowsInteractable(bool value);
  void ShowPlay(bool shown);
  void UpdateBiome(bool water);
  bool IsSample() const;

  std::vector<int32_t> _characterKeys;
  int32_t _index = 0;
  engine::Ref<SelectableCharacter> curChar;
  std::vector<engine::Ref<engine::SceneObject>> _leaving;  // copies scaling out
};
