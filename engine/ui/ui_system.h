#pragma once
// UiSystem: the world's UI trees as a whole, for the app and for tests. It
// knows the enabled root canvases, finds what lies under a screen point and
// turns pointer presses into clicks.
//
// Hit testing. Screen-overlay root canvases are searched from the top (highest
// sortOrder, then latest in hierarchy order), each from its topmost widget
// down. The first active widget whose drawn rectangle holds the point and that
// is a raycast target (an Image or a Text with raycastTarget, a Button, a
// Toggle) stops the search: the click belongs to the nearest enabled
// Selectable on that widget's object or above it, or to nobody. So a panel
// image swallows clicks meant for buttons under it, a label inside a button
// clicks the button, and a non-interactable button on top blocks the one below.
//
// Pointer events. The system listens to the world's GestureDispatcher: a
// pointer going down and coming up over the same selectable clicks it (in the
// input phase). The desktop app therefore only queues pointer events; calling
// ClickAt as well for the same press would click twice. One pointer at a time.
// Gesture recognisers receive the same events: a press on a button also
// begins a pan with threshold 0 (game code decides whether that matters).
//
// Drawing (the app): for each canvas of Canvases(), for each widget of
// canvas->Widgets(), draw the enabled Image of its object and then its enabled
// Text over widget->ScreenCorners(); later widgets lie on top.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/input/pointer_event.h"
#include "engine/scene/world.h"

namespace engine {

class Button;
class Canvas;
class GestureRecognizer;
class Selectable;
class Widget;

class UiSystem : public WorldSystem {
 public:
  explicit UiSystem(World& world);
  ~UiSystem() override;

  // Enabled, active root canvases, bottom first (draw order).
  std::vector<Canvas*> Canvases() const;

  // The topmost raycast-target widget under `pixel` (screen pixels), or null.
  Widget* RaycastAt(Vec2 pixel) const;
  // The selectable that a click at `pixel` goes to (it may be non-interactable,
  // then the click does nothing), or null.
  Selectable* SelectableAt(Vec2 pixel) const;
  // SelectableAt when it is a Button.
  Button* ButtonAt(Vec2 pixel) const;
  // A point of `selectable`'s own rectangle where a click reaches it: the
  // centre, else the first of a few points spread over it; nothing when other
  // widgets cover them all or it has no widget. Keyboard and scripted presses
  // use it to act only on what the player can see and tap.
  std::optional<Vec2> ReachablePoint(const Selectable& selectable) const;
  // Clicks what lies at `pixel`; returns whether a click acted.
  bool ClickAt(Vec2 pixel);

  // Rebuilds every horizontal layout under the root canvases, inner rows first.
  void ForceLayoutRebuild();

  // Press-and-release handling of one pointer event (the dispatcher calls it).
  void HandlePointer(const PointerEvent& event);

 private:
  friend class Canvas;
  void Register(Canvas& canvas);
  void Unregister(Canvas& canvas);

  std::vector<Ref<Canvas>> _canvases;
  uint64_t _registryVersion = 0;  // changes with every Register and Unregister
  // Canvases() as last sorted, with what the sort read: the drawer asks twice a
  // frame, and the map holds a canvas per counted dinosaur.
  mutable std::vector<Canvas*> _sorted;
  mutable std::vector<int> _sortedOrders;
  mutable uint64_t _sortedRegistry = ~uint64_t{0};
  mutable uint64_t _sortedStructure = 0;
  std::shared_ptr<GestureRecognizer> _router;
  bool _pressing = false;
  int64_t _pressPointer = 0;
  Ref<Selectable> _pressed;
};

}  // namespace engine
