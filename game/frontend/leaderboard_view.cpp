/*
 * Holds a sliding window of ranked entries from one online board and shows a page of it. Update
 * drives the work: it asks the service for the board, polls while the answer is pending and copies
 * the rows when they are ready. Scrolling near the window's edge, or jumping outside it, calls
 * Fetch, and a later Update brings in the new rows. m_scroll and m_cursor are positions inside the
 * window, while m_windowStart is the window's zero-based place on the board.
 */
#include <algorithm>
#include <cmath>

#include "engine/foundation/core/error.h"
#include "game/frontend/leaderboards.h"

CLeaderboardView::CLeaderboardView(CLeaderboards* owner, int32_t boardId, int32_t capacity, int32_t detailSlots,
                                   int32_t pageSize, double refetchFraction)
    : m_owner(owner),
      m_capacity(capacity),
      m_detailSlots(detailSlots + (boardId < 0 ? 1 : 0)),
      m_boardId(boardId),
      m_pageSize(pageSize),
      m_refetchMargin(static_cast<int32_t>(std::lround(capacity * refetchFraction))) {
  // The records are made once and refilled by each download, so row pointers in a page stay valid
  // for the view's life while their contents change.
  for (int32_t i = 0; i < m_capacity; ++i) {
    auto entry = std::make_unique<CLeaderboardEntryRecord>();
    entry->detailCapacity = m_detailSlots - 1;
    entry->details.resize(static_cast<size_t>(entry->detailCapacity));
    m_entries.push_back(std::move(entry));
  }
  m_page.rows.assign(static_cast<size_t>(m_pageSize), nullptr);
  if (boardId < 0) AddColumn({-1, 0, 1});
  AddColumn({0, 0, 1});
}

int CLeaderboardView::AddColumn(const CLeaderboardColumn& column) {
  if (static_cast<int32_t>(m_columns.size()) >= m_detailSlots) return xk_SetLastError(XK::ERR_PARAMETER_RANGE);
  m_columns.push_back(column);
  return 0;
}

int32_t CLeaderboardView::Update(int) {
  XK::ILeaderboard* service = m_owner->Service();
  if (!service) return m_state = kLeaderboardViewFailed;
  const int32_t filter = m_owner->Filter();
  // m_requestFilter starts at -1, so the first update counts as a filter change. It is set only
  // when a request is made, so a change that arrives during a search is still noticed afterwards.
  if (filter != m_requestFilter) {
    m_filterChanged = true;
    if (filter == kLeaderboardFilterAroundUser) {
      CentreOnUser();
    } else {
      m_windowStart = m_cursor = m_scroll = 0;
    }
  }
  // The views share one service, and another view may have switched it to a different board.
  if (service->GetBoardId() != m_boardId) m_boardChanged = true;
  if (m_state == kLeaderboardViewNotRequested ||
      ((m_boardChanged || m_filterChanged) && m_state != kLeaderboardViewFinding)) {
    service->SetEntryCount(m_capacity);
    // The same number as each record's detailCapacity: 2 with the default 3 slots, 3 for a
    // negative board id, which gets an extra slot.
    service->SetDetailCount(m_detailSlots - 1);
    m_requestFilter = filter;
    service->SetRequestType(filter);
    // A busy service keeps the flags, so the request is made again at the next update.
    if (service->FindBoard(m_boardId) == 0) m_boardChanged = m_filterChanged = m_centred = false;
    m_needsRefresh = true;
    m_requestedStart = 0;
    m_state = service->GetState();
  }
  // Polled only while an answer is pending, so the empty state set by CopyDownloaded lasts until a
  // new request.
  if (m_state == kLeaderboardViewFinding || m_state == kLeaderboardViewDownloading) m_state = service->GetState();
  if (m_state == kLeaderboardViewReady && m_needsRefresh) CopyDownloaded();
  return m_state;
}

void CLeaderboardView::CopyDownloaded() {
  XK::ILeaderboard* service = m_owner->Service();
  m_needsRefresh = false;
  m_total = service->GetBoardEntryCount();
  std::vector<XK::LeaderboardEntry> downloaded;
  service->CopyEntries(&downloaded);
  int32_t filled = 0;
  for (const XK::LeaderboardEntry& e : downloaded) {
    // Unranked rows are passed over and rows beyond the capacity dropped, so the kept entries sit
    // without gaps from index 0.
    if (e.globalRank <= 0 || filled >= m_capacity) continue;
    CLeaderboardEntryRecord& record = *m_entries[static_cast<size_t>(filled++)];
    record.rank = e.globalRank;
    record.score = e.score;
    record.playerName = e.playerName;
    record.userId = e.userAccount;
    if (e.detailCount <= record.detailCapacity) {
      record.detailCount = e.detailCount;
      for (int32_t d = 0; d < e.detailCount && d < static_cast<int32_t>(e.details.size()); ++d)
        record.details[static_cast<size_t>(d)] = e.details[static_cast<size_t>(d)];
    }
  }
  // Only ranked entries are held: the window never shows a record this download did not fill.
  m_count = filled;
  if (m_count == 0) {
    m_state = kLeaderboardViewEmpty;
    return;
  }
  // Done once per request. Later downloads come from scrolling and must keep the user's place
  // instead of centring again.
  if (m_requestFilter == kLeaderboardFilterAroundUser && !m_centred) {
    // The window is wherever the user stands: its start comes from the entries themselves.
    CentreOnUser();
    m_centred = true;
    m_requestedStart = 0;
    return;
  }
  // Moves the positions so the same ranks stay in view. With the window at 0 and the scroll at 71,
  // a fetch from 50 gives a shift of 50 and a scroll of 21, and the top row is rank 72 both times.
  const int32_t shift = m_requestedStart - m_windowStart;
  m_windowStart = m_requestedStart;
  m_requestedStart = 0;
  m_cursor = std::clamp(m_cursor - shift, 0, m_count - 1);
  m_scroll -= shift;
}

void CLeaderboardView::CentreOnUser() {
  if (m_count <= 0) return;
  // Ranks count from 1 and window positions from 0. The first entry must hold the window's lowest
  // rank.
  m_windowStart = static_cast<int32_t>(m_entries[0]->rank) - 1;
  const uint32_t self = m_owner->LocalAccount();
  for (int32_t i = 0; i < m_count; ++i) {
    const CLeaderboardEntryRecord& e = *m_entries[static_cast<size_t>(i)];
    if (e.userId != self) continue;
    // This is the top of the page, not the user's own row. With a first rank of 51, a user at rank
    // 57 and 10 rows, it is 57 - 50 - 5 - 1 = 1, which puts the user on the sixth row. A user who
    // is not in the window leaves the cursor and scroll as they were.
    m_cursor = std::max(0, static_cast<int32_t>(e.rank) - m_windowStart - m_pageSize / 2 - 1);
    m_scroll = m_cursor;
    if (m_pageSize < m_count && m_count < m_scroll + m_pageSize) m_scroll = m_count - m_pageSize;
    return;
  }
}

const CLeaderboardPage* CLeaderboardView::GetPage() {
  switch (m_state) {
    case kLeaderboardViewReady: {
      const int32_t shown = std::min(m_pageSize, m_count);
      std::fill(m_page.rows.begin(), m_page.rows.end(), nullptr);
      for (int32_t i = 0; i < shown; ++i) {
        const int32_t at = m_scroll + i;
        // A position outside the entries leaves its row null, so readers test each row pointer and
        // not just the count.
        if (at >= 0 && at < m_capacity) m_page.rows[static_cast<size_t>(i)] = m_entries[static_cast<size_t>(at)].get();
      }
      m_page.count = shown;
      return &m_page;
    }
    case kLeaderboardViewNotRequested:
    case kLeaderboardViewFinding:
    case kLeaderboardViewDownloading:
    case kLeaderboardViewEmpty:
    case 9:
    case kLeaderboardViewFailed:
      return nullptr;
    default:
      return m_page.rows[0] ? &m_page : nullptr;
  }
}

void CLeaderboardView::Fetch(int32_t start) {
  XK::ILeaderboard* service = m_owner->Service();
  if (!service) return;
  service->DownloadEntries(start, start + m_capacity);
  // The scroll methods fetch only in the ready state, so taking the state at once holds them back
  // while the download runs. m_windowStart stays until the rows are copied.
  m_state = service->GetState();
  m_requestedStart = start;
  m_needsRefresh = true;
}

void CLeaderboardView::ScrollUp(int32_t rows) {
  m_scroll -= rows;
  if (m_scroll < 0) {
    m_scroll = 0;
    m_moved = true;
  }
  if (m_scroll < m_refetchMargin && m_state == kLeaderboardViewReady) {
    // Steps back half a window: from 50 with a capacity of 100 it fetches from 0. A window already
    // at 0 has nothing above it and is not fetched again.
    const int32_t start = std::max(0, m_windowStart - m_capacity / 2);
    if (start < m_windowStart) Fetch(start);
  }
}

void CLeaderboardView::ScrollDown(int32_t rows) {
  m_scroll += rows;
  if (m_scroll > m_count - m_pageSize) {
    m_scroll = std::max(0, m_count - m_pageSize);
    m_moved = true;
  }
  if (m_scroll > m_capacity - m_refetchMargin && m_state == kLeaderboardViewReady) {
    int32_t start = m_windowStart + m_capacity / 2;
    // Keeps the window inside the board: with 120 entries a step from 0 to 50 is cut to 20. On a
    // board smaller than the window the start is not above the current one, so nothing is fetched.
    if (start + m_capacity > GetSize()) start = GetSize() - m_capacity;
    if (start > m_windowStart) Fetch(start);
  }
}

void CLeaderboardView::JumpToPage(int32_t page) {
  if (m_state != kLeaderboardViewReady) return;
  const int32_t position = page * m_pageSize;
  if (position >= m_windowStart && position < m_windowStart + m_capacity) {
    m_scroll = position - m_windowStart;
    return;
  }
  // Never before the first rank, even on a board smaller than a window.
  const int32_t start = std::max(0, std::min(position, GetSize() - m_capacity));
  Fetch(start);
  m_scroll = std::max(0, position - start);
  // Set now and not at the copy, so CopyDownloaded finds a shift of 0 and keeps the scroll just
  // chosen.
  m_windowStart = start;
  m_moved = true;
}

int32_t CLeaderboardView::Refresh(int controller) {
  Update(controller);
  std::fill(m_page.rows.begin(), m_page.rows.end(), nullptr);
  m_scroll = 0;
  return m_state;
}

// The friends filter counts the rows held, because m_total is the service's count for the board.
int32_t CLeaderboardView::GetSize() const { return m_requestFilter == kLeaderboardFilterFriends ? m_count : m_total; }

bool CLeaderboardView::HasEntryAt(int32_t row) const {
  const int32_t at = m_scroll + row;
  return m_count > 0 && m_state != kLeaderboardViewEmpty && m_cursor != -1 && m_cursor < m_count && at >= 0 &&
         at < m_count;
}

uint32_t CLeaderboardView::GetMyScore(int) const { return m_owner->LocalAccount(); }
