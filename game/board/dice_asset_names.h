#pragma once
// The scenes, recordings and sounds the battle dice load by name (CGFX_Dice::Load); content_lint
// loads every one of them from the shipped content.

#include <cstdio>
#include <string>

// The recorded rolls, each with its throw sound.
inline constexpr int kDiceRecordings = 12;
// A faction's throw sounds name their recording by "%d" (1 to 12); a faction without its own
// sounds uses these.
inline constexpr const char* kDiceGenericThrowSound = "\\sounds\\default\\ingame_effects\\common\\generic_dice%d_1";
inline constexpr const char* kDiceSpecialScene = "\\Models\\dice\\special_dice\\dice";
inline constexpr const char* kDiceSpecialDeadScene = "\\Models\\dice\\special_dice\\dead\\dice";
// The slide's scene; its recording stands beside it.
inline constexpr const char* kDiceSlideScene = "\\Models\\dice\\dice_animation\\dice_slide\\slide";
inline constexpr const char* kDiceWinScene = "\\models\\dice\\win\\win_test1";
inline constexpr const char* kDicePositionsScene = "\\models\\dice\\positions\\positions";
inline constexpr const char* kDicePlusOneScene = "\\Models\\dice\\plus_one\\plus_one";
// The markers of an extra die by its kind (1 the attacker's reward, 2 the defender's, 3 a barracks).
inline constexpr const char* kDiceBonusScenes[] = {"\\Models\\dice\\reward_6\\reward_6", "\\Models\\dice\\reward_7\\reward_7",
                                                   "\\Models\\dice\\missile\\missile"};
// The parts of a faction's dice folder: the die, the dead die and the death effect.
inline constexpr const char* kDiceSetScene = "dice";
inline constexpr const char* kDiceSetDeadScene = "dead\\dice";
inline constexpr const char* kDiceSetDeathScene = "death\\death";

// A scene of a faction's dice folder (the faction list's dice or Classic dice folder).
inline std::string xk_Dice_SetSceneName(const std::string& folder, const char* part)
{
  return "\\Models\\dice\\" + folder + "\\" + part;
}
inline std::string xk_Dice_TrailSceneName(const std::string& trail) { return "\\Models\\dice\\trails\\" + trail; }
// The scene of recorded roll `index` (0 to 11); its recording stands beside it.
inline std::string xk_Dice_RollSceneName(int index)
{
  char name[80];
  std::snprintf(name, sizeof name, "\\models\\dice\\dice_animation\\%02d\\roll", index + 1);
  return name;
}
// A name from the faction list with its one "%d" replaced by the number. The faction list is
// data, so it is never used as a format: any other '%' stays as it is.
inline std::string xk_Dice_NumberedName(const std::string& pattern, int number)
{
  std::string out = pattern;
  if (const size_t at = out.find("%d"); at != std::string::npos)
    out.replace(at, 2, std::to_string(number));
  return out;
}
