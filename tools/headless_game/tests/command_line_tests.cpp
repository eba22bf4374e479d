// The runner's command line and its decision logs: what is accepted, what is refused and that
// the message names the fault.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tools/common/tests/command_line_cases.h"
#include "tools/headless_game/command_line.h"
#include "tools/headless_game/decision_log.h"

namespace {

// The first argument is the program's name by convention, so it is put in front of the options
// under test.
int Parse(const std::vector<const char*>& args, CHeadlessCommandLine* out, std::string* text) {
  std::vector<const char*> argv{"headless_game"};
  argv.insert(argv.end(), args.begin(), args.end());
  return ParseHeadlessCommandLine(static_cast<int>(argv.size()), argv.data(), out, text);
}

}  // namespace

TEST(HeadlessCommandLine, RefusesBadInputNamingTheOption) {
  // A row holds its name, the arguments, the expected status and a text the message must contain.
  // Status -1 means the options were accepted, 0 that help was asked for, 2 that the input was
  // refused.
  ExpectCommandLineCases<CHeadlessCommandLine>("headless_game", ParseHeadlessCommandLine, {
      {"good", {"--map", "2", "--type", "classic", "--players", "4", "--seats", "cucr", "--seed", "9"}, -1, ""},
      {"help", {"--help"}, 0, "--weights"},
      {"bad number", {"--players", "three"}, 2, "--players"},
      {"number with tail", {"--map", "2x"}, 2, "--map"},
      {"players out of range", {"--players", "7"}, 2, "--players"},
      {"setup out of range", {"--setup", "2"}, 2, "--setup"},
      {"negative pacing", {"--pacing", "-1"}, 2, "--pacing"},
      {"zero frames", {"--frames", "0"}, 2, "--frames"},
      {"unknown type", {"--type", "chess"}, 2, "--type"},
      {"unknown seat letter", {"--seats", "cxr"}, 2, "'x'"},
      {"more seats than players", {"--players", "2", "--seats", "ccc"}, 2, "--seats"},
      {"missing value", {"--seed"}, 2, "--seed"},
      {"weights without file", {"--weights", "1"}, 2, "--weights"},
      {"weights seat out of range", {"--weights", "7", "w.txt"}, 2, "--weights"},
      {"unknown option", {"--colour", "red"}, 2, "--colour"},
  });
}

TEST(HeadlessCommandLine, FillsTheOptionsWithOneBasedWeightsSeats) {
  CHeadlessCommandLine commandLine;
  std::string text;
  ASSERT_EQ(Parse({"--type", "command", "--players", "4", "--seats", "rc", "--weights", "2", "mine.txt", "--quiet"}, &commandLine, &text), -1);
  const CHeadlessOptions& o = commandLine.options;
  EXPECT_EQ(o.gameType, GAMETYPE_COMMAND_ROOM);
  EXPECT_EQ(o.players, 4);
  // Seat 2 on the command line becomes index 1, so the list has two entries although four players
  // are set.
  ASSERT_EQ(o.weightsFiles.size(), 2u);
  EXPECT_EQ(o.weightsFiles[1], "mine.txt");
  EXPECT_TRUE(commandLine.quiet);
  // Holds options that a log header also carries, for the later comparison with one; --weights and
  // --quiet were passed too but are left out.
  EXPECT_EQ(commandLine.given, (std::set<std::string>{"--type", "--players", "--seats"}));
}

TEST(DecisionLog, HeaderRoundTripsAndAGivenOptionMustAgree) {
  CHeadlessOptions options;
  options.mapIndex = 2;
  options.gameType = GAMETYPE_CLASSIC;
  options.setupType = 1;
  options.gameLength = 2;
  options.players = 4;
  options.seats = "cu";
  // Above 2147483647, so reading the seed as a signed 32-bit number would break the round trip.
  options.seed = 4000000000u;
  CHeadlessOptions read;
  std::string error;
  ASSERT_TRUE(ParseLogHeader(FormatLogHeader(options), &read, &error)) << error;
  EXPECT_EQ(FormatLogHeader(read), FormatLogHeader(options));
  // Two letters for four players come back as four, the unnamed seats filled up with r.
  EXPECT_EQ(read.seats, "curr");

  CHeadlessCommandLine commandLine;
  std::string text;
  // "cur" names three of the four seats and still agrees with "curr", the missing letter being
  // taken as r.
  ASSERT_EQ(Parse({"--seats", "cur", "--map", "2"}, &commandLine, &text), -1);
  EXPECT_EQ(CompareWithLogHeader(commandLine, read), "");
  // Seed 5 contradicts the header's 4000000000, and the message has to name the option at fault.
  ASSERT_EQ(Parse({"--seed", "5"}, &commandLine, &text), -1);
  EXPECT_NE(CompareWithLogHeader(commandLine, read).find("--seed"), std::string::npos);
}

TEST(DecisionLog, RefusesEmptyForeignOrCutLogsNamingTheLine) {
  const std::string header = "# headless_game map=1 type=world setup=0 length=1 players=3 seats=crr seed=5\n";
  const struct {
    const char* name;
    std::string text;
    const char* named;
  } cases[] = {
      {"empty", "", "empty"},
      {"no header", "1 3 0 0\n# board 0:1\n", "line 1"},
      {"header of another program", "# something map=1\n", "line 1"},
      {"header lacking a field", "# headless_game map=1 type=world setup=0 length=1 players=3 seats=crr\n", "lacks"},
      {"header with a bad value", "# headless_game map=1 type=go setup=0 length=1 players=3 seats=crr seed=5\n", "type=go"},
      {"seats not matching players", "# headless_game map=1 type=world setup=0 length=1 players=3 seats=cr seed=5\n", "seats"},
      {"not a decision", header + "1 3 x\n# board 0:1\n", "line 2"},
      {"cut short", header + "1 3 0 0\n2 3", "line 3"},
      {"decision after the board", header + "# board 0:1\n1 3\n", "line 3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::istringstream in(c.text);
    CHeadlessOptions options;
    CDecisionLog log;
    std::string error;
    EXPECT_FALSE(ReadDecisionLog(in, &options, &log, &error));
    EXPECT_NE(error.find(c.named), std::string::npos) << error;
  }
  std::istringstream good(header + "\n2 3 0 1\n# a comment\n# board 0:1 1:2\n# winner\n");
  CHeadlessOptions options;
  CDecisionLog log;
  std::string error;
  ASSERT_TRUE(ReadDecisionLog(good, &options, &log, &error)) << error;
  ASSERT_EQ(log.decisions.size(), 1u);
  // Players are written from 1 and held from 0, so the leading 2 becomes issuer 1.
  EXPECT_EQ(log.decisions[0].issuer, 1);
  EXPECT_EQ(log.decisions[0].line, 3);
  EXPECT_EQ(log.board, "0:1 1:2");
  EXPECT_EQ(options.seats, "crr");
}
