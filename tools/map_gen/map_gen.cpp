// dinoherd_map_gen: writes the level maps from code.
//
//   dinoherd_map_gen DATA_DIR          writes DATA_DIR/Maps/Map<i>.json and
//                                      DATA_DIR/MapsAB/Map<i>.json
//   dinoherd_map_gen --check DATA_DIR  exits 1 unless DATA_DIR holds exactly what
//                                      this build would write (a map edited by
//                                      hand, or the generator changed without a rerun)
//   dinoherd_map_gen --list            prints the map paths, one a line
//
// Output is deterministic: every draw comes from a seeded generator of our own
// and every coordinate is rounded to centimetres, so a rerun writes the same bytes.
//
// Both biomes share one plan: a grid of lanes (streets on land, open channels on
// water) 10 m wide every 28 m, with the plots between them built up (buildings)
// or filled with islands. No obstacle ever reaches into a lane, so every crossing
// reaches every other; the four plots around the centre stay open as a square,
// where the game's spawner drops new dinosaurs. The playable square ends at the
// bounds in a wall (a city wall, or a sand bank on water) that stops bodies, the
// flock and the navigation mesh alike, with scenery beyond it to the horizon.
//
// [SECTIONS]
//   Plan       the shared grid: lanes, plots, waypoint crossings
//   Objects    JSON helpers for the template format
//   City       ground, streets, buildings, parked cars
//   Water      water plane, islands
//   Edge       the walls round the playable square and the land beyond
//   Herds      neutral followers scattered on the lanes
//   Maps       the four map templates
//   Output     diff-friendly JSON, files, the check
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

// xorshift64*: small and the same on every run and machine.
class Rng {
 public:
  explicit Rng(uint64_t seed) : _s(seed ? seed : 0x9E3779B97F4A7C15ull) {}
  uint64_t Next() {
    _s ^= _s >> 12;
    _s ^= _s << 25;
    _s ^= _s >> 27;
    return _s * 0x2545F4914F6CDD1Dull;
  }
  // Uniform in [0, 1).
  double Unit() { return static_cast<double>(Next() >> 11) / 9007199254740992.0; }
  double Range(double lo, double hi) { return lo + (hi - lo) * Unit(); }
  // Uniform in [0, n).
  int Below(int n) { return static_cast<int>(Next() % static_cast<uint64_t>(n)); }
  bool Chance(double p) { return Unit() < p; }

 private:
  uint64_t _s;
};

// =============================================================================
// [SECTION] Plan
// =============================================================================

constexpr double BOUND = 95;          // playable bounds, |x| and |z|: the walls' inner faces [m]
// Scenery beyond the walls, wide enough to meet the fog instead of the sky. [m]
constexpr double APRON_SIZE = 2000;
constexpr double LANE_WIDTH = 10;     // streets and channels [m]
constexpr double PLOT_MARGIN = 1;     // pavement between a street and its buildings [m]
constexpr double LANES[] = {-84, -56, -28, 0, 28, 56, 84};
constexpr int LANE_COUNT = static_cast<int>(std::size(LANES));
// Crossings that carry a waypoint: the inner ring of the grid, well inside the bounds.
constexpr double WAYPOINT_LINES[] = {-56, -28, 28, 56};
// On a lane crossing that no waypoint takes, so the dragon never lands on a leader.
constexpr double DRAGON_SPAWN[] = {0, 0, 56};

// A plot: the square between two neighbouring lanes in each direction.
struct Plot {
  double x, z;   // centre
  double half;   // half side of its buildable part
};

bool IsSquare(const Plot& p) { return std::abs(p.x) < 28 && std::abs(p.z) < 28; }

std::vector<Plot> Plots() {
  std::vector<Plot> plots;
  for (int i = 0; i + 1 < LANE_COUNT; ++i)
    for (int j = 0; j + 1 < LANE_COUNT; ++j) {
      const double gap = LANES[i + 1] - LANES[i];
      Plot p{(LANES[i] + LANES[i + 1]) / 2, (LANES[j] + LANES[j + 1]) / 2, (gap - LANE_WIDTH) / 2};
      if (!IsSquare(p)) plots.push_back(p);
    }
  return plots;
}

// =============================================================================
// [SECTION] Objects
// =============================================================================

// Centimetres are plenty for a map, and keep the numbers short and stable.
Json Num(double v) {
  const double r = std::round(v * 100) / 100;
  if (r == std::floor(r) && std::abs(r) < 1e9) return static_cast<int64_t>(r);
  return r;
}
Json V3(double x, double y, double z) { return Json::array({Num(x), Num(y), Num(z)}); }
Json V2(double x, double y) { return Json::array({Num(x), Num(y)}); }

Json Node(const std::string& name, Json position = nullptr) {
  Json o;
  o["name"] = name;
  if (!position.is_null()) o["position"] = std::move(position);
  return o;
}

Json Copy(const std::string& tpl, const std::string& name, Json position, double yaw) {
  Json o;
  o["template"] = tpl;
  o["name"] = name;
  o["position"] = std::move(position);
  o["rotation"] = V3(0, yaw, 0);
  return o;
}

Json Renderer(int mesh, const std::string& color, Json size) {
  Json c;
  c["type"] = "MeshRenderer";
  if (mesh != 0) c["mesh"] = mesh;
  c["color"] = color;
  c["size"] = std::move(size);
  return c;
}

constexpr int MESH_CUBE = 0, MESH_SPHERE = 1, MESH_CYLINDER = 3, MESH_PLANE = 4;
constexpr int LAYER_GROUND = 8, LAYER_BUILDINGS = 12;

// The walkable floor: a plane to look at and a slab under it that bodies stand on;
// it reaches a metre under the walls, which close it.
Json Ground(const std::string& color, double stripes) {
  const double side = 2 * (BOUND + 1);
  Json g = Node("Ground");
  g["layer"] = LAYER_GROUND;
  Json look = Renderer(MESH_PLANE, color, V3(side, 1, side));
  if (stripes > 0) look["textureScale"] = V2(stripes, stripes);
  Json slab;
  slab["type"] = "BoxCollider";
  slab["center"] = V3(0, -0.5, 0);
  slab["size"] = V3(side, 1, side);
  g["components"] = Json::array({look, slab});
  return g;
}

// A scenery block the camera can see through and the navigation mesh goes around:
// its collider is the obstacle, `extras` are further boxes drawn with it.
Json Block(const std::string& name, double x, double z, double w, double h, double d, const std::string& color,
           Json extras) {
  Json b = Node(name, V3(x, h / 2, z));
  b["layer"] = LAYER_BUILDINGS;
  Json collider;
  collider["type"] = "BoxCollider";
  collider["size"] = V3(w, h, d);
  b["components"] = Json::array({Json{{"type", "Building"}}, collider, Renderer(MESH_CUBE, color, V3(w, h, d))});
  if (!extras.empty()) b["children"] = std::move(extras);
  return b;
}

Json Group(const std::string& name, Json children) {
  Json g = Node(name);
  g["children"] = std::move(children);
  return g;
}

// =============================================================================
// [SECTION] City
// =============================================================================

const char* const FACADES[] = {"#d9c7a7", "#c98f6b", "#a7b8d9", "#e0d5c1", "#b5a28c",
                               "#9fb0a3", "#d8a9a0", "#c4c9cf", "#e6c98f", "#8fa1b8"};
const char* const ROOFS[] = {"#5e5a57", "#6b4f45", "#4f5d6b", "#7a6f62"};

Json Streets() {
  Json streets = Json::array();
  for (int i = 0; i < LANE_COUNT; ++i) {
    const double at = LANES[i];
    // Along Z, then along X a hair higher so the crossings do not flicker.
    Json ns = Node("Street NS " + std::to_string(i), V3(at, 0.02, 0));
    Json nsLook = Renderer(MESH_PLANE, "#5b5f66", V3(LANE_WIDTH, 1, 2 * BOUND));
    nsLook["textureScale"] = V2(0, 0.25);
    ns["components"] = Json::array({nsLook});
    streets.push_back(ns);
    Json ew = Node("Street EW " + std::to_string(i), V3(0, 0.03, at));
    Json ewLook = Renderer(MESH_PLANE, "#5b5f66", V3(2 * BOUND, 1, LANE_WIDTH));
    ewLook["textureScale"] = V2(0.25, 0);
    ew["components"] = Json::array({ewLook});
    streets.push_back(ew);
  }
  return streets;
}

// Paving over the open plots around the centre, just under the streets.
Json Square() {
  const double side = 2 * (LANES[4] - LANE_WIDTH / 2);
  Json square = Node("Square", V3(0, 0.01, 0));
  square["components"] = Json::array({Renderer(MESH_PLANE, "#cfc6b4", V3(side, 1, side))});
  return square;
}

// One building on a lot of w x d centred at (x, z); some get a roof slab or a tower.
Json Building(Rng& rng, int index, double x, double z, double w, double d) {
  const double h = std::round(rng.Range(6, 30));
  const std::string color = FACADES[rng.Below(static_cast<int>(std::size(FACADES)))];
  Json extras = Json::array();
  const int top = rng.Below(5);
  if (top == 0) {
    Json roof = Node("Roof", V3(0, h / 2 + 0.3, 0));
    roof["components"] = Json::array({Renderer(MESH_CUBE, ROOFS[rng.Below(4)], V3(w * 0.9, 0.6, d * 0.9))});
    extras.push_back(roof);
  } else if (top == 1) {
    const double th = std::round(rng.Range(4, 10));
    Json tower = Node("Tower", V3(0, h / 2 + th / 2, 0));
    tower["components"] = Json::array({Renderer(MESH_CUBE, color, V3(w * 0.5, th, d * 0.5))});
    extras.push_back(tower);
  }
  return Block("Building " + std::to_string(index), x, z, w, h, d, color, extras);
}

// Each plot holds one, two or four buildings with 2 m alleys between them.
Json Buildings(Rng& rng) {
  Json out = Json::array();
  int index = 0;
  for (const Plot& p : Plots()) {
    const double side = 2 * (p.half - PLOT_MARGIN);
    const double alley = 2;
    const int kind = rng.Below(3);
    if (kind == 0) {
      out.push_back(Building(rng, index++, p.x, p.z, side, side));
    } else if (kind == 1) {
      const double part = (side - alley) / 2, offset = (part + alley) / 2;
      const bool alongX = rng.Chance(0.5);
      for (int s : {-1, 1}) {
        if (alongX)
          out.push_back(Building(rng, index++, p.x + s * offset, p.z, part, side));
        else
          out.push_back(Building(rng, index++, p.x, p.z + s * offset, side, part));
      }
    } else {
      const double part = (side - alley) / 2, offset = (part + alley) / 2;
      for (int sx : {-1, 1})
        for (int sz : {-1, 1}) out.push_back(Building(rng, index++, p.x + sx * offset, p.z + sz * offset, part, part));
    }
  }
  return out;
}

// Parked cars in the lanes along the kerbs, between crossings, facing along the street.
Json Cars(Rng& rng) {
  Json out = Json::array();
  int index = 0;
  const double kerb = LANE_WIDTH / 2 - 1.2;
  for (int i = 0; i < LANE_COUNT; ++i)
    for (int j = 0; j + 1 < LANE_COUNT; ++j)
      for (int alongZ = 0; alongZ < 2; ++alongZ)
        for (int side : {-1, 1}) {
          if (!rng.Chance(0.3)) continue;
          const double mid = (LANES[j] + LANES[j + 1]) / 2;
          const double t = mid + rng.Range(-8, 8);
          const double across = LANES[i] + side * kerb;
          const double yaw = (alongZ ? 0 : 90) + (side > 0 ? 180 : 0);
          const Json at = alongZ ? V3(across, 0, t) : V3(t, 0, across);
          out.push_back(Copy("Props/Car", "Car " + std::to_string(index++), at, yaw));
        }
  return out;
}

// =============================================================================
// [SECTION] Water
// =============================================================================

// One island in most plots, never reaching into the channels; a few carry a palm.
Json Islands(Rng& rng) {
  Json out = Json::array();
  int index = 0;
  for (const Plot& p : Plots()) {
    if (rng.Chance(0.2)) continue;
    const double w = std::round(rng.Range(8, 2 * p.half - 1));
    const double d = std::round(rng.Range(8, 2 * p.half - 1));
    const double x = p.x + rng.Range(-1, 1) * (p.half - w / 2);
    const double z = p.z + rng.Range(-1, 1) * (p.half - d / 2);
    const double h = 1.2;
    Json extras = Json::array();
    Json grass = Node("Grass", V3(0, h / 2 + 0.3, 0));
    grass["components"] = Json::array({Renderer(MESH_CUBE, "#5fae4f", V3(w - 2, 0.6, d - 2))});
    extras.push_back(grass);
    if (rng.Chance(0.5)) {
      const double px = rng.Range(-1, 1) * (w / 2 - 2), pz = rng.Range(-1, 1) * (d / 2 - 2);
      Json trunk = Node("Trunk", V3(px, h / 2 + 2.5, pz));
      trunk["components"] = Json::array({Renderer(MESH_CYLINDER, "#8b6b4a", V3(0.5, 4, 0.5))});
      Json leaves = Node("Leaves", V3(px, h / 2 + 4.8, pz));
      leaves["components"] = Json::array({Renderer(MESH_SPHERE, "#2f8f3a", V3(3, 1.4, 3))});
      extras.push_back(trunk);
      extras.push_back(leaves);
    }
    out.push_back(Block("Island " + std::to_string(index++), x, z, w, h, d, "#e8d49a", extras));
  }
  return out;
}

// =============================================================================
// [SECTION] Edge
// =============================================================================

// How one biome closes its square: a wall of `thickness` x `height` metres just
// outside the bounds on every side, and what lies beyond.
struct EdgeStyle {
  const char* name;     // "Wall" or "Shore"
  double thickness, height;
  const char* color;
  const char* topColor;  // the coping of a wall, the grass of a bank
  const char* apron;     // the land beyond
};
constexpr EdgeStyle CITY_EDGE = {"Wall", 1.5, 3, "#8c7b6b", "#6b5d50", "#7fa36a"};
constexpr EdgeStyle WATER_EDGE = {"Shore", 6, 1.2, "#e8d49a", "#5fae4f", "#6f9e58"};

// Four blocks on the buildings layer, so the camera sees through them, the
// navigation mesh ends at them and every body, flock step and member's walk
// stops at them. North and south run the full width, corners included.
Json Walls(const EdgeStyle& e) {
  Json out = Json::array();
  const double mid = BOUND + e.thickness / 2;
  const double full = 2 * (BOUND + e.thickness), inner = 2 * BOUND;
  struct Side {
    const char* name;
    double x, z, w, d;
  };
  const Side sides[] = {{"North", 0, mid, full, e.thickness},
                        {"South", 0, -mid, full, e.thickness},
                        {"East", mid, 0, e.thickness, inner},
                        {"West", -mid, 0, e.thickness, inner}};
  for (const Side& s : sides) {
    Json top = Node("Top", V3(0, e.height / 2 + 0.15, 0));
    const double inset = std::string(e.name) == "Shore" ? 2 : -0.2;  // grass kept off the beach, coping over the edge
    top["components"] = Json::array(
        {Renderer(MESH_CUBE, e.topColor, V3(std::max(s.w - inset, 0.5), 0.3, std::max(s.d - inset, 0.5)))});
    out.push_back(Block(std::string(e.name) + " " + s.name, s.x, s.z, s.w, e.height, s.d, e.color,
                        Json::array({top})));
  }
  return out;
}

// The land beyond the walls, a little below the playing ground; nothing stands on it.
Json Apron(const EdgeStyle& e) {
  Json a = Node("Beyond", V3(0, -0.05, 0));
  a["components"] = Json::array({Renderer(MESH_PLANE, e.apron, V3(APRON_SIZE, 1, APRON_SIZE))});
  return a;
}

Json Edge(const EdgeStyle& e) {
  Json walls = Walls(e);
  walls.push_back(Apron(e));
  return walls;
}

// =============================================================================
// [SECTION] Herds
// =============================================================================

// How many neutral followers of each value a map starts with: mostly small ones.
struct Share {
  int value;
  int count;
};
constexpr Share FOLLOWERS[] = {{1, 80}, {2, 25}, {3, 15}, {5, 10}};
constexpr double FOLLOWER_SPACING = 1.5;  // keeps bodies from starting inside each other [m]

// Followers on the lanes, away from the parked cars at the kerbs; `kind` is
// "Dinos/Follower" or "Dinos/Swimmer".
Json Followers(Rng& rng, const std::string& kind) {
  std::vector<int> values;
  for (const Share& s : FOLLOWERS) values.insert(values.end(), s.count, s.value);
  for (size_t i = values.size(); i > 1; --i) std::swap(values[i - 1], values[rng.Below(static_cast<int>(i))]);

  Json out = Json::array();
  std::vector<std::pair<double, double>> placed;
  for (size_t n = 0; n < values.size(); ++n) {
    double x = 0, z = 0;
    for (;;) {
      const double lane = LANES[rng.Below(LANE_COUNT)];
      const double along = rng.Range(-BOUND + 5, BOUND - 5);
      const double across = lane + rng.Range(-2, 2);
      const bool alongZ = rng.Chance(0.5);
      x = alongZ ? across : along;
      z = alongZ ? along : across;
      x = std::round(x * 100) / 100;
      z = std::round(z * 100) / 100;
      const bool free = std::none_of(placed.begin(), placed.end(), [&](const auto& p) {
        // Squared, so no library rounding can move a follower between machines.
        const double dx = p.first - x, dz = p.second - z;
        return dx * dx + dz * dz < FOLLOWER_SPACING * FOLLOWER_SPACING;
      });
      if (free) break;
    }
    placed.emplace_back(x, z);
    const double yaw = std::round(rng.Range(0, 360));
    out.push_back(Copy(kind + std::to_string(values[n]), "Follower " + std::to_string(n), V3(x, 0, z), yaw));
  }
  return out;
}

// =============================================================================
// [SECTION] Maps
// =============================================================================

Json Markers() {
  Json out = Json::array();
  for (double a : WAYPOINT_LINES)
    for (double b : WAYPOINT_LINES) {
      Json w = Node("WayPoint " + std::to_string(out.size()), V3(a, 0, b));
      w["components"] = Json::array({Json{{"type", "WayPoint"}}});
      out.push_back(w);
    }
  return out;
}

Json Bounds() {
  return Json::array({Node("XMin", V3(-BOUND, 0, 0)), Node("XMax", V3(BOUND, 0, 0)), Node("ZMin", V3(0, 0, -BOUND)),
                      Node("ZMax", V3(0, 0, BOUND))});
}

Json Ref(const std::string& path) { return Json{{"object", path}}; }
Json TemplateRef(const std::string& path) { return Json{{"template", path}}; }

enum class Biome { City, Water };

// How levels keep growing harder once the rival count stops growing at level 8:
// rivals start bigger and the dragon grows faster, a step each level.
constexpr int TUNING_FROM_LEVEL = 9;
constexpr int TUNING_RIVAL_VALUE_STEP = 4;
constexpr int TUNING_DRAGON_VALUE_STEP = 0;

Json Tuning() {
  Json t;
  t["type"] = "LevelTuning";
  t["fromLevel"] = TUNING_FROM_LEVEL;
  t["rivalValueStep"] = TUNING_RIVAL_VALUE_STEP;
  t["dragonValueStep"] = TUNING_DRAGON_VALUE_STEP;
  return t;
}

struct MapFile {
  std::string path;  // resource path, "Maps/Map0"
  Biome biome;
  std::string followers;  // template prefix of the neutral dinosaurs
};

const std::vector<MapFile>& Files() {
  static const std::vector<MapFile> files = {
      {"Maps/Map0", Biome::City, "Dinos/Follower"},
      {"Maps/Map1", Biome::Water, "Dinos/Swimmer"},
      // The A/B sample "force-water-city-dinos": water dinosaurs in the city too.
      {"MapsAB/Map0", Biome::City, "Dinos/Swimmer"},
      {"MapsAB/Map1", Biome::Water, "Dinos/Swimmer"},
  };
  return files;
}

Json MakeMap(const MapFile& file) {
  // One seed per biome: the A/B city has the same streets as the normal one.
  Rng rng(file.biome == Biome::City ? 0xC17Au : 0x3A7E5u);

  Json map;
  map["type"] = "Map";
  map["_xMinTrans"] = Ref("Bounds/XMin");
  map["_xMaxTrans"] = Ref("Bounds/XMax");
  map["_zMinTrans"] = Ref("Bounds/ZMin");
  map["_zMaxTrans"] = Ref("Bounds/ZMax");
  map["_dragonSpawn"] = Ref("DragonSpawn");
  map["_dragons"] = Json::array({TemplateRef("Dragons/DragonFire"), TemplateRef("Dragons/DragonFrost")});
  Json spawn;
  spawn["type"] = "LeaderSpawn";
  spawn["_prefabToSpawn"] = Json::array({TemplateRef("Leaders/LeaderLand"), TemplateRef("Leaders/LeaderWater")});
  Json nav;
  nav["type"] = "NavMeshSurface";
  nav["center"] = V3(0, 0, 0);
  // The mesh ends at the walls: nothing walkable lies outside them.
  nav["size"] = V2(2 * BOUND, 2 * BOUND);
  nav["obstacleLayers"] = 1 << LAYER_BUILDINGS;
  nav["cacheKey"] = file.path;
  // The crowd steers only the agents within this of the camera's focus; the
  // rest walk the corners of their paths, and the crowd needs slots for the near ones only.
  nav["crowdRange"] = 40;
  nav["maxAgents"] = 2048;

  Json children = Json::array();
  if (file.biome == Biome::City) {
    children.push_back(Ground("#9aa39a", 0));
    children.push_back(Group("Streets", Streets()));
    children.push_back(Square());
    children.push_back(Group("Buildings", Buildings(rng)));
    children.push_back(Group("Cars", Cars(rng)));
    children.push_back(Group("Edge", Edge(CITY_EDGE)));
  } else {
    children.push_back(Ground("#3b8fd4", 0.1));
    children.push_back(Group("Islands", Islands(rng)));
    children.push_back(Group("Edge", Edge(WATER_EDGE)));
  }
  children.push_back(Group("WayPoints", Markers()));
  children.push_back(Group("Followers", Followers(rng, file.followers)));
  children.push_back(Node("DragonSpawn", V3(DRAGON_SPAWN[0], DRAGON_SPAWN[1], DRAGON_SPAWN[2])));
  children.push_back(Group("Bounds", Bounds()));

  Json root;
  root["name"] = file.path.substr(file.path.rfind('/') + 1);
  root["components"] = Json::array({map, Json{{"type", "WayPoints"}}, Tuning(), spawn, nav});
  // Among the islands a leader starting at three times its count ends every
  // fight before the herds have formed: the water maps offer invincibility only.
  if (file.biome == Biome::Water)
    root["components"].push_back(Json{{"type", "ExcludeBonus"}, {"bonuses", Json::array({"Giant"})}});
  root["children"] = std::move(children);
  return root;
}

// =============================================================================
// [SECTION] Output
// =============================================================================

// Objects with children open up, one key a line; everything else (components,
// leaf objects) stays on one line, so a change to one building is a one-line diff.
void Emit(const Json& j, int indent, std::string& out) {
  const std::string pad(indent, ' ');
  if (!j.is_object() || !j.contains("children")) {
    out += j.dump();
    return;
  }
  out += "{\n";
  bool first = true;
  for (auto it = j.begin(); it != j.end(); ++it) {
    if (!first) out += ",\n";
    first = false;
    out += pad + "  " + Json(it.key()).dump() + ": ";
    const bool list = it.key() == "children" || it.key() == "components";
    if (!list) {
      out += it.value().dump();
      continue;
    }
    out += "[\n";
    for (size_t i = 0; i < it.value().size(); ++i) {
      out += pad + "    ";
      Emit(it.value()[i], indent + 4, out);
      out += i + 1 < it.value().size() ? ",\n" : "\n";
    }
    out += pad + "  ]";
  }
  out += "\n" + pad + "}";
}

std::string Text(const MapFile& file) {
  std::string out;
  Emit(MakeMap(file), 0, out);
  return out + "\n";
}

std::string ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

int Write(const fs::path& data) {
  int failures = 0;
  for (const MapFile& f : Files()) {
    const fs::path file = data / (f.path + ".json");
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    std::ofstream o(file, std::ios::binary);
    const std::string text = Text(f);
    o << text;
    o.close();
    if (!o) {
      std::fprintf(stderr, "dinoherd_map_gen: cannot write %s\n", file.c_str());
      ++failures;
      continue;
    }
    std::printf("%-40s %7zu bytes\n", file.c_str(), text.size());
  }
  return failures ? 1 : 0;
}

// Compares every map with the committed file; maps in the folders that the
// generator does not make count as differences too (the game counts them).
int Check(const fs::path& data) {
  int differences = 0;
  for (const MapFile& f : Files()) {
    const fs::path file = data / (f.path + ".json");
    if (!fs::exists(file)) {
      std::fprintf(stderr, "missing: %s\n", file.c_str());
      ++differences;
    } else if (ReadBytes(file) != Text(f)) {
      std::fprintf(stderr, "differs from the generator's output: %s\n", file.c_str());
      ++differences;
    }
  }
  std::error_code ec;
  for (const char* folder : {"Maps", "MapsAB"})
    for (const auto& entry : fs::directory_iterator(data / folder, ec)) {
      if (entry.path().extension() != ".json") continue;
      const std::string path = std::string(folder) + "/" + entry.path().stem().string();
      const bool made = std::any_of(Files().begin(), Files().end(), [&](const MapFile& f) { return f.path == path; });
      if (!made) {
        std::fprintf(stderr, "not made by the generator: %s\n", entry.path().c_str());
        ++differences;
      }
    }
  if (differences) std::fprintf(stderr, "rerun: dinoherd_map_gen %s\n", data.c_str());
  return differences ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string first = argc > 1 ? argv[1] : "";
  if (argc == 3 && first == "--check") return Check(argv[2]);
  if (argc != 2 || first == "--help" || first == "-h" || first == "--check") {
    std::fprintf(stderr, "usage: dinoherd_map_gen DATA_DIR | --check DATA_DIR | --list\n");
    return 2;
  }
  if (first == "--list") {
    for (const MapFile& f : Files()) std::printf("%s\n", f.path.c_str());
    return 0;
  }
  return Write(argv[1]);
}
