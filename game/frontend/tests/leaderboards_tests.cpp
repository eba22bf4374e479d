/*
 * Tests the leaderboard model and its views at two levels. The view tests swap in a fake service:
 * a test calls Update so the view issues its request, then sets the fake's entries, total and
 * state by hand, and a second Update takes them in. The simulated-world tests run the model
 * against several simulated users sharing one world, where time passes and results arrive only
 * when Frame is called. A last test runs the model with no service at all. Throughout, window
 * starts and scroll positions count from 0 while ranks count from 1.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/core/error.h"
#include "game/frontend/leaderboards.h"
#include "platform/online/online_backend.h"
#include "platform/online/online_startup.h"
#include "platform/online/sim/sim_online.h"

namespace {

using XK::ILeaderboard;
using XK::LeaderboardEntry;

// A service whose answers the test sets; it records the ranges asked for.
class FakeLeaderboard final : public ILeaderboard {
public:
  int32_t state = XK::kLeaderboardStateNew;
  int32_t total = 0;
  int findAnswer = 0;
  std::vector<LeaderboardEntry> entries;
  // Holds later range requests only: the view's first window comes from FindBoard alone, so this
  // stays empty until a scroll or jump asks for more. The tests answer a pair (50, 150) with ranks
  // 51 to 150, so the start counts from 0 and the end is exclusive.
  std::vector<std::pair<int32_t, int32_t>> downloads;
  int32_t boardId = -1;
  int32_t requestType = -1;

  int Initialise() override { return 0; }
  void Update() override {}
  void ReservedSlot2(int32_t) override {}
  void AddBoard(const std::string&, int32_t) override {}
  // With findAnswer at 0 the search is accepted and stays in the finding state until the test
  // changes it. Any other value is returned as the answer, with the board and state left
  // untouched.
  int FindBoard(int32_t id) override {
    if (findAnswer == 0) {
      boardId = id;
      state = XK::kLeaderboardStateFinding;
    }
    return findAnswer;
  }
  int FindUploadBoard(int32_t) override { return 0; }
  int UploadScoreToReadBoard(int32_t, const int32_t*, int32_t) override { return 0; }
  int UploadScore(int32_t, const int32_t*, int32_t) override { return 0; }
  int DownloadEntries(int32_t start, int32_t end) override {
    downloads.emplace_back(start, end);
    state = XK::kLeaderboardStateDownloading;
    return 0;
  }
  void GetBoardName(std::string* out) const override { out->clear(); }
  int32_t GetBoardId() const override { return boardId; }
  int32_t GetState() const override { return state; }
  void SetState(int32_t s) override { state = s; }
  void SetEntryCount(int32_t) override {}
  void SetDetailCount(int32_t) override {}
  int32_t GetEntryCount() const override { return static_cast<int32_t>(entries.size()); }
  // Appends to the caller's vector and does not clear it first, so whatever it already holds stays
  // in front.
  void CopyEntries(std::vector<LeaderboardEntry>* out) const override { out->insert(out->end(), entries.begin(), entries.end()); }
  int32_t GetBoardEntryCount() override { return total; }
  int32_t GetRangeStart() const override { return 0; }
  void SetRangeStart(int32_t) override {}
  void SetRequestType(int32_t type) override { requestType = type; }
  bool IsBusy() const override { return false; }
  bool IsUploadBusy() const override { return false; }
  uint8_t GetUserFlag() const override { return 0; }
  void SetUserFlag(uint8_t) override {}
  int ReservedSlot25() override { return 0; }
  void SetUserOnly(uint8_t) override {}

  // Entries ranked first to first + n - 1 (rank 0 when unranked).
  void Rank(int32_t first, int32_t n, bool ranked = true) {
    // Replaces the previous answer and leaves state and total alone; the test sets those itself.
    // Scores fall as ranks rise: first 1 and n 25 give ranks 1 to 25 with scores 999 down to 975.
    entries.clear();
    for (int32_t i = 0; i < n; ++i) {
      LeaderboardEntry e;
      e.playerName = "P" + std::to_string(first + i);
      e.globalRank = ranked ? first + i : 0;
      e.score = 1000 - first - i;
      e.userAccount = static_cast<uint32_t>(first + i);
      entries.push_back(std::move(e));
    }
  }
};

// A view of board 6 over the fake service. The model owns the fake, so the raw pointer kept here
// is good only while the model holds that service.
struct ViewTest : ::testing::Test {
  ViewTest() {
    auto owned = std::make_unique<FakeLeaderboard>();
    // Taken before the move, which leaves the owning pointer empty.
    fake = owned.get();
    model.Init(std::move(owned));
    view = model.View(6);
  }
  // The view's first request answered with a window of `n` entries from rank `first`.
  void Ready(int32_t first, int32_t n, int32_t boardTotal) {
    // This call must come before the state is set: it makes the view call FindBoard, which would
    // overwrite a ready state with the finding one.
    view->Update(0);
    fake->Rank(first, n);
    fake->total = boardTotal;
    fake->state = XK::kLeaderboardStateReady;
    ASSERT_EQ(view->Update(0), kLeaderboardViewReady);
  }
  CLeaderboards model;
  FakeLeaderboard* fake = nullptr;
  CLeaderboardView* view = nullptr;
};

TEST_F(ViewTest, ANewModelIsOverallWithUnrequestedViews) {
  EXPECT_EQ(model.Filter(), kLeaderboardFilterOverall);
  for (int32_t id = 0; id < kLeaderboardBoardCount; ++id) {
    ASSERT_NE(model.View(id), nullptr);
    EXPECT_EQ(model.View(id)->State(), kLeaderboardViewNotRequested);
    EXPECT_EQ(model.View(id)->GetPage(), nullptr);
    EXPECT_EQ(model.View(id)->RefetchMargin(), 30);
    EXPECT_EQ(model.View(id)->Columns().size(), 1u);
  }
  EXPECT_EQ(model.View(7), nullptr);
  // The view starts with one column, so two more fill the three slots and the next is refused.
  EXPECT_EQ(view->AddColumn({1, 0, 1}), 0);
  EXPECT_EQ(view->AddColumn({2, 0, 1}), 0);
  EXPECT_EQ(view->AddColumn({3, 0, 1}), XK::ERR_PARAMETER_RANGE);  // three detail slots
  CLeaderboardView negative(&model, -1);
  EXPECT_EQ(negative.Columns().size(), 2u);
  EXPECT_EQ(negative.Entry(0).detailCapacity, 3);
}

TEST_F(ViewTest, FirstUpdateFindsTheBoardAndTheDownloadFillsThePage) {
  EXPECT_EQ(view->Update(0), kLeaderboardViewFinding);
  EXPECT_EQ(fake->boardId, 6);
  EXPECT_EQ(fake->requestType, kLeaderboardFilterOverall);
  fake->Rank(1, 25);
  fake->total = 25;
  fake->state = XK::kLeaderboardStateReady;
  ASSERT_EQ(view->Update(0), kLeaderboardViewReady);
  const CLeaderboardPage* page = view->GetPage();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->count, 10);
  EXPECT_EQ(page->rows[0]->playerName, "P1");
  EXPECT_EQ(page->rows[9]->rank, 10);
  EXPECT_EQ(view->GetSize(), 25);
  EXPECT_TRUE(view->HasEntryAt(9));
  view->ScrollDown(20);
  // 25 entries less a page of 10 leaves 15 as the furthest scroll, so a request for 20 stops
  // there.
  EXPECT_EQ(view->Scroll(), 15);  // count - page size
  EXPECT_TRUE(view->Moved());
  EXPECT_FALSE(view->HasEntryAt(10));
}

TEST_F(ViewTest, OnlyUnrankedEntriesLeaveTheViewEmpty) {
  view->Update(0);
  fake->Rank(1, 5, false);
  fake->state = XK::kLeaderboardStateReady;
  EXPECT_EQ(view->Update(0), kLeaderboardViewEmpty);
  EXPECT_EQ(view->GetPage(), nullptr);
  // A download with no entries at all: empty too.
  fake->entries.clear();
  // Makes the view forget its empty result, so that the next Update starts again with finding the
  // board.
  view->Invalidate();
  EXPECT_EQ(view->Update(0), kLeaderboardViewFinding);
  fake->state = XK::kLeaderboardStateReady;
  EXPECT_EQ(view->Update(0), kLeaderboardViewEmpty);
}

TEST_F(ViewTest, ScrollingNearTheWindowEdgesRefetches) {
  Ready(1, 100, 1000);
  view->ScrollUp(1);
  EXPECT_EQ(view->Scroll(), 0);
  EXPECT_TRUE(view->Moved());
  EXPECT_TRUE(fake->downloads.empty());  // already at rank 1
  view->ScrollDown(71);
  ASSERT_EQ(fake->downloads.size(), 1u);
  // Scroll 71 leaves 29 of the window's 100 entries from the top row on, fewer than the margin of
  // 30. The new range starts 50 further on and is again 100 long.
  EXPECT_EQ(fake->downloads[0], std::make_pair(50, 150));
  EXPECT_EQ(view->State(), kLeaderboardViewDownloading);
  // The window moves by the shift: the same rows stay under the cursor.
  fake->Rank(51, 100);
  fake->state = XK::kLeaderboardStateReady;
  ASSERT_EQ(view->Update(0), kLeaderboardViewReady);
  EXPECT_EQ(view->WindowStart(), 50);
  // The window start moved from 0 to 50, so the scroll drops from 71 to 21. The top row is then at
  // 50 + 21 = 71 counted from 0, which is rank 72 both before and after the refetch.
  EXPECT_EQ(view->Scroll(), 21);
  EXPECT_EQ(view->GetPage()->rows[0]->rank, 72);
}

TEST_F(ViewTest, AtTheEndOfTheBoardNothingMoreIsAsked) {
  Ready(1, 100, 1000);
  view->JumpToPage(90);  // outside the window: ranks 900 ... 1000
  ASSERT_EQ(fake->downloads.size(), 1u);
  // Page 90 of 10 rows starts at 900, and a window of 100 from there ends exactly at the board's
  // total of 1000.
  EXPECT_EQ(fake->downloads[0], std::make_pair(900, 1000));
  fake->Rank(901, 100);
  fake->state = XK::kLeaderboardStateReady;
  ASSERT_EQ(view->Update(0), kLeaderboardViewReady);
  EXPECT_EQ(view->WindowStart(), 900);
  view->ScrollDown(71);
  // The scroll is as deep in the window as the one that refetches in the middle of a board, but
  // this window already reaches entry 1000.
  EXPECT_EQ(fake->downloads.size(), 1u);
  // Inside the window a jump only moves the scroll.
  view->JumpToPage(93);
  // Page 93 starts at 930, which is 30 into the window that starts at 900.
  EXPECT_EQ(view->Scroll(), 30);
  EXPECT_EQ(fake->downloads.size(), 1u);
}

TEST_F(ViewTest, AJumpOnASmallBoardNeverStartsBeforeTheFirstRank) {
  Ready(1, 40, 40);
  view->JumpToPage(12);
  ASSERT_EQ(fake->downloads.size(), 1u);
  // A full window ending at entry 40 would start at 40 - 100 = -60; the request starts at 0
  // instead.
  EXPECT_EQ(fake->downloads[0], std::make_pair(0, 100));
  EXPECT_EQ(view->WindowStart(), 0);
  // Checked before the download is answered: the scroll is the jump's target, 12 pages of 10 rows,
  // measured from window start 0.
  EXPECT_EQ(view->Scroll(), 120);
}

// The model over the sim world: user 1 runs the services of "this program".
struct ModelOverSim : ::testing::Test {
  ModelOverSim() : world(std::make_shared<XK::SimOnlineWorld>(3)) {
    for (int id = 0; id < kLeaderboardBoardCount; ++id)
      if (id != 5) world->AddBoard(CLeaderboards::kBoardNames[id]);  // the service lacks "STATS_OVERKILL"
    auto self = std::make_unique<XK::SimOnline>(world, 1);
    // Set before the backend is handed over, since self is empty after the move.
    self->persona = "Me";
    XK::xk_Online_UseBackend(std::move(self));
    EXPECT_EQ(xk_Steam_Startup(0x5A5A, ""), 0);
    for (int n = 2; n <= 5; ++n) {
      others.push_back(std::make_unique<XK::SimOnline>(world, static_cast<uint32_t>(n)));
      others.back()->persona = "Other " + std::to_string(n);
      others.back()->Init(0x5A5A);
    }
    model.Init();
  }
  ~ModelOverSim() override {
    // Members are destroyed only after this body ends, which would be after the shutdown.
    // Assigning an empty model releases the old one's service while the backend is still running.
    model = CLeaderboards();
    xk_Steam_Shutdown();
  }
  void Frame() {
    // Time advances first, then each user's callbacks deliver what has come due, and the model
    // runs last so that it sees those results in the same frame.
    world->Advance(10);
    xk_Steam_RunCallbacks();
    for (auto& o : others) o->Callbacks().Run();
    model.PumpUploads();
    model.UpdateSelected();
  }
  void Upload(XK::SimOnline& user, const char* board, int32_t score) {
    XK::IOnlineLeaderboards* lb = user.Leaderboards();
    uint64_t handle = 0;
    XK::OnlineCallResult found;
    // The callback writes to the local handle, so the Frame that delivers the result has to run
    // before this function returns. The upload's own result is not waited for; later frames carry
    // it.
    found.Set(lb->FindLeaderboard(board), [&](const XK::OnlineResult& r) { handle = r.board; });
    Frame();
    ASSERT_NE(handle, 0u);
    lb->UploadLeaderboardScore(handle, XK::OnlineLeaderboardUpload::ForceUpdate, score, nullptr, 0);
  }
  std::shared_ptr<XK::SimOnlineWorld> world;
  std::vector<std::unique_ptr<XK::SimOnline>> others;
  CLeaderboards model;
};

TEST_F(ModelOverSim, QueuedScoresReachTheBoardsAndTheViewShowsThem) {
  // Users 2 to 5 score 10, 20, 30 and 40. The local user's 25 falls between 30 and 20, which puts
  // "Me" third.
  for (size_t i = 0; i < others.size(); ++i) Upload(*others[i], "STATS_GAMES_WON", 10 * static_cast<int32_t>(i + 1));
  model.QueueScore(6, 25);
  model.QueueScore(3, 7);
  // The limit of 20 frames turns a stalled queue into a failed expectation instead of an endless
  // loop.
  for (int i = 0; i < 20 && model.QueuedScores() > 0; ++i) Frame();
  EXPECT_EQ(model.QueuedScores(), 0u);
  model.Select(6);
  for (int i = 0; i < 20 && model.View(6)->State() != kLeaderboardViewReady; ++i) Frame();
  ASSERT_EQ(model.View(6)->State(), kLeaderboardViewReady);
  const CLeaderboardPage* page = model.GetSelectedPage();
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->count, 5);
  const std::vector<std::string> names = {"Other 5", "Other 4", "Me", "Other 3", "Other 2"};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(page->rows[static_cast<size_t>(i)]->playerName, names[static_cast<size_t>(i)]);
    EXPECT_EQ(page->rows[static_cast<size_t>(i)]->rank, i + 1);
  }
  EXPECT_EQ(model.View(6)->GetSize(), 5);
  // Around the user: the view centres on "Me" (rank 3).
  model.SetFilter(kLeaderboardFilterAroundUser);
  for (int i = 0; i < 20 && (model.View(6)->State() != kLeaderboardViewReady || !model.GetSelectedPage()); ++i) Frame();
  ASSERT_EQ(model.View(6)->State(), kLeaderboardViewReady);
  EXPECT_EQ(model.View(6)->WindowStart(), 0);
  EXPECT_EQ(model.View(6)->Cursor(), 0);
  EXPECT_EQ(model.View(6)->GetMyScore(0), 1u);
}

TEST_F(ModelOverSim, AScoreForABoardTheServiceLacksEmptiesTheQueue) {
  model.QueueScore(5, 1);
  model.QueueScore(6, 2);
  for (int i = 0; i < 10; ++i) Frame();
  // The failed search for board 5 discards the whole queue, including the score for board 6
  // waiting behind it.
  EXPECT_EQ(model.QueuedScores(), 0u);
  // Nothing reached the board that does exist.
  XK::IOnlineLeaderboards* lb = XK::xk_Online_Get()->Leaderboards();
  uint64_t handle = 0;
  XK::OnlineCallResult found;
  found.Set(lb->FindLeaderboard("STATS_GAMES_WON"), [&](const XK::OnlineResult& r) { handle = r.board; });
  Frame();
  EXPECT_EQ(lb->GetLeaderboardEntryCount(handle), 0);
}

TEST(LeaderboardModel, WithoutAServiceViewsFailAndScoresStayQueued) {
  CLeaderboards model;
  model.Init(nullptr);
  model.QueueScore(6, 3);
  model.PumpUploads();
  EXPECT_EQ(model.QueuedScores(), 1u);
  EXPECT_EQ(model.View(0)->Update(0), kLeaderboardViewFailed);
  // The game type is not the board number: types 0, 1 and 2 map to boards 1, 0 and 2.
  EXPECT_EQ(CLeaderboards::SkillBoardOfGameType(0), 1);
  EXPECT_EQ(CLeaderboards::SkillBoardOfGameType(2), 2);
  EXPECT_EQ(CLeaderboards::SkillBoardOfGameType(1), 0);
}

}  // namespace
