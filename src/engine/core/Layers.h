#pragma once
// The 32 layers and the tag table. The engine names only its own layers and tags; a project
// declares the rest at start-up (content does, for the game).
#include <initializer_list>
#include <string>
#include <string_view>

namespace engine {

namespace layers {
constexpr int kDefault = 0;
constexpr int kIgnoreRaycast = 2;
constexpr int kUI = 5;
constexpr int kCount = 32;

// Names a layer. False (with an error line) for a number outside 0 to 31, a layer that already
// has another name, or a name another layer has.
bool define(int layer, std::string_view name);
// -1 when no layer has that name.
int nameToLayer(std::string_view name);
// "" for an unnamed or out-of-range layer.
const std::string& layerToName(int layer);
// Bit mask of the named layers; unknown names add nothing.
int mask(std::initializer_list<std::string_view> names);
}  // namespace layers

namespace tags {
bool isKnown(std::string_view tag);
// Projects add their tags at start-up.
void add(std::string_view tag);
}  // namespace tags

}  // namespace engine
