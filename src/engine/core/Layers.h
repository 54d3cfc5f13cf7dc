#pragma once
// The 32 named layers and the tag table.
#include <string>
#include <string_view>

namespace engine {

namespace layers {
constexpr int kDefault = 0;
constexpr int kIgnoreRaycast = 2;
constexpr int kUI = 5;
constexpr int kOverlay = 8;
constexpr int kNoise = 12;
constexpr int kCount = 32;

// -1 when no layer has that name.
int nameToLayer(std::string_view name);
// "" for an unnamed or out-of-range layer.
const std::string& layerToName(int layer);
// Bit mask of the named layers; unknown names add nothing.
int mask(std::initializer_list<std::string_view> names);
}  // namespace layers

namespace tags {
bool isKnown(std::string_view tag);
// Projects may add tags at start-up.
void add(std::string_view tag);
}  // namespace tags

}  // namespace engine
