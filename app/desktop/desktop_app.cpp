/*
 * Runs the windowed game from SDL start-up to shutdown and returns the exit code. Each pass of the
 * loop reads the window size, queues scripted keys, turns SDL events into pointer events and key
 * actions, steps the world once, then draws the world and the ImGui layer over it. Screenshot and
 * autoplay runs use the same loop with a fixed time step. Set-up order matters: the OpenGL context
 * must exist before ImGui's OpenGL backend and GlRenderer start, and must outlive them.
 */
#include "desktop/desktop_app.h"

#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <epoxy/gl.h>
#include <imgui.h>

#include <memory>
#include <string>
#include <vector>

#include "autoplay.h"
#include "desktop/gl_renderer.h"
#include "desktop/keyboard_gamepad_input.h"
#include "desktop/quit_dialog.h"
#include "desktop/screenshot.h"
#include "desktop/services_screens.h"
#include "desktop/stats_overlay.h"
#include "desktop/ui_drawer.h"
#include "stage.h"
#include "engine/input/gesture_dispatcher.h"
#include "engine/input/screen.h"
#include "engine/core/log.h"
#include "key_actions.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

struct Window {
  SDL_Window* window = nullptr;
  SDL_GLContext gl = nullptr;
  // Runs on each return once the object exists, so the error paths need no clean-up of their own
  // for these two handles. The context goes before its window and SDL itself last; handles not yet
  // created are null and skipped.
  ~Window() {
    if (gl) SDL_GL_DeleteContext(gl);
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
  }
};

// The --press keys as SDL key codes; false (logged) for a name SDL does not know.
struct PushedKey {
  SDL_Scancode code;
  // Loop frame numbers, counted from 0, at which the key goes down and comes up.
  long down, up;
};
// Stops at the first unknown name, so after a false result `out` may hold only part of the list.
bool ResolvePresses(const Options& options, std::vector<PushedKey>& out) {
  for (const ScriptedKey& k : options.presses) {
    const SDL_Scancode code = SDL_GetScancodeFromName(k.key.c_str());
    if (code == SDL_SCANCODE_UNKNOWN) {
      engine::log::Error("dinoherd: --press: SDL knows no key named '" + k.key + "'");
      return false;
    }
    out.push_back({code, k.down, k.up});
  }
  return true;
}

// Queues a key event as the keyboard would send it, so a scripted press takes
// the same way through the loop as a real one.
void PushKey(SDL_Window* window, SDL_Scancode code, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.windowID = SDL_GetWindowID(window);
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = code;
  // The symbol follows the current keyboard layout. It is filled in beside the scancode because
  // the loop recognises F3 by its symbol.
  e.key.keysym.sym = SDL_GetKeyFromScancode(code);
  SDL_PushEvent(&e);
}

// `windowed` keeps the size to come back to: without a window manager (Xvfb)
// nobody else restores it.
void ToggleFullscreen(SDL_Window* window, SDL_Point& windowed) {
  // SDL_WINDOW_FULLSCREEN_DESKTOP contains the SDL_WINDOW_FULLSCREEN bit, so this test also
  // recognises the desktop mode used here.
  const bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
  // Has to be read before the switch; afterwards the window has its fullscreen size.
  if (!full) SDL_GetWindowSize(window, &windowed.x, &windowed.y);
  if (SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
    engine::log::Warning(std::string("dinoherd: cannot switch fullscreen: ") + SDL_GetError());
    return;
  }
  if (full) SDL_SetWindowSize(window, windowed.x, windowed.y);
}

}  // namespace

int RunDesktop(GameApp& app, const Options& options) {
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    engine::log::Error(std::string("dinoherd: no display (") + SDL_GetError() + "); run with --headless");
    return 1;
  }
  std::vector<PushedKey> presses;
  // Done before a window opens, so a mistyped key name ends the run with code 2 without one
  // appearing. Failures of the display, window or context give 1.
  if (!ResolvePresses(options, presses)) return 2;
  Window win;
  // Game controllers are optional: without the subsystem, keys and mouse still play.
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
    engine::log::Warning(std::string("dinoherd: no game controller support: ") + SDL_GetError());
  // SDL applies these attributes when it creates the window and context, so they must be set
  // before both.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  // With high DPI allowed, the drawable may have more pixels than the window has units, which is
  // why the loop asks for both sizes.
  Uint32 windowFlags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.fullscreen) windowFlags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  win.window = SDL_CreateWindow("dinoherd", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.windowWidth,
                                options.windowHeight, windowFlags);
  if (!win.window) {
    engine::log::Error(std::string("dinoherd: cannot open a window: ") + SDL_GetError());
    return 1;
  }
  win.gl = SDL_GL_CreateContext(win.window);
  if (!win.gl) {
    engine::log::Error(std::string("dinoherd: no OpenGL 3.3 context: ") + SDL_GetError());
    return 1;
  }
  // Play waits for the display's refresh; a screenshot run does not need to and goes as fast as it
  // can.
  SDL_GL_SetSwapInterval(options.screenshot.empty() ? 1 : 0);

  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGui::GetIO().IniFilename = nullptr;  // no imgui.ini next to the player's files
  ImGui::StyleColorsDark();
  ImGui_ImplSDL2_InitForOpenGL(win.window, win.gl);
  ImGui_ImplOpenGL3_Init("#version 330 core");

  GlRenderer renderer;
  if (!renderer.Init()) return 1;
  renderer.SetBatching(options.batching);
  StatsOverlay stats;  // F3
  UiDrawer uiDrawer;
  uiDrawer.LoadFont();
  ServicesScreens::Add(app.GetWorld());  // the stand-ins' own screens (ads, rating prompt)

  // A screenshot run steps exact 1/60 s frames so it shows the same picture every time.
  const bool shooting = !options.screenshot.empty();
  // With --autoplay the computer player takes the inputs; the window shows it play.
  std::unique_ptr<Autoplayer> bot;
  if (options.autoplay) bot = std::make_unique<Autoplayer>(app.GetWorld());
  std::unique_ptr<Stage> stage;
  if (!options.stage.empty()) stage = std::make_unique<Stage>(app.GetWorld(), options.stage);
  // Used only by a screenshot run. The counter is raised before it is compared, so 90 saves the
  // picture of the 90th pass, and 0 and 1 both stop after the first.
  const long shotFrame = options.frames >= 0 ? options.frames : 90;
  // Starts as the requested size, so a game started in fullscreen also has a size to return to.
  SDL_Point windowed{options.windowWidth, options.windowHeight};
  KeyActions keys(app.GetWorld());
  KeyboardGamepadInput devices(keys);
  int exitCode = 0;
  bool running = true;
  long frame = 0;
  Uint64 last = SDL_GetPerformanceCounter();
  while (running) {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(win.window, &w, &h);
    int ww = 1, wh = 1;
    SDL_GetWindowSize(win.window, &ww, &wh);
    engine::World& world = app.GetWorld();
    // Updated on each pass before events are read, so a resize reaches the pointer conversion and
    // the world step together.
    world.GetSystem<engine::Screen>().SetSize(w, h);
    auto& gestures = world.GetSystem<engine::GestureDispatcher>();
    // Window coordinates (top-left, y down) to drawable pixels (bottom-left, y up).
    auto toScreen = [&](float x, float y) {
      // In an 800 × 600 window with a 1600 × 1200 drawable, the mouse at (100, 50) becomes (200,
      // 1200 - 100) = (200, 1100).
      return engine::Vec2(x * static_cast<float>(w) / static_cast<float>(ww),
                          static_cast<float>(h) - y * static_cast<float>(h) / static_cast<float>(wh));
    };
    const double eventTime = static_cast<double>(SDL_GetTicks()) / 1000.0;
    // Queued before polling, so a scripted key is handled in the pass whose number it names. If
    // both numbers are equal, down still comes before up.
    for (const PushedKey& k : presses) {
      if (k.down == frame) PushKey(win.window, k.code, true);
      if (k.up == frame) PushKey(win.window, k.code, false);
    }
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      // ImGui gets the event before the quit question can swallow it below; otherwise the dialog's
      // buttons would receive no clicks.
      ImGui_ImplSDL2_ProcessEvent(&e);
      if (devices.HandleEvent(e) == KeyboardGamepadInput::Request::ToggleFullscreen)
        ToggleFullscreen(win.window, windowed);
      // The quit question is modal: the pointer belongs to its buttons.
      if (keys.QuitAsked() && e.type != SDL_QUIT) continue;
      switch (e.type) {
        case SDL_QUIT: running = false; break;
        case SDL_KEYDOWN:
          // Key repeat is ignored, or holding F3 would flip the overlay on and off.
          if (e.key.keysym.sym == SDLK_F3 && !e.key.repeat) stats.Toggle();
          break;
        // The mouse is pointer 0; touches would arrive twice (SDL also
        // synthesises mouse events from them), so mouse events from touch are skipped.
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
          if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
            gestures.Queue({0, e.type == SDL_MOUSEBUTTONDOWN ? engine::PointerPhase::Down : engine::PointerPhase::Up,
                            toScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y)), eventTime});
          break;
        case SDL_MOUSEMOTION:
          // Moves count only while the left button is held, so a hovering mouse queues nothing.
          if (e.motion.which != SDL_TOUCH_MOUSEID && (e.motion.state & SDL_BUTTON_LMASK))
            gestures.Queue({0, engine::PointerPhase::Move,
                            toScreen(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)), eventTime});
          break;
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION: {
          const engine::PointerPhase phase = e.type == SDL_FINGERDOWN ? engine::PointerPhase::Down
                                             : e.type == SDL_FINGERUP ? engine::PointerPhase::Up
                                                                      : engine::PointerPhase::Move;
          // Finger ids are shifted by one so that finger 0 does not share pointer 0 with the
          // mouse. SDL gives touch positions as fractions of the window, so they scale directly by
          // the drawable size.
          gestures.Queue({static_cast<int64_t>(e.tfinger.fingerId) + 1, phase,
                          engine::Vec2(e.tfinger.x * static_cast<float>(w), (1.0f - e.tfinger.y) * static_cast<float>(h)),
                          eventTime});
          break;
        }
        default: break;
      }
    }
    const Uint64 now = SDL_GetPerformanceCounter();
    float dt = static_cast<float>(now - last) / static_cast<float>(SDL_GetPerformanceFrequency());
    last = now;
    // Keeps the measured time for the overlay before dt may be replaced by the fixed step.
    const double realSeconds = dt;
    if (shooting || bot) dt = kFrame;
    // The pass still runs to its end, so a last frame is stepped and drawn before the shutdown
    // below.
    if (keys.QuitConfirmed()) running = false;
    devices.Update();
    // The bot acts before the step, so its input belongs to this frame, and looks at the outcome
    // after it.
    if (bot) bot->BeforeFrame();
    app.Step(dt);
    if (stage) stage->AfterFrame();
    if (bot) {
      bot->AfterFrame();
      if (auto record = bot->TakeFinished()) engine::log::Info("autoplay: " + record->ToJson());
    }

    renderer.Render(world, w, h);

    // Both backends must begin their frame before ImGui::NewFrame, which uses the size, time and
    // input they supply.
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    uiDrawer.Draw(world, w, h);
    DrawQuitDialog(keys, w, h);
    stats.Draw(renderer.Stats(), realSeconds);
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    // The draw data is complete only after ImGui::Render, so the UI is counted after the overlay
    // was laid out and this frame's overlay cannot include it.
    stats.CountUi(ImGui::GetDrawData());

    ++frame;
    if (shooting && frame >= shotFrame) {
      // Taken before the swap, because the back buffer's contents are undefined after it. A failed
      // write still ends the run, with code 1.
      if (!WriteScreenshot(options.screenshot, w, h)) exitCode = 1;
      const RenderStats& s = renderer.Stats();
      engine::log::Info("renderer: " + std::to_string(s.drawCalls) + " draw calls, " + std::to_string(s.instances) +
                        " shapes drawn, " + std::to_string(s.culled) + " culled, " + std::to_string(s.simplified) +
                        " far");
      running = false;
    }
    SDL_GL_SwapWindow(win.window);
  }
  // The renderer and ImGui delete their OpenGL objects here while the context is alive; `win`
  // destroys it only when the function returns.
  app.Quit();
  renderer.Shutdown();
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext();
  return exitCode;
}
