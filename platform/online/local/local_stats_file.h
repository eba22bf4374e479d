#pragma once
// The local backend's stored statistics and achievements: a small text file in the user's
// data directory, one value a line,
//   achievement <name> <0|1>
//   stat <name> <signed 32-bit decimal>
// with names of printable ASCII without spaces. A line that does not parse is skipped,
// never guessed at; the file is replaced whole and atomically when the stats are stored.

#include <filesystem>
#include <string>

#include "platform/online/online_stats_model.h"

namespace XK {

// A missing file reads as no values (true); an unreadable one as false.
bool xk_Online_ReadStatsFile(const std::filesystem::path& file, OnlineStatsSnapshot* out);
bool xk_Online_WriteStatsFile(const std::filesystem::path& file, const OnlineStatsSnapshot& values);

// The text of a snapshot.
std::string xk_Online_FormatStats(const OnlineStatsSnapshot& values);

} // namespace XK
