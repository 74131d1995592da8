/*
 * Builds the unit shapes as vertex and index lists on the CPU and uploads each to its own vertex
 * array. The flat shapes are put together from quads; the round ones come from Revolve, which
 * turns a profile of rows around y, in a full and a far level of detail. Triangles are wound
 * counter-clockwise seen from outside, which the renderer's back-face culling relies on. Bounds
 * describes the same geometry by hand and has to change with it.
 */
#include "desktop/gl_meshes.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Six packed floats; Upload's stride and its normal offset of three floats depend on this layout.
struct Vertex {
  float px, py, pz, nx, ny, nz;
};

struct MeshData {
  std::vector<Vertex> v;
  std::vector<unsigned> i;
  // Corners must run counter-clockwise as seen from the side `n` points to. The quad becomes
  // triangles a-b-c and a-c-d; a second quad starts at base 4 and adds 4, 5, 6, 4, 6, 7. Vertices
  // are not shared between quads, so each face keeps its own flat normal.
  void Quad(const engine::Vec3& a, const engine::Vec3& b, const engine::Vec3& c, const engine::Vec3& d,
            const engine::Vec3& n) {
    const unsigned base = static_cast<unsigned>(v.size());
    for (const auto& p : {a, b, c, d}) v.push_back({p.x, p.y, p.z, n.x, n.y, n.z});
    i.insert(i.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  }
};

MeshData Cube() {
  MeshData m;
  const float h = 0.5f;
  using V = engine::Vec3;
  m.Quad(V(-h, -h, h), V(h, -h, h), V(h, h, h), V(-h, h, h), V(0, 0, 1));
  m.Quad(V(h, -h, -h), V(-h, -h, -h), V(-h, h, -h), V(h, h, -h), V(0, 0, -1));
  m.Quad(V(h, -h, h), V(h, -h, -h), V(h, h, -h), V(h, h, h), V(1, 0, 0));
  m.Quad(V(-h, -h, -h), V(-h, -h, h), V(-h, h, h), V(-h, h, -h), V(-1, 0, 0));
  m.Quad(V(-h, h, h), V(h, h, h), V(h, h, -h), V(-h, h, -h), V(0, 1, 0));
  m.Quad(V(-h, -h, -h), V(h, -h, -h), V(h, -h, h), V(-h, -h, h), V(0, -1, 0));
  return m;
}

// A surface of revolution around y: `profile` gives (radius, y, normal r, normal y) rows.
MeshData Revolve(const std::vector<std::array<float, 4>>& profile, int segments) {
  MeshData m;
  for (const auto& row : profile) {
    // The last vertex repeats the first one's angle to close the ring, so a row has segments + 1
    // vertices. The full sphere has 13 rows of 21, or 273 vertices.
    for (int s = 0; s <= segments; ++s) {
      const float a = 2.0f * static_cast<float>(M_PI) * static_cast<float>(s) / static_cast<float>(segments);
      const float c = std::cos(a), sn = std::sin(a);
      m.v.push_back({row[0] * c, row[1], row[0] * sn, row[2] * c, row[3], row[2] * sn});
    }
  }
  const unsigned ring = static_cast<unsigned>(segments + 1);
  for (unsigned r = 0; r + 1 < profile.size(); ++r) {
    for (unsigned s = 0; s < static_cast<unsigned>(segments); ++s) {
      const unsigned a = r * ring + s, b = a + 1, c = a + ring, d = c + 1;
      // This order faces outward only if the profile rows run from low y to high y.
      m.i.insert(m.i.end(), {a, c, b, b, c, d});
    }
  }
  return m;
}

std::vector<std::array<float, 4>> HemisphereRows(float yCentre, bool top, int rows) {
  std::vector<std::array<float, 4>> out;
  for (int k = 0; k <= rows; ++k) {
    const float t = static_cast<float>(k) / static_cast<float>(rows);
    // The angle above or below the equator. The lower half starts at its pole and ends at the
    // equator; the upper half starts at the equator and is reversed below, so both return pole
    // first. `rows` must be at least 1, or t divides zero by zero.
    const float phi = top ? t * static_cast<float>(M_PI) / 2 : (1 - t) * static_cast<float>(M_PI) / 2;
    const float r = std::cos(phi), y = std::sin(phi) * (top ? 1.0f : -1.0f);
    out.push_back({0.5f * r, yCentre + 0.5f * y, r, y});
  }
  if (top) std::reverse(out.begin(), out.end());
  return out;
}

// Detail of the round shapes: segments around y, rows from pole to pole.
struct Detail {
  int segments, rows;
};
constexpr Detail kFull{20, 12}, kFar{8, 4};

MeshData Sphere(Detail d) {
  std::vector<std::array<float, 4>> rows;
  for (int k = 0; k <= d.rows; ++k) {
    // Runs from -90 to +90 degrees, so the rows rise from the bottom pole to the top one as
    // Revolve needs.
    const float phi = static_cast<float>(M_PI) * (static_cast<float>(k) / static_cast<float>(d.rows) - 0.5f);
    rows.push_back({0.5f * std::cos(phi), 0.5f * std::sin(phi), std::cos(phi), std::sin(phi)});
  }
  return Revolve(rows, d.segments);
}

MeshData Capsule(Detail d) {
  auto rows = HemisphereRows(-0.5f, false, d.rows / 2);
  auto top = HemisphereRows(0.5f, true, d.rows / 2);
  // Turns the upper half back to equator first, so the joined rows rise from y = -1 to 1. The gap
  // between the equators at -0.5 and 0.5 becomes the straight side.
  std::reverse(top.begin(), top.end());
  rows.insert(rows.end(), top.begin(), top.end());
  return Revolve(rows, d.segments);
}

MeshData Cylinder(Detail d) {
  const int n = d.segments;
  MeshData m = Revolve({{0.5f, -1.0f, 1, 0}, {0.5f, 1.0f, 1, 0}}, n);
  // The caps get vertices of their own, because the side's rim vertices have normals that point
  // outward rather than up or down.
  for (float y : {-1.0f, 1.0f}) {
    const unsigned centre = static_cast<unsigned>(m.v.size());
    const float ny = y > 0 ? 1.0f : -1.0f;
    m.v.push_back({0, y, 0, 0, ny, 0});
    for (int s = 0; s <= n; ++s) {
      const float a = 2.0f * static_cast<float>(M_PI) * static_cast<float>(s) / static_cast<float>(n);
      m.v.push_back({0.5f * std::cos(a), y, 0.5f * std::sin(a), 0, ny, 0});
    }
    for (unsigned s = 0; s < static_cast<unsigned>(n); ++s) {
      // Seen from above the ring runs clockwise, so the top cap swaps its two rim vertices to face
      // up, while the bottom keeps the order to face down.
      if (y > 0) {
        m.i.insert(m.i.end(), {centre, centre + 2 + s, centre + 1 + s});
      } else {
        m.i.insert(m.i.end(), {centre, centre + 1 + s, centre + 2 + s});
      }
    }
  }
  return m;
}

MeshData Cone(Detail d) {
  // The side falls 1 m over a radius of 0.5 m, so its normal is (1, 0.5) divided by √1.25, about
  // (0.894, 0.447). Only the slanted side is built.
  const float slope = 0.5f / std::sqrt(1.25f);
  return Revolve({{0.5f, 0.0f, 1.0f / std::sqrt(1.25f), slope}, {0.0f, 1.0f, 1.0f / std::sqrt(1.25f), slope}},
                 d.segments);
}

MeshData Plane() {
  MeshData m;
  m.Quad({-0.5f, 0, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0, -0.5f}, {-0.5f, 0, -0.5f}, {0, 1, 0});
  return m;
}

GlMesh Upload(const MeshData& d) {
  GlMesh g;
  glGenVertexArrays(1, &g.vao);
  glBindVertexArray(g.vao);
  glGenBuffers(1, &g.vbo);
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(d.v.size() * sizeof(Vertex)), d.v.data(), GL_STATIC_DRAW);
  glGenBuffers(1, &g.ebo);
  // The element buffer binding is stored in the bound vertex array, so it must happen while g.vao
  // is bound and stay in place until that is unbound.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(d.i.size() * sizeof(unsigned)), d.i.data(),
               GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  // Records the vertex buffer bound now, so the renderer can later bind its instance buffer for
  // other attributes without disturbing this one.
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(3 * sizeof(float)));
  glBindVertexArray(0);
  g.indexCount = static_cast<int>(d.i.size());
  return g;
}

}  // namespace

// Needs a current OpenGL context. Cube and plane get no far mesh; their far entry keeps vao 0,
// which makes Get fall back to the full one.
bool GlMeshes::Create() {
  using engine::MeshShape;
  auto set = [this](MeshShape shape, const MeshData& full, const MeshData* far) {
    _full[Index(shape)] = Upload(full);
    if (far) _far[Index(shape)] = Upload(*far);
  };
  set(MeshShape::Cube, Cube(), nullptr);
  set(MeshShape::Plane, Plane(), nullptr);
  const MeshData sphere = Sphere(kFar), capsule = Capsule(kFar), cylinder = Cylinder(kFar), cone = Cone(kFar);
  set(MeshShape::Sphere, Sphere(kFull), &sphere);
  set(MeshShape::Capsule, Capsule(kFull), &capsule);
  set(MeshShape::Cylinder, Cylinder(kFull), &cylinder);
  set(MeshShape::Cone, Cone(kFull), &cone);
  return glGetError() == GL_NO_ERROR;
}

void GlMeshes::Destroy() {
  for (auto* list : {&_full, &_far}) {
    for (auto& m : *list) {
      if (!m.vao) continue;
      glDeleteBuffers(1, &m.vbo);
      glDeleteBuffers(1, &m.ebo);
      glDeleteVertexArrays(1, &m.vao);
      // Clearing the entry makes a second call skip it.
      m = {};
    }
  }
}

ShapeBounds GlMeshes::Bounds(engine::MeshShape shape) {
  using engine::MeshShape;
  switch (shape) {
    case MeshShape::Capsule:
    case MeshShape::Cylinder: return {{0.0f, 0.0f, 0.0f}, {0.5f, 1.0f, 0.5f}};
    case MeshShape::Plane: return {{0.0f, 0.0f, 0.0f}, {0.5f, 0.0f, 0.5f}};
    // The cone stands on y = 0 and reaches 1, so its box is centred at 0.5, unlike the other
    // shapes, which are centred on the origin.
    case MeshShape::Cone: return {{0.0f, 0.5f, 0.0f}, {0.5f, 0.5f, 0.5f}};
    // The default box, 0.5 to each side of the origin, fits cube and sphere, and also an unknown
    // shape, since Index turns that into a cube.
    default: return {};
  }
}
