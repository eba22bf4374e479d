/*
 * Answers leaderboard calls from boards held in memory and mirrored in one text file. The
 * constructor loads the file into the store and decides whether it may be written at all. An
 * upload is tried on a copy of the store, which replaces the real one after the file has been
 * written. Finds, downloads and uploads return a call handle and queue their result for the
 * callbacks. A download also keeps its own copy of the rows, which the caller fetches one by one
 * with the handle carried in that result.
 */
#include "platform/online/local/local_leaderboards.h"

#include "platform/os/user_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/os/user_file_write.h"
#include "platform/online/online_host.h"

namespace XK {
namespace {

constexpr size_t kLocalMaxBoardName = 128;
constexpr size_t kLocalKeptDownloads = 8;
// Damaged files set aside before the next one would be refused a name.
constexpr int kLocalMaxDamagedCopies = 99;
// A leaderboards file larger than this is damaged (a few players' boards take kilobytes).
constexpr size_t kLocalMaxLeaderboardsFile = size_t{16} << 20;

} // namespace

LocalLeaderboards::LocalLeaderboards(OnlineCallbacks& callbacks, uint64_t self, std::filesystem::path file)
    : m_callbacks(callbacks), m_self(self), m_file(std::move(file)) {
  Load();
}

// Sorts the outcome of the read into three cases. A missing file leaves the store empty and
// writable, as on a first run. A file that cannot be read turns writing off. Everything else that
// does not parse is treated as damage, and writing then depends on whether the file could be
// moved.
void LocalLeaderboards::Load() {
  const UserFileRead read = xk_Os_ReadUserFile(m_file, kLocalMaxLeaderboardsFile);
  if (read.status == UserFileStatus::Missing) return;
  if (read.status == UserFileStatus::NotAFile || read.status == UserFileStatus::Unreadable) {
    // Unreadable is not damaged: what stands there is left where it is, and so must not be
    // overwritten.
    xk_Online_Log("ONLINE: [%s] The leaderboards cannot be read: it %s; no score is kept until it can be\n", m_file.c_str(),
                  read.problem.c_str());
    m_writable = false;
    return;
  }
  std::string why = read.problem;
  // Parse runs only on a completed read. For other statuses the reader's own problem text stays in
  // why, so the log line below has a reason either way.
  if (read.status == UserFileStatus::Read && m_store.Parse(read.bytes, &why)) return;
  xk_Online_Log("ONLINE: [%s] The leaderboards file is damaged (%s); the boards start empty\n", m_file.c_str(), why.c_str());
  m_writable = SetDamagedFileAside();
}

bool LocalLeaderboards::SetDamagedFileAside() {
  const std::filesystem::path folder = m_file.parent_path();
  const std::string stem = m_file.stem().string();
  for (int copy = 1; copy <= kLocalMaxDamagedCopies; ++copy) {
    const std::filesystem::path aside =
        folder / (stem + (copy == 1 ? std::string(".damaged") : ".damaged-" + std::to_string(copy)) + m_file.extension().string());
    std::error_code error;
    // A rename on POSIX silently replaces an existing target, so a taken name has to be skipped
    // here or an earlier damaged copy would be lost. A name that cannot be checked is skipped too.
    if (std::filesystem::exists(aside, error) || error) continue;
    std::filesystem::rename(m_file, aside, error);
    if (!error) {
      xk_Online_Log("ONLINE: [%s] The damaged leaderboards file is kept as %s\n", m_file.c_str(), aside.filename().c_str());
      return true;
    }
    // A failed rename ends the search at once instead of trying the next number.
    xk_Online_Log("ONLINE: [%s] The damaged leaderboards file cannot be set aside: %s; no score is kept\n", m_file.c_str(),
                  error.message().c_str());
    return false;
  }
  xk_Online_Log("ONLINE: [%s] Too many damaged leaderboards files are kept; no score is kept\n", m_file.c_str());
  return false;
}

OnlineCall LocalLeaderboards::FindLeaderboard(const char* name) {
  if (!name || std::strlen(name) > kLocalMaxBoardName) return 0;
  const OnlineCall call = OnlineCallbacks::NewCall();
  // The result is only queued, so the caller has time to bind the returned handle before the next
  // Run delivers it. An unknown name still gets a call, with whatever FindBoard answers for it.
  m_callbacks.PostResult({.kind = OnlineResultKind::LeaderboardFindResult, .call = call, .board = LocalLeaderboardStore::FindBoard(name)});
  return call;
}

OnlineCall LocalLeaderboards::DownloadLeaderboardEntries(uint64_t board, OnlineLeaderboardRequest request, int start, int end) {
  const std::vector<LocalLeaderboardEntry>* entries = m_store.Board(board);
  if (!entries) return 0;
  Download download;
  download.handle = m_nextDownload++;
  // Ranks count from 1 and the vector from 0, so rank 3 is read from element 2. The rows are
  // copied, so a later upload does not alter a download already handed out.
  for (int rank : m_store.Ranks(board, request, start, end, m_self))
    download.entries.emplace_back(rank, (*entries)[static_cast<size_t>(rank - 1)]);
  const OnlineCall call = OnlineCallbacks::NewCall();
  // Count and handle are taken from the download here, before it is moved into the queue below.
  m_callbacks.PostResult({.kind = OnlineResultKind::LeaderboardScoresDownloaded, .call = call,
                          .count = static_cast<uint32_t>(download.entries.size()), .board = board, .entries = download.handle});
  m_downloads.push_back(std::move(download));
  // The ninth download pushes out the oldest, whose handle then no longer matches in
  // GetDownloadedLeaderboardEntry.
  if (m_downloads.size() > kLocalKeptDownloads) m_downloads.pop_front();
  return call;
}

bool LocalLeaderboards::GetDownloadedLeaderboardEntry(uint64_t entries, int index, OnlineLeaderboardEntry* entry,
                                                      int32_t* details, int detailCapacity) {
  const auto download =
      std::find_if(m_downloads.begin(), m_downloads.end(), [entries](const Download& d) { return d.handle == entries; });
  if (download == m_downloads.end() || index < 0 || index >= static_cast<int>(download->entries.size())) return false;
  const auto& [rank, stored] = download->entries[static_cast<size_t>(index)];
  // Entry and details are both optional outputs. detailCount is the number stored, not the number
  // copied: with 10 details stored and room for 4, the caller gets 4 values and a count of 10.
  if (entry) {
    *entry = {.userId = stored.user, .globalRank = rank, .score = stored.score,
              .detailCount = static_cast<int32_t>(stored.details.size())};
  }
  if (details && detailCapacity > 0)
    std::copy_n(stored.details.begin(), std::min(static_cast<size_t>(detailCapacity), stored.details.size()), details);
  return true;
}

OnlineCall LocalLeaderboards::UploadLeaderboardScore(uint64_t board, OnlineLeaderboardUpload method, int32_t score,
                                                     const int32_t* details, int detailCount) {
  // Bad arguments are refused before a handle is made, so 0 means that no result will follow. Null
  // details are accepted when the count is 0.
  if (!m_store.Board(board) || detailCount < 0 || detailCount > kOnlineMaxLeaderboardDetails || (detailCount > 0 && !details))
    return 0;
  // The old rank must be read before m_store is replaced further down.
  const int previous = m_store.RankOf(board, m_self);
  // The change is made on a copy and kept only once the file holds it.
  LocalLeaderboardStore changed = m_store;
  const bool isChange = changed.Upload(board, m_self, method, score, details, detailCount);
  // An upload that changes nothing, such as a worse score under KeepBest, needs no write and
  // counts as stored. It is answered with Ok and changed false.
  bool stored = !isChange;
  if (isChange) {
    const std::string text = changed.Format();
    std::error_code error;
    std::filesystem::create_directories(m_file.parent_path(), error);
    if (!m_writable) {
      xk_Online_Log("ONLINE: [%s] The score for %s is not kept: the leaderboards file is in the way\n", m_file.c_str(),
                    kLeaderboardNames[board - 1]);
    } else if (xk_Os_ReplaceUserFile(m_file, text.data(), text.size(), &error)) {
      // Memory follows the file, never the other way round, so a failed write leaves the boards
      // matching what is on disk.
      m_store = std::move(changed);
      stored = true;
    } else {
      xk_Online_Log("ONLINE: [%s] The score for %s cannot be kept: %s\n", m_file.c_str(), kLeaderboardNames[board - 1],
                    error.message().c_str());
    }
  }
  const OnlineCall call = OnlineCallbacks::NewCall();
  // After a failed write the store is still the old one, so rankNew equals rankPrevious, changed
  // is false and the result is Fail. The score is the one sent, even when a better one stays on
  // the board.
  m_callbacks.PostResult({.kind = OnlineResultKind::LeaderboardScoreUploaded, .call = call,
                          .result = stored ? kOnlineResultOk : kOnlineResultFail, .board = board, .score = score,
                          .changed = isChange && stored, .rankNew = m_store.RankOf(board, m_self), .rankPrevious = previous});
  return call;
}

int LocalLeaderboards::GetLeaderboardEntryCount(uint64_t board) {
  const std::vector<LocalLeaderboardEntry>* entries = m_store.Board(board);
  return entries ? static_cast<int>(entries->size()) : -1;
}

} // namespace XK
