#include "control/movable.h"

#include <algorithm>

#include "engine/scene/scene_object.h"
#include "engine/scene/world.h"

namespace {

// The movables of one world, in creation order (a world registry).
struct Movables {
  std::vector<engine::Ref<Movable>> all;
};

// Sibling indices from the root down: comparing them orders objects depth first.
std::vector<int> HierarchyPath(const engine::SceneObject& o) {
  std::vector<int> path;
  for (const engine::SceneObject* c = &o; c->Parent(); c = c->Parent()) {
    const engine::SceneObject* p = c->Parent();
    for (int i = 0; i < p->ChildCount(); ++i)
      if (&p->Child(i) == c) {
        path.push_back(i);
        break;
      }
  }
  std::reverse(path.begin(), path.end());
  return path;
}

}  // namespace

void Movable::Awake() {
  QVBehaviour::Awake();
  auto& all = GetWorld().Registry<Movables>().all;
  std::erase_if(all, [](const engine::Ref<Movable>& m) { return !m; });
  all.emplace_back(this);
}

void Movable::OnDestroy() {
  QVBehaviour::OnDestroy();
  std::erase_if(GetWorld().Registry<Movables>().all, [this](const engine::Ref<Movable>& m) { return !m || m.Get() == this; });
}

std::vector<Movable*> Movable::UnderRoot(const engine::SceneObject& root) {
  std::vector<Movable*> out;
  const Movables* movables = root.GetWorld().FindRegistry<Movables>();
  if (!movables || !root.ActiveInHierarchy()) return out;
  for (const auto& ref : movables->all) {
    Movable* m = ref.Get();
    if (!m) continue;
    const engine::SceneObject& o = m->Owner();
    if (!o.ActiveInHierarchy() || (&o != &root && !o.IsChildOf(root))) continue;
    out.push_back(m);
  }
  if (out.size() > 1) {
    // Components of one object keep their order; objects go depth first.
    std::stable_sort(out.begin(), out.end(), [](Movable* a, Movable* b) {
      if (&a->Owner() == &b->Owner()) return false;
      return HierarchyPath(a->Owner()) < HierarchyPath(b->Owner());
    });
  }
  return out;
}
