#pragma once
// The multiplayer sides. The game is single-player: every character stays in team Null, and
// only the local damage rules read these.
namespace Brantwell::QFX::Scripts {

enum class Teams : int { Null = 0, FirstTeam = 1, SecondTeam = 2 };
// Who may hurt a character under the multiplayer damage rule.
enum class CanKillOthers : int { OnlyOpponents = 0, Everyone = 1, NoOne = 2 };

namespace MultiplayerHelper {

// Whether a character of another character's team may hurt the damaged one, by the damaged
// one's rule. (An AI opponent that is not a network bot always may.)
constexpr bool CanDamageInMultiplayer(CanKillOthers damagedRule, Teams damagedTeam, Teams attackerTeam) {
  switch (damagedRule) {
    case CanKillOthers::Everyone: return true;
    case CanKillOthers::OnlyOpponents: return damagedTeam == Teams::Null || damagedTeam != attackerTeam;
    case CanKillOthers::NoOne: return false;
  }
  return false;
}

}  // namespace MultiplayerHelper

}  // namespace Brantwell::QFX::Scripts
