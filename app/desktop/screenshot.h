#pragma once
#include <string>

// Reads the current framebuffer (`width` × `height`) and writes it as a PNG.
bool WriteScreenshot(const std::string& path, int width, int height);
