#pragma once
// Autoplayer: a computer player for headless runs, soak tests and benchmarks.
//
// It plays the way a person would, through the game's inputs only: it taps the
// menus' buttons (a pointer down and up at the button's centre, queued on the
// world's GestureDispatcher, which the UI model turns into a click) and steers
// with touch drags that the game's pan controller turns into the leader's yaw.
// To decide it reads the game state through the public APIs (positions, crowd
// counts, the map's rivals and dragon) and the navigation mesh.
//
// Usage, one call before every frame:
//   Autoplayer bot(app.GetWorld());
//   for (;;) { bot.BeforeFrame(); app.Step(1.0f / 60); bot.AfterFrame(); ... bot.TakeFinished() ... }
//
// Nothing here reads the wall clock or draws from the world's random generator,
// so with a fixed frame time a seed reproduces a run exactly.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "autoplay_collection.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"

namespace engine {
class Button;
class SceneObject;
class World;
}  // namespace engine
class DinoLeader;
class Dragon;
class GameApp;
class MenuHalfTime;
struct Options;

// One finished level, as the JSON report prints it.
struct LevelRecord {
  int level = 0;            // the stored level when the level started
  int biome = 0;
  bool won = false;
  double gameSeconds = 0;   // game time from Playing to Win or Lose
  int crowd = 0;            // the player's leader's CrowdCount at the end
  int members = 0;          // its FollowerCount at the end
  int rivals = 0;           // computer leaders spawned for the level
  int rivalsBeaten = 0;
  bool dragonWon = false;   // the level's dragon joined the player's herd
  std::vector<std::string> bonuses;  // keys of the bonuses active at the start, sorted
  int escaped = 0;          // dinosaurs seen outside the map's bounds during the level (walls keep it 0)
  int character = -1;       // catalog key of the dinosaur that played (-1: none)
  std::vector<int> unlocked;  // sorted keys of the unlocked dinosaurs after the level

  std::string ToJson() const;
};

class Autoplayer {
 public:
  // Steering decisions are taken this often; the drag itself moves every frame. [Units: s of game time]
  static constexpr double DECISION_PERIOD = 0.25;
  // Past this much level time the player stops collecting and goes for the
  // nearest rival, so a level ends one way or the other. [Units: s of game time]
  static constexpr double HUNT_AFTER = 150.0;
  // Length of the steering drag from the touch-down point. [Units: reference pixels]
  static constexpr float DRAG_LENGTH = 180.0f;

  // `choiceSeed` drives the player's own choices (taking a bonus offer, closing
  // its advert early), never the world's generator.
  explicit Autoplayer(engine::World& world, uint64_t choiceSeed = 0);

  // Queues this frame's input (taps, drag moves). Call before World::Step.
  void BeforeFrame();
  // Watches the state machine and books a level that ended. Call after World::Step.
  void AfterFrame();
  // The level that ended in the last frame, once.
  std::optional<LevelRecord> TakeFinished();

  // Whether a level is being played (from Playing to its end).
  bool InLevel() const { return _inLevel; }
  // The stored level of the level under way (or of the last one).
  int CurrentLevel() const { return _current.level; }
  // Game seconds of the level under way (0 outside one).
  double LevelSeconds() const;
  // Frames since the last level started or ended; the runner uses it to notice
  // a game that stopped making progress.
  long FramesSinceProgress() const { return _framesSinceProgress; }

 private:
  struct Threat {
    engine::Vec3 position{0.0f};
    float radius = 0;
  };

  void DriveMenus();
  void Steer();
  void Decide();
  void PressPower();
  engine::Button* BonusOfferButton();
  void WatchAdvert();
  uint64_t Choice();
  bool Tap(engine::Button* button);
  engine::Button* PageButton(engine::SceneObject& page) const;
  void TouchDown(engine::Vec2 at);
  void TouchMove(engine::Vec2 at);
  void TouchUp();
  void ReleaseTouch();
  engine::Vec2 FreeScreenPoint() const;
  void PlanPath(const engine::Vec3& from, const engine::Vec3& to);
  DinoLeader* PlayerLeader() const;
  void BeginLevel();
  void EndLevel(bool won);
  // Books every dinosaur now outside the map's bounds (each one once a level).
  void WatchEdges();

  engine::World& _world;
  long _frame = 0;
  long _lastTapFrame = -1000000;
  long _stateFrame = 0;
  long _framesSinceProgress = 0;
  int64_t _nextPointer = 1;

  // The touch held for steering.
  bool _touching = false;
  int64_t _touchId = 0;
  engine::Vec2 _touchStart{0.0f};
  engine::Vec2 _touchDir{0.0f, 1.0f};

  // Steering state.
  double _nextDecision = 0;
  engine::Vec3 _goal{0.0f};
  bool _hasGoal = false;
  std::vector<engine::Vec3> _corners;  // path to the goal over the navigation mesh
  size_t _corner = 0;
  std::vector<Threat> _threats;
  engine::Vec2 _wantDir{0.0f, 1.0f};  // world (x, z)
  engine::Vec3 _lastProgressPos{0.0f};
  double _lastProgressTime = 0;
  double _escapeUntil = 0;
  int _escapeSide = 1;
  double _lastPowerTime = -1000;
  bool _wantPower = false;
  double _lastInvincibleTime = -1000;
  bool _wantInvincible = false;

  // The bonus offer of the current home screen.
  uint64_t _choiceSeed = 0;
  uint64_t _choices = 0;
  bool _offerDecided = false;
  bool _takeOffer = false;
  bool _closeAdvertEarly = false;

  // The level under way.
  bool _inLevel = false;
  int _lastState = 0;
  double _levelStart = 0;
  LevelRecord _current;
  engine::Ref<Dragon> _dragon;
  engine::Ref<MenuHalfTime> _pause;
  std::set<uint64_t> _escapedIds;  // instance ids of the dinosaurs booked as escaped
  std::optional<LevelRecord> _finished;
  CollectionPlayer _collection;
};

// Closing totals of a run.
struct AutoplaySummary {
  int levels = 0;
  int wins = 0;
  int losses = 0;
  double gameSeconds = 0;  // sum of the levels' game seconds
  double wallSeconds = 0;

  std::string ToJson() const;
};

// Plays `options.levels` levels on a booted app at a fixed 1/60 s per frame,
// printing one record per level (and the totals) to `records` when
// options.report is "json"; progress lines go to stderr. Returns the process
// exit code: 0, or 1 when the game stops making progress.
int RunAutoplay(GameApp& app, const Options& options, std::FILE* records);
