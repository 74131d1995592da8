// The game in a real window under Xvfb, driven by scripted key presses that
// take the same way through the event loop as the keyboard's.
#include <gtest/gtest.h>

#include "shell_command.h"
#include <stb_image.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using shell_test::Quote;

struct Scratch {
  Scratch() : path(fs::temp_directory_path() / ("dinoherd_window_" + std::to_string(getpid()))) {
    fs::create_directories(path);
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  std::string operator/(const std::string& name) const { return (path / name).string(); }
  fs::path path;
};

// Runs the game in a small window; the exit code, or -1.
int RunWindow(const Scratch& dir, const std::vector<std::string>& args) {
  std::string cmd =
      shell_test::WindowRun(DINOHERD_BINARY, 60) + " --window 480x270 --seed 3 --prefs " + Quote(dir / "prefs.sqlite");
  for (const auto& a : args) cmd += " " + Quote(a);
  cmd += " >" + Quote(dir / "out.txt") + " 2>&1";
  const int status = std::system(cmd.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Picture {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  explicit Picture(const std::string& path) {
    int channels = 0;
    if (unsigned char* p = stbi_load(path.c_str(), &width, &height, &channels, 3)) {
      rgb.assign(p, p + static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
      stbi_image_free(p);
    }
  }
  const unsigned char* At(int x, int y) const {
    return &rgb[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3];
  }
  // Share of the pixels in [x0, x1) x [y0, y1) (rows from the top) within
  // `tolerance` of the colour.
  double Share(int x0, int y0, int x1, int y1, int r, int g, int b, int tolerance = 24) const {
    int hits = 0, all = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x, ++all) {
        const unsigned char* p = At(x, y);
        hits += std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance && std::abs(p[2] - b) <= tolerance;
      }
    return all ? static_cast<double>(hits) / all : 0.0;
  }
  double MeanBrightness(int y0, int y1) const {
    double sum = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = 0; x < width; ++x)
        for (int c = 0; c < 3; ++c) sum += At(x, y)[c];
    return sum / (3.0 * width * (y1 - y0));
  }
};

}  // namespace

TEST(DesktopWindow, EscAsksOnTheHomeScreenAndPausesALevel) {
  if (!shell_test::OnPath("xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed";
  Scratch dir;
  // Esc on the home screen asks (the game goes on), Esc again says no, Enter
  // presses PLAY, Esc in the level opens the pause menu.
  const std::string shot = dir / "pause.png";
  ASSERT_EQ(RunWindow(dir, {"--press", "Escape@3", "--press", "Escape@6", "--press", "Return@9", "--press",
                            "Escape@36", "--frames", "44", "--screenshot", shot}),
            0);
  const Picture p(shot);
  ASSERT_EQ(p.width, 480) << "no picture: the first Esc quit?";
  ASSERT_EQ(p.height, 270);
  // CONTINUE (820 x 260 reference pixels, 420 above the bottom, centred;
  // the menus scale with the height) in its green, over a darkened level.
  const double s = 270.0 / 2688.0;
  const int x0 = static_cast<int>(240 - 410 * s) + 2, x1 = static_cast<int>(240 + 410 * s) - 2;
  const int y1 = static_cast<int>(270 - 420 * s) - 2, y0 = static_cast<int>(270 - 680 * s) + 2;
  EXPECT_GT(p.Share(x0, y0, x1, y1, 0x3c, 0xc8, 0x5a), 0.5) << "the CONTINUE button";
  EXPECT_LT(p.MeanBrightness(0, 80), 70.0) << "the pause backdrop over the level";
}

TEST(DesktopWindow, EscThenEnterOnTheHomeScreenQuits) {
  if (!shell_test::OnPath("xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed";
  Scratch dir;
  const std::string shot = dir / "never.png";
  EXPECT_EQ(RunWindow(dir, {"--press", "Escape@3", "--press", "Return@6", "--frames", "120", "--screenshot", shot}), 0);
  EXPECT_FALSE(fs::exists(shot)) << "the game should have quit before frame 120";
}
