#include "options.h"

#include "stage.h"

#include <charconv>
#include <cstring>

namespace {

template <class T>
bool ParseNumber(const char* text, T& out) {
  const char* end = text + std::strlen(text);
  auto [ptr, ec] = std::from_chars(text, end, out);
  return ec == std::errc() && ptr == end;
}

}  // namespace

const char* Usage() {
  return "usage: dinoherd [options]\n"
         "  --help             show this help and exit\n"
         "  --version          print the version and exit\n"
         "  --data DIR         resource root (default: the installed or in-tree data/)\n"
         "  --prefs PATH       preferences file (default: ~/.local/share/dinoherd/prefs.sqlite)\n"
         "  --seed N           seed of the random generator (same seed, same run)\n"
         "  --headless         run without a window\n"
         "  --frames N         step N frames of 1/60 s, then exit (with --autoplay: at most N)\n"
         "  --screenshot FILE  write a PNG of a frame, then exit (windowed)\n"
         "  --autoplay         a computer player plays (in the window, or headless)\n"
         "  --levels N         levels to play with --autoplay (default 1)\n"
         "  --report json      with --autoplay, print one JSON record per level on stdout\n"
         "  --stage NAME       a staged scene to look at: rival-right (a rival herd off screen to the\n"
         "                     right), win or lose (the page after a level)\n"
         "  --dev              development build: services log categories on, forced A/B samples\n";
}

std::optional<Options> ParseOptions(int argc, char** argv, std::string& error) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&](const char* name) -> const char* {
      if (i + 1 >= argc) {
        error = std::string(name) + " needs a value";
        return nullptr;
      }
      return argv[++i];
    };
    if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--version") {
      o.version = true;
    } else if (a == "--headless") {
      o.headless = true;
    } else if (a == "--dev") {
      o.dev = true;
    } else if (a == "--autoplay") {
      o.autoplay = true;
    } else if (a == "--data") {
      const char* v = value("--data");
      if (!v) return std::nullopt;
      o.dataDir = v;
    } else if (a == "--prefs") {
      const char* v = value("--prefs");
      if (!v) return std::nullopt;
      o.prefsPath = v;
    } else if (a == "--screenshot") {
      const char* v = value("--screenshot");
      if (!v) return std::nullopt;
      o.screenshot = v;
    } else if (a == "--seed") {
      const char* v = value("--seed");
      uint64_t s = 0;
      if (!v) return std::nullopt;
      if (!ParseNumber(v, s)) return error = "--seed needs a non-negative integer, got '" + std::string(v) + "'", std::nullopt;
      o.seed = s;
    } else if (a == "--frames") {
      const char* v = value("--frames");
      if (!v) return std::nullopt;
      if (!ParseNumber(v, o.frames) || o.frames < 0)
        return error = "--frames needs a non-negative integer, got '" + std::string(v) + "'", std::nullopt;
    } else if (a == "--levels") {
      const char* v = value("--levels");
      if (!v) return std::nullopt;
      if (!ParseNumber(v, o.levels) || o.levels < 1)
        return error = "--levels needs a positive integer, got '" + std::string(v) + "'", std::nullopt;
      o.levelsGiven = true;
    } else if (a == "--stage") {
      const char* v = value("--stage");
      if (!v) return std::nullopt;
      if (!Stage::Known(v)) return error = "unknown stage '" + std::string(v) + "' (known: rival-right, win, lose)", std::nullopt;
      o.stage = v;
    } else if (a == "--report") {
      const char* v = value("--report");
      if (!v) return std::nullopt;
      if (std::string(v) != "json") return error = "--report supports only 'json', got '" + std::string(v) + "'", std::nullopt;
      o.report = v;
    } else {
      error = "unknown option '" + a + "'";
      return std::nullopt;
    }
  }
  if (o.headless && !o.screenshot.empty()) {
    error = "--screenshot needs a window; drop --headless";
    return std::nullopt;
  }
  // The computer player's options mean nothing without it; refuse rather than ignore them.
  if (!o.autoplay && o.levelsGiven) return error = "--levels needs --autoplay", std::nullopt;
  if (!o.autoplay && !o.report.empty()) return error = "--report needs --autoplay", std::nullopt;
  if (o.autoplay && !o.headless && !o.report.empty())
    return error = "--report prints records of headless runs; add --headless", std::nullopt;
  return o;
}
