#include "engine/core/Layers.h"

#include <array>
#include <initializer_list>
#include <set>

namespace engine {
namespace layers {
namespace {
const std::array<std::string, kCount>& table() {
  static const std::array<std::string, kCount> t = [] {
    std::array<std::string, kCount> a;
    a[0] = "Default";
    a[1] = "TransparentFX";
    a[2] = "Ignore Raycast";
    a[4] = "Water";
    a[5] = "UI";
    a[8] = "Overlay";
    a[9] = "Character";
    a[10] = "Head";
    a[11] = "Grass";
    a[12] = "Noise Collider";
    a[13] = "Smoke";
    a[14] = "Enemy";
    a[15] = "MultiplayerCharacter";
    a[16] = "Ground";
    a[17] = "Minimap";
    return a;
  }();
  return t;
}
}  // namespace

int nameToLayer(std::string_view name) {
  const auto& t = table();
  for (int i = 0; i < kCount; ++i)
    if (!t[i].empty() && t[i] == name) return i;
  return -1;
}

const std::string& layerToName(int layer) {
  static const std::string empty;
  if (layer < 0 || layer >= kCount) return empty;
  return table()[layer];
}

int mask(std::initializer_list<std::string_view> names) {
  int m = 0;
  for (auto n : names) {
    int l = nameToLayer(n);
    if (l >= 0) m |= 1 << l;
  }
  return m;
}
}  // namespace layers

namespace tags {
namespace {
std::set<std::string, std::less<>>& table() {
  static std::set<std::string, std::less<>> t = {"Untagged", "Respawn", "Finish", "EditorOnly", "MainCamera",
                                                 "Player", "GameController", "FlyEnemy", "DogEnemy", "Cover",
                                                 "Melee Collider", "Fire", "Enemy", "Pickup", "Ground"};
  return t;
}
}  // namespace
bool isKnown(std::string_view tag) { return table().count(tag) > 0; }
void add(std::string_view tag) { table().emplace(tag); }
}  // namespace tags

}  // namespace engine
