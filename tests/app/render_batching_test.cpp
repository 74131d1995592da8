// The window's renderer under Xvfb: the same seeded frame drawn with batching
// (instanced calls by mesh kind, culling, far meshes) and without (one call per
// shape, everything at full detail) must look the same, with far fewer calls.
#include <gtest/gtest.h>

#include "shell_command.h"
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#if __has_include(<stb_image.h>)
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
#define DINOHERD_HAVE_STB_IMAGE 1
#endif

namespace fs = std::filesystem;

#ifdef DINOHERD_HAVE_STB_IMAGE
namespace {

using shell_test::OnPath;
using shell_test::Quote;

struct Shot {
  int w = 0, h = 0;
  unsigned char* px = nullptr;
  int drawCalls = -1, shapes = -1;
  std::string log;
  ~Shot() { stbi_image_free(px); }
};

// Frame 150 of a seeded autoplayed level (the first herds under way), as the window draws it.
void Take(const fs::path& dir, const std::string& name, bool batching, Shot& shot) {
  const std::string png = (dir / (name + ".png")).string(), log = (dir / (name + ".log")).string();
  const std::string cmd = shell_test::WindowRun(DINOHERD_BINARY) + " --autoplay --frames 150 --seed 5 --screenshot " +
                          Quote(png) + " --prefs " + Quote((dir / (name + ".sqlite")).string()) +
                          (batching ? "" : " --no-batching") + " >" + Quote(log) + " 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << "see " << log;
  std::ifstream in(log);
  shot.log.assign(std::istreambuf_iterator<char>(in), {});
  std::smatch m;
  if (std::regex_search(shot.log, m, std::regex(R"(renderer: (\d+) draw calls, (\d+) shapes)"))) {
    shot.drawCalls = std::stoi(m[1]);
    shot.shapes = std::stoi(m[2]);
  }
  int channels = 0;
  shot.px = stbi_load(png.c_str(), &shot.w, &shot.h, &channels, 4);
  ASSERT_TRUE(shot.px) << png;
}

}  // namespace

TEST(Window, BatchingDrawsTheSamePictureWithCallsPerKindNotPerShape) {
  if (!OnPath("xvfb-run")) GTEST_SKIP() << "no xvfb-run on this machine";
  const fs::path dir = fs::temp_directory_path() / ("dinoherd_batching_" + std::to_string(getpid()));
  fs::create_directories(dir);
  Shot plain, batched;
  ASSERT_NO_FATAL_FAILURE(Take(dir, "plain", false, plain));
  ASSERT_NO_FATAL_FAILURE(Take(dir, "batched", true, batched));
  ASSERT_EQ(plain.w, batched.w);
  ASSERT_EQ(plain.h, batched.h);

  // A frame worth comparing: a scene, not one flat colour.
  const size_t pixels = static_cast<size_t>(plain.w) * static_cast<size_t>(plain.h);
  double sum = 0, sq = 0;
  size_t close = 0;
  for (size_t i = 0; i < pixels; ++i) {
    const unsigned char* a = plain.px + i * 4;
    const unsigned char* b = batched.px + i * 4;
    const double lum = 0.3 * a[0] + 0.59 * a[1] + 0.11 * a[2];
    sum += lum;
    sq += lum * lum;
    int worst = 0;
    for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(a[c] - b[c]));
    close += worst <= 8;
  }
  const double mean = sum / static_cast<double>(pixels);
  EXPECT_GT(std::sqrt(sq / static_cast<double>(pixels) - mean * mean), 10.0) << "the frame is nearly uniform";
  EXPECT_GE(static_cast<double>(close), 0.99 * static_cast<double>(pixels))
      << "pixels within 8 of the unbatched picture: " << close << " of " << pixels << " (see " << dir << ")";

  // Unbatched, every shape is a call; batched, a call per mesh kind and detail
  // (a few dozen at most), however many dinosaurs there are.
  ASSERT_GT(plain.shapes, 500) << plain.log;
  EXPECT_EQ(plain.drawCalls, plain.shapes) << plain.log;
  ASSERT_GT(batched.drawCalls, 0) << batched.log;
  EXPECT_LE(batched.drawCalls, 30) << batched.log;
  if (!HasFailure()) {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
}
#endif  // DINOHERD_HAVE_STB_IMAGE
