#pragma once
// Command line of the dinoherd executable.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A key the desktop presses by itself (--press), for screenshots and window
// tests: down before frame `down`, up before frame `up` (frames from 0).
struct ScriptedKey {
  std::string key;  // an SDL key name: "Escape", "Return", "Left", "F11" ...
  long down = 0;
  long up = 1;
};

struct Options {
  bool help = false;
  bool version = false;
  std::string dataDir;    // resource root; empty: installed or in-tree data/
  std::string prefsPath;  // preferences file; empty: the user's data directory
  std::optional<uint64_t> seed;
  bool headless = false;
  long frames = -1;       // frames of 1/60 s to step, then exit; -1: until the game ends
  std::string screenshot; // write a PNG of a frame and exit (desktop)
  bool fullscreen = false;  // start fullscreen (desktop)
  int windowWidth = 1280;   // window size when not fullscreen (desktop)
  int windowHeight = 720;
  bool windowGiven = false;
  std::vector<ScriptedKey> presses;  // keys pressed by the desktop itself
  bool autoplay = false;
  int levels = 1;         // levels to play with autoplay
  bool levelsGiven = false;
  std::string report;     // "json" for one record per level on stdout (with autoplay)
  bool inMemoryPrefs = false;  // not a command-line option: benches that must leave nothing on disk
  std::string stage;      // a staged scene for screenshots and window tests (see stage.h)
  bool batching = true;   // false: the renderer draws every shape with its own call (--no-batching)
  bool dev = false;       // development build behaviour (verbose services logs, forced A/B samples)
};

// Parses argv; on a bad command line returns nullopt with a message in `error`.
std::optional<Options> ParseOptions(int argc, char** argv, std::string& error);
const char* Usage();
