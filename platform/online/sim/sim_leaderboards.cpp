/*
 * Simulates shared leaderboards for one user, m_self, over boards held by the common world. Find,
 * download and upload do their work at once, but give their outcome through the world's Answer
 * under the call number they return; a return of 0 means the request was refused and no answer
 * follows. A download stores its own list of ranked entries under a handle, which the caller takes
 * from the answer and reads entry by entry. Uploads re-sort the board, because ranks are simply
 * positions in it.
 */
#include <algorithm>
#include <cstring>

#include "platform/online/sim/sim_services.h"

namespace XK {
namespace {

constexpr size_t kMaxBoardName = 128;
constexpr size_t kKeptDownloads = 8;

// Score descending; equal scores by the earlier upload.
void SortBoard(SimOnlineWorld::Board& board) {
  std::sort(board.entries.begin(), board.entries.end(),
            [](const SimOnlineWorld::BoardEntry& a, const SimOnlineWorld::BoardEntry& b) {
              // The upload order decides ties because std::sort does not keep equal elements in
              // place: of two scores of 100, the one with the lower order ranks first.
              return a.score != b.score ? a.score > b.score : a.order < b.order;
            });
}

// Ranks count from 1, so 0 is free to mean that the user has no entry. The answer is right only
// while the board is sorted.
int RankOf(const SimOnlineWorld::Board& board, uint64_t user) {
  for (size_t i = 0; i < board.entries.size(); ++i)
    if (board.entries[i].user == user) return static_cast<int>(i) + 1;
  return 0;
}

} // namespace

OnlineCall SimLeaderboards::FindLeaderboard(const char* name) {
  if (!name || std::strlen(name) > kMaxBoardName) return 0;
  const OnlineCall call = OnlineCallbacks::NewCall();
  const SimOnlineWorld::Board* board = m_world.FindBoardByName(name);
  // An unknown name is still answered, with board 0; only a null or overlong name is refused
  // outright.
  m_world.Answer(m_self, {.kind = OnlineResultKind::LeaderboardFindResult, .call = call, .board = board ? board->handle : 0});
  return call;
}

OnlineCall SimLeaderboards::DownloadLeaderboardEntries(uint64_t boardHandle, OnlineLeaderboardRequest request, int start,
                                                       int end) {
  const SimOnlineWorld::Board* board = m_world.FindBoard(boardHandle);
  if (!board) return 0;
  lastRequest = request;
  lastStart = start;
  lastEnd = end;
  Download download;
  download.handle = m_nextDownload++;
  const int count = static_cast<int>(board->entries.size());
  auto addRanks = [&](int from, int to) {
    // Ranks outside the board are cut off, not refused. On a board of 3, a user at rank 2 asking
    // for -2 to 2 around themselves wants ranks 0 to 4 and gets 1 to 3.
    for (int rank = std::max(from, 1); rank <= std::min(to, count); ++rank)
      download.entries.emplace_back(rank, board->entries[static_cast<size_t>(rank - 1)]);
  };
  switch (request) {
    case OnlineLeaderboardRequest::Global:
      addRanks(start, end);
      break;
    case OnlineLeaderboardRequest::GlobalAroundUser:
      // Here start and end are offsets from the user's own rank. A user without an entry gets an
      // empty download, which is still answered.
      if (const int own = RankOf(*board, m_self)) addRanks(own + start, own + end);
      break;
    case OnlineLeaderboardRequest::Friends:
      // The simulated users keep no friends lists: the user's own entry is the whole list.
      if (const int own = RankOf(*board, m_self)) addRanks(own, own);
      break;
  }
  const OnlineCall call = OnlineCallbacks::NewCall();
  // The answer must take the count and handle before the download is moved into the queue below.
  m_world.Answer(m_self, {.kind = OnlineResultKind::LeaderboardScoresDownloaded, .call = call,
                          .count = static_cast<uint32_t>(download.entries.size()), .board = boardHandle,
                          .entries = download.handle});
  m_downloads.push_back(std::move(download));
  // Only the newest 8 downloads stay readable: the ninth drops the first, whose handle then finds
  // nothing.
  if (m_downloads.size() > kKeptDownloads) m_downloads.pop_front();
  return call;
}

bool SimLeaderboards::GetDownloadedLeaderboardEntry(uint64_t entries, int index, OnlineLeaderboardEntry* entry,
                                                    int32_t* details, int detailCapacity) {
  auto download = std::find_if(m_downloads.begin(), m_downloads.end(), [entries](const Download& d) { return d.handle == entries; });
  if (download == m_downloads.end() || index < 0 || index >= static_cast<int>(download->entries.size())) return false;
  const auto& [rank, stored] = download->entries[static_cast<size_t>(index)];
  if (entry) {
    *entry = OnlineLeaderboardEntry{.userId = stored.user, .globalRank = rank, .score = stored.score,
                                    .detailCount = static_cast<int32_t>(stored.details.size())};
  }
  if (details) {
    // Copies no more than fits, while detailCount above tells the full number: with 6 stored and
    // room for 4, four are written and detailCount is 6.
    const int n = std::min(detailCapacity, static_cast<int>(stored.details.size()));
    for (int i = 0; i < n; ++i) details[i] = stored.details[static_cast<size_t>(i)];
  }
  return true;
}

OnlineCall SimLeaderboards::UploadLeaderboardScore(uint64_t boardHandle, OnlineLeaderboardUpload method, int32_t score,
                                                   const int32_t* details, int detailCount) {
  SimOnlineWorld::Board* board = m_world.FindBoard(boardHandle);
  if (!board || detailCount < 0 || detailCount > kOnlineMaxLeaderboardDetails || (detailCount > 0 && !details))
    return 0;
  // Taken before the board changes: it is both the index of the user's entry and the previous rank
  // in the answer.
  const int previous = RankOf(*board, m_self);
  bool changed = true;
  if (previous == 0) {
    SimOnlineWorld::BoardEntry fresh;
    fresh.user = m_self;
    fresh.score = score;
    fresh.order = m_world.NextUploadOrder();
    board->entries.push_back(std::move(fresh));
  } else {
    SimOnlineWorld::BoardEntry& entry = board->entries[static_cast<size_t>(previous - 1)];
    // With 1500 stored, 1480 replaces it under ForceUpdate and is ignored otherwise. An equal
    // score is no change either way, so the entry keeps its details and its place among ties.
    changed = method == OnlineLeaderboardUpload::ForceUpdate ? entry.score != score : score > entry.score;
    if (changed) {
      entry.score = score;
      entry.order = m_world.NextUploadOrder();
    }
  }
  if (changed) {
    // The board is not sorted again yet, so a fresh entry is still last and an existing one still
    // at its old rank.
    SimOnlineWorld::BoardEntry& entry = board->entries[static_cast<size_t>(
        previous == 0 ? board->entries.size() - 1 : static_cast<size_t>(previous - 1))];
    // Replaces the old details whole; a count of 0 clears them, and details may then be null.
    entry.details.assign(details, details + detailCount);
    SortBoard(*board);
  }
  const OnlineCall call = OnlineCallbacks::NewCall();
  // The new rank is looked up after the sort. On scores 30, 20, 10, the last user uploading 25
  // gets previous rank 3 and new rank 2. The score sent back is the uploaded one, even when the
  // board kept a better one.
  m_world.Answer(m_self, {.kind = OnlineResultKind::LeaderboardScoreUploaded, .call = call, .result = kOnlineResultOk,
                          .board = boardHandle, .score = score, .changed = changed,
                          .rankNew = RankOf(*board, m_self), .rankPrevious = previous});
  return call;
}

int SimLeaderboards::GetLeaderboardEntryCount(uint64_t boardHandle) {
  const SimOnlineWorld::Board* board = m_world.FindBoard(boardHandle);
  // -1 tells an unknown board from an empty one, which gives 0.
  return board ? static_cast<int>(board->entries.size()) : -1;
}

} // namespace XK
