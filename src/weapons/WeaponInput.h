#pragma once
// The weapon and inventory side of the input queries: keyboard and mouse slots, and gamepad
// slots through the character's conflict rule (the pick-up button does not also act while a
// pick-up is offered). Every query is false when the device is missing.
namespace Brantwell::QFX::Scripts {

class Controller;
class ProjectSettings;

namespace WeaponInput {

bool keyPressed(const ProjectSettings& s, int slot);
bool keyHeld(const ProjectSettings& s, int slot);
bool keyReleased(const ProjectSettings& s, int slot);
// Without a character the conflict rule has nothing to weigh.
bool padPressed(const ProjectSettings& s, int slot, const Controller* controller);
bool padHeld(const ProjectSettings& s, int slot, const Controller* controller);
bool padReleased(const ProjectSettings& s, int slot);
// A gamepad is connected to the devices the queries above read.
bool padConnected();

}  // namespace WeaponInput
}  // namespace Brantwell::QFX::Scripts
