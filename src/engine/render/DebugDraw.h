#pragma once
// Shapes drawn over the scene for developers (the navigation mesh, paths, links). Engine modules
// register painters; the window's renderer asks them for coloured lines and triangles once per
// drawn frame and draws them blended over the scene, without writing depth. Headless nothing
// asks, so painters cost nothing there.
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/World.h"
#include "engine/math/Math.h"

namespace engine {

class DebugDraw : public WorldService {
 public:
  struct Vertex {
    float x, y, z;
    std::uint32_t color;  // RGBA bytes, red first in memory
  };
  using Painter = std::function<void(DebugDraw&)>;

  explicit DebugDraw(World&) {}

  int addPainter(Painter p);
  void removePainter(int id);
  bool hasPainters() const { return !painters_.empty(); }

  // Painters call these while collect() runs.
  void line(const Vector3& a, const Vector3& b, const Color& c);
  void triangle(const Vector3& a, const Vector3& b, const Vector3& c, const Color& color);
  // A horizontal circle of line segments.
  void circle(const Vector3& center, float radius, const Color& c, int segments = 16);

  // Runs every painter into fresh (reused) buffers.
  void collect();
  const std::vector<Vertex>& lines() const { return lines_; }          // two vertices a line
  const std::vector<Vertex>& triangles() const { return triangles_; }  // three a triangle

 private:
  struct Entry {
    int id;
    Painter fn;
  };
  std::vector<Entry> painters_;
  int nextId_ = 1;
  std::vector<Vertex> lines_, triangles_;
};

}  // namespace engine
