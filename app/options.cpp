/*
 * Turns the command line into an Options value, or into one error message and no value.
 * ParseOptions walks the arguments once, checking each value as it is read with the small parsers
 * above it, and afterwards checks which options may be combined, so their order on the command
 * line does not matter. The first problem found ends the parse, and a partly filled Options is
 * never returned. The parsers may write to their outputs before they fail, which is harmless
 * because the whole value is then dropped.
 */
#include "options.h"

#include "stage.h"

#include <charconv>
#include <cstring>
#include <utility>

namespace {

// Succeeds only when the number takes up the whole text: "12" passes, while "", " 12", "+12" and
// "12x" fail, as does a value too large for T. A minus sign is refused for unsigned types, which
// is how --seed rejects "-1".
template <class T>
bool ParseNumber(const char* text, T& out) {
  const char* end = text + std::strlen(text);
  auto [ptr, ec] = std::from_chars(text, end, out);
  return ec == std::errc() && ptr == end;
}

template <class T>
bool ParseNumber(const std::string& text, T& out) {
  return ParseNumber(text.c_str(), out);
}

// "WxH" with both sides in the range a window can have and the UI still fits.
bool ParseWindowSize(const std::string& text, int& width, int& height) {
  // Splits at the first lower-case x: "1280x720" gives 1280 and 720, while "1280x720x2" fails
  // because "720x2" is not a number.
  const size_t x = text.find('x');
  if (x == std::string::npos) return false;
  if (!ParseNumber(text.substr(0, x), width) || !ParseNumber(text.substr(x + 1), height)) return false;
  return width >= 160 && height >= 120 && width <= 16384 && height <= 16384;
}

// "KEY@FRAME" (pressed for one frame) or "KEY@FROM-TO" (held from FROM to TO).
bool ParsePress(const std::string& text, ScriptedKey& out) {
  // The last @ separates key from frames, so a key name may itself contain one: "@@5" is the key
  // "@" at frame 5. An @ in first place would leave the name empty and is refused.
  const size_t at = text.rfind('@');
  if (at == std::string::npos || at == 0) return false;
  out.key = text.substr(0, at);
  const std::string frames = text.substr(at + 1);
  const size_t dash = frames.find('-');
  if (dash == std::string::npos) {
    if (!ParseNumber(frames, out.down) || out.down < 0) return false;
    // The end is exclusive: "Escape@30" gives down 30 and up 31.
    out.up = out.down + 1;
    return true;
  }
  // "Left@10-20" is down for frames 10 to 19. "Left@5-5" would be held for no frame and is
  // refused, and "Left@-5" fails because the part before the dash is empty.
  return ParseNumber(frames.substr(0, dash), out.down) && ParseNumber(frames.substr(dash + 1), out.up) &&
         out.down >= 0 && out.up > out.down;
}

}  // namespace

// This list is kept by hand, so a new option needs a line here as well as a branch in
// ParseOptions.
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
         "  --fullscreen       start fullscreen (F11 or Alt+Enter toggles it)\n"
         "  --window WxH       window size (default 1280x720)\n"
         "  --press KEY@N      press a key before frame N, or hold it with KEY@N-M (screenshots,\n"
         "                     window tests; SDL key names: Escape, Return, Left, F11 ...)\n"
         "  --autoplay         a computer player plays (in the window, or headless)\n"
         "  --levels N         levels to play with --autoplay (default 1)\n"
         "  --report json      with --autoplay, print one JSON record per level on stdout\n"
         "  --stage NAME       a staged scene to look at: rival-right (a rival herd off screen to the\n"
         "                     right), win or lose (the page after a level)\n"
         "  --dev              development build: services log categories on, forced A/B samples\n"
         "  --no-batching      draw every shape with its own call, all at full detail (to compare pictures)\n";
}

// A repeated option keeps its last value, except --press, which adds up. --help and --version only
// set flags, so a mistake elsewhere on the line is still an error. `error` is left untouched on
// success.
std::optional<Options> ParseOptions(int argc, char** argv, std::string& error) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Takes the next argument as the value and moves the loop's own index past it. The argument is
    // taken whatever it looks like: in "--data --dev" the directory is "--dev" and development
    // mode stays off.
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
    } else if (a == "--fullscreen") {
      o.fullscreen = true;
    } else if (a == "--window") {
      const char* v = value("--window");
      if (!v) return std::nullopt;
      // The comma expression here and in the branches below stores the message first and then
      // returns nullopt.
      if (!ParseWindowSize(v, o.windowWidth, o.windowHeight))
        return error = "--window needs WIDTHxHEIGHT from 160x120 to 16384x16384, got '" + std::string(v) + "'",
               std::nullopt;
      // Needed because "--window 1280x720" equals the default size and could not be told from no
      // option at all.
      o.windowGiven = true;
    } else if (a == "--press") {
      const char* v = value("--press");
      if (!v) return std::nullopt;
      ScriptedKey key;
      if (!ParsePress(v, key))
        return error = "--press needs KEY@FRAME or KEY@FROM-TO, got '" + std::string(v) + "'", std::nullopt;
      o.presses.push_back(key);
    } else if (a == "--no-batching") {
      o.batching = false;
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
      // Zero is a valid count, distinct from the default of -1 that means no limit was given.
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
      // Checked here so that an unknown name stops the program before anything is loaded.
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
  if (o.headless) {
    // The first entry that applies gives the message, in table order: with both --press and
    // --fullscreen, the error names --fullscreen.
    const std::pair<bool, const char*> windowed[] = {{!o.screenshot.empty(), "--screenshot"},
                                                     {o.fullscreen, "--fullscreen"},
                                                     {o.windowGiven, "--window"},
                                                     {!o.presses.empty(), "--press"}};
    for (auto [given, name] : windowed)
      if (given) return error = std::string(name) + " needs a window; drop --headless", std::nullopt;
  }
  // The computer player's options mean nothing without it; refuse rather than ignore them.
  if (!o.autoplay && o.levelsGiven) return error = "--levels needs --autoplay", std::nullopt;
  if (!o.autoplay && !o.report.empty()) return error = "--report needs --autoplay", std::nullopt;
  // --autoplay alone may run in a window, but its report may not. Headless runs with neither
  // --frames nor --autoplay pass here and are turned away in main.
  if (o.autoplay && !o.headless && !o.report.empty())
    return error = "--report prints records of headless runs; add --headless", std::nullopt;
  return o;
}
