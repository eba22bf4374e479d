#pragma once
// The services kept in the user's data directory: cloud files in "<user data>/online/cloud/"
// and statistics with achievements in "<user data>/online/stats.txt". The local backend is
// made of them; the hub backend keeps them the same way, since the hub holds no files.
//
// Threads: main thread only.

#include <cstdint>
#include <memory>

#include "platform/online/local/local_storage.h"
#include "platform/online/online_stats_model.h"

namespace XK {

// The files the services keep in "<user data>/online/".
inline constexpr const char* kStatsFileName = "stats.txt";
inline constexpr const char* kLocalLeaderboardsFileName = "leaderboards.txt";

// Points `stats` at the statistics file and returns the cloud-file store; stale temporary
// files of an interrupted write are removed first. Null (logged) without a user folder
// (online_host.h).
std::unique_ptr<LocalRemoteStorage> xk_Online_StartLocalFiles(uint32_t appId, OnlineStatsModel* stats);

} // namespace XK
