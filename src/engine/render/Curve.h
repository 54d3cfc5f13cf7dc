#pragma once
// A curve of keyframes (line widths, sizes over a lifetime) and a two-colour gradient.
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/TypeInfo.h"
#include "engine/math/Math.h"

namespace engine {

struct Keyframe {
  float time = 0;
  float value = 0;
};

// Piecewise linear between keys, held flat before the first and after the last key.
struct Curve {
  std::vector<Keyframe> keys;

  Curve() = default;
  explicit Curve(std::vector<Keyframe> k);
  static Curve constant(float value) { return Curve({{0.0f, value}}); }
  static Curve linear(float t0, float v0, float t1, float v1) { return Curve({{t0, v0}, {t1, v1}}); }

  // Keeps the keys sorted by time; a key at an existing time replaces its value.
  void addKey(float time, float value);
  // 0 for a curve without keys.
  float evaluate(float t) const;
};

// Start and end colour along a line, a trail or a particle's life.
struct ColorRange {
  Color start = Color::white();
  Color end = Color::white();
  Color evaluate(float t) const { return Color::lerp(start, end, t); }
};

template <>
struct FieldTraits<Curve> {
  static constexpr bool supported = true;
  // "[(0, 0.5), (1, 1)]"
  static std::string format(const Curve& v);
  // Pairs of numbers: "0 0.5 1 1" or the format above.
  static bool parse(Curve& v, std::string_view text);
  static void visitRefs(Curve&, const std::function<void(RefBase&)>&) {}
  static Object* target(const Curve&) { return nullptr; }
};

}  // namespace engine
