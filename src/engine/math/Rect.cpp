/*
 * Finds the overlap of two rectangles, compares them with a tolerance that grows with their
 * coordinates, and formats one as text.
 */
#include "engine/math/Rect.h"

#include <algorithm>
#include <cmath>

namespace engine {

Rect Rect::intersect(const Rect& o) const {
  float x0 = std::max(x, o.x), y0 = std::max(y, o.y);
  float x1 = std::min(x + width, o.x + o.width), y1 = std::min(y + height, o.y + o.height);
  // Touching edges do not overlap: spans 0 to 2 and 2 to 5 give x0 = x1 = 2.
  if (x1 <= x0 || y1 <= y0) return {x0, y0, 0.0f, 0.0f};
  return {x0, y0, x1 - x0, y1 - y0};
}

bool Rect::operator==(const Rect& o) const {
  // Relative for large values: around 1000 the margin is about 0.2.
  auto near = [](float a, float b) { return std::fabs(a - b) <= 1e-4f * std::max(1.0f, std::fabs(a) + std::fabs(b)); };
  return near(x, o.x) && near(y, o.y) && near(width, o.width) && near(height, o.height);
}

std::string toString(const Rect& r) {
  std::string s = "(";
  s += formatFloat(r.x);
  s += ", ";
  s += formatFloat(r.y);
  s += ", ";
  s += formatFloat(r.width);
  s += ", ";
  s += formatFloat(r.height);
  s += ')';
  return s;
}

}  // namespace engine
