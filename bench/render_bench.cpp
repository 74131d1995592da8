// The window's frame: the crowded level of crowded_level.h drawn by the game's
// own renderer and UI drawer in a real SDL window with OpenGL, as the desktop
// game draws it. Needs a display; under Xvfb Mesa's software rasteriser draws:
//
//   xvfb-run -a -s '-screen 0 1280x720x24' taskset -c 2 build/bench/dinoherd_bench
//       --benchmark_filter=BM_RenderFrame      (one line)
//
// BM_RenderFrame/N steps the level (the autoplayer steering) and draws it for
// 300 frames of 1280 × 720 with the F3 overlay on, from the game's camera;
// BM_RenderFrameOverview/N from high over the city, nearly all of it in view
// (60 frames).
// Counters, per frame:
//   renderer_cpu_ms  the renderer's own work on the main thread (gathering,
//                    culling, grouping, instance data, buffer uploads, state):
//                    thread CPU time of GlRenderer::Render minus the time inside
//                    its draw calls, so neither the rasteriser's worker threads
//                    nor its vertex stage (which Mesa runs inside the call) count
//   draw_calls       scene and UI draw calls
//   frame_ms         the whole frame: game step, drawing, glFinish and swap
//   step_ms, draw_ms (inside the draw calls), instances, culled, far,
//   list_reads_% (frames that read the renderer list again: one was enabled or disabled)
// DINOHERD_RENDER_SHOT=FILE writes a PNG of one more frame after each case
// (FILE with the case's N, and "overview", before the extension).
#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <imgui.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "crowded_level.h"
#include "desktop/gl_renderer.h"
#include "desktop/screenshot.h"
#include "desktop/stats_overlay.h"
#include "desktop/ui_drawer.h"
#include "engine/input/screen.h"
#include "engine/render/camera.h"

namespace {

using namespace crowded_level;

constexpr int WIDTH = 1280, HEIGHT = 720;

// An SDL window with an OpenGL 3.3 core context and ImGui on it; `error` says
// why there is none (no display, no OpenGL).
struct BenchWindow {
  SDL_Window* window = nullptr;
  SDL_GLContext gl = nullptr;
  bool imgui = false;
  std::string error;

  BenchWindow() {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
      error = std::string("no display (") + SDL_GetError() + "): run under xvfb-run";
      return;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    window = SDL_CreateWindow("dinoherd bench", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, WIDTH, HEIGHT,
                              SDL_WINDOW_OPENGL);
    if (window) gl = SDL_GL_CreateContext(window);
    if (!gl) {
      error = std::string("no OpenGL 3.3 window: ") + SDL_GetError();
      return;
    }
    SDL_GL_SetSwapInterval(0);
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;
    ImGui_ImplSDL2_InitForOpenGL(window, gl);
    ImGui_ImplOpenGL3_Init("#version 330 core");
    imgui = true;
  }
  ~BenchWindow() {
    if (imgui) {
      ImGui_ImplOpenGL3_Shutdown();
      ImGui_ImplSDL2_Shutdown();
      ImGui::DestroyContext();
    }
    if (gl) SDL_GL_DeleteContext(gl);
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
  }
};

double MsSince(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

// `overview`: the camera is lifted over the city after every step so that
// nearly the whole map is in view (the renderer's worst case) instead of the
// game camera's close view of the player's herd.
void RenderFrames(benchmark::State& state, bool overview) {
  const int target = static_cast<int>(state.range(0));
  BenchWindow win;
  if (!win.error.empty()) return state.SkipWithError(win.error.c_str());
  std::string error;
  auto app = BootHeadless(1, error);
  if (!app) return state.SkipWithError(error.c_str());
  engine::World& world = app->GetWorld();
  world.GetSystem<engine::Screen>().SetSize(WIDTH, HEIGHT);
  Autoplayer bot(world);
  if (!RaiseLevel(CROWDED_LEVEL)) return state.SkipWithError("cannot raise the stored level");
  if (!StartLevel(*app, bot)) return state.SkipWithError("no level started from the home menu");
  if (error = Populate(world, target, Crowd::EightHerds); !error.empty()) return state.SkipWithError(error.c_str());

  GlRenderer renderer;
  if (!renderer.Init()) return state.SkipWithError("the renderer did not start (see the log)");
  UiDrawer uiDrawer;
  uiDrawer.LoadFont();
  StatsOverlay overlay;
  overlay.Show(true);

  double stepMs = 0, cpuMs = 0, drawMs = 0, frameMs = 0, lastFrameMs = 0;
  long frames = 0, rebuilds = 0, drawCalls = 0, instances = 0, culled = 0, simplified = 0;
  auto frame = [&](const std::string& shot = "") {
    const auto start = std::chrono::steady_clock::now();
    bot.BeforeFrame();
    world.Step(FRAME);
    bot.AfterFrame();
    const double step = MsSince(start);
    if (engine::Camera* cam = engine::Camera::Main(world); cam && overview) {
      cam->GetTransform().SetPosition({0.0f, 150.0f, -165.0f});
      cam->GetTransform().LookAt({0.0f, 0.0f, -10.0f});
    }
    renderer.Render(world, WIDTH, HEIGHT);
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    uiDrawer.Draw(world, WIDTH, HEIGHT);
    overlay.Draw(renderer.Stats(), lastFrameMs / 1000.0);
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    overlay.CountUi(ImGui::GetDrawData());
    glFinish();
    if (!shot.empty()) WriteScreenshot(shot, WIDTH, HEIGHT);
    SDL_GL_SwapWindow(win.window);
    SDL_PumpEvents();
    lastFrameMs = MsSince(start);
    return step;
  };
  // The level warms up as BM_Frame's does; the renderer needs only a few frames.
  for (int i = 0; i < WARMUP_FRAMES; ++i) {
    if (i + 10 < WARMUP_FRAMES) {
      bot.BeforeFrame();
      world.Step(FRAME);
      bot.AfterFrame();
    } else {
      frame();
    }
  }

  for (auto _ : state) {
    stepMs += frame();
    frameMs += lastFrameMs;
    const RenderStats& s = renderer.Stats();
    cpuMs += s.cpuMs;
    drawMs += s.drawMs;
    drawCalls += s.drawCalls + StatsOverlay::DrawCallsOf(ImGui::GetDrawData());
    instances += s.instances;
    culled += s.culled;
    simplified += s.simplified;
    rebuilds += s.listRebuilt;
    ++frames;
  }
  const double n = frames ? static_cast<double>(frames) : 1.0;
  state.counters["renderer_cpu_ms"] = cpuMs / n;
  state.counters["draw_calls"] = static_cast<double>(drawCalls) / n;
  state.counters["frame_ms"] = frameMs / n;
  state.counters["step_ms"] = stepMs / n;
  state.counters["draw_ms"] = drawMs / n;
  state.counters["instances"] = static_cast<double>(instances) / n;
  state.counters["culled"] = static_cast<double>(culled) / n;
  state.counters["far"] = static_cast<double>(simplified) / n;
  state.counters["list_reads_%"] = 100.0 * static_cast<double>(rebuilds) / n;
  state.counters["dinos"] = CountDinos(world);
  if (const char* shot = std::getenv("DINOHERD_RENDER_SHOT"); shot && *shot) {
    std::string path = shot;
    const size_t dot = path.rfind('.');
    path.insert(dot == std::string::npos ? path.size() : dot,
                (overview ? "_overview_" : "_") + std::to_string(target));
    frame(path);
  }
  renderer.Shutdown();
  app->Quit();
}
void BM_RenderFrame(benchmark::State& state) { RenderFrames(state, false); }
void BM_RenderFrameOverview(benchmark::State& state) { RenderFrames(state, true); }
BENCHMARK(BM_RenderFrame)->Arg(500)->Arg(2000)->Arg(10000)->Iterations(300)->Unit(benchmark::kMillisecond);
// Fewer frames: the software rasteriser takes seconds over a whole city of 10,000.
BENCHMARK(BM_RenderFrameOverview)->Arg(2000)->Arg(10000)->Iterations(60)->Unit(benchmark::kMillisecond);

}  // namespace
