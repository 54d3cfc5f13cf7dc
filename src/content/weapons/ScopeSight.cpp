#include "content/weapons/ScopeSight.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/render/Texture.h"

namespace content {

using engine::Color32;
using engine::Texture2D;

namespace {

constexpr int kSize = 1024;

// How much of a pixel a band of that half width covers at that distance from its middle: one
// pixel of soft edge keeps the thin lines from crawling when the picture is scaled.
float cover(float distance, float halfWidth) { return std::clamp(halfWidth + 0.5f - distance, 0.0f, 1.0f); }

std::shared_ptr<Texture2D> draw() {
  auto t = std::make_shared<Texture2D>(kSize, kSize);
  const float c = (kSize - 1) / 2.0f;
  const float lens = c - 1.0f;          // the glass reaches the picture's edge
  const float rim = lens - 18.0f;       // a dark tube wall inside the edge
  const float post = lens * 0.55f;      // thick posts from here out to the rim
  const float dotStep = lens * 0.09f;   // ranging dots along the thin lines
  std::vector<Color32> px(static_cast<size_t>(kSize) * kSize);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const float dx = x - c, dy = y - c;
      const float r = std::hypot(dx, dy);
      const float ax = std::fabs(dx), ay = std::fabs(dy);
      // Outside the glass: black. The tube wall darkens into it, and the glass itself a little
      // towards the wall.
      float a = std::clamp(r - lens + 0.5f, 0.0f, 1.0f);
      if (r > rim) a = std::max(a, 0.85f + 0.15f * (r - rim) / (lens - rim));
      else if (r > rim * 0.75f) a = std::max(a, 0.45f * std::pow((r - rim * 0.75f) / (rim * 0.25f), 2.0f));
      // Fine cross hairs through the middle, thick posts beyond `post`.
      float line = std::max(cover(ax, 1.0f), cover(ay, 1.0f));
      if (ay > post) line = std::max(line, cover(ax, 6.0f));
      if (ax > post) line = std::max(line, cover(ay, 6.0f));
      // Dots along both hairs inside the posts.
      for (float along : {ax, ay}) {
        const float across = along == ax ? ay : ax;
        if (along > post - dotStep * 0.5f) continue;
        const float k = std::round(along / dotStep);
        if (k < 1) continue;
        line = std::max(line, cover(std::hypot(along - k * dotStep, across), 4.0f));
      }
      a = std::max(a, line);
      Color32 p{0, 0, 0, static_cast<std::uint8_t>(std::lround(a * 255))};
      // A small red point marks the aim.
      const float red = cover(r, 3.0f);
      if (red > 0 && r < rim) p = Color32{220, 30, 24, static_cast<std::uint8_t>(std::lround(std::max(a, red) * 255))};
      px[static_cast<size_t>(y) * kSize + static_cast<size_t>(x)] = p;
    }
  t->setPixels(std::move(px));
  return t;
}

}  // namespace

std::shared_ptr<Texture2D> sniperScopeSight() {
  static const std::shared_ptr<Texture2D> sight = draw();
  return sight;
}

}  // namespace content
