#pragma once
// A curve of keyframes (line widths, sizes over a lifetime) and a two-colour gradient.
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/TypeInfo.h"
#include "engine/math/Math.h"

namespace engine {

// A key of a curve: its time and value and the slopes the curve leaves and enters it with
// (value per unit of time). A new key is flat; an infinite slope holds the value to the next key.
struct Keyframe {
  float time = 0;
  float value = 0;
  float inTangent = 0;
  float outTangent = 0;
  bool operator==(const Keyframe&) const = default;
};

// A cubic Hermite curve through its keys, held flat before the first and after the last key.
// Two curves are equal when their keys are.
struct Curve {
  std::vector<Keyframe> keys;

  Curve() = default;
  explicit Curve(std::vector<Keyframe> k);
  static Curve constant(float value) { return Curve({{0.0f, value}}); }
  // A straight line: both keys take its slope.
  static Curve linear(float t0, float v0, float t1, float v1);
  bool operator==(const Curve&) const = default;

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
  // "[(0, 0.5), (1, 1, 2, 2)]": time and value, then the in and out slopes when not flat.
  static std::string format(const Curve& v);
  // The format above, or plain pairs of numbers (flat keys): "0 0.5 1 1".
  static bool parse(Curve& v, std::string_view text);
  static void visitRefs(Curve&, const std::function<void(RefBase&)>&) {}
  static Object* target(const Curve&) { return nullptr; }
};

}  // namespace engine
