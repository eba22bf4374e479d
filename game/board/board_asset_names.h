#pragma once
// The scenes the board loads by fixed names. The map's own scene comes from its board file, the
// continents' city models from the continent files and the conquest explosions from the faction
// list; content_lint loads every one of them from the shipped content.

#include <cstdio>
#include <iterator>
#include <string>

inline constexpr const char* kBoardAttackArrowScene = "\\Models\\attack_arrow\\attack_arrow";
inline constexpr const char* kBoardAttackIconScene = "\\Models\\attack_icon\\attack_icon";
inline constexpr const char* kBoardMoveArrowScene = "\\Models\\man_arrow\\man_arrow";
inline constexpr const char* kBoardFrozenEffect = "\\Effects\\territory_frozen";
// The name of the frozen effect's copy standing on a frozen country.
inline constexpr const char* kBoardFrozenEffectCopy = "blood";
inline constexpr const char* kBoardCryptEffect = "\\Effects\\crypt_territory";
inline constexpr const char* kBoardTempleEffect = "\\Effects\\temple_territory";
// Hung hidden on every crypt model (the crypts' awakening); its root is named kBoardCryptHorrorName.
inline constexpr const char* kBoardCryptActivatedEffect = "\\Effects\\crypt_activated";
inline constexpr const char* kBoardCryptHorrorName = "Crypt_horror";
// Hung hidden on every barracks model; its root is named kBoardBarracksCallName.
inline constexpr const char* kBoardBarracksActivatedEffect = "\\Effects\\barracks_activated";
inline constexpr const char* kBoardBarracksCallName = "Barracks_call";
inline constexpr const char* kBoardAirfieldScene = "\\Models\\airfield\\airfield";
// The airfield models' roots: they stand on their country and its wrap copies, a map width
// apart, so a country's bounds leave them out.
inline constexpr const char* kBoardAirfieldModelName = "airfield_model";
// A continent without a city model of its own (the continent file not read yet).
inline constexpr const char* kBoardCityScene = "\\Models\\city\\city";
inline constexpr const char* kBoardBarracksScene = "\\Models\\barracks\\barracks";
inline constexpr const char* kBoardCryptScene = "\\Models\\crypt\\crypt";
inline constexpr const char* kBoardMineScene = "\\Models\\mine\\mine";
inline constexpr const char* kBoardGeothermalScene = "\\Models\\geothermal\\geothermal";
inline constexpr const char* kBoardSolarScene = "\\Models\\solar\\solar";
inline constexpr const char* kBoardWinEffects[] = {"\\effects\\win_green", "\\effects\\win_yellow", "\\effects\\win_red",
                                                   "\\effects\\win_black", "\\effects\\win_blue"};

inline constexpr const char* kBoardFixedScenes[] = {
    kBoardAttackArrowScene, kBoardAttackIconScene, kBoardMoveArrowScene,  kBoardFrozenEffect,
    kBoardCryptEffect,      kBoardTempleEffect,    kBoardCryptActivatedEffect, kBoardBarracksActivatedEffect, kBoardAirfieldScene,
    kBoardCityScene,        kBoardBarracksScene,   kBoardCryptScene,      kBoardMineScene,
    kBoardGeothermalScene,  kBoardSolarScene,
};

// The HUD images the board loads by name (CGFX::LoadTexture: the name, else "\textures\" and the
// name), in the order it keeps them, then the troop icons and the buttons of the player slots and
// the troop number's texture; content_lint loads each of them the same way.
inline constexpr const char* kBoardHudImages[] = {
    "128CityNormal", "128instar", "\\Lube\\HUD\\capital", "128plane", "\\Lube\\HUD\\troop_plus", "\\Lube\\HUD\\troop_minus",
    "Lube\\HUD\\button_shadow", "Lube\\buttons\\xbox_a", "Lube\\buttons\\xbox_b", "Lube\\HUD\\button", "Lube\\HUD\\glow",
    "Lube\\HUD\\troop_icon_0"};
inline constexpr int kBoardHudSlots = 10;
inline constexpr const char* kBoardTroopNumberTexture = "\\textures\\128troopNo";
// Every troop badge lies within this middle part of its picture (a fraction of its width and of
// its height, centred); the rest is clear, and the board draws only that part, so the rasteriser
// blends no clear pixels round each label.
inline constexpr float kTroopBadgeDrawnPart = 0.56f;
// How far each player slot's troop badge reaches across and down, as a fraction of its picture
// (slot 0 and the slots past the last share the square): the labels are kept this far apart.
// 0 square, 1 square, 2 circle, 3 diamond, 4 hexagon, 5 shield, 6 cross, 7 octagon, 8 pentagon,
// 9 square, 10 circle.
inline constexpr float kTroopBadgeSpans[] = {0.40f, 0.40f, 0.42f, 0.50f, 0.45f, 0.45f, 0.47f, 0.42f, 0.48f, 0.40f, 0.42f};
inline float xk_Board_TroopBadgeSpan(int slot)
{
  return slot > 0 && slot < int(std::size(kTroopBadgeSpans)) ? kTroopBadgeSpans[slot] : kTroopBadgeSpans[0];
}
// A player slot's troop icon (1 to 10; Classic games have a set of their own) and button.
inline std::string xk_Board_TroopIconName(int slot, bool classic)
{
  return "Lube\\HUD\\troop_icon_" + std::to_string(slot) + (classic ? "c" : "");
}
inline std::string xk_Board_ButtonName(int slot) { return "Lube\\HUD\\button_" + std::to_string(slot); }

// The capital of a player slot's owner (one scene per slot).
inline constexpr int kBoardCapitalSlots = 6;
inline std::string xk_Board_CapitalSceneName(int owner)
{
  char name[64];
  std::snprintf(name, sizeof name, "\\Models\\capital\\%d\\capital", owner);
  return name;
}
