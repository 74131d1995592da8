#include "desktop/desktop_app.h"

#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <epoxy/gl.h>
#include <imgui.h>

#include <string>

#include "desktop/gl_renderer.h"
#include "desktop/screenshot.h"
#include "engine/core/log.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

struct Window {
  SDL_Window* window = nullptr;
  SDL_GLContext gl = nullptr;
  ~Window() {
    if (gl) SDL_GL_DeleteContext(gl);
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
  }
};

}  // namespace

int RunDesktop(GameApp& app, const Options& options) {
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    engine::log::Error(std::string("dinoherd: no display (") + SDL_GetError() + "); run with --headless");
    return 1;
  }
  Window win;
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  win.window = SDL_CreateWindow("dinoherd", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1280, 720,
                                SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!win.window) {
    engine::log::Error(std::string("dinoherd: cannot open a window: ") + SDL_GetError());
    return 1;
  }
  win.gl = SDL_GL_CreateContext(win.window);
  if (!win.gl) {
    engine::log::Error(std::string("dinoherd: no OpenGL 3.3 context: ") + SDL_GetError());
    return 1;
  }
  SDL_GL_SetSwapInterval(options.screenshot.empty() ? 1 : 0);

  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGui::GetIO().IniFilename = nullptr;  // no imgui.ini next to the player's files
  ImGui::StyleColorsDark();
  ImGui_ImplSDL2_InitForOpenGL(win.window, win.gl);
  ImGui_ImplOpenGL3_Init("#version 330 core");

  GlRenderer renderer;
  if (!renderer.Init()) return 1;

  // A screenshot run steps exact 1/60 s frames so it shows the same picture every time.
  const bool shooting = !options.screenshot.empty();
  const long shotFrame = options.frames >= 0 ? options.frames : 90;
  int exitCode = 0;
  bool running = true;
  long frame = 0;
  Uint64 last = SDL_GetPerformanceCounter();
  while (running) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      ImGui_ImplSDL2_ProcessEvent(&e);
      if (e.type == SDL_QUIT) running = false;
      if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_ESCAPE) running = false;
    }
    const Uint64 now = SDL_GetPerformanceCounter();
    float dt = static_cast<float>(now - last) / static_cast<float>(SDL_GetPerformanceFrequency());
    last = now;
    if (shooting) dt = kFrame;
    app.Step(dt);

    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(win.window, &w, &h);
    renderer.Render(app.GetWorld(), w, h);

    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());

    ++frame;
    if (shooting && frame >= shotFrame) {
      if (!WriteScreenshot(options.screenshot, w, h)) exitCode = 1;
      running = false;
    }
    SDL_GL_SwapWindow(win.window);
  }
  app.Quit();
  renderer.Shutdown();
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext();
  return exitCode;
}
