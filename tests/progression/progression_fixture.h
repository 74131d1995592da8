#pragma once
// The state machine's scene (tests/game fixture) with a dinosaur catalog, a
// level unlock progression over it and a recording unlock menu: each SetUI and
// UpdateUI call is written down instead of drawn.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../game/game_fixture.h"
#include "progression/dino_datas.h"
#include "progression/features_unlock_lvl.h"
#include "progression/locked_dino.h"
#include "progression/menu_unlock.h"

namespace progression_test {

// "0.5", "0.333", "1": the percent as the menu got it, to three places.
inline std::string Share(float p) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%.3f", static_cast<double>(p));
  std::string s = buf;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

class ProbeUnlockMenu : public MenuUnlock {
 public:
  std::vector<std::string> calls;
  void SetUI(const std::string& sprite, float percent, bool doubleLock) override {
    calls.push_back("SetUI " + sprite + " " + Share(percent) + (doubleLock ? " double" : ""));
  }
  void UpdateUI(float percent, bool alreadyClaim) override {
    calls.push_back("UpdateUI " + Share(percent) + (alreadyClaim ? " claimed" : ""));
  }
  // Everything said since the last call.
  std::vector<std::string> Take() {
    std::vector<std::string> out;
    out.swap(calls);
    return out;
  }

 protected:
  void Start() override {}
  void Update() override {}
  void OnEnable() override {}
  void OnDisable() override {}
};

// One step of a table: its threshold and the keys of the dinosaurs it unlocks.
struct Step {
  int threshold;
  std::vector<int> keys;
  std::string sprite;  // the step's own icon; empty: its first dinosaur's
};

struct Options {
  std::vector<int> catalog;            // keys; the icon of key k is "Icon<k>"
  std::vector<std::vector<Step>> tables;
  int level = 1;
  int offset = 0;
  bool unlockAll = false;
  bool unlockAllPrevious = true;
  bool autoUnlock = true;
};

class ProgressionScene {
 public:
  explicit ProgressionScene(const Options& o) : scene(world, SceneOptions(o)) {
    DinoDatas::ResetInstance();
    if (o.offset) scene.data->SetLevelUnlock(o.offset);
    engine::SceneObject* c = world.CreateObject("Catalog", scene.root);
    c->SetActive(false);
    catalog = c->AddComponent<DinoDatas>();
    auto& list = catalog->allDinoDatas.emplace_back();
    for (int key : o.catalog) {
      DinoData d;
      d._key = key;
      d._sprite = "Icon" + std::to_string(key);
      list.dinoDatas.push_back(d);
    }
    engine::SceneObject* m = world.CreateObject("UnlockPage", scene.root);
    menu = m->AddComponent<ProbeUnlockMenu>();
    engine::SceneObject* u = world.CreateObject("Unlocks", scene.root);
    u->SetActive(false);
    unlock = u->AddComponent<FeaturesUnlockLvl>();
    unlock->_unlockAll = o.unlockAll;
    unlock->_unlockAllPrevious = o.unlockAllPrevious;
    unlock->_autoUnlock = o.autoUnlock;
    unlock->_menuUnlock = menu;
    for (const auto& steps : o.tables) {
      auto& table = unlock->featuresUnlockables.emplace_back();
      for (const Step& s : steps) {
        UnlockData d;
        d.threshold = s.threshold;
        d.sprite = s.sprite;
        for (int key : s.keys) d.features.push_back(std::make_shared<LockedDino>(key));
        table.lockedFeatures.push_back(d);
      }
    }
    scene.game->_unlockLvl = unlock;
    c->SetActive(true);
    u->SetActive(true);
    scene.Frames(1);  // start steps: the launch's Playing and Home, then the progression's start-up
  }

  // A won level, as the state machine announces it.
  void Win() {
    scene.game->state(States::Playing);
    scene.game->state(States::Win);
  }
  int T() const { return unlock->GetUnlockThreshold(); }
  std::vector<int> Unlocked() const {
    std::vector<int> out;
    for (const DinoData* d : catalog->GetAllDinoDatas())
      if (d->IsUnlocked()) out.push_back(d->Key());
    return out;
  }
  std::vector<int> Displayed() const {
    std::vector<int> out;
    for (const DinoData* d : catalog->GetAllDinoDatas())
      if (d->IsUnlockableOnMenu()) out.push_back(d->Key());
    return out;
  }

  engine::World world;
  game_test::GameScene scene;
  DinoDatas* catalog = nullptr;
  ProbeUnlockMenu* menu = nullptr;
  FeaturesUnlockLvl* unlock = nullptr;

 private:
  static game_test::Options SceneOptions(const Options& o) {
    game_test::Options s;
    s.level = o.level;
    return s;
  }
};

}  // namespace progression_test
