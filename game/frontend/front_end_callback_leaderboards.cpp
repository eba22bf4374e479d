// The "game" object's leaderboard rows: the leaderboard screen selects a board of the front
// end's model (CLeaderboards), pages and scrolls it, and reads the page stored for drawing.
// Page and board indices from the scripts are 1-based.
#include "game/frontend/front_end_callback.h"

#include "game/frontend/front_end.h"
#include "game/frontend/leaderboards.h"

#include "game/profiles/player_profile_manager.h"

#include "engine/input/control_wrapper.h"
#include "platform/online/online_startup.h"

#include <algorithm>

namespace {

// Pops any signed index: a board, a filter or a row. The value starts at 0, which counts as no
// index further on: ZeroBased turns it into -1 and DrawnEntry refuses a row below 1.
int32_t PopBoardArgument(IStack& stream)
{
  int32_t value = 0;
  stream.PopS32(value);
  return value;
}

// A script's 1-based index as a 0-based one; -1 (nothing) for an index below 1.
int32_t ZeroBased(int32_t index)
{
  // Script board 1 becomes 0 and board 7 becomes 6, while 0 and negative numbers all become -1.
  // Testing before subtracting also keeps the smallest int32_t from overflowing.
  return index >= 1 ? index - 1 : -1;
}

// Gives the number uncapped; callers must limit it to kLeaderboardMaxPage before casting it to a
// signed type.
uint32_t PopPageArgument(IStack& stream)
{
  uint32_t value = 0;
  stream.PopU32(value);
  return value;
}

// The text id lb_get_error_msg shows for a board's state and filter.
const char* LeaderboardMessageId(int32_t state, int32_t filter)
{
  // Indexed by the 0-based filter, so the order of the texts must follow the filter numbers.
  // knownFilter guards each use of the index.
  static constexpr const char* kByFilter[] = {"LB_NOT_RANKED", "EMPTY_LB", "LB_FRIENDS_NOT_RANKED"};
  const bool knownFilter = filter >= 0 && filter <= 2;
  switch (state) {
  case 1:
  case kLeaderboardViewFailed:
    return xk_Steam_IsLoggedOn() ? "ERROR_LB" : "LB_OFFLINE";
  case kLeaderboardViewNotRequested:
  case kLeaderboardViewEmpty:
    return knownFilter ? kByFilter[filter] : "ERROR_LB";
  case kLeaderboardViewFinding:
  case kLeaderboardViewDownloading:
    return "LOADING_LB";
  // A ready board still has a text, chosen by filter as for an empty one. Only an unknown filter
  // differs: EMPTY_LB here, ERROR_LB there.
  case kLeaderboardViewReady:
    return knownFilter ? kByFilter[filter] : "EMPTY_LB";
  default:
    return "ERROR_LB";
  }
}

} // namespace

// Looks the selection up on each call, so a board chosen by lb_set_game_type is seen at once by
// the rows that follow. Callers must test for null, which is the answer when there is no model.
CLeaderboardView* CFrontEndCallBack::SelectedBoard() const
{
  CLeaderboards* model = m_owner->Leaderboards();
  return model ? model->View(model->Selected()) : nullptr;
}

const CLeaderboardEntryRecord* CFrontEndCallBack::DrawnEntry(int32_t row) const
{
  const CLeaderboardPage* page = m_owner->GetDrawnLeaderboardPage();
  // The row must lie within both the page's count and the stored vector, in case the two differ.
  // The test for row < 1 comes first, so the cast to size_t never sees a negative number. Row 1
  // reads rows[0]; with a count of 10, row 11 gives null.
  if (!page || row < 1 || row > page->count || static_cast<size_t>(row) > page->rows.size())
    return nullptr;
  return page->rows[static_cast<size_t>(row - 1)];
}

int CFrontEndCallBack::update_leaderboards(IStack&)
{
  if (CLeaderboardView* board = SelectedBoard())
    board->Update(XK::xk_ControlWrapper_GetMainController());
  // Runs even when no board is selected, so the menu redraws in either case.
  m_owner->CallMenuFunction("refresh");
  return 0;
}

int CFrontEndCallBack::lb_set_as_active(IStack& stream)
{
  bool active = false;
  // A call without arguments means inactive. The flag is only peeked at, so the arguments are then
  // dropped here, however many were passed.
  if (stream.Size() > 0) {
    stream.PeekBool(0, &active);
    stream.DropBottom(stream.Size());
  }
  m_owner->SetLeaderboardScreenActive(active);
  return 0;
}

int CFrontEndCallBack::lb_get_num_boards(IStack& stream)
{
  return PushInt(stream, kLeaderboardCount);
}

int CFrontEndCallBack::lb_set_game_type(IStack& stream)
{
  // The argument is popped before the model is tested, so it leaves the stream even when there is
  // no model.
  const int32_t board = PopBoardArgument(stream);
  CLeaderboards* model = m_owner->Leaderboards();
  if (!model)
    return 0;
  model->Select(ZeroBased(board));
  // Must follow Select: SelectedBoard reads the model's selection, and earlier it would refresh
  // the previous board.
  if (CLeaderboardView* selected = SelectedBoard())
    selected->Refresh(XK::xk_ControlWrapper_GetMainController());
  return 0;
}

int CFrontEndCallBack::lb_set_filter(IStack& stream)
{
  const int32_t filter = ZeroBased(PopBoardArgument(stream));
  // Only the three filters of "lb_filter" are asked for.
  CLeaderboards* model = m_owner->Leaderboards();
  if (model && filter >= kLeaderboardFilterAroundUser && filter <= kLeaderboardFilterFriends)
    model->SetFilter(filter);
  return 0;
}

int CFrontEndCallBack::lb_refresh(IStack&)
{
  if (CLeaderboardView* board = SelectedBoard())
    board->Invalidate();
  return 0;
}

int CFrontEndCallBack::lb_update_draw(IStack&)
{
  CLeaderboards* model = m_owner->Leaderboards();
  // The rank, name, score and entry count rows read this stored page, not the model, so they
  // change only when a script calls this row again. Without a model the stored page is null and
  // they answer as for an empty page.
  m_owner->SetDrawnLeaderboardPage(model ? model->GetSelectedPage() : nullptr);
  return 0;
}

int CFrontEndCallBack::lb_get_num_entries(IStack& stream)
{
  const CLeaderboardPage* page = m_owner->GetDrawnLeaderboardPage();
  return PushInt(stream, page ? page->count : 0);
}

int CFrontEndCallBack::lb_get_board_size(IStack& stream)
{
  const CLeaderboardView* board = SelectedBoard();
  return PushInt(stream, board ? board->GetSize() : 0);
}

int CFrontEndCallBack::lb_get_rank(IStack& stream)
{
  const CLeaderboardEntryRecord* entry = DrawnEntry(PopBoardArgument(stream));
  const CLeaderboardView* board = SelectedBoard();
  // While the board fetches another window, the stored page no longer shows what it will.
  const bool moving = board && (board->State() == kLeaderboardViewFinding || board->State() == kLeaderboardViewDownloading);
  // A missing entry and a fetch in progress both read as -1. lb_get_name and lb_get_score make no
  // such check, so during a fetch they still answer from the stored page.
  return PushInt(stream, entry && !moving ? static_cast<int32_t>(entry->rank) : -1);
}

// An entry the service names no one for is the player of this machine's system account (the
// local service knows no person's name there): it reads as that player's default name.
int CFrontEndCallBack::lb_get_name(IStack& stream)
{
  const CLeaderboardEntryRecord* entry = DrawnEntry(PopBoardArgument(stream));
  // Only the local account gets the default name; another account's empty name is pushed as it is.
  if (entry && entry->playerName.empty() && entry->userId == xk_Steam_GetLocalAccountId())
    stream.PushCString(XK::CPlayerProfileManager::DefaultName().c_str());
  else
    stream.PushCString(entry ? entry->playerName.c_str() : kNoScore);
  return 1;
}

int CFrontEndCallBack::lb_get_score(IStack& stream)
{
  const CLeaderboardEntryRecord* entry = DrawnEntry(PopBoardArgument(stream));
  // An unranked entry reads like a missing one. Scripts must expect either the kNoScore text or a
  // number from this row.
  if (!entry || entry->rank <= 0) {
    stream.PushCString(kNoScore);
    return 1;
  }
  return PushInt(stream, static_cast<int32_t>(entry->score));
}

int CFrontEndCallBack::lb_get_my_index_onscreen(IStack& stream)
{
  const CLeaderboardPage* page = m_owner->GetDrawnLeaderboardPage();
  CLeaderboards* model = m_owner->Leaderboards();
  if (page && model) {
    // An account of 0 matches no entry; without that test an entry whose userId is 0 would pass
    // for the player's own. The answer is the 1-based row on the drawn page, so a match in rows[2]
    // gives 3, and -1 means not on this page.
    const uint32_t self = model->LocalAccount();
    for (int32_t row = 1; row <= page->count; ++row)
      if (const CLeaderboardEntryRecord* entry = DrawnEntry(row); entry && self != 0 && entry->userId == self)
        return PushInt(stream, row);
  }
  return PushInt(stream, -1);
}

int CFrontEndCallBack::lb_scroll_up(IStack&)
{
  if (CLeaderboardView* board = SelectedBoard())
    board->ScrollUp(1);
  return 0;
}

int CFrontEndCallBack::lb_scroll_down(IStack&)
{
  if (CLeaderboardView* board = SelectedBoard())
    board->ScrollDown(1);
  return 0;
}

int CFrontEndCallBack::lb_page_up(IStack&)
{
  if (CLeaderboardView* board = SelectedBoard())
    board->ScrollUp(kLeaderboardPageRows);
  return 0;
}

int CFrontEndCallBack::lb_page_down(IStack&)
{
  if (CLeaderboardView* board = SelectedBoard())
    board->ScrollDown(kLeaderboardPageRows);
  return 0;
}

int CFrontEndCallBack::lb_page_up_num(IStack& stream)
{
  const uint32_t pages = PopPageArgument(stream);
  if (CLeaderboardView* board = SelectedBoard())
    board->ScrollUp(PagesInRows(pages));
  return 0;
}

int CFrontEndCallBack::lb_page_down_num(IStack& stream)
{
  const uint32_t pages = PopPageArgument(stream);
  if (CLeaderboardView* board = SelectedBoard())
    board->ScrollDown(PagesInRows(pages));
  return 0;
}

int CFrontEndCallBack::lb_set_page_absolute(IStack& stream)
{
  const uint32_t page = PopPageArgument(stream);
  // A jump is dropped, not queued, unless the board is ready. The cap is applied while the number
  // is still unsigned, so a huge page cannot turn negative in the cast. The page is passed on as
  // the script gave it, without ZeroBased.
  if (CLeaderboardView* board = SelectedBoard(); board && board->State() == kLeaderboardViewReady)
    board->JumpToPage(static_cast<int32_t>(std::min<uint32_t>(page, kLeaderboardMaxPage)));
  return 0;
}

int CFrontEndCallBack::lb_show_gamercard(IStack& stream)
{
  const int32_t row = PopBoardArgument(stream);
  // There is no player card to show on this platform; the entry is only looked up.
  if (const CLeaderboardView* board = SelectedBoard(); board && row >= 1 && row <= kLeaderboardPageRows)
    (void)board->HasEntryAt(row - 1);
  return 0;
}

int CFrontEndCallBack::lb_get_error_msg(IStack& stream)
{
  const CLeaderboardView* board = SelectedBoard();
  const CLeaderboards* model = m_owner->Leaderboards();
  // Without a board the message is that of a board never requested under the overall filter.
  const int32_t state = board ? board->State() : kLeaderboardViewNotRequested;
  const int32_t filter = board && model ? model->Filter() : kLeaderboardFilterOverall;
  stream.PushText(CFrontEnd::LocalisedText(LeaderboardMessageId(state, filter)));
  return 1;
}

int CFrontEndCallBack::lb_is_initialising(IStack& stream)
{
  const CLeaderboards* model = m_owner->Leaderboards();
  XK::ILeaderboard* service = model ? model->Service() : nullptr;
  bool busy = false;
  if (SelectedBoard() && service) {
    // The flag is read before it is cleared, so activity it recorded between two calls is still
    // reported once as busy. With no board selected the flag is left alone.
    busy = service->IsBusy() || service->GetUserFlag() != 0;
    service->SetUserFlag(0);
  }
  // Arms lb_doPostLoadRefresh again, so each busy spell can lead to one more refresh.
  if (busy)
    m_owner->SetLeaderboardPostLoadRefresh(false);
  return PushBool(stream, busy);
}

// Answers true once per load. While the board is finding or downloading it answers false; the
// first call that finds it settled, even as failed or empty, sets the flag and answers true. Later
// calls answer false until lb_is_initialising sees the service busy and clears the flag.
int CFrontEndCallBack::lb_doPostLoadRefresh(IStack& stream)
{
  const CLeaderboardView* board = SelectedBoard();
  if (!board || m_owner->GetLeaderboardPostLoadRefresh())
    return PushBool(stream, false);
  const int32_t state = board->State();
  if (state != kLeaderboardViewReady && state != kLeaderboardViewEmpty && state != kLeaderboardViewNotRequested &&
      state != kLeaderboardViewFailed)
    return PushBool(stream, false);
  m_owner->SetLeaderboardPostLoadRefresh(true);
  return PushBool(stream, true);
}

int CFrontEndCallBack::lb_clear_leaderboards(IStack&)
{
  if (CLeaderboards* model = m_owner->Leaderboards())
    for (int32_t board = 0; board < kLeaderboardBoardCount; ++board)
      model->View(board)->Invalidate();
  // Drops the drawn page as well, so lb_get_num_entries answers 0 until lb_update_draw stores a
  // page again.
  m_owner->SetDrawnLeaderboardPage(nullptr);
  return 0;
}

int CFrontEndCallBack::lb_start_getting_just_me(IStack&)
{
  // Asks every board, not just the selected one, because the "me_only" rows take a board number
  // and may be asked about any of them.
  if (CLeaderboards* model = m_owner->Leaderboards())
    for (int32_t board = 0; board < kLeaderboardBoardCount; ++board)
      model->View(board)->StartGettingMyEntry(XK::xk_ControlWrapper_GetMainController());
  return 0;
}

int CFrontEndCallBack::lb_update_just_me(IStack&)
{
  // The user's own entry is read with the board on this platform: nothing to update apart.
  return 0;
}

int CFrontEndCallBack::lb_get_rank_me_only(IStack& stream)
{
  // The script names the board here, so the answer does not depend on the selected one. No board
  // gives the kNoScore text instead of a number.
  const CLeaderboardView* board = BoardArgument(stream);
  if (!board) {
    stream.PushCString(kNoScore);
    return 1;
  }
  return PushInt(stream, board->GetMyRank(XK::xk_ControlWrapper_GetMainController()));
}

int CFrontEndCallBack::lb_get_name_me_only(IStack& stream)
{
  const CLeaderboardView* board = BoardArgument(stream);
  stream.PushCString(board ? board->GetMyName(XK::xk_ControlWrapper_GetMainController()) : kNoScore);
  return 1;
}

int CFrontEndCallBack::lb_get_score_me_only(IStack& stream)
{
  const CLeaderboardView* board = BoardArgument(stream);
  if (!board) {
    stream.PushCString(kNoScore);
    return 1;
  }
  return PushInt(stream, static_cast<int32_t>(board->GetMyScore(XK::xk_ControlWrapper_GetMainController())));
}

CLeaderboardView* CFrontEndCallBack::BoardArgument(IStack& stream) const
{
  const int32_t board = PopBoardArgument(stream);
  CLeaderboards* model = m_owner->Leaderboards();
  return model ? model->View(ZeroBased(board)) : nullptr;
}

int32_t CFrontEndCallBack::PagesInRows(uint32_t pages)
{
  // Capping before the cast and the multiplication keeps the result within int32_t: 3 pages give
  // 30 rows, and 4000000000 pages are cut to 1000000, giving 10000000 rows.
  return static_cast<int32_t>(std::min<uint32_t>(pages, kLeaderboardMaxPage)) * kLeaderboardPageRows;
}
