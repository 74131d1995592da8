#pragma once
// DinoLookup: which dinosaur a touched object belongs to, remembered while the
// world's structure stays the same.
//
// A contact asks it of the other side's object for every enter (thousands a
// step in a crowd, nearly all without consequence); the walk over that
// object's components reads each of them, scattered in memory. The answers
// are those walks' own: no component joins, leaves or dies, and no object
// changes parent, without a new World::StructureVersion, which drops them all.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {
class SceneObject;
class World;
}  // namespace engine
class Dino;
class Dragon;

class DinoLookup {
 public:
  // The lookup of `world` (a world registry).
  static DinoLookup& Of(engine::World& world);

  // FindDinoInParents(o).
  Dino* DinoInParents(engine::SceneObject& o);
  // o.GetComponent<Dragon>().
  Dragon* DragonOn(engine::SceneObject& o);

 private:
  static constexpr uint8_t DINO = 1, DRAGON = 2;
  struct Entry {
    const engine::SceneObject* object = nullptr;
    Dino* dino = nullptr;
    Dragon* dragon = nullptr;
    uint32_t epoch = 0;  // 0: empty
    uint8_t known = 0;   // DINO, DRAGON: which answers it holds
  };
  // o's entry of the current structure (emptied if it held another object's or an older one).
  Entry& At(engine::SceneObject& o);

  std::vector<Entry> _entries;  // one per hash slot; a clash only costs a walk
  uint64_t _version = ~uint64_t{0};
  uint32_t _epoch = 0;
  size_t _filled = 0;  // entries taken in this epoch
};
