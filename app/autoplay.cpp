#include "autoplay.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/input/gesture_dispatcher.h"
#include "engine/input/screen.h"
#include "engine/navigation/nav_mesh_system.h"
#include "engine/outside/ad_mediation.h"
#include "engine/outside/outside_services.h"
#include "engine/scene/world.h"
#include "engine/ui/button.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widget.h"
#include "game/data_manager.h"
#include "game/game.h"
#include "game/map.h"
#include "game/player.h"
#include "game_app.h"
#include "herd/dino_follower.h"
#include "herd/dino_roster.h"
#include "herd/dino_leader.h"
#include "herd/dragon.h"
#include "powers/bonus_menu.h"
#include "powers/bonus_module.h"
#include "options.h"
#include "ui/menus.h"

using engine::Vec2;
using engine::Vec3;

namespace {

constexpr float FRAME = 1.0f / 60.0f;
// Frames between two taps of the same menu: the game may first offer an
// interstitial or play a transition, so a tap that did nothing is repeated.
constexpr long TAP_INTERVAL = 45;
// Frames a menu is left alone after it appears (layouts and tweens settle).
constexpr long MENU_SETTLE = 20;
// Frames a win page may keep "next" hidden before another of its buttons is taken.
constexpr long WIN_PAGE_PATIENCE = 240;
// A drag whose direction must turn more than this starts a new touch. [Units: degrees]
constexpr float RETOUCH_ANGLE = 100.0f;
// Seconds of game time between two uses of the power.
constexpr double POWER_COOLDOWN = 6.0;
// Frames between two looks for dinosaurs beyond the map's edge: a wall holds an
// escaped one outside, so a look four times a second misses none.
constexpr long EDGE_WATCH_FRAMES = 15;
// How far past a bound a position counts as outside: the walls stand on the
// bounds, and a body pressed against one may sink into it by a hair. [Units: m]
constexpr float EDGE_TOLERANCE = 0.05f;

double Round2(double v) { return std::round(v * 100.0) / 100.0; }

Vec2 Flat(const Vec3& v) { return Vec2(v.x, v.z); }

float Length2(Vec2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }

Vec2 Normalised(Vec2 v, Vec2 fallback = Vec2(0.0f, 1.0f)) {
  const float l = Length2(v);
  return l > 1e-5f ? v / l : fallback;
}

float AngleBetweenDegrees(Vec2 a, Vec2 b) {
  const float dot = std::clamp(a.x * b.x + a.y * b.y, -1.0f, 1.0f);
  return std::acos(dot) * 57.29578f;
}

Vec2 Rotated(Vec2 v, float degrees) {
  const float r = degrees / 57.29578f;
  const float c = std::cos(r), s = std::sin(r);
  return Vec2(v.x * c + v.y * s, -v.x * s + v.y * c);  // positive turns clockwise seen from above (x right, z up)
}

// How far a herd of `count` spreads around its leader. [Units: m]
float HerdRadius(int count) { return 6.0f + 1.2f * std::sqrt(static_cast<float>(std::max(count, 0))); }

// Extra room kept from a herd that would beat us. [Units: m]
constexpr float SAFETY_MARGIN = 10.0f;

}  // namespace

std::string LevelRecord::ToJson() const {
  nlohmann::ordered_json j;
  j["level"] = level;
  j["biome"] = biome;
  j["result"] = won ? "win" : "lose";
  j["game_seconds"] = Round2(gameSeconds);
  j["crowd"] = crowd;
  j["members"] = members;
  j["rivals"] = rivals;
  j["rivals_beaten"] = rivalsBeaten;
  j["dragon_won"] = dragonWon;
  j["bonuses"] = bonuses;
  j["escaped"] = escaped;
  j["character"] = character;
  j["unlocked"] = unlocked;
  return j.dump();
}

std::string AutoplaySummary::ToJson() const {
  nlohmann::ordered_json j;
  j["levels"] = levels;
  j["wins"] = wins;
  j["losses"] = losses;
  j["game_seconds"] = Round2(gameSeconds);
  j["wall_seconds"] = Round2(wallSeconds);
  // Game seconds over wall seconds: how much faster than real time the run played.
  j["real_time_factor"] = wallSeconds > 0 ? Round2(gameSeconds / wallSeconds) : 0.0;
  return j.dump();
}

Autoplayer::Autoplayer(engine::World& world, uint64_t choiceSeed) : _world(world), _choiceSeed(choiceSeed) {}

// The player's n-th choice of the run: splitmix64 over the seed, so choices
// are the same for a seed whatever the game draws meanwhile.
uint64_t Autoplayer::Choice() {
  uint64_t z = _choiceSeed + 0x9e3779b97f4a7c15ull * ++_choices;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}

DinoLeader* Autoplayer::PlayerLeader() const {
  Player* p = QVBehaviour::player();
  Character* c = p ? p->GetCharacter() : nullptr;
  return c ? c->Leader() : nullptr;
}

double Autoplayer::LevelSeconds() const {
  return _inLevel ? _world.GetTime().GameTime() - _levelStart : 0.0;
}

// ---- frame hooks ----

void Autoplayer::BeforeFrame() {
  ++_frame;
  ++_framesSinceProgress;
  Game* game = QVBehaviour::game();
  if (!game) return;
  if (auto* outside = _world.FindSystem<engine::OutsideServices>()) {
    if (engine::AdOverlay* ad = outside->AdMediation().Overlay(); ad && ad->Visible()) {
      ReleaseTouch();
      WatchAdvert();
      return;
    }
  }
  if (game->state() == States::Playing && _inLevel) {
    // A pause page freezes game time; a player taps on to go on playing.
    if (MenuHalfTime* pause = _pause.Get(); pause && pause->Owner().ActiveInHierarchy()) {
      ReleaseTouch();
      if (_frame - _lastTapFrame >= TAP_INTERVAL && Tap(pause->bContinue.Get())) _lastTapFrame = _frame;
      return;
    }
    Steer();
  } else {
    ReleaseTouch();
    DriveMenus();
  }
}

void Autoplayer::AfterFrame() {
  Game* game = QVBehaviour::game();
  if (!game) return;
  const States s = game->state();
  const int state = static_cast<int>(s);
  if (state != _lastState) {
    if (s == States::Playing && !_inLevel) {
      BeginLevel();
    } else if (_inLevel && (s == States::Win || s == States::Lose)) {
      EndLevel(s == States::Win);
    } else if (_inLevel && s != States::Playing) {
      // Left without an ending (the in-game back button, which we never press):
      // nothing to report, but say so rather than lose the level silently.
      engine::log::Warning(std::string("autoplay: level left for state ") + StateName(s) + " without an ending");
      _inLevel = false;
    }
    if (s == States::Home) _collection.OnHome(*game);
    _lastState = state;
    _stateFrame = _frame;
    _offerDecided = false;
    _lastTapFrame = _frame - TAP_INTERVAL + MENU_SETTLE;
  }
  if (_inLevel) {
    if (Map* map = game->map()) _current.rivals = std::max(_current.rivals, map->NbIA());
    if (!_dragon && game->map()) _dragon = game->map()->SpawnedDragon();
    if (Dragon* d = _dragon.Get(); d && d->HasLeader() && d->Leader() == PlayerLeader()) _current.dragonWon = true;
    if (_frame % EDGE_WATCH_FRAMES == 0) WatchEdges();
  }
}

void Autoplayer::WatchEdges() {
  Game* game = QVBehaviour::game();
  const Map* map = game ? game->map() : nullptr;
  if (!map) return;
  for (const engine::Ref<Dino>& ref : DinoRoster::Of(_world).Live()) {
    {
      Dino* d = ref.Get();
      if (!d->Owner().ActiveInHierarchy()) continue;
      const Vec3 p = d->GetTransform().Position();
      const bool inside = p.x >= map->XMin() - EDGE_TOLERANCE && p.x <= map->XMax() + EDGE_TOLERANCE &&
                          p.z >= map->ZMin() - EDGE_TOLERANCE && p.z <= map->ZMax() + EDGE_TOLERANCE;
      if (inside || !_escapedIds.insert(d->Owner().InstanceId()).second) continue;
      ++_current.escaped;
      engine::log::Warning("autoplay: " + d->Owner().Name() + " is outside the map at (" + std::to_string(p.x) +
                           ", " + std::to_string(p.z) + ")");
    }
  }
}

std::optional<LevelRecord> Autoplayer::TakeFinished() {
  std::optional<LevelRecord> r;
  r.swap(_finished);
  return r;
}

void Autoplayer::BeginLevel() {
  Game* game = QVBehaviour::game();
  _inLevel = true;
  _framesSinceProgress = 0;
  _levelStart = _world.GetTime().GameTime();
  _current = LevelRecord{};
  _escapedIds.clear();
  if (DataManager* dm = QVBehaviour::dataManager()) _current.level = dm->GetLevel();
  _current.biome = game->biome;
  _current.character = CollectionPlayer::CharacterKey(*game);
  Map* map = game->map();
  _current.rivals = map ? map->NbIA() : 0;
  _dragon = map ? map->SpawnedDragon() : nullptr;
  _pause = nullptr;
  for (engine::SceneObject* root : _world.Roots())
    if (auto* m = root->GetComponentInChildren<MenuHalfTime>(true)) _pause = m;
  _hasGoal = false;
  _corners.clear();
  _corner = 0;
  _threats.clear();
  _nextDecision = 0;
  _escapeUntil = 0;
  _lastPowerTime = -1000;
  _wantPower = false;
  _lastInvincibleTime = -1000;
  _wantInvincible = false;
  _current.bonuses.clear();
  for (const Bonus* b : BonusModule::GetActiveBonuses()) _current.bonuses.push_back(b->key);
  std::sort(_current.bonuses.begin(), _current.bonuses.end());
  if (DinoLeader* me = PlayerLeader()) _lastProgressPos = me->GetTransform().Position();
  _lastProgressTime = 0;
}

void Autoplayer::EndLevel(bool won) {
  Game* game = QVBehaviour::game();
  _inLevel = false;
  _framesSinceProgress = 0;
  _current.won = won;
  _current.gameSeconds = _world.GetTime().GameTime() - _levelStart;
  _current.unlocked = CollectionPlayer::UnlockedKeys();
  if (DinoLeader* me = PlayerLeader()) {
    _current.crowd = me->CrowdCount();
    _current.members = me->FollowerCount();
  }
  const int left = game->map() ? game->map()->NbIA() : 0;
  _current.rivalsBeaten = std::clamp(_current.rivals - left, 0, _current.rivals);
  if (Dragon* d = _dragon.Get(); d && d->HasLeader() && d->Leader() == PlayerLeader()) _current.dragonWon = true;
  WatchEdges();
  _finished = _current;
  ReleaseTouch();
}

// ---- menus ----

void Autoplayer::DriveMenus() {
  Game* game = QVBehaviour::game();
  if (_frame - _lastTapFrame < TAP_INTERVAL) return;
  engine::Button* target = nullptr;
  switch (game->state()) {
    case States::Home:
      target = BonusOfferButton();
      if (!target) target = _collection.HomeButton(*game);
      break;
    case States::Lose:
      if (MenuLose* m = game->menuLose.Get()) target = m->bRetry.Get();
      break;
    case States::Win:
      if (MenuWin* m = game->menuWin.Get()) {
        // A reached unlock step is claimed; otherwise "next".
        target = _collection.WinButton(*game);
        if (!target) target = m->bNext.Get();
        // A win page may hide "next" and offer only its own way on (claiming
        // an unlock, say): after a while, take whatever the page offers.
        if ((!target || !target->IsInteractable()) && _frame - _stateFrame > WIN_PAGE_PATIENCE)
          target = PageButton(m->Owner());
      }
      break;
    default:
      break;
  }
  if (Tap(target)) _lastTapFrame = _frame;
}

// The button a player would take on a page with no "next": one that can be
// tapped, preferring the names of the ways on.
engine::Button* Autoplayer::PageButton(engine::SceneObject& page) const {
  auto& ui = _world.GetSystem<engine::UiSystem>();
  engine::Button* any = nullptr;
  for (engine::Button* b : page.GetComponentsInChildren<engine::Button>()) {
    if (!b->IsInteractable()) continue;
    auto* w = b->Owner().GetComponent<engine::Widget>();
    if (!w || ui.SelectableAt(w->ScreenRect().Center()) != b) continue;
    std::string name = b->Owner().Name();
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const char* way : {"next", "free", "continue", "later", "claim"})
      if (name.find(way) != std::string::npos) return b;
    if (!any) any = b;
  }
  return any;
}

// A press and release at the button's centre, or at another of its points
// when something lies over the centre.
bool Autoplayer::Tap(engine::Button* button) {
  if (!button || !button->IsInteractable()) return false;
  auto* widget = button->Owner().GetComponent<engine::Widget>();
  if (!widget) return false;
  std::optional<Vec2> at = _world.GetSystem<engine::UiSystem>().ReachablePoint(*button);
  if (!at) {
    engine::log::Warning("autoplay: the button '" + button->Owner().Name() + "' is covered; tapping its centre");
    at = widget->ScreenRect().Center();
  }
  ReleaseTouch();
  auto& input = _world.GetSystem<engine::GestureDispatcher>();
  const int64_t id = _nextPointer++;
  const double t = _world.GetTime().RealTime();
  input.Queue({id, engine::PointerPhase::Down, *at, t});
  input.Queue({id, engine::PointerPhase::Up, *at, t});
  return true;
}

// The home screen's bonus offer, while it is up: once per visit the player
// either asks for one of its bonuses (watching the advert to the end or not,
// by its own draw) or dismisses it.
engine::Button* Autoplayer::BonusOfferButton() {
  MenuHome* home = QVBehaviour::game()->menuHome.Get();
  auto* offer = home ? dynamic_cast<BonusMenu*>(home->bonusMenu.Get()) : nullptr;
  if (!offer || !offer->Owner().ActiveInHierarchy()) return nullptr;
  engine::Button* no = offer->bNoThanks.Get();
  if (!no || !no->Owner().ActiveInHierarchy()) return nullptr;  // taken: fading out
  std::vector<BonusButton*> bonuses;
  for (const auto& b : offer->bonusBtn)
    if (BonusButton* button = b.Get())
      if (engine::Button* a = button->bActivate.Get(); a && a->IsInteractable() && button->data) bonuses.push_back(button);
  if (!_offerDecided) {
    _offerDecided = true;
    _takeOffer = !bonuses.empty() && Choice() % 3 == 0;
    _closeAdvertEarly = Choice() % 4 == 0;
    if (_takeOffer) {
      BonusButton* pick = bonuses[Choice() % bonuses.size()];
      engine::log::Info("autoplay: asks for the bonus " + pick->data->key +
                        (_closeAdvertEarly ? " and will close the advert early" : ""));
      return pick->bActivate.Get();
    }
  }
  return no;
}

// A full-screen advert is up: a rewarded one is closed early when the player
// chose so, an interstitial as soon as it may be; otherwise it runs out.
void Autoplayer::WatchAdvert() {
  auto* outside = _world.FindSystem<engine::OutsideServices>();
  engine::AdOverlay* ad = outside ? outside->AdMediation().Overlay() : nullptr;
  if (!ad || !ad->CloseAllowed()) return;
  const bool rewarded = ad->Format() == engine::AdFormat::Rewarded;
  if (!rewarded || _closeAdvertEarly) ad->Close();
}

// ---- touches ----

void Autoplayer::TouchDown(Vec2 at) {
  _touching = true;
  _touchId = _nextPointer++;
  _touchStart = at;
  _world.GetSystem<engine::GestureDispatcher>().Queue(
      {_touchId, engine::PointerPhase::Down, at, _world.GetTime().RealTime()});
}

void Autoplayer::TouchMove(Vec2 at) {
  _world.GetSystem<engine::GestureDispatcher>().Queue(
      {_touchId, engine::PointerPhase::Move, at, _world.GetTime().RealTime()});
}

void Autoplayer::TouchUp() {
  if (!_touching) return;
  _touching = false;
  _world.GetSystem<engine::GestureDispatcher>().Queue(
      {_touchId, engine::PointerPhase::Up, _touchStart + _touchDir, _world.GetTime().RealTime()});
}

void Autoplayer::ReleaseTouch() { TouchUp(); }

// A point to put the steering finger on: on the lower middle of the screen,
// away from any button (a touch released over a button would click it).
Vec2 Autoplayer::FreeScreenPoint() const {
  const auto& screen = _world.GetSystem<engine::Screen>();
  auto& ui = _world.GetSystem<engine::UiSystem>();
  const Vec2 size = screen.Size();
  for (Vec2 f : {Vec2(0.5f, 0.4f), Vec2(0.5f, 0.55f), Vec2(0.35f, 0.45f), Vec2(0.65f, 0.45f), Vec2(0.5f, 0.25f)}) {
    const Vec2 p = size * f;
    if (!ui.SelectableAt(p)) return p;
  }
  return size * Vec2(0.5f, 0.4f);
}

// ---- steering ----

void Autoplayer::Steer() {
  DinoLeader* me = PlayerLeader();
  if (!me) return;
  const double now = LevelSeconds();
  if (now >= _nextDecision) {
    Decide();
    _nextDecision = now + DECISION_PERIOD;
  }

  if (_wantPower) {
    _wantPower = false;
    PressPower();
    return;
  }
  if (_wantInvincible) {
    _wantInvincible = false;
    MenuGame* menu = QVBehaviour::game()->menuGame.Get();
    Tap(menu ? menu->bInvincible.Get() : nullptr);
    return;
  }

  // Way to the goal over the navigation mesh, then away from herds that would
  // beat us and back from the map's edge.
  const Vec3 pos = me->GetTransform().Position();
  Vec2 dir = _wantDir;
  if (_hasGoal) {
    // Corners of the path planned at the last decision, the ones reached dropped.
    while (_corner < _corners.size() && Length2(Flat(_corners[_corner]) - Flat(pos)) < 1.5f) ++_corner;
    const Vec3 next = _corner < _corners.size() ? _corners[_corner] : _goal;
    dir = Normalised(Flat(next) - Flat(pos), _wantDir);
  }
  Vec2 push(0.0f);
  for (const Threat& t : _threats) {
    const Vec2 away = Flat(pos) - Flat(t.position);
    const float d = Length2(away);
    const float reach = t.radius + SAFETY_MARGIN;
    if (d < reach) push += Normalised(away) * (2.5f * (reach - d) / reach);
  }
  if (Map* map = QVBehaviour::game()->map()) {
    constexpr float EDGE = 6.0f;
    if (pos.x < map->XMin() + EDGE) push.x += 1.0f;
    if (pos.x > map->XMax() - EDGE) push.x -= 1.0f;
    if (pos.z < map->ZMin() + EDGE) push.y += 1.0f;
    if (pos.z > map->ZMax() - EDGE) push.y -= 1.0f;
  }
  dir = Normalised(dir + push, dir);
  if (now < _escapeUntil) dir = Rotated(dir, 100.0f * static_cast<float>(_escapeSide));


  // The drag: world yaw θ is screen direction (sin θ, cos θ), i.e. world (x, z)
  // maps to screen (x, y). Held from one touch-down; a new touch when the direction swings
  // round. A held finger is reported every frame, so an unchanged drag keeps turning.
  const Vec2 drag = dir;
  const float length = DRAG_LENGTH * _world.GetSystem<engine::Screen>().ReferenceScale();
  if (_touching && AngleBetweenDegrees(_touchDir, drag) > RETOUCH_ANGLE) TouchUp();
  if (!_touching) TouchDown(FreeScreenPoint());
  _touchDir = drag;
  TouchMove(_touchStart + drag * length);
}

void Autoplayer::PlanPath(const Vec3& from, const Vec3& to) {
  _corners.clear();
  _corner = 0;
  auto* nav = _world.FindSystem<engine::NavMeshSystem>();
  if (!nav || !nav->GetNavMesh()) return;
  engine::NavMeshPath path;
  if (nav->CalculatePath(from, to, path)) _corners = path.Corners();
}

// Chooses the goal: the best of neutral dinosaurs to recruit, smaller herds to
// beat and a dragon we can take, weighed by value over distance; and lists the
// herds (and a dragon) that would beat us. Late in a level, the nearest rival.
void Autoplayer::Decide() {
  Game* game = QVBehaviour::game();
  DinoLeader* me = PlayerLeader();
  const Vec3 pos = me->GetTransform().Position();
  const int mine = me->CrowdCount();
  const double now = LevelSeconds();
  const bool hunt = now > HUNT_AFTER;

  // A neutral joins a herd whose count reaches its value; a member of a
  // smaller herd changes sides to a larger one it touches.
  std::vector<DinoLeader*> rivals;
  std::vector<DinoFollower*> recruits;
  Dragon* dragon = _dragon.Get();
  for (const engine::Ref<Dino>& ref : DinoRoster::Of(_world).Live()) {
    Dino* d = ref.Get();
    if (!d->IsActiveAndEnabled()) continue;
    if (auto* l = dynamic_cast<DinoLeader*>(d)) {
      if (l != me && !l->IsDead()) rivals.push_back(l);
    } else if (auto* f = dynamic_cast<DinoFollower*>(d); f && !dynamic_cast<Dragon*>(f)) {
      const DinoLeader* theirs = f->Leader();
      if (theirs ? theirs != me && theirs->CrowdCount() < mine : f->Value() <= mine) recruits.push_back(f);
    }
  }

  _threats.clear();
  struct Option {
    Vec3 position;
    float score;
  };
  std::optional<Option> best;
  auto consider = [&](const Vec3& p, float value) {
    const float d = Length2(Flat(p) - Flat(pos));
    const float score = value / (d + 5.0f);
    if (!best || score > best->score) best = Option{p, score};
  };

  if (hunt) {
    // Ends the level either way: beat the rival or be beaten.
    const DinoLeader* nearest = nullptr;
    float nearestD = std::numeric_limits<float>::max();
    for (DinoLeader* r : rivals) {
      const float d = Length2(Flat(r->GetTransform().Position()) - Flat(pos));
      if (d < nearestD) nearestD = d, nearest = r;
    }
    if (nearest) best = Option{nearest->GetTransform().Position(), 1.0f};
  } else {
    for (DinoLeader* r : rivals) {
      const int theirs = r->CrowdCount();
      if (theirs >= mine)
        _threats.push_back({r->GetTransform().Position(), HerdRadius(theirs)});
      else
        consider(r->GetTransform().Position(), 4.0f * static_cast<float>(theirs + 2));
    }
    if (dragon && dragon->IsActiveAndEnabled() && !dragon->HasLeader()) {
      if (mine >= dragon->DragonValue())
        consider(dragon->GetTransform().Position(), 3.0f * static_cast<float>(dragon->DragonValue()));
      else
        _threats.push_back({dragon->GetTransform().Position(), 6.0f});
    }
    for (DinoFollower* f : recruits) {
      const Vec3 p = f->GetTransform().Position();
      const bool guarded = std::any_of(_threats.begin(), _threats.end(), [&](const Threat& t) {
        return Length2(Flat(p) - Flat(t.position)) < t.radius + 4.0f;
      });
      if (!guarded) consider(p, static_cast<float>(std::max(f->Value(), 1)));
    }
  }

  _hasGoal = best.has_value();
  if (_hasGoal) {
    _goal = best->position;
  } else if (Map* map = game->map()) {
    // Nothing in sight: sweep round the map's middle.
    const Vec3 mid((map->XMin() + map->XMax()) * 0.5f, pos.y, (map->ZMin() + map->ZMax()) * 0.5f);
    const float a = static_cast<float>(now) * 0.2f;
    _goal = mid + Vec3(std::sin(a), 0.0f, std::cos(a)) * 30.0f;
    _hasGoal = true;
  }
  if (_hasGoal) {
    _wantDir = Normalised(Flat(_goal) - Flat(pos), _wantDir);
    PlanPath(pos, _goal);
  }
  // Stuck against a wall: swing off to one side for a moment, alternating.
  if (Length2(Flat(pos) - Flat(_lastProgressPos)) > 2.0f) {
    _lastProgressPos = pos;
    _lastProgressTime = now;
  } else if (now - _lastProgressTime > 1.5 && now >= _escapeUntil) {
    _escapeUntil = now + 1.0;
    _escapeSide = -_escapeSide;
    _lastProgressTime = now;
  }

  // The power, when something is close: a fight we are about to take, or a
  // herd that would beat us.
  MenuGame* menu = game->menuGame.Get();
  engine::Button* power = menu ? menu->bPower.Get() : nullptr;
  if (power && power->IsInteractable() && now - _lastPowerTime > POWER_COOLDOWN) {
    bool close = false;
    for (const Threat& t : _threats)
      close |= Length2(Flat(t.position) - Flat(pos)) < t.radius + 4.0f;
    for (DinoLeader* r : rivals)
      close |= r->CrowdCount() < mine && Length2(Flat(r->GetTransform().Position()) - Flat(pos)) < 20.0f;
    if (close) {
      _wantPower = true;
      _lastPowerTime = now;
    }
  }
  // Invincibility (a bonus) when a herd that would beat us is at hand.
  engine::Button* invincible = menu ? menu->bInvincible.Get() : nullptr;
  if (invincible && invincible->IsInteractable() && !_wantPower && now - _lastInvincibleTime > POWER_COOLDOWN) {
    bool danger = false;
    for (const Threat& t : _threats) danger |= Length2(Flat(t.position) - Flat(pos)) < t.radius + 3.0f;
    if (danger) {
      _wantInvincible = true;
      _lastInvincibleTime = now;
    }
  }
}

void Autoplayer::PressPower() {
  Game* game = QVBehaviour::game();
  MenuGame* menu = game ? game->menuGame.Get() : nullptr;
  Tap(menu ? menu->bPower.Get() : nullptr);
}

// ---- the run ----

int RunAutoplay(GameApp& app, const Options& options, std::FILE* records) {
  // Out of a level, the menus must lead to the next one within this many
  // frames; in one, the level must end within five minutes of game time (the
  // policy hunts the rivals well before), or within twice that many frames if
  // game time stands still.
  constexpr long MENU_STALL_FRAMES = 60L * 120;
  constexpr double LEVEL_LIMIT = 300.0;
  constexpr long LEVEL_STALL_FRAMES = 60L * 600;
  constexpr double DEAD_LEADER_GRACE = 5.0;

  const bool json = options.report == "json";
  const auto wallStart = std::chrono::steady_clock::now();
  Autoplayer bot(app.GetWorld(), options.seed.value_or(0));
  AutoplaySummary total;
  long frame = 0;
  while (total.levels < options.levels) {
    if (options.frames >= 0 && frame++ >= options.frames) {
      std::fprintf(stderr, "dinoherd: autoplay: --frames %ld reached after %d of %d levels\n", options.frames,
                   total.levels, options.levels);
      return 1;
    }
    bot.BeforeFrame();
    app.Step(FRAME);
    bot.AfterFrame();
    if (auto r = bot.TakeFinished()) {
      ++total.levels;
      (r->won ? total.wins : total.losses) += 1;
      total.gameSeconds += Round2(r->gameSeconds);
      if (json) {
        std::fprintf(records, "%s\n", r->ToJson().c_str());
        std::fflush(records);
      }
      std::fprintf(stderr, "autoplay: level %d %s in %.1f s of game time, crowd %d, rivals beaten %d of %d\n",
                   r->level, r->won ? "won" : "lost", r->gameSeconds, r->crowd, r->rivalsBeaten, r->rivals);
      continue;
    }
    // A word on stderr every minute of a level, so a long one can be followed.
    if (bot.InLevel() && bot.FramesSinceProgress() % (60L * 60) == 0) {
      const DinoLeader* me = nullptr;
      if (Player* p = QVBehaviour::player(); p && p->GetCharacter()) me = p->GetCharacter()->Leader();
      const Map* map = QVBehaviour::game() ? QVBehaviour::game()->map() : nullptr;
      std::fprintf(stderr, "autoplay: %.0f s into the level, crowd %d, rivals left %d\n", bot.LevelSeconds(),
                   me ? me->CrowdCount() : 0, map ? map->NbIA() : 0);
    }
    const long frames = bot.FramesSinceProgress();
    if (const std::string why = app.LevelError(); !bot.InLevel() && !why.empty()) {
      std::fprintf(stderr, "dinoherd: autoplay: cannot start the level: %s\n", why.c_str());
      return 1;
    }
    // A defeated leader ends the level at once; one that is still defeated
    // seconds into a level can neither move nor lose, and nothing a player
    // does would end that level.
    if (bot.InLevel() && bot.LevelSeconds() > DEAD_LEADER_GRACE) {
      const Player* p = QVBehaviour::player();
      const DinoLeader* me = p && p->GetCharacter() ? p->GetCharacter()->Leader() : nullptr;
      if (me && me->IsDead()) {
        std::fprintf(stderr,
                     "dinoherd: autoplay: level %d (the %d. of this run) started with the player's leader already "
                     "defeated; it cannot move, so the level cannot end; stopping\n",
                     bot.CurrentLevel(), total.levels + 1);
        return 1;
      }
    }
    if (!bot.InLevel() && frames > MENU_STALL_FRAMES) {
      const Game* game = QVBehaviour::game();
      std::fprintf(stderr, "dinoherd: autoplay: no level started within %ld frames (state %s)\n", frames,
                   game ? StateName(game->state()) : "no game");
      return 1;
    }
    if (bot.InLevel() && (bot.LevelSeconds() > LEVEL_LIMIT || frames > LEVEL_STALL_FRAMES)) {
      const DinoLeader* me = nullptr;
      if (Player* p = QVBehaviour::player(); p && p->GetCharacter()) me = p->GetCharacter()->Leader();
      std::fprintf(stderr,
                   "dinoherd: autoplay: level %d (the %d. of this run) is still running after %.0f s of game time "
                   "(%ld frames); the player's leader is at (%.1f, %.1f); stopping\n",
                   bot.CurrentLevel(), total.levels + 1, bot.LevelSeconds(), frames,
                   me ? me->GetTransform().Position().x : 0.0f, me ? me->GetTransform().Position().z : 0.0f);
      // Where the rivals left are, and with how many: what a stalled level needs looked at.
      for (const engine::Ref<Dino>& ref : DinoRoster::Of(app.GetWorld()).Live()) {
        const auto* l = dynamic_cast<const DinoLeader*>(ref.Get());
        if (!l || l == me || l->IsDead() || !l->IsActiveAndEnabled()) continue;
        const Vec3 at = l->GetTransform().Position();
        std::fprintf(stderr, "dinoherd: autoplay:   rival '%s' with %d at (%.1f, %.1f)\n", l->Owner().Name().c_str(),
                     l->CrowdCount(), at.x, at.z);
      }
      return 1;
    }
  }
  total.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  if (json) {
    std::fprintf(records, "%s\n", total.ToJson().c_str());
    std::fflush(records);
  }
  return 0;
}
