#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/online/leaderboard.h"
#include "platform/online/local/local_leaderboard_store.h"
#include "platform/online/local/local_leaderboards.h"
#include "platform/online/online_host.h"
#include "platform/online/tests/online_test_support.h"
#include "testsupport/planted_file.h"
#include "testsupport/temp_dir.h"

namespace XK {
namespace {

const uint64_t kWins = LocalLeaderboardStore::FindBoard("STATS_GAMES_WON");
const uint64_t kKills = LocalLeaderboardStore::FindBoard("STATS_TROOPS_KILLED");

std::vector<uint64_t> UsersInRankOrder(const LocalLeaderboardStore& store, uint64_t board) {
  std::vector<uint64_t> users;
  for (const LocalLeaderboardEntry& e : *store.Board(board)) users.push_back(e.user);
  return users;
}

// The lines the online layer logs while the object lives.
class LogCapture {
public:
  LogCapture() {
    Lines().clear();
    xk_Online_SetLogSink([](const char* line) { Lines().emplace_back(line); });
  }
  ~LogCapture() { xk_Online_SetLogSink(nullptr); }
  static std::vector<std::string>& Lines() {
    static std::vector<std::string> lines;
    return lines;
  }
  static std::string All() {
    std::string all;
    for (const std::string& line : Lines()) all += line;
    return all;
  }
};

TEST(LocalLeaderboardStore, KeepsTheGamesBoardsOnly) {
  for (const char* name : kLeaderboardNames) EXPECT_NE(LocalLeaderboardStore::FindBoard(name), 0u) << name;
  for (const char* name : {"", "STATS_GAMES_WON ", "stats_games_won", "OTHER"}) EXPECT_EQ(LocalLeaderboardStore::FindBoard(name), 0u) << name;
  LocalLeaderboardStore store;
  EXPECT_EQ(store.Board(0), nullptr);
  EXPECT_EQ(store.Board(kLeaderboardNames.size() + 1), nullptr);
  EXPECT_FALSE(store.Upload(0, 1, OnlineLeaderboardUpload::ForceUpdate, 5, nullptr, 0));
}

// Uploads in order, each with whether it changed the board, and the board's order after all.
TEST(LocalLeaderboardStore, RanksByScoreThenByTheEarlierUpload) {
  struct Upload {
    uint64_t user;
    OnlineLeaderboardUpload method;
    int32_t score;
    bool changes;
  };
  constexpr auto kForce = OnlineLeaderboardUpload::ForceUpdate;
  constexpr auto kBest = OnlineLeaderboardUpload::KeepBest;
  const Upload uploads[] = {
      {1, kForce, 10, true},
      {2, kForce, 30, true},
      {3, kForce, 10, true},   // ties user 1, uploaded later: below it
      {4, kBest, -5, true},    // a first score is kept whatever it is
      {2, kBest, 20, false},   // worse than the kept 30
      {2, kForce, 30, false},  // the same score: nothing to change
      {1, kBest, 40, true},    // better: user 1 goes first
      {3, kForce, 5, true},    // forced down, still above user 4's -5
      {4, kForce, 5, true},    // ties user 3, uploaded later: below it
  };
  LocalLeaderboardStore store;
  for (const Upload& u : uploads) {
    SCOPED_TRACE(testing::Message() << "user " << u.user << " score " << u.score);
    EXPECT_EQ(store.Upload(kWins, u.user, u.method, u.score, nullptr, 0), u.changes);
  }
  EXPECT_EQ(UsersInRankOrder(store, kWins), (std::vector<uint64_t>{1, 2, 3, 4}));
  EXPECT_EQ(store.RankOf(kWins, 3), 3);
  EXPECT_EQ(store.RankOf(kWins, 9), 0);
  EXPECT_EQ(store.RankOf(kKills, 1), 0);
  EXPECT_TRUE(store.Board(kKills)->empty());
}

// What each kind of download covers on a board of five users, seen from user 3 (rank 3) and
// from user 9 (no score).
TEST(LocalLeaderboardStore, DownloadsCoverTheirRanges) {
  LocalLeaderboardStore store;
  for (uint64_t user = 1; user <= 5; ++user)
    store.Upload(kWins, user, OnlineLeaderboardUpload::ForceUpdate, 100 - static_cast<int32_t>(user), nullptr, 0);
  struct Case {
    OnlineLeaderboardRequest request;
    int start, end;
    uint64_t user;
    std::vector<int> ranks;
  } cases[] = {
      {OnlineLeaderboardRequest::Global, 1, 10, 3, {1, 2, 3, 4, 5}},
      {OnlineLeaderboardRequest::Global, 2, 3, 3, {2, 3}},
      {OnlineLeaderboardRequest::Global, -4, 1, 3, {1}},
      {OnlineLeaderboardRequest::Global, 6, 100, 3, {}},
      {OnlineLeaderboardRequest::Global, INT32_MIN, INT32_MAX, 3, {1, 2, 3, 4, 5}},
      {OnlineLeaderboardRequest::GlobalAroundUser, -1, 1, 3, {2, 3, 4}},
      {OnlineLeaderboardRequest::GlobalAroundUser, -4, 5, 3, {1, 2, 3, 4, 5}},
      {OnlineLeaderboardRequest::GlobalAroundUser, 0, 0, 3, {3}},
      {OnlineLeaderboardRequest::GlobalAroundUser, INT32_MIN, INT32_MAX, 3, {1, 2, 3, 4, 5}},
      {OnlineLeaderboardRequest::GlobalAroundUser, -4, 5, 9, {}},
      {OnlineLeaderboardRequest::Friends, 0, 10, 3, {3}},
      {OnlineLeaderboardRequest::Friends, 0, 10, 9, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.request) << " " << c.start << ".." << c.end << " user " << c.user);
    EXPECT_EQ(store.Ranks(kWins, c.request, c.start, c.end, c.user), c.ranks);
  }
  EXPECT_TRUE(store.Ranks(0, OnlineLeaderboardRequest::Global, 1, 10, 3).empty());
}

// The text keeps every score with its details and the order of equal scores, and later
// uploads still rank below earlier ones of the same score.
TEST(LocalLeaderboardStore, TextRoundTrip) {
  LocalLeaderboardStore store;
  const int32_t details[] = {7, -8, 2147483647};
  store.Upload(kWins, 2, OnlineLeaderboardUpload::ForceUpdate, 3, details, 3);
  store.Upload(kWins, 18446744073709551615ull, OnlineLeaderboardUpload::ForceUpdate, 3, nullptr, 0);
  store.Upload(kKills, 2, OnlineLeaderboardUpload::ForceUpdate, -2147483647 - 1, nullptr, 0);
  LocalLeaderboardStore read;
  std::string error;
  ASSERT_TRUE(read.Parse(store.Format(), &error)) << error;
  EXPECT_EQ(read.Format(), store.Format());
  EXPECT_EQ((*read.Board(kWins))[0].details, (std::vector<int32_t>{7, -8, 2147483647}));
  read.Upload(kWins, 5, OnlineLeaderboardUpload::ForceUpdate, 3, nullptr, 0);
  EXPECT_EQ(UsersInRankOrder(read, kWins), (std::vector<uint64_t>{2, 18446744073709551615ull, 5}));
}

// A file whose upload numbers stand at the end of their range still takes new scores, and
// writes a text that reads back with every board in the same order.
TEST(LocalLeaderboardStore, UploadNumbersAtTheEndOfTheirRangeStayReadable) {
  LocalLeaderboardStore store;
  std::string error;
  ASSERT_TRUE(store.Parse("tolmaran-leaderboards 1\n"
                          "entry STATS_GAMES_WON 1 4 18446744073709551613\n"
                          "entry STATS_GAMES_WON 2 4 18446744073709551614\n"
                          "entry STATS_GAMES_WON 3 4 18446744073709551614\n"
                          "entry STATS_TROOPS_KILLED 1 9 7\n",
                          &error))
      << error;
  for (uint64_t user : {4, 5, 6}) EXPECT_TRUE(store.Upload(kWins, user, OnlineLeaderboardUpload::ForceUpdate, 4, nullptr, 0));
  EXPECT_TRUE(store.Upload(kKills, 2, OnlineLeaderboardUpload::ForceUpdate, 9, nullptr, 0));
  LocalLeaderboardStore read;
  ASSERT_TRUE(read.Parse(store.Format(), &error)) << error;
  EXPECT_EQ(UsersInRankOrder(read, kWins), (std::vector<uint64_t>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(UsersInRankOrder(read, kKills), (std::vector<uint64_t>{1, 2}));
  read.Upload(kWins, 7, OnlineLeaderboardUpload::ForceUpdate, 4, nullptr, 0);
  EXPECT_EQ(read.RankOf(kWins, 7), 7);
}

std::string TooManyDetails() {
  std::string details;
  for (int i = 0; i <= kOnlineMaxLeaderboardDetails; ++i) details += " 1";
  return details;
}

// A damaged text is refused whole, saying where, and the boards stay as they were.
TEST(LocalLeaderboardStore, DamagedTextIsRefusedWhole) {
  const std::string heading = "tolmaran-leaderboards 1\n";
  const std::string good = "entry STATS_GAMES_WON 1 4 1\n";
  struct Case {
    const char* name;
    std::string text;
    const char* error;
  } cases[] = {
      {"empty", "", "empty"},
      {"no heading", good, "line 1"},
      {"another version", "tolmaran-leaderboards 2\n" + good, "line 1"},
      {"cut short", heading + good + "entry STATS_GAMES_WON 2 4", "line 3: not an entry"},
      {"not an entry", heading + "score STATS_GAMES_WON 1 4 1\n", "line 2: not an entry"},
      {"unknown board", heading + "entry STATS_ELSEWHERE 1 4 1\n", "line 2: unknown board"},
      {"user 0", heading + "entry STATS_GAMES_WON 0 4 1\n", "bad user id"},
      {"negative user", heading + "entry STATS_GAMES_WON -1 4 1\n", "bad user id"},
      {"score too big", heading + "entry STATS_GAMES_WON 1 2147483648 1\n", "bad score"},
      {"score not a number", heading + "entry STATS_GAMES_WON 1 4x 1\n", "bad score"},
      {"bad upload", heading + "entry STATS_GAMES_WON 1 4 18446744073709551615\n", "bad upload"},
      {"bad detail", heading + "entry STATS_GAMES_WON 1 4 1 9 nine\n", "bad detail"},
      {"too many details", heading + "entry STATS_GAMES_WON 1 4 1" + TooManyDetails() + "\n", "too many details"},
      {"a user twice", heading + good + "entry STATS_GAMES_WON 1 5 2\n", "line 3: a second score"},
      {"binary", heading + std::string("\0\xff\n", 3), "line 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LocalLeaderboardStore store;
    store.Upload(kKills, 7, OnlineLeaderboardUpload::ForceUpdate, 70, nullptr, 0);
    const std::string before = store.Format();
    std::string error;
    EXPECT_FALSE(store.Parse(c.text, &error));
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    EXPECT_EQ(store.Format(), before);
  }
}

// The local service over a file: answers through the callbacks, scores kept across a restart.
class LocalBoards : public ::testing::Test {
protected:
  std::filesystem::path File() const { return m_dir.Path() / "online" / "leaderboards.txt"; }
  std::unique_ptr<LocalLeaderboards> Open(uint64_t self = kSelf) {
    return std::make_unique<LocalLeaderboards>(m_callbacks, self, File());
  }
  // Runs the callbacks until `call` is answered; its result.
  std::optional<OnlineResult> Await(OnlineCall call) {
    std::optional<OnlineResult> answer;
    OnlineCallResult bound;
    bound.Set(call, [&](const OnlineResult& r) { answer = r; });
    m_callbacks.Run();
    return answer;
  }
  // The users and scores a global download of ranks 1 to 10 lists.
  std::vector<std::pair<uint64_t, int32_t>> Listed(LocalLeaderboards& boards, uint64_t board = kWins) {
    std::vector<std::pair<uint64_t, int32_t>> listed;
    const std::optional<OnlineResult> got = Await(boards.DownloadLeaderboardEntries(board, OnlineLeaderboardRequest::Global, 1, 10));
    if (!got) return listed;
    for (uint32_t i = 0; i < got->count; ++i) {
      OnlineLeaderboardEntry entry;
      EXPECT_TRUE(boards.GetDownloadedLeaderboardEntry(got->entries, static_cast<int>(i), &entry, nullptr, 0));
      EXPECT_EQ(entry.globalRank, static_cast<int32_t>(i) + 1);
      listed.emplace_back(entry.userId, entry.score);
    }
    return listed;
  }

  static constexpr uint64_t kSelf = 77;
  XK::Test::TempDir m_dir;
  OnlineCallbacks m_callbacks;
};

TEST_F(LocalBoards, ScoresAreKeptInTheUserFolderAcrossRestarts) {
  {
    std::unique_ptr<LocalLeaderboards> boards = Open();
    const std::optional<OnlineResult> found = Await(boards->FindLeaderboard("STATS_GAMES_WON"));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->board, kWins);
    EXPECT_EQ(Await(boards->FindLeaderboard("STATS_ELSEWHERE"))->board, 0u);
    EXPECT_EQ(boards->FindLeaderboard(nullptr), 0u);
    EXPECT_EQ(boards->GetLeaderboardEntryCount(kWins), 0);
    EXPECT_EQ(boards->GetLeaderboardEntryCount(0), -1);
    EXPECT_EQ(boards->DownloadLeaderboardEntries(0, OnlineLeaderboardRequest::Global, 1, 10), 0u);
    EXPECT_EQ(boards->UploadLeaderboardScore(0, OnlineLeaderboardUpload::ForceUpdate, 1, nullptr, 0), 0u);
    EXPECT_EQ(boards->UploadLeaderboardScore(kWins, OnlineLeaderboardUpload::ForceUpdate, 1, nullptr, 65), 0u);
    EXPECT_FALSE(std::filesystem::exists(File())) << "nothing to keep yet";

    const std::optional<OnlineResult> uploaded =
        Await(boards->UploadLeaderboardScore(kWins, OnlineLeaderboardUpload::ForceUpdate, 3, nullptr, 0));
    ASSERT_TRUE(uploaded);
    EXPECT_EQ(uploaded->result, kOnlineResultOk);
    EXPECT_TRUE(uploaded->changed);
    EXPECT_EQ(uploaded->rankNew, 1);
    EXPECT_EQ(uploaded->rankPrevious, 0);
    EXPECT_EQ(Listed(*boards), (std::vector<std::pair<uint64_t, int32_t>>{{kSelf, 3}}));
  }
  // Another user of the same folder (a file brought over) and the first one again.
  Open(78)->UploadLeaderboardScore(kWins, OnlineLeaderboardUpload::ForceUpdate, 5, nullptr, 0);
  m_callbacks.Run();
  std::unique_ptr<LocalLeaderboards> boards = Open();
  EXPECT_EQ(Listed(*boards), (std::vector<std::pair<uint64_t, int32_t>>{{78, 5}, {kSelf, 3}}));
  EXPECT_EQ(boards->GetLeaderboardEntryCount(kWins), 2);
  const std::optional<OnlineResult> friends = Await(boards->DownloadLeaderboardEntries(kWins, OnlineLeaderboardRequest::Friends, 0, 10));
  ASSERT_TRUE(friends);
  ASSERT_EQ(friends->count, 1u) << "the player alone";
  OnlineLeaderboardEntry own;
  ASSERT_TRUE(boards->GetDownloadedLeaderboardEntry(friends->entries, 0, &own, nullptr, 0));
  EXPECT_EQ(own.userId, kSelf);
  EXPECT_EQ(own.globalRank, 2);
  EXPECT_FALSE(boards->GetDownloadedLeaderboardEntry(friends->entries, 1, &own, nullptr, 0));
}

// A FIFO or a link to another file under the name the leaderboards' writer used for its
// temporary: the score is kept all the same, and nothing is written into or through it.
TEST_F(LocalBoards, WhatStandsUnderATemporarysNameIsLeftAlone) {
  const std::filesystem::path victim = m_dir.Write("victim.txt", "precious");
  for (const XK::Test::Planted kind : {XK::Test::Planted::Fifo, XK::Test::Planted::Link}) {
    SCOPED_TRACE(XK::Test::PlantedName(kind));
    std::filesystem::remove_all(File().parent_path());
    const XK::Test::PlantedFile planted(File().parent_path() / (".leaderboards.txt." + std::to_string(getpid()) + ".tmp"), kind, victim);
    const std::optional<OnlineResult> uploaded =
        Await(Open()->UploadLeaderboardScore(kWins, OnlineLeaderboardUpload::ForceUpdate, 4, nullptr, 0));
    ASSERT_TRUE(uploaded);
    EXPECT_EQ(uploaded->result, kOnlineResultOk);
    EXPECT_TRUE(XK::Test::IsPlainFile(File()));
    EXPECT_EQ(Listed(*Open()), (std::vector<std::pair<uint64_t, int32_t>>{{kSelf, 4}}));
    EXPECT_EQ(m_dir.Read("victim.txt"), "precious");
    EXPECT_FALSE(planted.WrittenInto());
  }
}

// A damaged file: the log says so and why, the boards start empty, and the file is moved
// aside, so the next score neither fails nor destroys it (a second damaged file gets the next
// name).
TEST_F(LocalBoards, ADamagedFileIsLoggedAndSetAsideAndTheBoardsStartEmpty) {
  for (const char* aside : {"leaderboards.damaged.txt", "leaderboards.damaged-2.txt"}) {
    SCOPED_TRACE(aside);
    const std::string damaged = "tolmaran-leaderboards 1\nentry STATS_GAMES_WON 5 2\x01\n";
    m_dir.Write("online/leaderboards.txt", damaged);
    LogCapture log;
    std::unique_ptr<LocalLeaderboards> boards = Open();
    EXPECT_NE(LogCapture::All().find("leaderboards.txt] The leaderboards file is damaged (line 2: not an entry)"), std::string::npos)
        << LogCapture::All();
    EXPECT_NE(LogCapture::All().find(std::string("kept as ") + aside), std::string::npos) << LogCapture::All();
    EXPECT_EQ(m_dir.Read(std::string("online/") + aside), damaged);
    EXPECT_TRUE(Listed(*boards).empty());
    EXPECT_EQ(Await(boards->UploadLeaderboardScore(kWins, OnlineLeaderboardUpload::ForceUpdate, 2, nullptr, 0))->result,
              kOnlineResultOk);
    EXPECT_EQ(Listed(*Open()), (std::vector<std::pair<uint64_t, int32_t>>{{kSelf, 2}}));
  }
}

// A score that cannot be written (the online folder is a file) fails, is logged, and leaves the
// boards as they were.
TEST_F(LocalBoards, AScoreThatCannotBeWrittenFailsAndChangesNothing) {
  m_dir.Write("online", "in the way");
  LogCapture log;
  std::unique_ptr<LocalLeaderboards> boards = Open();
  const std::optional<OnlineResult> uploaded =
      Await(boards->UploadLeaderboardScore(kWins, OnlineLeaderboardUpload::ForceUpdate, 3, nullptr, 0));
  ASSERT_TRUE(uploaded);
  EXPECT_EQ(uploaded->result, kOnlineResultFail);
  EXPECT_FALSE(uploaded->changed);
  EXPECT_TRUE(Listed(*boards).empty());
  EXPECT_NE(LogCapture::All().find("The score for STATS_GAMES_WON cannot be kept"), std::string::npos) << LogCapture::All();
}

// The game's leaderboard object over the local service lists the player's own score under the
// player's name.
TEST(LocalBoardsForTheGame, TheGamesLeaderboardReadsTheLocalBoards) {
  XK::Test::ScopedUserDir userDir;
  setenv("TOLMARAN_PERSONA", "Mira", 1);
  XK::Test::ScopedEnv backend("TOLMARAN_ONLINE", "local");
  ASSERT_EQ(xk_Steam_Startup(480, nullptr), 0);
  CSteamLeaderboard board;
  board.Initialise();
  board.AddBoard("STATS_GAMES_WON", 6);
  board.SetEntryCount(10);
  board.SetRequestType(kLeaderboardGlobal);
  auto settle = [&] {
    for (int i = 0; i < 10 && (board.IsBusy() || board.IsUploadBusy()); ++i) xk_Steam_RunCallbacks();
    xk_Steam_RunCallbacks();
  };
  ASSERT_EQ(board.FindUploadBoard(6), 0);
  settle();
  ASSERT_EQ(board.UploadScore(4, nullptr, 0), 0);
  settle();
  ASSERT_EQ(board.FindBoard(6), 0);
  settle();
  ASSERT_EQ(board.GetState(), kLeaderboardStateReady);
  std::vector<LeaderboardEntry> entries;
  board.CopyEntries(&entries);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].playerName, "Mira");
  EXPECT_EQ(entries[0].score, 4);
  EXPECT_EQ(entries[0].globalRank, 1);
  EXPECT_EQ(entries[0].userAccount, xk_Steam_GetLocalAccountId());
  xk_Steam_Shutdown();
  unsetenv("TOLMARAN_PERSONA");
}

} // namespace
} // namespace XK
