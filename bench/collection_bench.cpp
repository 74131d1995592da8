// The collection's costs on the home screen, in the real game scene booted
// headless:
//
//   build/bench/dinoherd_bench --benchmark_filter='Home|Browse'
//
// BM_HomeTransition/1 times a return to the home screen (Playing then Home): the
// menus, the character selection's respawn of the dinosaur shown and its biome
// update (which rebuilds the map), then the state machine's own rebuild;
// BM_HomeTransition/0 the same with the selection hidden.
// BM_BrowseCharacter times one press of the selection's right arrow: the next
// shown dinosaur spawned as the player's character, the previous one set to
// shrink away, and the frame that follows.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/core/log.h"
#include "engine/scene/world.h"
#include "game/game.h"
#include "game_app.h"
#include "options.h"
#include "progression/menu_character_selection.h"
#include "ui/menus.h"

namespace {

std::unique_ptr<GameApp> Boot() {
  engine::log::SetStderrLevel(engine::LogLevel::Error);
  Options o;
  o.headless = true;
  o.inMemoryPrefs = true;
  o.seed = 7;
  auto app = std::make_unique<GameApp>(o);
  if (!app->Boot()) return nullptr;
  for (int i = 0; i < 60; ++i) app->Step(1.0f / 60);
  return app;
}

MenuCharacterSelection* Selection() {
  Game* g = QVBehaviour::game();
  MenuHome* home = g ? g->menuHome.Get() : nullptr;
  return home ? dynamic_cast<MenuCharacterSelection*>(home->customMenu.Get()) : nullptr;
}

// range(0): 1 with the character selection shown on the home screen, 0 with it
// hidden (as when the home screen offers a bonus instead), for comparison.
void BM_HomeTransition(benchmark::State& state) {
  auto app = Boot();
  Game* g = QVBehaviour::game();
  if (!app || !g || !g->menuHome) {
    state.SkipWithError("the game scene did not boot");
    return;
  }
  g->menuHome->DisplayCustom(state.range(0) != 0);
  for (auto _ : state) {
    g->state(States::Playing);
    g->state(States::Home);
    state.PauseTiming();
    app->Step(1.0f / 60);  // the new map's start step and the frame's end-of-frame destruction
    state.ResumeTiming();
  }
}
BENCHMARK(BM_HomeTransition)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_BrowseCharacter(benchmark::State& state) {
  auto app = Boot();
  MenuCharacterSelection* s = Selection();
  if (!app || !s) {
    state.SkipWithError("no character selection in the game scene");
    return;
  }
  for (auto _ : state) {
    s->ChangeCharacter(true);
    app->Step(1.0f / 60);
  }
}
BENCHMARK(BM_BrowseCharacter)->Unit(benchmark::kMillisecond);

}  // namespace
