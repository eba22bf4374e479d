/*
 * Prepares the user's online folder for a backend: it clears leftovers of interrupted writes, ties
 * the statistics model to its file through two function objects, and hands the cloud-file store to
 * the caller. Without a user folder it stops before touching the model.
 */
#include "platform/online/local/local_services.h"

#include "platform/os/user_file_write.h"
#include "platform/online/hub/hub_secret.h"
#include "platform/online/local/local_stats_file.h"
#include "platform/online/online_host.h"

namespace XK {

std::unique_ptr<LocalRemoteStorage> xk_Online_StartLocalFiles(uint32_t appId, OnlineStatsModel* stats) {
  if (xk_Online_UserFolder().empty()) {
    xk_Online_LogStartFailure("ONLINE: No user folder given, so the cloud files and statistics cannot be kept\n");
    return nullptr;
  }
  const std::filesystem::path folder = xk_Online_UserFolder() / "online";
  auto storage = std::make_unique<LocalRemoteStorage>(folder / "cloud");
  xk_Os_RemoveStaleTemporaries(folder / "cloud", xk_Online_CloudFileNames());
  // The name test also accepts the leaderboards and hub key files, which this function does not
  // otherwise use.
  xk_Os_RemoveStaleTemporaries(folder, [](std::string_view name) {
    return name == kStatsFileName || name == kLocalLeaderboardsFileName || xk_Online_IsHubKeyFileName(name);
  });
  const std::filesystem::path statsFile = folder / kStatsFileName;
  stats->SetAppId(appId);
  // Both lambdas hold the path by value because they run after this function has returned.
  stats->load = [statsFile](OnlineStatsSnapshot* out) { return xk_Online_ReadStatsFile(statsFile, out); };
  stats->save = [statsFile](const OnlineStatsSnapshot& values) {
    if (xk_Online_WriteStatsFile(statsFile, values)) return kOnlineResultOk;
    xk_Online_Log("ONLINE: [%s] Failed to store the statistics\n", statsFile.c_str());
    return kOnlineResultFail;
  };
  return storage;
}

} // namespace XK
