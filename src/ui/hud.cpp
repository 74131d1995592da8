#include "ui/hud.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "control/cam.h"
#include "engine/core/log.h"
#include "engine/input/screen.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/render/camera.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widget.h"
#include "game/data_manager.h"
#include "game/game.h"
#include "game/layers.h"
#include "game/map.h"
#include "game/player.h"
#include "herd/dino_leader.h"
#include "herd/dragon.h"
#include "services/i18n_manager.h"
#include "services/qv_manager.h"

namespace {

// The text of `key` in the player's language (the key itself without the services).
std::string Tr(const std::string& key) {
  if (QVManager* qv = QVBehaviour::qvManager())
    if (I18nManager* i18n = qv->i18nManager()) return i18n->GetString(key);
  return key;
}

DinoLeader* PlayerLeader() {
  Player* p = QVBehaviour::player();
  Character* c = p ? p->GetCharacter() : nullptr;
  return c ? c->Leader() : nullptr;
}

int CurrentLevel() {
  if (DataManager* d = QVBehaviour::dataManager()) return d->GetLevel();
  return DataManager::DEFAULT_LEVEL;
}

bool Overlap(const engine::Rect& a, const engine::Rect& b) {
  return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}

// Where a label is judged from: a little above the feet of what it names.
constexpr float kBodyHeight = 1.0f;
// Glyph width over line height of the UI font's digits, near enough for a box.
constexpr float kGlyphAspect = 0.62f;

}  // namespace

// ---- LevelStats ----

void LevelStats::Awake() {
  QVBehaviour::Awake();
  current = this;
  if (Game* g = game()) g->onStateChange.Subscribe(this, [this](States s) { OnStateChange(s); });
}

void LevelStats::OnStateChange(States s) {
  if (s != States::Playing) {
    _running = false;
    return;
  }
  _running = true;
  _level = CurrentLevel();
  _recruited = 0;
  _seconds = 0;
  Map* map = game() ? game()->map() : nullptr;
  _map = map;
  _rivalsAtStart = _rivalsLeft = map ? map->NbIA() : 0;
}

void LevelStats::Update() {
  if (!_running) return;
  _seconds += GetWorld().GetTime().DeltaTime();
  if (DinoLeader* l = PlayerLeader()) _recruited = std::max(_recruited, l->FollowerCount());
  if (Map* map = _map.Get()) _rivalsLeft = map->NbIA();
}

// ---- LevelSummary ----

std::string LevelSummary::SummaryText() const {
  LevelStats* s = LevelStats::current.Get();
  if (!s) return Tr("LEVEL") + " " + std::to_string(CurrentLevel());
  // The last fight of a level happens in the frame that shows this page: read it live.
  int recruited = s->Recruited();
  if (DinoLeader* l = PlayerLeader()) recruited = std::max(recruited, l->FollowerCount());
  int beaten = s->RivalsBeaten();
  // Only the level's own map: a page shown after a rebuild keeps the level's figures.
  if (Map* map = s->LevelMap()) beaten = s->RivalsAtStart() - map->NbIA();
  beaten = std::clamp(beaten, 0, s->RivalsAtStart());
  const int secs = static_cast<int>(s->Seconds());
  char time[16];
  std::snprintf(time, sizeof time, "%d:%02d", secs / 60, secs % 60);
  return Tr("LEVEL") + " " + std::to_string(s->Level()) + "\n" + Tr("Recruited") + ": " + std::to_string(recruited) +
         "\n" + Tr("Rivals beaten") + ": " + std::to_string(beaten) + "/" + std::to_string(s->RivalsAtStart()) + "\n" +
         Tr("Time") + ": " + time;
}

void LevelSummary::OnEnable() {
  if (engine::Text* t = tSummary.Get()) t->text = SummaryText();
}

// ---- HerdHud ----

std::vector<HerdHud::Herd> HerdHud::Herds() const {
  std::vector<Herd> out;
  DinoLeader* mine = PlayerLeader();
  for (DinoLeader* l : DinoLeader::All(GetWorld())) {
    if (l->IsDead()) continue;
    out.push_back({l, l->CrowdCount(), l->Color(), l == mine});
  }
  std::stable_sort(out.begin(), out.end(), [](const Herd& a, const Herd& b) {
    if (a.isPlayer != b.isPlayer) return a.isPlayer;
    return a.count > b.count;
  });
  return out;
}

engine::Image* HerdHud::Segment(size_t i) const { return i < _segments.size() ? _segments[i].Get() : nullptr; }

void HerdHud::LateUpdate() {
  Game* g = game();
  const bool playing = g && g->state() == States::Playing;
  if (engine::Canvas* c = hud.Get()) c->SetEnabled(playing);
  if (engine::Canvas* c = indicators.Get()) c->SetEnabled(playing);
  if (playing) {
    if (!_titleSet) {
      if (engine::Text* t = tLevel.Get()) t->text = Tr("LEVEL") + " " + std::to_string(CurrentLevel());
      _titleSet = true;
      WatchTitleLanguage();
    }
    UpdateBar(Herds());
  } else {
    _titleSet = false;
  }
  UpdateLabels();
}

void HerdHud::WatchTitleLanguage() {
  QVManager* qv = qvManager();
  I18nManager* i18n = qv ? qv->i18nManager() : nullptr;
  if (!i18n || i18n == _titleLanguage.Get()) return;
  _titleLanguage = engine::Ref<I18nManager>(i18n);
  i18n->onChange.Subscribe(this, [this] { _titleSet = false; });
}

void HerdHud::UpdateBar(const std::vector<Herd>& herds) {
  engine::Widget* frame = bar.Get();
  if (!frame) return;
  // One segment per herd, made once and reused: the bar never shrinks its pool.
  while (_segments.size() < herds.size()) {
    engine::SceneObject* o = GetWorld().CreateChild(frame->Owner(), "Herd" + std::to_string(_segments.size()));
    o->SetLayer(frame->Owner().Layer());
    auto* img = o->AddComponent<engine::Image>();
    img->raycastTarget = false;
    engine::Widget& w = img->GetWidget();
    w.anchorMin = {0, 0};
    w.anchorMax = {0, 1};
    w.pivot = {0, 0.5f};
    engine::SceneObject* label = GetWorld().CreateChild(*o, "Count");
    label->SetLayer(o->Layer());
    auto* text = label->AddComponent<engine::Text>();
    engine::Widget& lw = text->GetWidget();
    lw.anchorMin = {0, 0};
    lw.anchorMax = {1, 1};
    lw.size = {0, 0};
    text->color = {1, 1, 1, 1};
    text->fontSize = frame->RectSize().y * 0.7f;
    _segments.emplace_back(img);
    _segmentTexts.emplace_back(text);
  }
  const float width = frame->RectSize().x;
  long long total = 0;
  for (const Herd& h : herds) total += std::max(h.count, 1);
  // Every herd gets its minimum; the rest of the bar is shared by count.
  const float spare = std::max(0.0f, width - minSegmentWidth * static_cast<float>(herds.size()));
  float x = 0;
  for (size_t i = 0; i < _segments.size(); ++i) {
    engine::Image* img = _segments[i].Get();
    if (!img) continue;
    const bool used = i < herds.size();
    img->Owner().SetActive(used);
    if (!used) continue;
    const Herd& h = herds[i];
    const float share = total > 0 ? static_cast<float>(std::max(h.count, 1)) / static_cast<float>(total) : 0.0f;
    const float w = minSegmentWidth + spare * share;
    engine::Widget& widget = img->GetWidget();
    widget.anchoredPosition = {x, 0};
    widget.size = {w, 0};
    img->color = h.color;
    x += w;
    if (engine::Text* t = _segmentTexts[i].Get()) {
      t->text = h.leader ? h.leader->CountText() : std::to_string(h.count);
      // Dark digits on light herd colours, light on dark ones.
      const float luma = 0.299f * h.color.r + 0.587f * h.color.g + 0.114f * h.color.b;
      t->color = luma > 0.6f ? engine::Color{0.08f, 0.1f, 0.16f, 1} : engine::Color{1, 1, 1, 1};
    }
  }
}

engine::Camera* HerdHud::ViewCamera() const {
  Cam* c = cam();
  engine::Camera* camera = c ? c->qvCamera.Get() : nullptr;
  return camera ? camera : engine::Camera::Main(GetWorld());
}

bool HerdHud::Occluded(const engine::Vec3& body) const {
  engine::Camera* camera = ViewCamera();
  if (!camera) return false;
  const engine::Vec3 from = camera->GetTransform().Position();
  const float length = glm::length(body - from);
  if (length < 1e-3f) return false;
  auto& physics = GetWorld().GetSystem<engine::PhysicsWorld>();
  const auto hit = physics.Raycast(from, (body - from) / length, length, engine::LayerBit(Layers::BUILDINGS),
                                   engine::QueryTriggers::Ignore);
  Cam* c = cam();
  // The building the camera already shows see-through hides nothing.
  return hit && (!c || &hit->collider->Owner() != c->CurrentTransparent());
}

bool HerdHud::OnPicture(const engine::Camera& camera, const engine::Vec2& screen, const engine::Vec3& body) {
  const engine::Vec3 p = camera.WorldToScreenPoint(body, screen.x, screen.y);
  if (!(p.z > camera.nearClipPlane)) return false;
  // A label spreads around its body's point: a margin of a fifth of the picture keeps any part of one in view.
  const float margin = 0.2f * std::max(screen.x, screen.y);
  return p.x >= -margin && p.x <= screen.x + margin && p.y >= -margin && p.y <= screen.y + margin;
}

bool HerdHud::CoversTitle(const engine::Vec3& at, float fontSize, size_t chars) const {
  Game* g = game();
  engine::Widget* title = homeTitle.Get();
  engine::Camera* camera = ViewCamera();
  if (!g || g->state() != States::Home || !title || !title->Owner().ActiveInHierarchy() || !camera) return false;
  const engine::Vec2 screen = GetWorld().GetSystem<engine::Screen>().Size();
  const engine::Vec3 p = camera->WorldToScreenPoint(at, screen.x, screen.y);
  if (p.z <= camera->nearClipPlane) return false;
  const float focal = screen.y / (2.0f * std::tan(glm::radians(camera->fieldOfView) * 0.5f));
  const float h = fontSize * focal / p.z;
  const float w = h * kGlyphAspect * static_cast<float>(std::max<size_t>(chars, 1));
  const engine::Rect label{{p.x - w * 0.5f, p.y - h * 0.5f}, {p.x + w * 0.5f, p.y + h * 0.5f}};
  return Overlap(label, title->ScreenRect());
}

void HerdHud::UpdateLabels() {
  auto covers = [this](const engine::Text& label) {
    const engine::Transform& t = label.GetTransform();
    return CoversTitle(t.Position(), label.fontSize * t.LossyScale().y, label.text.size());
  };
  // The herds' counts: hidden behind buildings and under the title. A ray per
  // label is most of this pass: one whose body is off the picture (nothing of
  // it drawn) is not tested, and is judged again the frame it comes into view.
  std::vector<const engine::Text*> judged;
  const engine::Camera* camera = ViewCamera();
  const engine::Vec2 screen = GetWorld().GetSystem<engine::Screen>().Size();
  auto judge = [&](engine::Text* label, const engine::Vec3& body) {
    if (!label) return;
    judged.push_back(label);
    const bool shown = !camera || OnPicture(*camera, screen, body);
    label->SetEnabled(!(shown && Occluded(body)) && !covers(*label));
  };
  const engine::Vec3 up(0, kBodyHeight, 0);
  for (DinoLeader* l : DinoLeader::All(GetWorld())) judge(l->CountLabel(), l->GetTransform().Position() + up);
  if (Game* g = game())
    if (Map* map = g->map())
      if (Dragon* d = map->SpawnedDragon()) judge(d->valueText.Get(), d->GetTransform().Position() + up);

  // Every other world label only under the title, and only on the home screen.
  for (auto& ref : _underTitle)
    if (engine::Text* t = ref.Get(); t && !covers(*t)) t->SetEnabled(true);
  std::erase_if(_underTitle, [](const engine::Ref<engine::Text>& r) { return !r || r->Enabled(); });
  Game* g = game();
  if (!g || g->state() != States::Home) return;
  auto* ui = GetWorld().FindSystem<engine::UiSystem>();
  if (!ui) return;
  for (engine::Canvas* canvas : ui->Canvases()) {
    if (canvas->renderMode != engine::CanvasRenderMode::WorldSpace) continue;
    for (engine::Widget* w : canvas->Widgets()) {
      engine::Text* t = w->Owner().GetComponent<engine::Text>();
      if (!t || !t->Enabled() || std::find(judged.begin(), judged.end(), t) != judged.end()) continue;
      if (!covers(*t)) continue;
      t->SetEnabled(false);
      _underTitle.emplace_back(t);
    }
  }
}
