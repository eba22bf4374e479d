// The hub's leaderboards in a SQLite file of the test's own: ranks and ranges, upload methods,
// details, friends, made-on-first-use boards, and everything still there after a reopen.
#include "tools/hub/hub_leaderboards.h"

#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace XK {
namespace {

// Each test runs against a real board file in its own temporary directory. Scores go in through
// Upload and come back through Download, or through the rank Upload returns, and are compared with
// figures worked out by hand or by a plain model. Calling Open a second time stands for a restart:
// the members hold nothing but the directory and the board object, so whatever a test still finds
// afterwards came from the file. `boards` is declared after `dir` and so is destroyed before it.
class HubBoards : public ::testing::Test {
protected:
  void SetUp() override { Open(); }
  void Open() {
    // On a reopen, this assignment destroys the previous object before the new one opens the same
    // path, so the two never have the file open together.
    boards = std::make_unique<HubLeaderboards>();
    std::string error;
    ASSERT_TRUE(boards->Open((dir.Path() / "boards.sqlite").string(), &error)) << error;
  }
  std::vector<int32_t> Ranks(const std::vector<HubEntry>& entries) {
    std::vector<int32_t> ranks;
    for (const HubEntry& e : entries) ranks.push_back(e.rank);
    return ranks;
  }
  // Users 1..count with scores 100, 200, ... so user `count` ranks first.
  uint64_t Fill(const char* name, int count) {
    const uint64_t board = boards->FindBoard(name);
    for (int i = 1; i <= count; ++i) {
      boards->SetUserName(HubUserId(i), "user" + std::to_string(i));
      // ForceUpdate makes the score 100 * i whatever the user held before. With count 5, user 5
      // has 500 and rank 1, user 1 has 100 and rank 5: user n ranks count + 1 - n.
      boards->Upload(board, HubUserId(i), HubUploadMethod::ForceUpdate, 100 * i, {});
    }
    return board;
  }

  XK::Test::TempDir dir;
  std::unique_ptr<HubLeaderboards> boards;
};

TEST_F(HubBoards, TheSevenBoardsAndNoOthers) {
  std::set<uint64_t> handles;
  for (const char* name : kLeaderboardNames) {
    const uint64_t board = boards->FindBoard(name);
    EXPECT_NE(board, 0u) << name;
    EXPECT_EQ(boards->EntryCount(board), 0);
    handles.insert(board);
  }
  // A set drops duplicates, so seven handles here also means that no two names share a board.
  EXPECT_EQ(handles.size(), 7u);
  EXPECT_EQ(boards->FindBoard("NEW_BOARD"), 0u);
  EXPECT_EQ(boards->FindBoard(""), 0u);
  // An unknown handle gives -1, which keeps it apart from the 0 of a board that exists but has no
  // entries.
  EXPECT_EQ(boards->EntryCount(9999), -1);
}

TEST_F(HubBoards, GlobalRangesAreRankSortedWithNamesAndDetails) {
  const uint64_t board = Fill("STATS_GAMES_WON", 5);
  // User 2 rises from 200 to 500. Equal scores rank by upload order, so the board reads 5, 2, 4,
  // 3, 1 from the top, and rank 4 below is user 3.
  boards->Upload(board, HubUserId(2), HubUploadMethod::ForceUpdate, 500, {4, -4});  // ties user 5, later
  std::vector<HubEntry> entries;
  ASSERT_TRUE(boards->Download(board, HubUserId(1), HubRange::Global, 1, 10, &entries));
  ASSERT_EQ(entries.size(), 5u);
  EXPECT_EQ(Ranks(entries), (std::vector<int32_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(entries[0].name, "user5");
  EXPECT_EQ(entries[1].name, "user2");
  EXPECT_EQ(entries[1].details, (std::vector<int32_t>{4, -4}));
  EXPECT_EQ(entries[4].name, "user1");
  // Both ends of a range are inclusive, so 4 to 4 is one entry. The vector still holds five from
  // the call before, so the size of 1 also shows that Download replaces its contents.
  ASSERT_TRUE(boards->Download(board, HubUserId(1), HubRange::Global, 4, 4, &entries));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].user, HubUserId(3));
  ASSERT_TRUE(boards->Download(board, HubUserId(1), HubRange::Global, 1, 1000000, &entries));
  EXPECT_EQ(entries.size(), 5u);
  EXPECT_FALSE(boards->Download(9999, HubUserId(1), HubRange::Global, 1, 10, &entries));
}

TEST_F(HubBoards, AroundUserWindowsStayInsideTheBoard) {
  const uint64_t board = Fill("STATS_OVERKILL", 30);
  struct Case {
    uint32_t user;  // user n ranks 31 - n
    // Offsets from the user's own rank, both inclusive: rank 16 with -4 and 5 gives 12 to 21. A
    // window that would pass an end of the board is shifted, not cut, and keeps its ten entries:
    // rank 30 would give 26 to 35 and gets 21 to 30.
    int32_t start, end;
    int32_t first, last;
  };
  const Case cases[] = {
      {15, -4, 5, 12, 21},   // rank 16, the middle of the board
      {30, -4, 5, 1, 10},    // rank 1: the window moves down
      {1, -4, 5, 21, 30},    // rank 30: the window moves up
      {15, 0, 0, 16, 16},    // the user only
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user);
    std::vector<HubEntry> entries;
    ASSERT_TRUE(boards->Download(board, HubUserId(c.user), HubRange::AroundUser, c.start, c.end, &entries));
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.front().rank, c.first);
    EXPECT_EQ(entries.back().rank, c.last);
  }
  std::vector<HubEntry> entries;
  // Having no score is not an error: the call succeeds with an empty list, whereas an unknown
  // board makes it return false.
  ASSERT_TRUE(boards->Download(board, HubUserId(99), HubRange::AroundUser, -4, 5, &entries));
  EXPECT_TRUE(entries.empty()) << "a user without a score has no neighbourhood";
}

TEST_F(HubBoards, KeepBestKeepsTheBetterScoreAndForceReplacesIt) {
  const uint64_t board = boards->FindBoard("SKILL_RANKED_CLASSIC");
  const uint64_t user = HubUserId(1);
  HubUploaded first = boards->Upload(board, user, HubUploadMethod::KeepBest, 50, {1});
  EXPECT_TRUE(first.changed);
  EXPECT_EQ(first.rank, 1);
  // A previous rank of 0 means the user had no entry before, since ranks start at 1.
  EXPECT_EQ(first.previousRank, 0);
  EXPECT_FALSE(boards->Upload(board, user, HubUploadMethod::KeepBest, 40, {2}).changed);
  std::vector<HubEntry> entries;
  boards->Download(board, user, HubRange::Global, 1, 1, &entries);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].score, 50);
  // The refused upload carried details {2}; finding {1} shows that score and details are kept or
  // replaced together.
  EXPECT_EQ(entries[0].details, std::vector<int32_t>{1});
  EXPECT_TRUE(boards->Upload(board, user, HubUploadMethod::ForceUpdate, 40, {}).changed);
  boards->Download(board, user, HubRange::Global, 1, 1, &entries);
  EXPECT_EQ(entries[0].score, 40);
  EXPECT_EQ(boards->Upload(9999, user, HubUploadMethod::ForceUpdate, 1, {}).code, HubCode::NoSuchBoard);
}

TEST_F(HubBoards, FriendsRangeHoldsTheUserAndFriendsOnly) {
  const uint64_t board = Fill("STATS_TROOPS_KILLED", 6);
  EXPECT_TRUE(boards->AddFriends(HubUserId(1), HubUserId(4)));
  // User 1 is named second here and first above, yet both friends appear in user 1's list: a
  // friendship holds whichever side it is added from.
  EXPECT_TRUE(boards->AddFriends(HubUserId(6), HubUserId(1)));
  EXPECT_FALSE(boards->AddFriends(HubUserId(2), HubUserId(2)));
  std::vector<HubEntry> entries;
  ASSERT_TRUE(boards->Download(board, HubUserId(1), HubRange::Friends, 0, 0, &entries));
  // Ranks are those of the whole board, not renumbered among friends: users 6, 4 and 1 stand at 1,
  // 3 and 6 of six.
  EXPECT_EQ(Ranks(entries), (std::vector<int32_t>{1, 3, 6}));
}

TEST_F(HubBoards, EverythingSurvivesAReopen) {
  const uint64_t board = Fill("SKILL_RANKED_WORLDDOM", 5);
  boards->AddFriends(HubUserId(1), HubUserId(2));
  Open();
  EXPECT_EQ(boards->FindBoard("SKILL_RANKED_WORLDDOM"), board);
  EXPECT_EQ(boards->EntryCount(board), 5);
  std::vector<HubEntry> entries;
  boards->Download(board, HubUserId(1), HubRange::Friends, 0, 0, &entries);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, "user2");
}

TEST_F(HubBoards, AFileThatIsNotADatabaseIsRefused) {
  const auto path = dir.Write("junk.sqlite", std::string(4096, 'j'));
  HubLeaderboards other;
  std::string error;
  EXPECT_FALSE(other.Open(path.string(), &error));
  EXPECT_NE(error.find("junk.sqlite"), std::string::npos) << error;
  EXPECT_EQ(dir.Read("junk.sqlite"), std::string(4096, 'j')) << "the file is left as it was";
}

TEST_F(HubBoards, RanksFollowScoreThenUploadOrderThroughEveryKindOfUpload) {
  // Uploads with many ties, kept and forced, checked against the order worked out the long way.
  const uint64_t board = boards->FindBoard("STATS_OVERKILL");
  struct Held {
    int32_t score;
    int order;
  };
  std::map<uint64_t, Held> held;
  uint32_t draw = 12345;
  for (int order = 1; order <= 600; ++order) {
    // A fixed seed and wrapping unsigned arithmetic give the same uploads on every run. The first
    // draw is 3554416254: user 39, score 0, KeepBest.
    draw = draw * 1103515245u + 12345u;
    const uint64_t user = HubUserId(1 + (draw >> 8) % 80);
    const int32_t score = int32_t((draw >> 16) % 7);
    const auto method = (draw >> 4) % 2 ? HubUploadMethod::KeepBest : HubUploadMethod::ForceUpdate;
    const HubUploaded up = boards->Upload(board, user, method, score, {});
    auto it = held.find(user);
    // The model's rule: a forced upload always takes a new place in the order, even with an equal
    // score, and so falls behind its ties. A KeepBest upload must be strictly better, otherwise
    // the old score and its earlier order stay.
    if (it == held.end() || method == HubUploadMethod::ForceUpdate || it->second.score < score) held[user] = {score, order};
    int32_t rank = 1;
    for (const auto& [other, h] : held)
      if (h.score > held[user].score || (h.score == held[user].score && h.order < held[user].order)) ++rank;
    // Checked after uploads that change nothing too, so Upload must then report the rank of the
    // entry that was kept.
    ASSERT_EQ(up.rank, rank) << "upload " << order;
  }
  std::vector<HubEntry> all;
  // At most 80 users are drawn, so ranks 1 to 100 cover the whole board.
  ASSERT_TRUE(boards->Download(board, 0, HubRange::Global, 1, 100, &all));
  ASSERT_EQ(all.size(), held.size());
  for (size_t i = 0; i < all.size(); ++i) EXPECT_EQ(all[i].rank, int32_t(i + 1));
  for (size_t i = 1; i < all.size(); ++i) EXPECT_GE(all[i - 1].score, all[i].score);
}

TEST_F(HubBoards, AnAccountKeepsOnlyASaltedHashOfItsSecretAcrossAReopen) {
  const HubToken secret{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  const HubAccountKey key = HubMakeAccountKey(secret);
  EXPECT_NE(HubMakeAccountKey(secret).hash, key.hash) << "every key has a salt of its own";
  ASSERT_TRUE(boards->SetAccountKey(HubUserId(7), key, 0));
  Open();
  HubAccountKey stored;
  ASSERT_TRUE(boards->AccountKey(HubUserId(7), &stored));
  EXPECT_TRUE(HubSecretMatches(stored, secret));
  HubToken other = secret;
  // Flips a single bit, 16 becoming 17, so a near miss must fail as well.
  other[15] ^= 1;
  EXPECT_FALSE(HubSecretMatches(stored, other));
  EXPECT_FALSE(boards->AccountKey(HubUserId(8), &stored));
  // Releases the database before its files are read. SQLite's write-ahead log can hold pages not
  // yet copied to the main file, so both are searched.
  boards.reset();
  const std::string file = dir.Read("boards.sqlite") + dir.Read("boards.sqlite-wal");
  EXPECT_EQ(file.find(std::string(secret.begin(), secret.end())), std::string::npos) << "the secret itself is never stored";
}

} // namespace
} // namespace XK
