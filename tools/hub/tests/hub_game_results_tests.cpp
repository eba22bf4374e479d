// One result per ranked game: the rules of HubGameResults by table, and the hub holding a duel's
// two rating uploads to one zero-sum result.
#include "tools/hub/hub_game_results.h"

#include "testsupport/temp_dir.h"
#include "tools/hub/hub_leaderboards.h"
#include "tools/hub/tests/hub_test_support.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace XK {
namespace {

constexpr uint64_t kLobby = 0x1100000007ull;
constexpr uint64_t kBoard = 2;

struct Report {
  uint64_t user;
  int32_t before;
  int32_t score;  // what the player's machine computed
  RankedOutcome outcome;
  int32_t opponents;
  HubGameResults::Verdict verdict;
  int32_t stored;  // the score kept when stored
};

// Users 1 and 2 played a duel in the lobby, user 3 a four-player game; user 9 never joined.
TEST(HubGameResults, EachGameHasOneResult)
{
  using V = HubGameResults::Verdict;
  using O = RankedOutcome;
  const struct {
    const char* name;
    std::vector<Report> reports;
  } cases[] = {
      {"a duel both sides saw alike", {{1, 1600, 1616, O::Won, 1, V::Store, 1616}, {2, 1600, 1584, O::Lost, 1, V::Store, 1584}}},
      {"a duel both sides won: the second takes the loss",
       {{2, 1600, 1616, O::Won, 1, V::Store, 1616}, {1, 1600, 1616, O::Won, 1, V::Store, 1584}}},
      {"a duel of unequal ratings, the loser first",
       {{1, 1700, 1688, O::Lost, 1, V::Store, 1688}, {2, 1500, 1500, O::Even, 1, V::Store, 1512}}},
      {"a player reports once", {{1, 1600, 1616, O::Won, 1, V::Store, 1616}, {1, 1616, 1632, O::Won, 1, V::Refuse, 0}}},
      {"a stranger to the game reports nothing", {{9, 1600, 1616, O::Won, 1, V::NotPlayer, 0}}},
      {"a duel takes two reports", {{1, 1600, 1616, O::Won, 1, V::Store, 1616}, {2, 1600, 1584, O::Lost, 1, V::Store, 1584},
                                    {3, 1600, 1616, O::Won, 1, V::Refuse, 0}}},
      {"more players: each stands, a second winner is refused",
       {{1, 1600, 1640, O::Won, 3, V::Store, 1640}, {2, 1600, 1590, O::Lost, 3, V::Store, 1590},
        {3, 1600, 1620, O::Won, 3, V::Refuse, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HubGameResults results;
    for (uint64_t user : {1, 2, 3})
      results.NoteMember(kLobby, user);
    for (const Report& r : c.reports) {
      int32_t score = r.score;
      const RankedResult result{kLobby, r.before, r.outcome, r.opponents};
      EXPECT_EQ(results.Settle(kBoard, r.user, result, &score), r.verdict) << "user " << r.user;
      if (r.verdict == V::Store)
        EXPECT_EQ(score, r.stored) << "user " << r.user;
    }
  }
}

// Each board holds its own results; a lobby long forgotten takes no report.
TEST(HubGameResults, BoardsApartAndBounded)
{
  HubGameResults results;
  results.NoteMember(kLobby, 1);
  int32_t score = 1616;
  EXPECT_EQ(results.Settle(kBoard, 1, {kLobby, 1600, RankedOutcome::Won, 1}, &score), HubGameResults::Verdict::Store);
  score = 1616;
  EXPECT_EQ(results.Settle(kBoard + 1, 1, {kLobby, 1600, RankedOutcome::Won, 1}, &score), HubGameResults::Verdict::Store);
  for (uint64_t lobby = 1; lobby <= kHubResultGames; ++lobby)
    results.NoteMember(lobby, 5);
  score = 1616;
  EXPECT_EQ(results.Settle(kBoard + 2, 1, {kLobby, 1600, RankedOutcome::Won, 1}, &score), HubGameResults::Verdict::NotPlayer);
}

// Details that are no ranked result, and the round trip of one that is.
TEST(HubGameResults, DetailsReadOnlyWhenWhole)
{
  const RankedResult sent{0xFFFFFFFF00000001ull, 1584, RankedOutcome::Lost, 1};
  RankedResult read;
  ASSERT_TRUE(ReadRankedResult(RankedResultDetails(sent), &read));
  EXPECT_EQ(read.game, sent.game);
  EXPECT_EQ(read.before, 1584);
  EXPECT_EQ(read.outcome, RankedOutcome::Lost);
  EXPECT_EQ(read.opponents, 1);
  const std::vector<std::vector<int32_t>> refused = {
      {}, {1, 2, 3}, {0, 1, 0, 1600, 1, 1}, {kRankedResultTag, 0, 0, 1600, 1, 1}, {kRankedResultTag, 1, 0, 1600, 3, 1},
      {kRankedResultTag, 1, 0, 1600, 1, 0}, {kRankedResultTag, 1, 0, 1600, -1, 1}};
  for (const std::vector<int32_t>& details : refused)
    EXPECT_FALSE(ReadRankedResult(details, &read)) << details.size();
}

// The leaderboards file comes before the hub that keeps it.
struct BoardsFile {
  BoardsFile()
  {
    std::string error;
    EXPECT_TRUE(boards.Open((dir.Path() / "boards.sqlite").string(), &error)) << error;
  }
  XK::Test::TempDir dir;
  HubLeaderboards boards;
};

class HubRankedUploads : public BoardsFile, public HubTest::HubFixture {
protected:
  HubRankedUploads() : HubFixture(&boards) {}
  HubCode Upload(HubTest::User& user, uint64_t lobby, int32_t before, int32_t score, RankedOutcome outcome)
  {
    const HubUploadScore upload{boards.FindBoard("SKILL_RANKED_WORLDDOM"), HubUploadMethod::ForceUpdate, score,
                                RankedResultDetails({lobby, before, outcome, 1})};
    for (const HubReply& reply : Ask(user, upload))
      if (const auto* uploaded = std::get_if<HubUploaded>(&reply.body))
        return uploaded->code;
    return HubCode::Failed;
  }
  std::map<uint64_t, int32_t> Board()
  {
    std::vector<HubEntry> entries;
    EXPECT_TRUE(boards.Download(boards.FindBoard("SKILL_RANKED_WORLDDOM"), 0, HubRange::Global, 1, 10, &entries));
    std::map<uint64_t, int32_t> scores;
    for (const HubEntry& entry : entries)
      scores[entry.user] = entry.score;
    return scores;
  }
};

// Two players of a duel that lost each other both report a win: the board moves once, zero-sum.
// A second report of one of them, and a report from a user who never was in the lobby, change
// nothing.
TEST_F(HubRankedUploads, ADuelBothSidesWonMovesTheBoardOnceZeroSum)
{
  HubTest::User ann = LogOn(1, "Ann"), bob = LogOn(2, "Bob"), cat = LogOn(3, "Cat");
  const uint64_t lobby = ResultOf(ann, HubCreateLobby{HubLobbyType::Public, 2}).value;
  ASSERT_EQ(ResultOf(bob, HubJoinLobby{lobby}).code, HubCode::Ok);
  // Bob's program has left the lobby by the time its rating goes up: it still played the game.
  ASSERT_EQ(ResultOf(bob, HubLeaveLobby{lobby}).code, HubCode::Ok);
  EXPECT_EQ(Upload(ann, lobby, 1600, 1616, RankedOutcome::Won), HubCode::Ok);
  EXPECT_EQ(Upload(bob, lobby, 1600, 1616, RankedOutcome::Won), HubCode::Ok);
  EXPECT_EQ(Upload(ann, lobby, 1616, 1632, RankedOutcome::Won), HubCode::Ok);
  EXPECT_EQ(Upload(cat, lobby, 1600, 1616, RankedOutcome::Won), HubCode::NotMember);
  EXPECT_EQ(Board(), (std::map<uint64_t, int32_t>{{ann.id, 1616}, {bob.id, 1584}}));
}

} // namespace
} // namespace XK
