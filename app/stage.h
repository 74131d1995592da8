#pragma once
// Staged scenes for screenshots and window tests: a named, repeatable set-up of
// a level that the window then shows (`--stage NAME`).
//
//   rival-right   presses PLAY, then holds the first rival herd 50 m to the right
//                 of the player's leader in the colour STAGE_RIVAL_COLOR, so its
//                 marker is an arrow at the right edge of the screen.
//   win, lose     presses PLAY, lets the level run 1.5 s, then beats every
//                 rival (win) or the player's herd (lose): the page that follows.
#include <string>

#include "engine/core/math.h"
#include "engine/scene/world.h"

class Stage {
 public:
  static constexpr engine::Color STAGE_RIVAL_COLOR{0.608f, 0.349f, 0.816f, 1.0f};  // #9b59d0
  static constexpr float RIVAL_OFFSET = 50.0f;                                      // metres to the right

  // Whether `name` is a stage this program knows.
  static bool Known(const std::string& name);

  Stage(engine::World& world, std::string name) : _world(&world), _name(std::move(name)) {}
  // Call after every frame's step.
  void AfterFrame();

 private:
  engine::World* _world;
  std::string _name;
  bool _pressed = false;
  int _playingFrames = 0;
  bool _ended = false;
};
