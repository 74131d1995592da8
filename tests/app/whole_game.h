#pragma once
// The game scene as the executable loads it, over the game's own data, with
// preferences in memory: for tests of what the desktop's keys do.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/data/resources.h"
#include "engine/data/template.h"
#include "engine/prefs/preferences.h"
#include "engine/scene/world.h"
#include "game/game.h"
#include "game/player.h"
#include "herd/dino_leader.h"
#include "register_components.h"
#include "ui/menus.h"

namespace app_test {

constexpr float kFrame = 1.0f / 60.0f;

struct WholeGame {
  WholeGame() {
    RegisterAllComponents();
    world.GetSystem<engine::Resources>().SetRoot(DINOHERD_SOURCE_DATA_DIR);
    world.SetPreferences(engine::OpenPreferencesInMemory());
    world.Rng().Seed(5);
    std::string error;
    EXPECT_TRUE(engine::LoadScene(world, "Scenes/Game", &error)) << error;
    Frames(2);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) world.Step(kFrame);
  }
  Game& game() const { return *Game::Instance(); }
  DinoLeader* leader() const {
    Character* c = QVBehaviour::player() ? QVBehaviour::player()->GetCharacter() : nullptr;
    return c ? c->Leader() : nullptr;
  }
  // The leader's heading in degrees, 0 to 360.
  float Yaw() const {
    float y = leader()->GetTransform().EulerAngles().y;
    return std::fmod(std::fmod(y, 360.0f) + 360.0f, 360.0f);
  }
  bool PauseShown() const {
    auto* pause = game().Owner().GetComponentInChildren<MenuHalfTime>(true);
    return pause && pause->Owner().ActiveInHierarchy();
  }

  engine::World world;
};

}  // namespace app_test
