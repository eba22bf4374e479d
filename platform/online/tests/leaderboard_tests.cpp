/*
 * Drives the game's leaderboard object against simulated users and checks both what it asks of the
 * service and what it hands back. A find is only started by the call; its outcome arrives while
 * the users are pumped, so the tests start a request, settle, and then read the state and the
 * entries. Reading and uploading keep separate states and may run side by side, and an upload
 * needs a board that was found first. The last test runs without services, where requests end at
 * once.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/online/leaderboard.h"
#include "platform/online/online_host.h"
#include "platform/online/tests/sim_users.h"

namespace XK {
namespace {

// Five users with scores on "STATS_GAMES_WON"; user 1's leaderboard object over it.
struct LeaderboardTest : ::testing::Test {
  // The scores are uploaded before the object exists, so each test starts with filled boards and
  // no find made. The seven names get their array index as id; id 6 is "STATS_GAMES_WON".
  LeaderboardTest() : users(5) {
    OnlineScenario::RunLeaderboardUploadScenario(users);
    board = std::make_unique<CSteamLeaderboard>(&users.User(1));
    board->Initialise();
    for (int id = 0; id < 7; ++id) board->AddBoard(OnlineScenario::kScenarioBoards[id], id);
  }
  // Waits for the read side and the upload side together, so a test that started both needs one
  // call.
  void Settle() {
    OnlineScenario::PumpUntil(users, [&] { return !board->IsBusy() && !board->IsUploadBusy(); });
  }
  // Declared before the board so that it is destroyed after it: the board was given a pointer to
  // one of these users.
  OnlineScenario::SimUsers users;
  std::unique_ptr<CSteamLeaderboard> board;
};

TEST_F(LeaderboardTest, RequestTypesAskForTheirRanges) {
  // With a count of 10 and a start of 0, a global request covers ranks 1 to 10. Around the user
  // the range is relative, -4 to 5, which is ten places including the user's own at 0; user-only
  // narrows it to 0 to 0. `entries` is what comes back: at most the five users with scores.
  struct Case {
    int32_t type;
    uint8_t userOnly;
    OnlineLeaderboardRequest request;
    int start, end;
    uint32_t entries;
  } cases[] = {
      {kLeaderboardGlobal, 0, OnlineLeaderboardRequest::Global, 1, 10, 5},
      {kLeaderboardAroundUser, 0, OnlineLeaderboardRequest::GlobalAroundUser, -4, 5, 5},
      {kLeaderboardAroundUser, 1, OnlineLeaderboardRequest::GlobalAroundUser, 0, 0, 1},
      {kLeaderboardFriends, 0, OnlineLeaderboardRequest::Friends, 0, 10, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type * 10 + c.userOnly);
    board->SetRequestType(c.type);
    board->SetUserOnly(c.userOnly);
    board->SetEntryCount(10);
    board->SetRangeStart(0);
    ASSERT_EQ(board->FindBoard(6), 0);
    EXPECT_EQ(board->GetState(), kLeaderboardStateFinding);
    // A second find is refused while the first is under way, even for the same board.
    EXPECT_EQ(board->FindBoard(6), kLeaderboardBusy);
    Settle();
    ASSERT_EQ(board->GetState(), kLeaderboardStateReady);
    // The simulated service records the last request it received, so these checks see the range
    // after the object's own conversion.
    EXPECT_EQ(users.Sim(1).SimBoards()->lastRequest, c.request);
    EXPECT_EQ(users.Sim(1).SimBoards()->lastStart, c.start);
    EXPECT_EQ(users.Sim(1).SimBoards()->lastEnd, c.end);
    EXPECT_EQ(board->GetEntryCount(), static_cast<int32_t>(c.entries));
  }
  std::vector<LeaderboardEntry> entries;
  // The loop ended on a friends request, so the type is set back. The count of 10, the start of 0
  // and the cleared user-only flag still hold from its last pass.
  board->SetRequestType(kLeaderboardGlobal);
  board->FindBoard(6);
  Settle();
  board->CopyEntries(&entries);
  ASSERT_EQ(entries.size(), 5u);
  EXPECT_EQ(entries[0].playerName, "User 2");
  EXPECT_EQ(entries[0].score, 50);
  EXPECT_EQ(entries[0].globalRank, 1);
  EXPECT_EQ(entries[0].userAccount, 2u);
  EXPECT_EQ(entries[4].playerName, "User 3");
  EXPECT_EQ(board->GetBoardEntryCount(), 5);
  std::string name;
  board->GetBoardName(&name);
  EXPECT_EQ(name, "STATS_GAMES_WON");
}

TEST_F(LeaderboardTest, DetailsComeBackAsIndexedPairs) {
  // Three uploads are tried: 99 is taken, 98 is refused while 99 is pending, and 97 is taken
  // later. Reading back 97 shows that a lower score replaces a higher one here.
  const int32_t details[] = {7, 8, 9};
  ASSERT_EQ(board->FindUploadBoard(3), 0);
  Settle();
  ASSERT_EQ(board->GetUploadState(), kLeaderboardStateReady);
  ASSERT_EQ(board->UploadScore(99, details, 3), 0);
  // The first upload's details are still pending: a second is refused.
  EXPECT_EQ(board->UploadScore(98, details, 3), kLeaderboardBusy);
  EXPECT_EQ(board->UploadScore(98, nullptr, 0), kLeaderboardBusy);
  Settle();
  // Settle returns once both busy flags are clear; this further pump gives the pending details a
  // turn before the next upload has to be accepted.
  users.Pump();
  EXPECT_EQ(board->UploadScore(97, details, 2), 0);
  users.Pump();
  board->SetRequestType(kLeaderboardGlobal);
  board->SetEntryCount(10);
  board->SetDetailCount(2);
  board->FindBoard(3);
  Settle();
  std::vector<LeaderboardEntry> entries;
  board->CopyEntries(&entries);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].score, 97);
  EXPECT_EQ(entries[0].detailCount, 2);
  // Each pair is an index and its value. The last upload sent two details, so the 9 from the first
  // one must be gone.
  EXPECT_EQ(entries[0].details, (std::vector<std::pair<int32_t, int32_t>>{{0, 7}, {1, 8}}));
}

// The fixture has added the boards, but adding only ties a name to an id. Until a find succeeds,
// neither the upload board nor the read board can take a score.
TEST_F(LeaderboardTest, UploadWithoutAFoundBoardAnswers57) {
  EXPECT_EQ(board->UploadScore(1, nullptr, 0), kLeaderboardNoBoard);
  EXPECT_EQ(board->UploadScoreToReadBoard(1, nullptr, 0), kLeaderboardNoBoard);
}

TEST_F(LeaderboardTest, UnknownBoardIdEndsNotFound) {
  // Id 42 was never added: the read board name stays empty, which the service does not find.
  ASSERT_EQ(board->FindBoard(42), 0);
  Settle();
  EXPECT_EQ(board->GetState(), kLeaderboardStateNotFound);
  EXPECT_EQ(board->GetBoardId(), -1);
  ASSERT_EQ(board->FindUploadBoard(42), 0);
  Settle();
  EXPECT_EQ(board->GetUploadState(), kLeaderboardStateNotFound);
  // An id never added keeps the previous board.
  board->FindBoard(6);
  Settle();
  board->FindBoard(42);
  // Checked without settling: the kept id is already visible when FindBoard returns.
  EXPECT_EQ(board->GetBoardId(), 6);
}

TEST_F(LeaderboardTest, AFailedUploadFindForgetsTheEarlierBoard) {
  ASSERT_EQ(board->FindUploadBoard(6), 0);
  Settle();
  ASSERT_EQ(board->UploadScore(5, nullptr, 0), 0);
  users.Pump();
  // Adding a name does not check it against the service. The id is known this time, so it is the
  // service's answer that ends the find.
  board->AddBoard("NO_SUCH_BOARD", 9);
  ASSERT_EQ(board->FindUploadBoard(9), 0);
  Settle();
  EXPECT_EQ(board->GetUploadState(), kLeaderboardStateNotFound);
  EXPECT_EQ(board->UploadScore(7, nullptr, 0), kLeaderboardNoBoard);  // not onto board 6
}

TEST_F(LeaderboardTest, ReadAndUploadFindsRunTogether) {
  board->SetRequestType(kLeaderboardGlobal);
  board->SetEntryCount(10);
  ASSERT_EQ(board->FindBoard(6), 0);
  // Accepted although a read find is still running; a second read find would be refused as busy.
  ASSERT_EQ(board->FindUploadBoard(6), 0);
  Settle();
  EXPECT_EQ(board->GetState(), kLeaderboardStateReady);
  EXPECT_EQ(board->GetUploadState(), kLeaderboardStateReady);
}

TEST_F(LeaderboardTest, DestroyedWithAFindPendingHearsNothing) {
  ASSERT_EQ(board->FindBoard(6), 0);
  // Makes sure the find is still unanswered, otherwise destroying the board would prove nothing.
  ASSERT_TRUE(board->IsBusy());
  board.reset();
  for (int i = 0; i < 5; ++i) users.Pump();  // under the sanitizer a late handler would be a use after free
}

// Without services nothing is requested: the board reads as not found, and the log says why.
TEST(Leaderboard, WithoutServicesNothingIsRequested) {
  // The sink is a lambda without captures, so the string it appends to must be static. It is
  // cleared because a static keeps its text when the test is repeated in one process.
  static std::string logged;
  logged.clear();
  xk_Online_SetLogSink([](const char* line) { logged += line; });
  CSteamLeaderboard board(nullptr);
  ASSERT_EQ(board.Initialise(), 0);  // no services run
  board.AddBoard("STATS_GAMES_WON", 6);
  // The call still answers 0; the failure shows in the state and the log.
  EXPECT_EQ(board.FindBoard(6), 0);
  // The sink is removed before the remaining calls, so the exact comparison below covers only the
  // lines logged up to the find.
  xk_Online_SetLogSink(nullptr);
  EXPECT_FALSE(board.IsBusy());
  EXPECT_EQ(board.GetState(), kLeaderboardStateNotFound);
  EXPECT_EQ(logged, "ONLINE: [STATS_GAMES_WON] The leaderboard cannot be read: the online services are not running\n");
  // With no board found the total is -1, which keeps it apart from an empty board's 0.
  EXPECT_EQ(board.GetBoardEntryCount(), -1);
  EXPECT_EQ(board.UploadScore(1, nullptr, 0), kLeaderboardNoBoard);
  std::unique_ptr<ILeaderboard> made(xk_CreateLeaderboard());
  EXPECT_NE(made, nullptr);
}

} // namespace
} // namespace XK
