#include "platform/online/local/local_services.h"

#include "engine/foundation/files/user_dir.h"
#include "engine/foundation/log/log.h"
#include "platform/online/local/atomic_file.h"
#include "platform/online/local/local_stats_file.h"

namespace XK {

std::unique_ptr<LocalRemoteStorage> xk_Online_StartLocalFiles(uint32_t appId, OnlineStatsModel* stats) {
  const std::filesystem::path folder = std::filesystem::path(xk_UserDir_Get()) / "online";
  auto storage = std::make_unique<LocalRemoteStorage>(folder / "cloud");
  xk_Online_RemoveStaleTemporaries(folder / "cloud");
  xk_Online_RemoveStaleTemporaries(folder);
  const std::filesystem::path statsFile = folder / "stats.txt";
  stats->SetAppId(appId);
  stats->load = [statsFile](OnlineStatsSnapshot* out) { return xk_Online_ReadStatsFile(statsFile, out); };
  stats->save = [statsFile](const OnlineStatsSnapshot& values) {
    if (xk_Online_WriteStatsFile(statsFile, values)) return kOnlineResultOk;
    xk_Log_Printf("ONLINE: [%s] Failed to store the statistics\n", statsFile.c_str());
    return kOnlineResultFail;
  };
  return storage;
}

} // namespace XK
