// The window under Xvfb: a staged level with a rival herd off screen to the
// right must show, in the rendered pixels, an arrow in that herd's colour at the
// right edge of the screen.
#include <gtest/gtest.h>

#include "shell_command.h"
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#if __has_include(<stb_image.h>)
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
#define DINOHERD_HAVE_STB_IMAGE 1
#endif

namespace fs = std::filesystem;

#ifdef DINOHERD_HAVE_STB_IMAGE
namespace {

using shell_test::OnPath;
using shell_test::Quote;

struct Picture {
  int w = 0, h = 0;
  unsigned char* px = nullptr;
  ~Picture() { stbi_image_free(px); }
  // Pixels within `tol` (per channel) of the colour, in columns [x0, x1).
  int Count(int x0, int x1, int r, int g, int b, int tol = 24) const {
    int n = 0;
    for (int y = 0; y < h; ++y)
      for (int x = x0; x < x1; ++x) {
        const unsigned char* p = px + (static_cast<size_t>(y) * w + x) * 4;
        n += std::abs(p[0] - r) <= tol && std::abs(p[1] - g) <= tol && std::abs(p[2] - b) <= tol;
      }
    return n;
  }
};

}  // namespace

TEST(Window, ARivalOffScreenToTheRightShowsAsAnArrowInItsColourAtTheRightEdge) {
  if (!OnPath("xvfb-run")) GTEST_SKIP() << "no xvfb-run on this machine";
  const fs::path dir = fs::temp_directory_path() / ("dinoherd_window_" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string shot = (dir / "rival_right.png").string();
  const std::string cmd = shell_test::WindowRun(DINOHERD_BINARY) +
                          " --stage rival-right --frames 60 --seed 3 --screenshot " + Quote(shot) + " --prefs " +
                          Quote((dir / "prefs.sqlite").string()) + " >" + Quote((dir / "log.txt").string()) + " 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << "see " << (dir / "log.txt");
  Picture pic;
  int channels = 0;
  pic.px = stbi_load(shot.c_str(), &pic.w, &pic.h, &channels, 4);
  ASSERT_TRUE(pic.px) << shot;
  ASSERT_EQ(pic.w, 1280);
  // The staged rival's colour, #9b59d0 (Stage::STAGE_RIVAL_COLOR).
  const int r = 0x9b, g = 0x59, b = 0xd0;
  const int edge = pic.Count(pic.w * 88 / 100, pic.w, r, g, b);
  const int left = pic.Count(0, pic.w * 12 / 100, r, g, b);
  EXPECT_GT(edge, 300) << "an arrow's worth of the rival's colour at the right edge";
  EXPECT_LT(left, edge / 10) << "and not at the left edge";
  // The HUD bar also shows the rival, in the same colour, near the top.
  EXPECT_GT(pic.Count(pic.w / 3, pic.w * 2 / 3, r, g, b), 300);
  std::error_code ec;
  fs::remove_all(dir, ec);
}
#endif  // DINOHERD_HAVE_STB_IMAGE
