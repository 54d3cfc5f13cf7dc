/*
 * Holds pixels in memory, row by row, and builds simple textures and sprites. Reads go through
 * wrapX and wrapY, so getPixel and sample take coordinates outside the image, while setPixel
 * ignores them. The generators write pixels_ directly and call markChanged once at the end, so new
 * code that writes there has to call it as well.
 */
#include "engine/render/Texture.h"

#include <algorithm>
#include <random>

namespace engine {

Texture2D::Texture2D(int w, int h) : Texture(w, h), pixels_(static_cast<size_t>(width_) * height_, Color32(255, 255, 255, 255)) {}

// For a width of 4, Repeat turns -1 into 3, and Mirror, with a period of 8, turns 4 into 3 and -1
// into 0. The second modulo is needed because % keeps the sign of a negative x.
int Texture2D::wrapX(int x) const {
  switch (wrapMode) {
    case WrapMode::Clamp: return std::clamp(x, 0, width_ - 1);
    case WrapMode::Mirror: {
      int period = 2 * width_;
      int m = ((x % period) + period) % period;
      return m < width_ ? m : period - 1 - m;
    }
    case WrapMode::Repeat: break;
  }
  return ((x % width_) + width_) % width_;
}

// For a height of 4, row 5 becomes 3 with Clamp, 2 with Mirror and 1 with Repeat.
int Texture2D::wrapY(int y) const {
  switch (wrapMode) {
    case WrapMode::Clamp: return std::clamp(y, 0, height_ - 1);
    case WrapMode::Mirror: {
      int period = 2 * height_;
      int m = ((y % period) + period) % period;
      return m < height_ ? m : period - 1 - m;
    }
    case WrapMode::Repeat: break;
  }
  return ((y % height_) + height_) % height_;
}

Color32 Texture2D::getPixel(int x, int y) const {
  return pixels_[static_cast<size_t>(wrapY(y)) * width_ + wrapX(x)];
}

void Texture2D::setPixel(int x, int y, Color32 c) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  pixels_[static_cast<size_t>(y) * width_ + x] = c;
  markChanged();
}

void Texture2D::setPixels(std::vector<Color32> px) {
  // A buffer of another size is silently ignored, which keeps pixels_ at width times height, as
  // the index sums expect.
  if (px.size() != pixels_.size()) return;
  pixels_ = std::move(px);
  markChanged();
}

void Texture2D::fill(Color32 c) {
  std::fill(pixels_.begin(), pixels_.end(), c);
  markChanged();
}

Color Texture2D::sample(float u, float v) const {
  // Texel centres lie at half steps: with a width of 4, u = 0.125 gives exactly column 0. At u =
  // 0, fx is -0.5, and floor gives column -1 with an even blend into column 0, where a plain cast
  // would give 0 and a negative weight.
  float fx = u * width_ - 0.5f, fy = v * height_ - 0.5f;
  int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
  float tx = fx - x0, ty = fy - y0;
  Color a = Color::lerp(getPixel(x0, y0).toColor(), getPixel(x0 + 1, y0).toColor(), tx);
  Color b = Color::lerp(getPixel(x0, y0 + 1).toColor(), getPixel(x0 + 1, y0 + 1).toColor(), tx);
  return Color::lerp(a, b, ty);
}

std::shared_ptr<Texture2D> Texture2D::solid(int w, int h, Color c) {
  auto t = std::make_shared<Texture2D>(w, h);
  t->fill(c.to32());
  return t;
}

std::shared_ptr<Texture2D> Texture2D::verticalGradient(int w, int h, Color bottom, Color top) {
  auto t = std::make_shared<Texture2D>(w, h);
  for (int y = 0; y < t->height(); ++y) {
    // Row 0 is bottom and the last row is top; a single row takes bottom, which avoids dividing by
    // zero.
    float f = t->height() > 1 ? static_cast<float>(y) / (t->height() - 1) : 0.0f;
    Color32 c = Color::lerp(bottom, top, f).to32();
    for (int x = 0; x < t->width(); ++x) t->pixels_[static_cast<size_t>(y) * t->width() + x] = c;
  }
  t->markChanged();
  return t;
}

std::shared_ptr<Texture2D> Texture2D::horizontalGradient(int w, int h, Color left, Color right) {
  auto t = std::make_shared<Texture2D>(w, h);
  for (int x = 0; x < t->width(); ++x) {
    float f = t->width() > 1 ? static_cast<float>(x) / (t->width() - 1) : 0.0f;
    Color32 c = Color::lerp(left, right, f).to32();
    for (int y = 0; y < t->height(); ++y) t->pixels_[static_cast<size_t>(y) * t->width() + x] = c;
  }
  t->markChanged();
  return t;
}

std::shared_ptr<Texture2D> Texture2D::checker(int w, int h, int cell, Color a, Color b) {
  auto t = std::make_shared<Texture2D>(w, h);
  // A cell of 0 would divide by zero. With cells of 8, pixel (9, 3) falls in cell (1, 0), an odd
  // sum, and gets b.
  cell = std::max(cell, 1);
  Color32 ca = a.to32(), cb = b.to32();
  for (int y = 0; y < t->height(); ++y)
    for (int x = 0; x < t->width(); ++x)
      t->pixels_[static_cast<size_t>(y) * t->width() + x] = ((x / cell + y / cell) % 2 == 0) ? ca : cb;
  t->markChanged();
  return t;
}

std::shared_ptr<Texture2D> Texture2D::noise(int w, int h, std::uint32_t seed, Color a, Color b, int cell) {
  auto t = std::make_shared<Texture2D>(w, h);
  cell = std::max(cell, 1);
  // A lattice of random values, smoothly interpolated: soft blotches rather than grain.
  int gw = t->width() / cell + 2, gh = t->height() / cell + 2;
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> dist(0.0f, 1.0f);
  // Each pixel also reads the lattice point after its own: 65 pixels in cells of 16 reach cell 4
  // and read point 5, hence the two extra points per side.
  std::vector<float> grid(static_cast<size_t>(gw) * gh);
  for (float& g : grid) g = dist(gen);
  auto at = [&](int gx, int gy) { return grid[static_cast<size_t>(gy) * gw + gx]; };
  // The blend across a cell depends on the column (or row) alone: worked out once for each.
  std::vector<float> blendX(static_cast<size_t>(t->width()));
  for (int x = 0; x < t->width(); ++x)
    blendX[static_cast<size_t>(x)] = mathf::smoothStep(0, 1, static_cast<float>(x % cell) / cell);
  for (int y = 0; y < t->height(); ++y) {
    const int gy = y / cell;
    const float fy = mathf::smoothStep(0, 1, static_cast<float>(y % cell) / cell);
    for (int x = 0; x < t->width(); ++x) {
      const int gx = x / cell;
      const float fx = blendX[static_cast<size_t>(x)];
      float top = mathf::lerp(at(gx, gy), at(gx + 1, gy), fx);
      float bot = mathf::lerp(at(gx, gy + 1), at(gx + 1, gy + 1), fx);
      t->pixels_[static_cast<size_t>(y) * t->width() + x] = Color::lerp(a, b, mathf::lerp(top, bot, fy)).to32();
    }
  }
  t->markChanged();
  return t;
}

void RenderTexture::resize(int w, int h) {
  w = std::max(w, 1);
  h = std::max(h, 1);
  // An unchanged size returns before markChanged, so repeated calls with the same size do not
  // count as changes.
  if (w == width_ && h == height_) return;
  width_ = w;
  height_ = h;
  markChanged();
}

std::shared_ptr<Sprite> Sprite::create(std::shared_ptr<Texture2D> texture, Rect rect, Vector2 pivot,
                                       float pixelsPerUnit) {
  auto s = std::make_shared<Sprite>();
  // The size has to be read before the texture is moved from below.
  if (rect.empty() && texture)
    rect = Rect(0, 0, static_cast<float>(texture->width()), static_cast<float>(texture->height()));
  s->texture = std::move(texture);
  s->rect = rect;
  s->pivot = pivot;
  s->pixelsPerUnit = pixelsPerUnit > 0 ? pixelsPerUnit : 100.0f;
  return s;
}

// A rect 32 wide at x = 16 on a texture 64 wide gives x = 0.25 and width 0.5.
Rect Sprite::uvRect() const {
  if (!texture) return {0, 0, 1, 1};
  float w = static_cast<float>(texture->width()), h = static_cast<float>(texture->height());
  return {rect.x / w, rect.y / h, rect.width / w, rect.height / h};
}

}  // namespace engine
