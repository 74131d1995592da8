// dinoherd: the desktop game, or with --headless the same game without a window.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "autoplay.h"
#include "engine/audio/audio_device.h"
#include "engine/audio/audio_system.h"
#include "engine/core/log.h"
#include "game_app.h"
#include "options.h"

#ifdef DINOHERD_DESKTOP
#include "desktop/desktop_app.h"
#endif

namespace {
constexpr float kFrame = 1.0f / 60.0f;

// Report runs keep stdout for the records alone: the records get a private
// copy of it and fd 1 points to stderr, so a stray print of the game or of a
// library lands among the diagnostics instead of in a record line.
std::FILE* TakeStdoutForRecords() {
  std::fflush(stdout);
  const int fd = dup(STDOUT_FILENO);
  std::FILE* records = fd >= 0 ? fdopen(fd, "w") : nullptr;
  if (!records) return stdout;
  dup2(STDERR_FILENO, STDOUT_FILENO);
  return records;
}
}  // namespace

int main(int argc, char** argv) {
  std::string error;
  const auto options = ParseOptions(argc, argv, error);
  if (!options) {
    std::fprintf(stderr, "dinoherd: %s\n%s", error.c_str(), Usage());
    return 2;
  }
  if (options->help) {
    std::fputs(Usage(), stdout);
    return 0;
  }
  if (options->version) {
    std::printf("dinoherd %s\n", DINOHERD_VERSION);
    return 0;
  }
  if (options->headless && options->frames < 0 && !options->autoplay) {
    std::fprintf(stderr, "dinoherd: --headless needs --frames N or --autoplay\n");
    return 2;
  }

  std::FILE* records = stdout;
  if (options->autoplay && options->headless) {
    // Diagnostics go to stderr only; the services' chatter stays out unless --dev.
    engine::log::SetStderrEnabled(true);
    if (!options->dev) engine::log::SetStderrLevel(engine::LogLevel::Warning);
    if (options->report == "json") records = TakeStdoutForRecords();
  }

  // The window plays through the sound card when there is one; headless runs
  // keep the silent device, which records what was played.
  if (!options->headless) {
    engine::AudioSystem::SetDefaultDeviceFactory([] { return engine::OpenBestAudioDevice(); });
  }
  GameApp app(*options);
  if (!app.Boot()) return 1;

  if (options->autoplay && options->headless) {
    int code = RunAutoplay(app, *options, records);
    app.Quit();
    if (records != stdout) std::fclose(records);
    // A run whose results were not stored must not look like a good one.
    if (const std::string why = app.UnsavedProgress(); !why.empty()) {
      std::fprintf(stderr, "dinoherd: the results of this run were not stored: %s\n", why.c_str());
      if (code == 0) code = 1;
    }
    return code;
  }
  if (options->headless) {
    for (long i = 0; i < options->frames; ++i) app.Step(kFrame);
    engine::log::Info("dinoherd: stepped " + std::to_string(options->frames) + " frames, " +
                      std::to_string(app.GetWorld().GetTime().GameTime()) + " s of game time");
    const std::string why = app.LevelError();
    app.Quit();
    if (!why.empty()) {
      std::fprintf(stderr, "dinoherd: cannot start the level: %s\n", why.c_str());
      return 1;
    }
    return 0;
  }
#ifdef DINOHERD_DESKTOP
  return RunDesktop(app, *options);
#else
  std::fprintf(stderr, "dinoherd: this build has no window; run with --headless\n");
  return 2;
#endif
}
