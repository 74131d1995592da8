/*
 * Reads the framebuffer back as RGBA, reverses the order of its rows and hands them to
 * stb_image_write, logging the outcome; the calling thread needs a current OpenGL context.
 */
#include "desktop/screenshot.h"

#include <epoxy/gl.h>
#include <stb_image_write.h>

#include <vector>

#include "engine/core/log.h"

bool WriteScreenshot(const std::string& path, int width, int height) {
  std::vector<unsigned char> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  // Rows must follow each other without padding, as the buffer size and the flip below count on
  // exactly width × 4 bytes.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  // OpenGL's rows start at the bottom; PNG's at the top.
  const size_t stride = static_cast<size_t>(width) * 4;
  std::vector<unsigned char> flipped(pixels.size());
  for (int y = 0; y < height; ++y)
    std::copy_n(pixels.begin() + static_cast<long>(static_cast<size_t>(height - 1 - y) * stride), stride,
                flipped.begin() + static_cast<long>(static_cast<size_t>(y) * stride));
  if (!stbi_write_png(path.c_str(), width, height, 4, flipped.data(), static_cast<int>(stride))) {
    engine::log::Error("screenshot: cannot write '" + path + "'");
    return false;
  }
  engine::log::Info("screenshot: wrote '" + path + "'");
  return true;
}
