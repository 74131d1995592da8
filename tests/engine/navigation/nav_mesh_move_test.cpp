// The walkers' move over the mesh and their turn give the answers of Detour and
// std::remainder bit for bit, on flat ground, on slopes, along walls and across tiles.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "engine/navigation/detour_internal.h"
#include "nav_test_maps.h"

using engine::Vec3;

namespace {

// Detour's moveAlongSurface then getPolyHeight, as the walkers used them.
bool DetourMove(const dtNavMeshQuery& q, const dtQueryFilter& filter, dtPolyRef& ref, const Vec3& from,
                const Vec3& to, Vec3& out) {
  float result[3];
  dtPolyRef visited[16];
  int count = 0;
  if (dtStatusFailed(q.moveAlongSurface(ref, &from.x, &to.x, &filter, result, visited, &count, 16)) || count == 0)
    return false;
  ref = visited[count - 1];
  float h = result[1];
  if (dtStatusSucceed(q.getPolyHeight(ref, result, &h))) result[1] = h;
  out = Vec3(result[0], result[1], result[2]);
  return true;
}

bool SameBits(const Vec3& a, const Vec3& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

TEST(NavMeshMove, TheShortcutsGiveDetoursAnswerBitForBit) {
  // Flat ground with blocks, a raised flat floor and a ramp up to it (polygons
  // that are not flat), several tiles.
  engine::NavMeshBuildInput in = navtest::Ground(60.0f);
  for (int i = 0; i < 5; ++i)
    in.obstacles.push_back({Vec3(-20.0f + 9.0f * i, 2, -12.0f), Vec3(2, 2, 3), 20.0f * i});
  in.groundVertices = {Vec3(-10, 0.01f, 8), Vec3(10, 0.01f, 8), Vec3(10, 3, 20), Vec3(-10, 3, 20),
                       Vec3(-10, 3, 20),    Vec3(10, 3, 20),    Vec3(10, 3, 29), Vec3(-10, 3, 29)};
  in.groundIndices = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
  auto mesh = navtest::Build(in);
  ASSERT_TRUE(mesh);
  const engine::detail::NavMeshData& data = mesh->Data();
  engine::detail::DetourQueryPtr query(dtAllocNavMeshQuery());
  ASSERT_TRUE(query && dtStatusSucceed(query->init(data.mesh.get(), 2048)));
  dtQueryFilter filter;
  filter.setIncludeFlags(engine::detail::POLY_FLAG_WALK);

  std::mt19937 rng(7);
  std::uniform_real_distribution<float> coord(-31.0f, 31.0f), angle(0.0f, 6.2831853f), length(0.0f, 1.0f);
  int inside = 0, crossing = 0, flat = 0, sloped = 0, walled = 0;
  for (int i = 0; i < 20000; ++i) {
    const Vec3 probe(coord(rng), 1.5f, coord(rng));
    const float ext[3] = {2.0f, 4.0f, 2.0f};
    dtPolyRef start = 0;
    float onMesh[3];
    if (dtStatusFailed(query->findNearestPoly(&probe.x, ext, &filter, &start, onMesh)) || !start) continue;
    const Vec3 from(onMesh[0], onMesh[1], onMesh[2]);
    // Mostly walker steps (a few centimetres), some pushes and long moves into walls.
    const float reach = i % 10 == 0 ? 6.0f * length(rng) : 0.2f * length(rng);
    const float a = angle(rng);
    const Vec3 to = from + Vec3(std::sin(a), 0.0f, std::cos(a)) * reach;

    dtPolyRef refA = start, refB = start;
    Vec3 a0(0.0f), b0(0.0f);
    const bool okA = engine::detail::MoveAlongSurface(*query, data, filter, refA, from, to, a0);
    const bool okB = DetourMove(*query, filter, refB, from, to, b0);
    ASSERT_EQ(okA, okB) << i;
    if (!okA) continue;
    ASSERT_EQ(refA, refB) << i;
    ASSERT_TRUE(SameBits(a0, b0)) << i << ": (" << a0.x << ", " << a0.y << ", " << a0.z << ") against (" << b0.x
                                  << ", " << b0.y << ", " << b0.z << ")";
    (refA == start ? inside : crossing)++;
    (std::isnan(data.FlatHeight(refA)) ? sloped : flat)++;
    walled += navtest::Horizontal(a0, to) > 1e-3f;
  }
  // Every path of the shortcut was taken many times.
  EXPECT_GT(inside, 5000);
  EXPECT_GT(crossing, 500);
  EXPECT_GT(flat, 5000);
  EXPECT_GT(sloped, 500);
  EXPECT_GT(walled, 200);
}

TEST(NavMeshMove, TheTurnBetweenTwoYawsIsRemaindersBitForBit) {
  // Yaws as YawOf makes them, the extremes of atan2 included, and the half
  // turns where remainder rounds to even.
  std::vector<float> yaws = {0.0f, -0.0f, 180.0f, -180.0f, 90.0f, -90.0f, 179.99998f, -179.99998f};
  for (float r : {3.14159274f, -3.14159274f, 3.14159250f, -3.14159250f}) yaws.push_back(glm::degrees(r));
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> any(-3.14159274f, 3.14159274f);
  for (int i = 0; i < 2000; ++i) yaws.push_back(engine::YawOf(Vec3(std::sin(any(rng)), 0.0f, std::cos(any(rng)))));
  for (float current : yaws)
    for (float wanted : yaws) {
      const float ours = engine::detail::TurnBetween(current, wanted);
      const float theirs = std::remainder(wanted - current, 360.0f);
      ASSERT_EQ(std::memcmp(&ours, &theirs, sizeof ours), 0) << current << " to " << wanted << ": " << ours
                                                                 << " against " << theirs;
    }
}
