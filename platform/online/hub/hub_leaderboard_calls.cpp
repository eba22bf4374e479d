// The hub backend's leaderboards: finds, downloads and uploads answered by the hub, and the
// last eight downloads kept for reading.
#include "platform/online/hub/hub_online.h"

#include <algorithm>
#include <cstring>

namespace XK {

OnlineCall HubOnline::FindLeaderboard(const char* name) {
  // A null or overlong name gives 0 at once, with no request sent.
  if (!name || std::strlen(name) > kHubMaxBoardName) return 0;
  return StartCall(OnlineResultKind::LeaderboardFindResult, HubFindBoard{name});
}

OnlineCall HubOnline::DownloadLeaderboardEntries(uint64_t board, OnlineLeaderboardRequest request, int start, int end) {
  // Having a count in m_boardEntries is what makes a board known here; any other id is refused
  // before a request is built.
  if (!m_boardEntries.count(board)) return 0;
  // Global stands for every request kind that the two tests below do not match.
  HubRange range = HubRange::Global;
  if (request == OnlineLeaderboardRequest::GlobalAroundUser) range = HubRange::AroundUser;
  if (request == OnlineLeaderboardRequest::Friends) range = HubRange::Friends;
  return StartCall(OnlineResultKind::LeaderboardScoresDownloaded, HubDownloadEntries{board, range, start, end}, board);
}

bool HubOnline::GetDownloadedLeaderboardEntry(uint64_t entries, int index, OnlineLeaderboardEntry* entry, int32_t* details,
                                              int detailCapacity) {
  // A handle whose download is no longer kept fails the same way as an index out of range, and the
  // outputs stay untouched.
  const auto download = std::find_if(m_downloads.begin(), m_downloads.end(), [&](const Download& d) { return d.handle == entries; });
  if (download == m_downloads.end() || index < 0 || size_t(index) >= download->entries.size()) return false;
  const HubEntry& found = download->entries[size_t(index)];
  // The entry reports the full number of details even when fewer are copied: with 5 details and a
  // capacity of 3, it says 5 and the array gets the first 3.
  if (entry) *entry = {found.user, found.rank, found.score, int32_t(found.details.size())};
  if (details && detailCapacity > 0)
    std::copy_n(found.details.begin(), std::min(size_t(detailCapacity), found.details.size()), details);
  return true;
}

OnlineCall HubOnline::UploadLeaderboardScore(uint64_t board, OnlineLeaderboardUpload method, int32_t score,
                                             const int32_t* details, int detailCount) {
  // Null details are accepted only with a count of zero, where the assign below makes an empty
  // list. The upper limit is tested before any element is read.
  if (!m_boardEntries.count(board) || detailCount < 0 || detailCount > kOnlineMaxLeaderboardDetails ||
      (detailCount > 0 && !details))
    return 0;
  HubUploadScore upload;
  upload.board = board;
  // Any method other than KeepBest is sent as ForceUpdate, so a new method needs its own case
  // here.
  upload.method = method == OnlineLeaderboardUpload::KeepBest ? HubUploadMethod::KeepBest : HubUploadMethod::ForceUpdate;
  upload.score = score;
  upload.details.assign(details, details + detailCount);
  return StartCall(OnlineResultKind::LeaderboardScoreUploaded, upload, board, score);
}

int HubOnline::GetLeaderboardEntryCount(uint64_t board) {
  const auto it = m_boardEntries.find(board);
  // Minus one tells an unknown board from a known one that holds no entries, which gives 0.
  return it == m_boardEntries.end() ? -1 : it->second;
}

} // namespace XK
