/*
 * Runs leaderboard requests as two chains of asynchronous calls that share one service pointer and
 * one map from ids to board names. Reading goes from FindBoard through OnReadBoardFound straight
 * into DownloadEntries and ends in OnEntriesDownloaded, which fills the records the game copies
 * out. The upload chain stops once its board is found and waits for UploadScore. A started find or
 * download sets its chain's busy flag, and the handler clears it first, whatever the answer. The
 * range and request type must be set before the find is answered, because the download starts from
 * inside that handler.
 */
#include "platform/online/leaderboard.h"

#include <algorithm>
#include <new>

#include "platform/online/online_backend.h"
#include "platform/online/online_host.h"

namespace XK {

// A service passed to the constructor is kept; otherwise the running one is taken. Calling this
// again drops the records and the read name, while registered boards, found handles and busy flags
// stay. The result is 0 even without a service, which then shows at the first find.
int CSteamLeaderboard::Initialise() {
  if (!m_online) m_online = xk_Online_Get();
  m_service = m_online ? m_online->Leaderboards() : nullptr;
  m_entries.clear();
  m_readName.clear();
  return 0;
}

int CSteamLeaderboard::FindBoard(int32_t id) {
  if (m_busy) return kLeaderboardBusy;
  if (auto it = m_boards.find(id); it != m_boards.end()) {
    m_readName = it->second;
    m_readId = id;
  }
  const OnlineCall call = m_service ? m_service->FindLeaderboard(m_readName.c_str()) : 0;
  if (call == 0) {
    LogReadFailure(!m_online ? "the online services are not running"
                   : !m_service ? "the online service keeps no leaderboards"
                                : "the service refused the board's name");
    // Cleared only after the log call, which prints this name. The failure is reported through the
    // state, since the return value is 0 either way.
    m_readName.clear();
    m_readBoard = 0;
    m_state = kLeaderboardStateNotFound;
    return 0;
  }
  m_readFound.Set(call, [this](const OnlineResult& r) { OnReadBoardFound(r); });
  m_busy = true;
  m_state = kLeaderboardStateFinding;
  return 0;
}

void CSteamLeaderboard::OnReadBoardFound(const OnlineResult& result) {
  // Has to come before the DownloadEntries call at the end, which would otherwise answer
  // kLeaderboardBusy and leave the read stuck after the find.
  m_busy = false;
  if (result.ioFailure || result.board == 0) {
    LogReadFailure(result.ioFailure ? "the service did not answer" : "the service keeps no such board");
    // The board found before is not this one: nothing may be read from or sent to it now.
    m_readBoard = 0;
    m_state = kLeaderboardStateNotFound;
    return;
  }
  m_readBoard = result.board;
  // The entry count is passed as the end of the range, so start 0 with count 10 asks a global
  // board for ranks 1 to 10.
  DownloadEntries(m_rangeStart, m_entryCount);
}

int CSteamLeaderboard::FindUploadBoard(int32_t id) {
  if (m_uploadBusy) return kLeaderboardBusy;
  if (auto it = m_boards.find(id); it != m_boards.end()) {
    m_uploadName = it->second;
    m_uploadId = id;
  }
  const OnlineCall call = m_service ? m_service->FindLeaderboard(m_uploadName.c_str()) : 0;
  if (call == 0) {
    m_uploadName.clear();
    return 0;
  }
  m_uploadFound.Set(call, [this](const OnlineResult& r) { OnUploadBoardFound(r); });
  m_uploadBusy = true;
  m_uploadState = kLeaderboardStateFinding;
  return 0;
}

void CSteamLeaderboard::OnUploadBoardFound(const OnlineResult& result) {
  m_uploadBusy = false;
  if (result.ioFailure || result.board == 0) {
    // A score must never land on the board of an earlier find.
    m_uploadBoard = 0;
    m_uploadState = kLeaderboardStateNotFound;
    return;
  }
  m_uploadBoard = result.board;
  m_uploadState = kLeaderboardStateReady;
}

int CSteamLeaderboard::DownloadEntries(int32_t start, int32_t end) {
  if (m_busy) return kLeaderboardBusy;
  // Nothing starts here and the state stays as it was, so a return of 0 does not prove that a
  // download is running.
  if (m_readBoard == 0 || !m_service) return 0;
  int32_t from = start, to = end;
  switch (m_requestType) {
    case OnlineLeaderboardRequest::GlobalAroundUser:
      // Offsets are relative to the user's own row, and the caller's start and end are ignored. A
      // count of 10 gives -4 to 5, ten rows; an odd count gives one row fewer, 5 covering -1 to 2.
      // With the user-only flag just offset 0 is asked for.
      from = m_userOnly ? 0 : 1 - m_entryCount / 2;
      to = m_userOnly ? 0 : m_entryCount / 2;
      break;
    case OnlineLeaderboardRequest::Global:
      from = start + 1;  // ranks count from 1
      break;
    case OnlineLeaderboardRequest::Friends:
      break;
  }
  const OnlineCall call = m_service->DownloadLeaderboardEntries(m_readBoard, m_requestType, from, to);
  if (call == 0) {
    // The service no longer knows the board: nothing will answer, so the board is not found.
    LogReadFailure("the service no longer knows the board");
    m_state = kLeaderboardStateNotFound;
    return 0;
  }
  m_busy = true;
  m_entriesDownloaded.Set(call, [this](const OnlineResult& r) { OnEntriesDownloaded(r); });
  m_state = kLeaderboardStateDownloading;
  return 0;
}

void CSteamLeaderboard::OnEntriesDownloaded(const OnlineResult& result) {
  m_busy = false;
  // Emptied before the failure check, so a failed download never leaves the records of an earlier
  // one on show.
  m_entries.clear();
  if (result.ioFailure || !m_service) {
    // Nothing came: an empty board would be a claim the service never made.
    LogReadFailure("the service did not send the entries");
    m_state = kLeaderboardStateNotFound;
    return;
  }
  // The game may have set any count; the clamp keeps both the service and the copy loop below
  // inside the fixed details array.
  const int32_t wanted = std::clamp(m_detailCount, 0, kOnlineMaxLeaderboardDetails);
  IOnlineFriends* friends = m_online ? m_online->Friends() : nullptr;
  for (uint32_t i = 0; i < result.count; ++i) {
    OnlineLeaderboardEntry entry;
    // Zeroed anew for each entry, so a detail the service leaves unset is recorded as 0 and not as
    // the previous player's value.
    int32_t details[kOnlineMaxLeaderboardDetails] = {};
    // The first entry that cannot be fetched ends the loop; the records before it are kept and the
    // state still becomes ready.
    if (!m_service->GetDownloadedLeaderboardEntry(result.entries, static_cast<int>(i), &entry, details, wanted)) break;
    LeaderboardEntry record;
    record.playerName = friends ? friends->GetFriendPersonaName(entry.userId) : std::string();
    record.globalRank = entry.globalRank;
    record.score = entry.score;
    record.userAccount = static_cast<uint32_t>(entry.userId);
    for (int32_t d = 0; d < wanted; ++d) record.details.emplace_back(d, details[d]);
    record.detailCount = wanted;
    m_entries.push_back(std::move(record));
  }
  m_state = kLeaderboardStateReady;
}

int CSteamLeaderboard::UploadScoreToReadBoard(int32_t score, const int32_t* details, int32_t detailCount) {
  return Upload(m_readBoard, score, details, detailCount);
}

int CSteamLeaderboard::UploadScore(int32_t score, const int32_t* details, int32_t detailCount) {
  return Upload(m_uploadBoard, score, details, detailCount);
}

int CSteamLeaderboard::Upload(uint64_t board, int32_t score, const int32_t* details, int32_t detailCount) {
  if (board == 0 || !m_service) return kLeaderboardNoBoard;
  // Both public uploads share this one slot for details. An upload sent without details does not
  // occupy it, so it never makes the next one busy.
  if (m_pendingDetailCount > 0) return kLeaderboardBusy;
  // Bad details do not refuse the upload: a count out of range or a missing array drops them and
  // the score is sent alone.
  if (detailCount < 0 || detailCount > kOnlineMaxLeaderboardDetails || (detailCount > 0 && !details)) detailCount = 0;
  if (detailCount > 0) {
    // Copied into the object and held until the answer, so the caller's array may go as soon as
    // this returns.
    m_pendingDetails.assign(details, details + detailCount);
    m_pendingDetailCount = detailCount;
  }
  const OnlineCall call = m_service->UploadLeaderboardScore(board, OnlineLeaderboardUpload::ForceUpdate, score,
                                                            m_pendingDetails.data(), m_pendingDetailCount);
  auto release = [this] {
    m_pendingDetails.clear();
    m_pendingDetailCount = 0;
  };
  if (call == 0) {
    release();  // nothing will answer: the details must not block later uploads
    return 0;
  }
  // The result is not looked at: success or failure, the answer only frees the slot for the next
  // upload.
  m_scoreUploaded.Set(call, [release](const OnlineResult&) { release(); });
  return 0;
}

void CSteamLeaderboard::LogReadFailure(const char* why) const {
  xk_Online_Log("ONLINE: [%s] The leaderboard cannot be read: %s\n", m_readName.empty() ? "?" : m_readName.c_str(), why);
}

// Appends, so a caller that reuses its vector must empty it first.
void CSteamLeaderboard::CopyEntries(std::vector<LeaderboardEntry>* out) const {
  out->insert(out->end(), m_entries.begin(), m_entries.end());
}

// -1 means there is no board to ask about, which keeps it apart from a board with 0 entries.
int32_t CSteamLeaderboard::GetBoardEntryCount() {
  if (!m_service || m_readBoard == 0) return -1;
  return m_service->GetLeaderboardEntryCount(m_readBoard);
}

// An unknown type leaves the earlier choice in force, which is Friends until one is set.
void CSteamLeaderboard::SetRequestType(int32_t type) {
  switch (type) {
    case kLeaderboardAroundUser: m_requestType = OnlineLeaderboardRequest::GlobalAroundUser; break;
    case kLeaderboardGlobal: m_requestType = OnlineLeaderboardRequest::Global; break;
    case kLeaderboardFriends: m_requestType = OnlineLeaderboardRequest::Friends; break;
    default: break;
  }
}

} // namespace XK

XK::ILeaderboard* xk_CreateLeaderboard() { return new (std::nothrow) XK::CSteamLeaderboard(); }
