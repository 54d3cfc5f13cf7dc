#pragma once
// Our own colour and depth buffers: screenshots draw the last frame again into them, since the
// window's back buffer is gone after the swap, and read the pixels back.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/platform/Gl.h"

namespace engine {

class FrameTarget {
 public:
  FrameTarget() = default;
  ~FrameTarget();
  FrameTarget(const FrameTarget&) = delete;
  FrameTarget& operator=(const FrameTarget&) = delete;

  // (Re)creates the buffers when the size changed.
  bool resize(int width, int height, std::string& error);
  void bind() const;
  // Rows bottom-up, RGBA, opaque.
  void readPixels(std::vector<std::uint8_t>& rgba) const;
  int width() const { return width_; }
  int height() const { return height_; }
  GLuint framebuffer() const { return fbo_; }

 private:
  void release();
  GLuint fbo_ = 0, color_ = 0, depth_ = 0;
  int width_ = 0, height_ = 0;
};

// Writes rows given bottom-up (as GL reads them) to a PNG file, top row first.
bool writePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba, std::string& error);

}  // namespace engine
