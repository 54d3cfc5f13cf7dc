#pragma once
// Axis-aligned rectangles: UI layout in canvas units or screen pixels, texture and viewport
// rects; origin bottom-left.
#include <string>

#include "engine/math/Math.h"

namespace engine {

struct Rect {
  float x = 0, y = 0, width = 0, height = 0;

  constexpr Rect() = default;
  constexpr Rect(float x_, float y_, float w_, float h_) : x(x_), y(y_), width(w_), height(h_) {}
  static Rect fromMinMax(Vector2 min, Vector2 max) { return {min.x, min.y, max.x - min.x, max.y - min.y}; }

  Vector2 min() const { return {x, y}; }
  Vector2 max() const { return {x + width, y + height}; }
  Vector2 size() const { return {width, height}; }
  Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  // Lower and left edges inside, upper and right edges outside, so that tiled rects never
  // both claim a point on their shared edge.
  bool contains(Vector2 p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
  // The overlap of two rects; empty (zero size) when they do not meet.
  Rect intersect(const Rect& o) const;
  bool empty() const { return width <= 0 || height <= 0; }
  bool operator==(const Rect& o) const;
  bool operator!=(const Rect& o) const { return !(*this == o); }
};

// "(x, y, w, h)"
std::string toString(const Rect& r);

}  // namespace engine
