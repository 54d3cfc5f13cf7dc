#pragma once
// The multiplayer sides. The game is single-player: every character stays in team Null, and
// only the local damage rules read these.
namespace Brantwell::QFX::Scripts {

enum class Teams : int { Null = 0, FirstTeam = 1, SecondTeam = 2 };
// Who may hurt a character under the multiplayer damage rule.
enum class CanKillOthers : int { OnlyOpponents = 0, Everyone = 1, NoOne = 2 };

}  // namespace Brantwell::QFX::Scripts
