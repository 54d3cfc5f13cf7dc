/*
 * Keeps two process-wide name tables, a fixed array of 32 layer names and a set of tags, both
 * created on first use with the engine's own entries. define fills free layer slots, and
 * nameToLayer, layerToName and mask read them; a name once given to a layer stays for the run.
 * Tags are only added and looked up.
 */
#include "engine/core/Layers.h"

#include <array>
#include <set>

#include "engine/core/Log.h"

namespace engine {
namespace layers {
namespace {
std::array<std::string, kCount>& table() {
  static std::array<std::string, kCount> t = [] {
    std::array<std::string, kCount> a;
    a[0] = "Default";
    a[1] = "TransparentFX";
    a[2] = "Ignore Raycast";
    a[4] = "Water";
    a[5] = "UI";
    return a;
  }();
  return t;
}
}  // namespace

bool define(int layer, std::string_view name) {
  if (layer < 0 || layer >= kCount) {
    Log::error("Layer " + std::to_string(layer) + " cannot be named: layers are numbered 0 to 31.");
    return false;
  }
  auto& t = table();
  std::string& slot = t[static_cast<size_t>(layer)];
  // Repeating a definition is fine: define(4, "Water") succeeds, while define(4, "Lava") and
  // define(7, "Water") are refused.
  if (slot == name) return true;
  if (!slot.empty()) {
    Log::error("Layer " + std::to_string(layer) + " is \"" + slot + "\" already; it cannot also be \"" +
               std::string(name) + "\".");
    return false;
  }
  if (int other = nameToLayer(name); other >= 0) {
    Log::error("Layer name \"" + std::string(name) + "\" belongs to layer " + std::to_string(other) + " already.");
    return false;
  }
  slot = std::string(name);
  return true;
}

int nameToLayer(std::string_view name) {
  const auto& t = table();
  // Unnamed slots are skipped, so an empty name gives -1 and not the first free layer.
  for (int i = 0; i < kCount; ++i)
    if (!t[static_cast<size_t>(i)].empty() && t[static_cast<size_t>(i)] == name) return i;
  return -1;
}

const std::string& layerToName(int layer) {
  static const std::string empty;
  if (layer < 0 || layer >= kCount) return empty;
  return table()[static_cast<size_t>(layer)];
}

int mask(std::initializer_list<std::string_view> names) {
  int m = 0;
  // With the built-in names, "Water" and "UI" give 16 + 32 = 48.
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
  static std::set<std::string, std::less<>> t = {"Untagged", "Respawn", "Finish", "EditorOnly",
                                                 "MainCamera", "Player", "GameController"};
  return t;
}
}  // namespace
bool isKnown(std::string_view tag) { return table().count(tag) > 0; }
// A tag already in the set is left as it is.
void add(std::string_view tag) { table().emplace(tag); }
}  // namespace tags

}  // namespace engine
