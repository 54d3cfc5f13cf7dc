#pragma once
// The one random number generator of the world; seedable so runs can be replayed.
#include <cstdint>
#include <random>

namespace engine {

class Random {
 public:
  explicit Random(std::uint32_t seed = 5489u) : gen_(seed) {}
  void seed(std::uint32_t s) { gen_.seed(s); }
  // Float in the closed range [min, max].
  float range(float min, float max);
  // Int in the half-open range [min, max); min when max <= min.
  int range(int min, int max);
  // Float in [0, 1].
  float value() { return range(0.0f, 1.0f); }

 private:
  std::mt19937 gen_;
};

}  // namespace engine
