/*
 * Runs the Net_ commands as a user would, by executing console lines and searching the printed
 * text. The fixture builds a console and a context with a LAN provider for each test, and Run
 * returns what one line printed. The tests cover refused input, a whole session from connection to
 * stop, the stored settings and the engine clock. Where the text does not tell enough, they look
 * at the context or the clock directly.
 */
#include "engine/net/commands/net_commands.h"

#include "engine/console/console.h"
#include "engine/foundation/time/clock.h"
#include "engine/net/provider.h"
#include "engine/net/session.h"
#include "engine/net/tests/net_test_support.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

using namespace XK;
using namespace XK::nettest;

namespace {

class NetCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(xk_Console_Initialise(), 0);
    ctx = MakeContext(&clock, 3, xk_Sockets_Posix());
    // The context has to be started and have its provider before a command can search for
    // connections.
    ASSERT_EQ(xk_DD_Startup(ctx.get()), 0);
    xk_Nal_MakeLanProvider(&provider);
    xk_DD_AddProvider(ctx.get(), &provider);
    ctx->transport.offerLoopback = true;
    ctx->transport.port = 0;
    ASSERT_EQ(xk_NetCommands_Register(ctx.get()), 0);
  }
  void TearDown() override {
    // Unregistering gives the connection list back through the context, so it comes before the
    // reset. The context is dropped by hand because provider, declared after it, would otherwise
    // be destroyed first.
    xk_NetCommands_Unregister();
    ctx.reset();
    xk_Console_Shutdown();
  }
  std::string Run(const std::string& line) {
    // Clearing first means the returned text belongs to this line alone.
    xk_Console_ClearText();
    xk_Console_Execute(line.c_str());
    return xk_Console_GetText();
  }
  ManualClock clock;
  ContextPtr ctx;
  NetProvider provider{};
};

TEST_F(NetCommands, ListsArePickedByNumberAndBadPicksAreRefused) {
  struct Case {
    const char* line;
    const char* shown;
  };
  // Nothing has been listed yet, so both pick commands must name the listing they need. A stored
  // delay outlives registration, so the 0 ms case holds only while no earlier test in the process
  // has set one.
  for (const Case& c : {Case{"Net_JoinSession 1", "Error: You must use 'EnumSessions' first.\n"},
                        Case{"Net_StartConnection 1", "Error: You must use 'EnumConnections' first.\n"},
                        Case{"Net_CreateSession onlyname", "Invalid arguments.\n"},
                        Case{"Net_CreateSession name x", "Invalid arguments.\n"},
                        Case{"Net_DestroyPlayer", "Invalid arguments.\n"},
                        Case{"Net_Test", "Must specify at least the name of the test.\n"},
                        Case{"Net_BundleDelay", "Delay = 0ms\n"}})
    EXPECT_NE(Run(c.line).find(c.shown), std::string::npos) << c.line << " gave " << Run(c.line);

  const std::string listed = Run("Net_EnumConnections");
  ASSERT_NE(listed.find("1) "), std::string::npos) << listed;
  int count = 0;
  // Each entry prints as "n) name", so the matches of ") " give the number of entries. A name
  // containing the same text would only push count + 1 further past the end, which is still a bad
  // pick.
  for (size_t at = listed.find(") "); at != std::string::npos; at = listed.find(") ", at + 1)) ++count;
  for (const std::string& bad : {std::string("0"), std::to_string(count + 1)})
    EXPECT_NE(Run("Net_StartConnection " + bad).find("Error: Invalid connection index.\n"), std::string::npos) << bad;
  EXPECT_NE(Run("Net_StartConnection one").find("Error: Invalid args.\n"), std::string::npos);
}

TEST_F(NetCommands, ASessionIsCreatedAndItsPlayersListed) {
  // The loopback connection is the one on 127.0.0.1.
  const std::string listed = Run("Net_EnumConnections");
  const size_t loop = listed.find("Loopback");
  ASSERT_NE(loop, std::string::npos) << listed;
  // Finds the number in front of the entry. In "1) A\n2) Loopback" the name starts at 8 and the
  // line at 5, and the text up to the bracket is "2". With no line break before the name, the line
  // starts at 0.
  const size_t lineStart = listed.rfind('\n', loop) == std::string::npos ? 0 : listed.rfind('\n', loop) + 1;
  const std::string number = listed.substr(lineStart, listed.find(')', lineStart) - lineStart);
  EXPECT_NE(Run("Net_StartConnection " + number).find("Connection started.\n"), std::string::npos);
  EXPECT_NE(Run("Net_CreateSession Harbour 4").find("Session created.\n"), std::string::npos);
  // A successful creation prints nothing, so the next line looks for the player in the list.
  Run("Net_CreatePlayer Ann");
  EXPECT_NE(Run("Net_Players").find("id=0, name=\"Ann\", local=yes\n"), std::string::npos);
  const std::string dump = Run("Net_DumpState");
  EXPECT_NE(dump.find("xkNmNalSessionrequest"), std::string::npos);
  EXPECT_NE(dump.find("(Ann)\n"), std::string::npos) << dump;
  EXPECT_NE(Run("Net_DumpState CLEAR").find("DD state cleared\n"), std::string::npos);
  Run("Net_DestroyPlayer 0");
  // The player is expected to be gone from the list after one update, not straight after the
  // command.
  xk_DD_Update(ctx.get(), nullptr);
  EXPECT_EQ(Run("Net_Players").find("Ann"), std::string::npos);
  EXPECT_NE(Run("Net_LeaveSession").find("Left session.\n"), std::string::npos);
  // Leaving the session goes back to state 2, with the connection still there to be stopped.
  EXPECT_EQ(xk_DD_GetState(ctx.get()), 2);
  EXPECT_NE(Run("Net_StopConnection").find("Connection stopped.\n"), std::string::npos);
}

TEST_F(NetCommands, SettingsAreSetAndShown) {
  Run("Net_BundleDelay 40");
  EXPECT_NE(Run("Net_BundleDelay").find("Delay = 40ms\n"), std::string::npos);
  Run("Net_PortNumber 27015");
  EXPECT_NE(Run("Net_PortNumber").find("Port 27015\n"), std::string::npos);
  EXPECT_NE(Run("Net_BroadcastAddress 127.0.0.1:27016").find("Address:127.0.0.1:27016"), std::string::npos);
  // 300 does not fit an address byte, so the parser has to refuse it.
  EXPECT_NE(Run("Net_BroadcastAddress 300.1.1.1:5").find("Error: "), std::string::npos);
  for (const char* arg : {"bandwidth", "b"}) {
    // Reset for each spelling, so the second cannot pass on the mode the first one set.
    ctx->displayMode = NET_SHOW_OFF;
    Run(std::string("Net_Show ") + arg);
    EXPECT_EQ(ctx->displayMode, NET_SHOW_BANDWIDTH) << arg;
  }
  Run("Net_Show zzz");
  EXPECT_EQ(ctx->displayMode, NET_SHOW_BANDWIDTH) << "an unknown letter changes no mode";
}

TEST_F(NetCommands, LostTimeMovesTheEngineClockBack) {
  // The engine clock is shared by the whole process, so the test starts from a reset and ends with
  // one.
  xk_Time_Reset();
  xk_Time_AddOffset(-5000);  // a clock that has run 5 s, so a step back stays in range
  const int32_t start = xk_Time_GetClockStart();
  const int32_t game = xk_Time_GameMs();

  Run("Net_LostTime 250");
  EXPECT_EQ(xk_Time_GetClockStart(), start + 250) << "the clock reads 250 ms less";
  EXPECT_EQ(xk_Time_GameMs(), game - 250);
  EXPECT_EQ(xk_Time_GetGameMsBeforeOffset(), game) << "the game time before the step is kept";

  Run("Net_LostTime -100");
  EXPECT_EQ(xk_Time_GetClockStart(), start + 150) << "a negative value moves the clock on";
  EXPECT_EQ(xk_Time_GameMs(), game - 250) << "only a step back moves the game time";

  // Nothing changes on a bad line or on a step that would carry the 32-bit clock out of range.
  auto refused = [&](const std::string& line, const char* shown) {
    const int32_t startBefore = xk_Time_GetClockStart(), gameBefore = xk_Time_GameMs();
    EXPECT_NE(Run(line).find(shown), std::string::npos) << line;
    EXPECT_EQ(xk_Time_GetClockStart(), startBefore) << line;
    EXPECT_EQ(xk_Time_GameMs(), gameBefore) << line;
  };
  // A missing number, one too many, a word, and a number too large for an int all fail before the
  // clock is considered.
  for (const char* line : {"Net_LostTime", "Net_LostTime 5 6", "Net_LostTime soon", "Net_LostTime 99999999999"})
    refused(line, "Invalid arguments.\n");
  // ParseInt accepts -2147483647, so this refusal comes from the range check and has its own
  // message.
  refused("Net_LostTime " + std::to_string(-INT_MAX), "Error: The clock cannot move by");
  // One such step still fits in 32 bits. A second would bring the total taken off the game time to
  // 4000000250, so it must be refused.
  Run("Net_LostTime 2000000000");
  EXPECT_EQ(xk_Time_GameMs(), game - 250 - 2000000000);
  refused("Net_LostTime 2000000000", "Error: The clock cannot move by");
  xk_Time_Reset();
}

}  // namespace
