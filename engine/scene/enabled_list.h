#pragma once
// EnabledList<T>: the enabled components of one type, per world, in the order
// they were enabled; kept by the components' OnEnable/OnDisable, so readers
// (the renderer, the camera brain) never walk the scene.
//
// The entries live in a registry of the world, so two worlds never see each
// other's components. Removal is lazy, swept when the list is read, so thousands of components going
// away at once (a map being rebuilt) cost one sweep instead of one search each.
#include <cstdint>
#include <vector>

#include "engine/core/ref.h"
#include "engine/scene/world.h"

namespace engine {

// Bookkeeping a listed component carries for its list.
struct EnabledMark {
  bool listed = false;
  unsigned generation = 0;
  uint64_t* version = nullptr;  // the list's version in the component's world, once enabled
};

template <class T>
class EnabledList {
 public:
  static void Enabled(T& c, EnabledMark& mark) {
    // A fresh entry on every enable keeps the enable order; an older entry of
    // the same component carries an old generation and is swept.
    List& list = c.GetWorld().template Registry<List>();
    ++list.version;
    mark.listed = true;
    ++mark.generation;
    mark.version = &list.version;
    list.entries.push_back({Ref<T>(&c), &mark, mark.generation});
  }
  static void Disabled(EnabledMark& mark) {
    if (mark.version) ++*mark.version;
    mark.listed = false;
  }
  // Changes whenever a component of the type is enabled or disabled in `world`
  // (destruction disables first): a reader that kept the last list of Of() may
  // use it again, pointers included, while this reads the same.
  static uint64_t Version(const World& world) {
    const List* found = world.FindRegistry<List>();
    return found ? found->version : 0;
  }

  // Enabled components of active objects in `world`.
  static std::vector<T*> Of(const World& world) {
    std::vector<T*> out;
    List* found = world.FindRegistry<List>();
    if (!found) return out;
    auto& list = found->entries;
    std::erase_if(list, [](const Entry& e) {
      return !e.component || !e.mark->listed || e.mark->generation != e.generation;
    });
    for (const Entry& e : list)
      if (e.component->IsActiveAndEnabled()) out.push_back(e.component.Get());
    return out;
  }

 private:
  struct Entry {
    Ref<T> component;
    EnabledMark* mark;  // read only while `component` is alive
    unsigned generation;
  };
  // This world's entries (a per-world registry).
  struct List {
    std::vector<Entry> entries;
    uint64_t version = 1;
  };
};

}  // namespace engine
