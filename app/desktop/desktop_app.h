#pragma once
// The windowed game: an SDL2 window with an OpenGL 3.3 core context, the world
// drawn by GlRenderer and the UI by Dear ImGui, mouse and touch turned into the
// engine's pointer events. Returns the process exit code.
#include "game_app.h"
#include "options.h"

int RunDesktop(GameApp& app, const Options& options);
