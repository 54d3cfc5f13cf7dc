#pragma once
// The weapon and inventory side of the input queries: keyboard and mouse slots, and gamepad
// slots with the conflict rule (the pick-up button does not also act while a pick-up is
// offered). Every query is false when the settings or the device are missing.
namespace Brantwell::QFX::Scripts {

class InventoryManager;
class ProjectSettings;

namespace WeaponInput {

bool keyPressed(const ProjectSettings& s, int slot);
bool keyHeld(const ProjectSettings& s, int slot);
bool keyReleased(const ProjectSettings& s, int slot);
bool padPressed(const ProjectSettings& s, int slot, const InventoryManager* inventory);
bool padHeld(const ProjectSettings& s, int slot, const InventoryManager* inventory);
bool padReleased(const ProjectSettings& s, int slot);

}  // namespace WeaponInput
}  // namespace Brantwell::QFX::Scripts
