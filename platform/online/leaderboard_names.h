#pragma once
// The game's leaderboards by name, in the order of their ids: three skill boards (Command Room,
// World Conquest, Classic) and four statistics boards. The game registers them under these names;
// the local service and the hub keep them.
#include <array>

namespace XK {

inline constexpr std::array<const char*, 7> kLeaderboardNames = {
    "SKILL_RANKED_CMDROOM",      "SKILL_RANKED_WORLDDOM", "SKILL_RANKED_CLASSIC", "STATS_TROOPS_KILLED",
    "STATS_COUNTRIES_CONQUERED", "STATS_OVERKILL",        "STATS_GAMES_WON"};

} // namespace XK
