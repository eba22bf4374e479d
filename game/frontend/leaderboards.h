#pragma once
// CLeaderboards: the model behind the leaderboard screens and the score uploads. One board
// view (CLeaderboardView) per online board, in id order: three skill boards, one per game
// type, and four statistics boards. Each view holds a window of up to 100 fetched entries
// and a page of 10 shown rows; the model keeps the selected board, the filter (0 around the
// user, 1 overall, 2 friends) and a queue of scores waiting to be uploaded, pumped once a
// frame through the leaderboard service (XK::ILeaderboard).
//
// View states: 2 not yet requested, 3 finding the board, 5 downloading, 6 entries ready,
// 7 empty (no ranked entry), -1 no service or the board was not found.
//
// Threads: main thread; the service's answers arrive through the online callback pump.

#include "platform/online/leaderboard.h"
#include "platform/online/leaderboard_names.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CLeaderboards;

inline constexpr int32_t kLeaderboardViewNotRequested = 2;
inline constexpr int32_t kLeaderboardViewFinding = 3;
inline constexpr int32_t kLeaderboardViewDownloading = 5;
inline constexpr int32_t kLeaderboardViewReady = 6;
inline constexpr int32_t kLeaderboardViewEmpty = 7;
inline constexpr int32_t kLeaderboardViewFailed = -1;

// Filters ("lb_filter").
inline constexpr int32_t kLeaderboardFilterAroundUser = 0;
inline constexpr int32_t kLeaderboardFilterOverall = 1;
inline constexpr int32_t kLeaderboardFilterFriends = 2;

inline constexpr int32_t kLeaderboardBoardCount = 7;

struct CLeaderboardEntryRecord {
  uint32_t userId = 0;
  int64_t rank = 0;
  int64_t score = 0;
  std::string playerName;
  int32_t detailCount = 0;
  int32_t detailCapacity = 0;
  std::vector<std::pair<int32_t, int32_t>> details;  // detailCapacity pairs
};

// The shown rows: count of them and page-size pointers into the view's entries.
struct CLeaderboardPage {
  int32_t count = 0;
  std::vector<CLeaderboardEntryRecord*> rows;
};

struct CLeaderboardColumn {
  int32_t a = 0;
  int32_t b = 0;
  int32_t c = 0;
};

class CLeaderboardView {
public:
  CLeaderboardView(CLeaderboards* owner, int32_t boardId, int32_t capacity = 100, int32_t detailSlots = 3,
                   int32_t pageSize = 10, double refetchFraction = 0.3);

  int32_t Update(int controller);
  // The page in state 6; none while requesting, empty or failed.
  const CLeaderboardPage* GetPage();
  void ScrollUp(int32_t rows);
  void ScrollDown(int32_t rows);
  void JumpToPage(int32_t page);
  int32_t Refresh(int controller);
  void Invalidate() { m_state = kLeaderboardViewNotRequested; }
  int32_t GetSize() const;
  bool HasEntryAt(int32_t row) const;
  uint32_t GetMyScore(int controller) const;
  int32_t GetMyRank(int) const { return 0; }
  const char* GetMyName(int) const { return " --- "; }
  void StartGettingMyEntry(int) {}
  const char* GetPlatformName() const { return "PC"; }
  // Appends a column specification; 21 when the view already has detail-slots of them.
  int AddColumn(const CLeaderboardColumn& column);

  int32_t State() const { return m_state; }
  int32_t BoardId() const { return m_boardId; }
  int32_t Count() const { return m_count; }
  int32_t Total() const { return m_total; }
  int32_t Cursor() const { return m_cursor; }
  int32_t Scroll() const { return m_scroll; }
  int32_t WindowStart() const { return m_windowStart; }
  int32_t RefetchMargin() const { return m_refetchMargin; }
  bool Moved() const { return m_moved; }
  const std::vector<CLeaderboardColumn>& Columns() const { return m_columns; }
  const CLeaderboardEntryRecord& Entry(int32_t index) const { return *m_entries[static_cast<size_t>(index)]; }

private:
  void CentreOnUser();
  // Asks the service for ranks start ... start + capacity of the read board.
  void Fetch(int32_t start);
  void CopyDownloaded();

  CLeaderboards* m_owner;
  std::vector<std::unique_ptr<CLeaderboardEntryRecord>> m_entries;
  int32_t m_capacity;
  int32_t m_count = 0;
  int32_t m_detailSlots;
  std::vector<CLeaderboardColumn> m_columns;
  int32_t m_cursor = 0;
  int32_t m_windowStart = 0;
  int32_t m_boardId;
  int32_t m_state = kLeaderboardViewNotRequested;
  int32_t m_requestFilter = -1;
  int32_t m_total = 0;
  int32_t m_requestedStart = 0;
  bool m_needsRefresh = false;
  int32_t m_pageSize;
  CLeaderboardPage m_page;
  int32_t m_scroll = 0;
  int32_t m_refetchMargin;
  bool m_moved = false;
  bool m_boardChanged = false;
  bool m_filterChanged = false;
  bool m_centred = false;
};

class CLeaderboards {
public:
  // The board names, by id.
  static constexpr const auto& kBoardNames = XK::kLeaderboardNames;
  static_assert(kBoardNames.size() == kLeaderboardBoardCount);
  // The skill board of a game type (0 World Conquest, 1 Command Room, 2 Classic).
  static int32_t SkillBoardOfGameType(int gameType);

  // Makes the service (xk_CreateLeaderboard), registers the boards and makes the views.
  void Init();
  // The same over a given service (null: none).
  void Init(std::unique_ptr<XK::ILeaderboard> service);
  // `details` go with the score (a ranked game's result, platform/online/ranked_result.h).
  void QueueScore(int32_t boardId, int32_t score, std::vector<int32_t> details = {})
  {
    m_uploadQueue.push_back({boardId, score, std::move(details)});
  }
  void PumpUploads();
  void SetFilter(int32_t filter);
  void UpdateSelected();
  const CLeaderboardPage* GetSelectedPage();
  void Select(int32_t index) { m_selected = index; }

  int32_t Filter() const { return m_filter; }
  int32_t Selected() const { return m_selected; }
  XK::ILeaderboard* Service() const { return m_service.get(); }
  CLeaderboardView* View(int32_t index);
  size_t QueuedScores() const { return m_uploadQueue.size(); }
  // The local user's account (the running online services').
  uint32_t LocalAccount() const;

private:
  std::vector<std::unique_ptr<CLeaderboardView>> m_boards;
  int32_t m_selected = -1;
  std::unique_ptr<XK::ILeaderboard> m_service;
  int32_t m_filter = kLeaderboardFilterOverall;
  struct QueuedScore {
    int32_t board;
    int32_t score;
    std::vector<int32_t> details;
  };
  std::deque<QueuedScore> m_uploadQueue;
  bool m_uploadInProgress = false;
};
