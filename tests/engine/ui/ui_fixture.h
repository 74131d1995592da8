#pragma once
// A world with a 1000 x 2000 screen and helpers that build UI trees in code.
#include <string>

#include "engine/input/screen.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widget.h"

namespace testing_support {

struct UiWorld {
  engine::World world;
  engine::Screen& screen = world.GetSystem<engine::Screen>();
  engine::UiSystem& ui = world.GetSystem<engine::UiSystem>();

  UiWorld() { screen.SetSize(1000, 2000); }

  engine::Canvas* MakeCanvas(const std::string& name, int sortOrder = 0, engine::SceneObject* parent = nullptr) {
    auto* c = world.CreateObject(name, parent)->AddComponent<engine::Canvas>();
    c->sortOrder = sortOrder;
    return c;
  }
  // A child of `parent` whose rectangle is [min, min + size] in the parent's
  // rectangle (anchored and pivoted at the bottom-left corner), carrying a T.
  template <class T>
  T* Make(engine::SceneObject* parent, const std::string& name, engine::Vec2 min, engine::Vec2 size) {
    engine::SceneObject* o = world.CreateObject(name, parent);
    auto* w = o->AddComponent<engine::Widget>();
    w->anchorMin = w->anchorMax = w->pivot = engine::Vec2(0.0f);
    w->anchoredPosition = min;
    w->size = size;
    if constexpr (std::is_same_v<T, engine::Widget>) {
      return w;
    } else {
      return o->AddComponent<T>();
    }
  }
};

}  // namespace testing_support
