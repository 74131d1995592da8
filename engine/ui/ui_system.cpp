/*
 * Keeps the list of enabled canvases, puts the root ones in draw order and turns pointer events
 * into clicks. An event travels from the dispatcher through the router to HandlePointer, which
 * asks SelectableAt what lies under the press and the release. SelectableAt climbs from the widget
 * that RaycastAt finds by walking the draw order backwards. Canvases caches that order as plain
 * pointers, so a change to the list has to raise _registryVersion.
 */
#include "engine/ui/ui_system.h"

#include <algorithm>
#include <unordered_map>

#include "engine/input/gesture_dispatcher.h"
#include "engine/input/gesture_recognizer.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/horizontal_layout.h"
#include "engine/ui/selectable.h"
#include "engine/ui/widget.h"

namespace engine {

namespace {

// Forwards the dispatcher's events to the UI; outlives the system safely.
class UiPointerRouter : public GestureRecognizer {
 public:
  explicit UiPointerRouter(UiSystem* ui) : _ui(ui) {}
  void Detach() { _ui = nullptr; }

 protected:
  void HandlePointer(const PointerEvent& e) override {
    if (_ui) _ui->HandlePointer(e);
  }

 private:
  UiSystem* _ui;
};

// Sibling indices from the top of the scene: orders objects as the hierarchy
// lists them. Each parent's children are indexed once per sort, not once per
// object under it: the map holds thousands of dinosaurs, each with the canvas
// of its count.
class HierarchyPaths {
 public:
  explicit HierarchyPaths(const World& world) : _world(world) {}

  // The third child of the second root gets {1, 2}. Paths compare element by element and a prefix
  // sorts first, so a parent comes before its children.
  std::vector<int> Of(const SceneObject& o) {
    std::vector<int> path;
    for (const SceneObject* cur = &o; cur; cur = cur->Parent()) path.push_back(IndexOf(*cur));
    std::reverse(path.begin(), path.end());
    return path;
  }

 private:
  int IndexOf(const SceneObject& o) {
    const SceneObject* parent = o.Parent();
    // Root objects have no parent and share the entry under the null key.
    auto [it, fresh] = _byParent.try_emplace(parent);
    std::unordered_map<const SceneObject*, int>& index = it->second;
    if (fresh) {
      if (parent) {
        index.reserve(static_cast<size_t>(parent->ChildCount()));
        for (int i = 0; i < parent->ChildCount(); ++i) index.emplace(&parent->Child(i), i);
      } else {
        const std::vector<SceneObject*> roots = _world.Roots();
        for (size_t i = 0; i < roots.size(); ++i) index.emplace(roots[i], static_cast<int>(i));
      }
    }
    const auto found = index.find(&o);
    // An object not found among its siblings sorts after the ones that are.
    return found == index.end() ? static_cast<int>(index.size()) : found->second;
  }

  const World& _world;
  std::unordered_map<const SceneObject*, std::unordered_map<const SceneObject*, int>> _byParent;
};

}  // namespace

UiSystem::UiSystem(World& world) : WorldSystem(world, SystemSlot::Ui) {
  _router = std::make_shared<UiPointerRouter>(this);
  world.GetSystem<GestureDispatcher>().Add(_router);
}

UiSystem::~UiSystem() {
  // The dispatcher may already be gone when the world tears down; the router
  // only needs to stop calling this system.
  static_cast<UiPointerRouter&>(*_router).Detach();
}

void UiSystem::Register(Canvas& canvas) {
  // Raised even if the canvas is already listed, which costs no more than one extra sort.
  ++_registryVersion;
  std::erase_if(_canvases, [](const Ref<Canvas>& c) { return !c; });
  for (const auto& c : _canvases)
    if (c.Get() == &canvas) return;
  _canvases.emplace_back(&canvas);
}

void UiSystem::Unregister(Canvas& canvas) {
  // Stops Canvases from reading the leaving canvas through its cached pointers.
  ++_registryVersion;
  std::erase_if(_canvases, [&](const Ref<Canvas>& c) { return !c || c.Get() == &canvas; });
}

std::vector<Canvas*> UiSystem::Canvases() const {
  // Canvases register when enabled and leave when disabled or destroyed, and
  // their order and roots follow the hierarchy: only a sort order set since can
  // change the last answer.
  const uint64_t structure = GetWorld().StructureVersion();
  // Both versions must match before the loop below may follow the cached pointers.
  if (_sortedRegistry == _registryVersion && _sortedStructure == structure) {
    bool same = true;
    for (size_t i = 0; i < _sorted.size() && same; ++i) same = _sorted[i]->sortOrder == _sortedOrders[i];
    if (same) return _sorted;
  }
  struct Entry {
    Canvas* canvas;
    std::vector<int> path;
  };
  std::vector<Entry> entries;
  HierarchyPaths paths(GetWorld());
  // Nested canvases stay registered and are filtered out at each sort, because moving an object in
  // the hierarchy can turn a nested canvas into a root or back.
  for (const auto& ref : _canvases)
    if (Canvas* c = ref.Get(); c && c->IsActiveAndEnabled() && c->IsRoot()) entries.push_back({c, paths.Of(c->Owner())});
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    if (a.canvas->sortOrder != b.canvas->sortOrder) return a.canvas->sortOrder < b.canvas->sortOrder;
    return a.path < b.path;
  });
  _sorted.clear();
  _sortedOrders.clear();
  for (const Entry& e : entries) {
    _sorted.push_back(e.canvas);
    _sortedOrders.push_back(e.canvas->sortOrder);
  }
  _sortedRegistry = _registryVersion;
  _sortedStructure = structure;
  return _sorted;
}

Widget* UiSystem::RaycastAt(Vec2 pixel) const {
  const std::vector<Canvas*> canvases = Canvases();
  for (auto c = canvases.rbegin(); c != canvases.rend(); ++c) {
    if ((*c)->renderMode != CanvasRenderMode::ScreenOverlay) continue;
    const std::vector<Widget*> widgets = (*c)->Widgets();
    // Backwards, children are tested before their parent and later siblings before earlier ones,
    // so the first hit is the one drawn on top.
    for (auto w = widgets.rbegin(); w != widgets.rend(); ++w)
      if ((*w)->IsRaycastTarget() && (*w)->ContainsScreenPoint(pixel)) return *w;
  }
  return nullptr;
}

Selectable* UiSystem::SelectableAt(Vec2 pixel) const {
  Widget* hit = RaycastAt(pixel);
  if (!hit) return nullptr;
  // Climbing lets a press on an image inside a button reach the button. A disabled selectable is
  // passed over, but a non-interactable one is returned, so it swallows the click instead of
  // leaving it to a selectable further up.
  for (SceneObject* o = &hit->Owner(); o; o = o->Parent()) {
    for (Selectable* s : o->GetComponents<Selectable>())
      if (s->IsActiveAndEnabled()) return s;
    // Tested after the selectables, so one on the root canvas's own object still counts.
    if (const Canvas* c = o->GetComponent<Canvas>(); c && c->IsRoot()) break;  // the top of the tree
  }
  return nullptr;
}

std::optional<Vec2> UiSystem::ReachablePoint(const Selectable& selectable) const {
  const auto* widget = selectable.Owner().GetComponent<Widget>();
  if (!widget) return std::nullopt;
  const Rect r = widget->ScreenRect();
  // Fractions of the rectangle, centre first. For a minimum of (100, 200) and a size of 200 x 100,
  // (0.3, 0.5) gives (160, 250). An empty result means that none of these points reached the
  // selectable, though other spots still might.
  for (Vec2 f : {Vec2(0.5f, 0.5f), Vec2(0.3f, 0.5f), Vec2(0.7f, 0.5f), Vec2(0.5f, 0.3f), Vec2(0.5f, 0.7f),
                 Vec2(0.2f, 0.2f), Vec2(0.8f, 0.8f), Vec2(0.2f, 0.8f), Vec2(0.8f, 0.2f)}) {
    const Vec2 p = r.min + r.Size() * f;
    if (SelectableAt(p) == &selectable) return p;
  }
  return std::nullopt;
}

// Null both when nothing is hit and when the selectable found is not a Button, such as a Toggle.
Button* UiSystem::ButtonAt(Vec2 pixel) const { return dynamic_cast<Button*>(SelectableAt(pixel)); }

bool UiSystem::ClickAt(Vec2 pixel) {
  Selectable* s = SelectableAt(pixel);
  return s && s->Click();
}

void UiSystem::ForceLayoutRebuild() {
  // An inner row with fitContentWidth may change its own width, which the outer row needs for
  // placing it, so inner rows are rebuilt first.
  for (Canvas* c : Canvases()) {
    // Depth-first order reversed puts every row after the rows inside it.
    std::vector<HorizontalLayout*> rows = c->Owner().GetComponentsInChildren<HorizontalLayout>();
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
      if ((*it)->IsActiveAndEnabled()) (*it)->ForceRebuild();
  }
}

// Follows one pointer at a time; others are ignored until it is released or cancelled. A click
// needs press and release on the same selectable, and the pointer may wander off and return in
// between.
void UiSystem::HandlePointer(const PointerEvent& e) {
  if (_pressing && e.id != _pressPointer) return;
  switch (e.phase) {
    case PointerPhase::Down:
      _pressing = true;
      _pressPointer = e.id;
      // May be null: a press on empty space still claims the pointer, and its release then clicks
      // nothing.
      _pressed = SelectableAt(e.position);
      return;
    case PointerPhase::Move:
      return;
    case PointerPhase::Up: {
      // A release can arrive with no press in progress, for example after a Cancel.
      if (!_pressing) return;
      _pressing = false;
      // The press state is cleared before Click runs, so handlers find no press in progress. The
      // pointer is tested below because the selectable may have gone since the press.
      Selectable* pressed = _pressed.Get();
      _pressed.Reset();
      if (pressed && SelectableAt(e.position) == pressed) pressed->Click();
      return;
    }
    case PointerPhase::Cancel:
      _pressing = false;
      _pressed.Reset();
      return;
  }
}

}  // namespace engine
