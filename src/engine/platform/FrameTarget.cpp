/*
 * An offscreen framebuffer with a colour texture and a combined depth and stencil buffer, plus the
 * PNG writer for what is read from it. Callers resize first, draw into framebuffer(), then read
 * the pixels and hand them to writePng().
 */
#include "engine/platform/FrameTarget.h"

#include <stb_image_write.h>

namespace engine {

FrameTarget::~FrameTarget() { release(); }

void FrameTarget::release() {
  // Once the context is gone its objects went with it and there is nothing to delete.
  if (!gl::loaded()) return;
  if (fbo_) gl::DeleteFramebuffers(1, &fbo_);
  if (color_) gl::DeleteTextures(1, &color_);
  if (depth_) gl::DeleteRenderbuffers(1, &depth_);
  fbo_ = color_ = depth_ = 0;
  width_ = height_ = 0;
}

bool FrameTarget::resize(int width, int height, std::string& error) {
  if (width <= 0 || height <= 0) return false;
  // Repeated captures at one size reuse the buffers.
  if (fbo_ && width == width_ && height == height_) return true;
  release();
  gl::GenFramebuffers(1, &fbo_);
  gl::GenTextures(1, &color_);
  gl::GenRenderbuffers(1, &depth_);
  gl::BindTexture(GL_TEXTURE_2D, color_);
  // The default filter expects mipmaps, and this texture has only level 0.
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  gl::BindRenderbuffer(GL_RENDERBUFFER, depth_);
  gl::RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
  gl::BindFramebuffer(GL_FRAMEBUFFER, fbo_);
  gl::FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color_, 0);
  gl::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_);
  GLenum status = gl::CheckFramebufferStatus(GL_FRAMEBUFFER);
  gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    error = "the frame buffer is incomplete (" + std::to_string(status) + ")";
    release();
    return false;
  }
  // Stored only on success, so a failed size is never taken for a ready one.
  width_ = width;
  height_ = height;
  return true;
}

void FrameTarget::bind() const { gl::BindFramebuffer(GL_FRAMEBUFFER, fbo_); }

void FrameTarget::readPixels(std::vector<std::uint8_t>& rgba) const {
  rgba.resize(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4);
  if (rgba.empty()) return;
  gl::BindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
  // Rows are packed without padding, matching the size computed above: 2x2 pixels take 16 bytes.
  gl::PixelStorei(GL_PACK_ALIGNMENT, 1);
  gl::ReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  gl::BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  // Blending can leave alpha below 255, which would show as transparency in the PNG. Alpha is
  // every fourth byte: 3, 7, 11.
  for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
}

bool writePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba, std::string& error) {
  if (width <= 0 || height <= 0 || rgba.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
    error = "no frame to write";
    return false;
  }
  // For 2x3 pixels the stride is 8, so writing starts at byte 16 and steps back through 8 to 0.
  int stride = width * 4;
  // A negative stride starting at the last row turns GL's bottom-up rows the right way up.
  const std::uint8_t* last = rgba.data() + static_cast<size_t>(height - 1) * static_cast<size_t>(stride);
  if (!stbi_write_png(path.c_str(), width, height, 4, last, -stride)) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace engine
