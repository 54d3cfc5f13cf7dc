/*
 * Gathers coloured line and triangle vertices from registered callbacks. A collect pass empties
 * both buffers and runs the painters in list order; they call back into the shape methods, which
 * append vertices to be read until the next pass.
 */
#include "engine/render/DebugDraw.h"

#include <algorithm>

#include "engine/core/Log.h"

namespace engine {

namespace {
std::uint32_t pack(const Color& c) {
  // Out-of-range channels are clamped before scaling, so none can spill into its neighbour's byte;
  // 0.5 becomes 128, and opaque red packs to 0xFF0000FF.
  auto b = [](float v) { return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  return b(c.r) | (b(c.g) << 8) | (b(c.b) << 16) | (b(c.a) << 24);
}
}  // namespace

int DebugDraw::addPainter(Painter p) {
  painters_.push_back({nextId_, std::move(p)});
  // Ids count up and are not reused after a removal.
  return nextId_++;
}

void DebugDraw::removePainter(int id) {
  std::erase_if(painters_, [id](const Entry& e) { return e.id == id; });
}

void DebugDraw::line(const Vector3& a, const Vector3& b, const Color& c) {
  std::uint32_t k = pack(c);
  lines_.push_back({a.x, a.y, a.z, k});
  lines_.push_back({b.x, b.y, b.z, k});
}

void DebugDraw::triangle(const Vector3& a, const Vector3& b, const Vector3& c, const Color& color) {
  std::uint32_t k = pack(color);
  triangles_.push_back({a.x, a.y, a.z, k});
  triangles_.push_back({b.x, b.y, b.z, k});
  triangles_.push_back({c.x, c.y, c.z, k});
}

void DebugDraw::circle(const Vector3& center, float radius, const Color& c, int segments) {
  // Fewer than three segments would not enclose an area.
  segments = std::max(segments, 3);
  Vector3 prev = center + Vector3{radius, 0, 0};
  for (int i = 1; i <= segments; ++i) {
    float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(segments);
    Vector3 p = center + Vector3{std::cos(a) * radius, 0, std::sin(a) * radius};
    line(prev, p, c);
    prev = p;
  }
}

void DebugDraw::collect() {
  lines_.clear();
  triangles_.clear();
  // A painter may add or remove painters while it runs: index the list and run a copy.
  for (size_t i = 0; i < painters_.size(); ++i) {
    // Growing or erasing the list could otherwise destroy the function while it is still
    // executing.
    Painter fn = painters_[i].fn;
    try {
      fn(*this);
    } catch (const std::exception& e) {
      // One failing painter does not stop the later ones, and the vertices it added before
      // throwing stay in the buffers.
      Log::error(std::string("debug draw: ") + e.what());
    }
  }
}

}  // namespace engine
