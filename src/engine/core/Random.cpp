/*
 * Draws floats and ints from one generator, so the order of calls decides what each call gets.
 */
#include "engine/core/Random.h"

namespace engine {

float Random::range(float min, float max) {
  if (max < min) std::swap(min, max);
  // 24 random bits over [0, 2^24] inclusive gives both ends.
  std::uniform_int_distribution<std::uint32_t> d(0, 1u << 24);
  float t = static_cast<float>(d(gen_)) / static_cast<float>(1u << 24);
  return min + (max - min) * t;
}

int Random::range(int min, int max) {
  if (max <= min) return min;
  // Both ends are included here, so range(0, 3) draws 0, 1 or 2.
  std::uniform_int_distribution<int> d(min, max - 1);
  return d(gen_);
}

}  // namespace engine
