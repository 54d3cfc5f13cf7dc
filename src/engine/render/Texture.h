#pragma once
// Textures made in code (solid, gradient, checker, noise), render targets and sprites.
// Plain CPU data: the GL renderer uploads pixels when revision() changes.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Resources.h"
#include "engine/math/Math.h"
#include "engine/math/Rect.h"

namespace engine {

enum class FilterMode { Point, Bilinear, Trilinear };
enum class WrapMode { Repeat, Clamp, Mirror };

class Texture : public Asset {
 public:
  Texture() = default;
  Texture(int w, int h) : width_(w < 1 ? 1 : w), height_(h < 1 ? 1 : h) {}
  ~Texture() override = default;

  int width() const { return width_; }
  int height() const { return height_; }
  FilterMode filterMode = FilterMode::Bilinear;
  WrapMode wrapMode = WrapMode::Repeat;
  // Bumped whenever the content or the settings change; renderers re-upload on a new value.
  std::uint64_t revision() const { return revision_; }
  void markChanged() { ++revision_; }

  // Whatever the renderer keeps for this texture (its GPU object); the engine never reads it.
  mutable std::shared_ptr<void> backendData;

 protected:
  int width_ = 1, height_ = 1;
  std::uint64_t revision_ = 1;
};

class Texture2D : public Texture {
 public:
  // Opaque white pixels.
  Texture2D(int w, int h);

  const std::vector<Color32>& pixels() const { return pixels_; }
  // Out-of-range coordinates wrap or clamp by wrapMode, as sampling would.
  Color32 getPixel(int x, int y) const;
  void setPixel(int x, int y, Color32 c);
  void setPixels(std::vector<Color32> px);  // size must be width*height, else ignored
  void fill(Color32 c);
  // Bilinear sample at uv in [0, 1] (wrapped by wrapMode).
  Color sample(float u, float v) const;

  static std::shared_ptr<Texture2D> solid(int w, int h, Color c);
  // Bottom row is `bottom`, top row is `top`.
  static std::shared_ptr<Texture2D> verticalGradient(int w, int h, Color bottom, Color top);
  static std::shared_ptr<Texture2D> horizontalGradient(int w, int h, Color left, Color right);
  static std::shared_ptr<Texture2D> checker(int w, int h, int cell, Color a, Color b);
  // Value noise between a and b; the same seed gives the same pixels.
  static std::shared_ptr<Texture2D> noise(int w, int h, std::uint32_t seed, Color a, Color b, int cell = 4);

 private:
  int wrapX(int x) const;
  int wrapY(int y) const;
  std::vector<Color32> pixels_;
};

// A target a camera draws into; the GL renderer makes and fills the GPU side.
class RenderTexture : public Texture {
 public:
  RenderTexture(int w, int h, int depthBits = 24) : Texture(w, h), depthBits_(depthBits) {}
  int depthBits() const { return depthBits_; }
  // Changes the size; the renderer remakes its target on the new revision.
  void resize(int w, int h);

 private:
  int depthBits_;
};

// A rectangle of a texture with a pivot, for UI images and flat effects.
class Sprite : public Asset {
 public:
  std::shared_ptr<Texture2D> texture;
  Rect rect;                     // pixels, origin bottom-left
  Vector2 pivot{0.5f, 0.5f};     // fraction of rect
  float pixelsPerUnit = 100.0f;

  // A sprite of the whole texture when rect is empty.
  static std::shared_ptr<Sprite> create(std::shared_ptr<Texture2D> texture, Rect rect = {},
                                        Vector2 pivot = {0.5f, 0.5f}, float pixelsPerUnit = 100.0f);
  // Texture coordinates of the rect's corners, in [0, 1].
  Rect uvRect() const;
  // World size at pixelsPerUnit.
  Vector2 size() const { return {rect.width / pixelsPerUnit, rect.height / pixelsPerUnit}; }
};

}  // namespace engine
