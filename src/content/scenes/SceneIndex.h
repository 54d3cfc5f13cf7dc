#pragma once
// The build's scene list. The splash must be first and the main menu second: the splash opens
// build index 1 when it is done.
namespace content {
constexpr int kSplashIndex = 0;
constexpr int kMainMenuIndex = 1;
constexpr int kWeaponSelectIndex = 2;
constexpr int kLevelSelectIndex = 3;
constexpr int kLoadingIndex = 4;
constexpr int kGameIndex = 5;
// The engine's demo scene stays reachable by name, out of the game's way.
constexpr int kDemoIndex = 100;
// A proving ground for the character's movement: floors, ceilings, a wall, a ramp and a ledge.
constexpr int kCharacterLabIndex = 101;
// The weapon content on show: models, effects, pictures.
constexpr int kWeaponLabIndex = 102;
}  // namespace content
