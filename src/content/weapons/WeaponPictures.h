#pragma once
// Pictures of the weapons, drawn from their models, for the shop's cards and the HUD. On first
// request a small studio (a copy of each model, two lamps and a camera per picture, out of sight
// of every scene) draws each picture into its render texture over two frames and then switches
// itself off; the pictures stay. Show them with a RawImage: they are render textures, with a
// transparent background. Headless nothing is drawn and the textures stay empty.
#include <memory>
#include <string_view>

#include "engine/core/World.h"

namespace engine {
class Texture;
}

namespace content {

// The picture of the weapon with that template name ("Pistol" ... "HandGrenade"); null for
// another name.
std::shared_ptr<engine::Texture> weaponPicture(engine::World& w, std::string_view weapon);
// A clenched fist: the HUD's icon for bare hands.
std::shared_ptr<engine::Texture> fistIcon(engine::World& w);

// The layer only the studio's cameras draw.
constexpr int kPictureLayer = 31;

}  // namespace content
