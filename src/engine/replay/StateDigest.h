#pragma once
// What proves that two runs played the same game: a hash over every scene object's placement and
// activity, the game time, the stored progress and the game's own figures (its player, coins,
// boss), with a summary a person can read.
#include <cstdint>
#include <functional>
#include <string>

namespace engine {

class World;

struct Digest {
  long long frame = 0;
  std::uint64_t hash = 0;
  // "frame 3600 time 60.000 objects 412 player (30.000, 0.000, 23.400) health 100 ..."
  std::string summary;
  // "digest: <summary> hash <16 hex digits>"
  std::string line() const;
  static std::string hex(std::uint64_t h);
};

class StateDigest {
 public:
  // A part of the game's own: a short text ("coins 1500") that goes into the summary and the
  // hash. Parts are added at start-up and taken in name order.
  using Part = std::function<std::string(World&)>;
  static void addPart(std::string name, Part part);

  static Digest of(World& world);
};

}  // namespace engine
