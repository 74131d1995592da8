#pragma once
// The in-level HUD and the level's summary.
//
//   HerdHud       the level number and a bar of the herds still in play (each in
//                 its colour, sized by its count); shows the off-screen markers
//                 only while a level runs; hides a herd's count label when a
//                 building stands between the camera and the herd, and any
//                 world label that would overlap the home screen's title.
//   LevelStats    what happened in the current level: members recruited, rivals
//                 beaten, time played.
//   LevelSummary  on a win or lose page: writes the level number and those
//                 figures into its label when the page shows.
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "foundation/qv_behaviour.h"
#include "game/states.h"

namespace engine {
class Camera;
class Canvas;
class Image;
class Text;
class Widget;
}  // namespace engine
class DinoLeader;
class I18nManager;
class Map;

class LevelStats : public QVBehaviour {
 public:
  static inline engine::Ref<LevelStats> current;

  int Level() const { return _level; }
  // Most members the player's herd held at once this level.
  int Recruited() const { return _recruited; }
  int RivalsBeaten() const { return _rivalsAtStart - _rivalsLeft; }
  int RivalsAtStart() const { return _rivalsAtStart; }
  // The map this level was played on (empty once it is rebuilt).
  Map* LevelMap() const { return _map.Get(); }
  // Game seconds spent playing this level.
  float Seconds() const { return _seconds; }

 protected:
  void Awake() override;
  void Update() override;

 private:
  void OnStateChange(States state);
  engine::Ref<Map> _map;
  int _level = 1;
  int _recruited = 0;
  int _rivalsAtStart = 0;
  int _rivalsLeft = 0;
  float _seconds = 0;
  bool _running = false;
};

class LevelSummary : public QVBehaviour {
 public:
  engine::Ref<engine::Text> tSummary;
  // What the label shows for the current figures ("LEVEL 3\nRecruited: 42\n...").
  std::string SummaryText() const;

 protected:
  void OnEnable() override;
};

class HerdHud : public QVBehaviour {
 public:
  // After the camera brain, like the markers: labels are judged on this frame's view.
  static constexpr int EXECUTION_ORDER = 1100;

  engine::Ref<engine::Canvas> hud;         // drawn only while a level runs
  engine::Ref<engine::Canvas> indicators;  // the off-screen markers, likewise
  engine::Ref<engine::Text> tLevel;
  engine::Ref<engine::Widget> bar;         // the segments fill it left to right
  engine::Ref<engine::Widget> homeTitle;   // count labels never cover it
  float minSegmentWidth = 60.0f;           // canvas units, so a herd of 1 still shows

  struct Herd {
    DinoLeader* leader;
    int count;
    engine::Color color;
    bool isPlayer;
  };
  // The herds in play: the player's first, then the rivals by count, largest first.
  std::vector<Herd> Herds() const;
  // Whether a building (not the one the camera shows see-through) stands between
  // the camera and `body` (world, metres).
  bool Occluded(const engine::Vec3& body) const;
  // Whether a label at `body` may show in the picture of `camera` (`screen` in pixels).
  static bool OnPicture(const engine::Camera& camera, const engine::Vec2& screen, const engine::Vec3& body);
  // Whether, on the home screen, a label at `at` (world), `fontSize` metres high
  // and `chars` characters wide would cover the title.
  bool CoversTitle(const engine::Vec3& at, float fontSize, size_t chars) const;
  size_t SegmentCount() const { return _segments.size(); }
  engine::Image* Segment(size_t i) const;

 protected:
  void LateUpdate() override;

 private:
  void WatchTitleLanguage();
  void UpdateBar(const std::vector<Herd>& herds);
  void UpdateLabels();
  engine::Camera* ViewCamera() const;
  std::vector<engine::Ref<engine::Image>> _segments;
  std::vector<engine::Ref<engine::Text>> _segmentTexts;
  // Other world labels (the neutrals' values) switched off for the home title,
  // to switch on again once it is gone.
  std::vector<engine::Ref<engine::Text>> _underTitle;
  // The level's title is set when a level starts and when the language changes:
  // both live in the player's preferences, which no frame should have to read.
  bool _titleSet = false;
  engine::Ref<I18nManager> _titleLanguage;  // whose changes reset _titleSet
};
