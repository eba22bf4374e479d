/*
 * Checks how the online layer starts, stops and answers the game's queries, with each backend
 * choice and with services missing. Most tests install a SimOnline through StartSim, change its
 * fields and look at what the xk_Steam functions return; others pick a backend by name through the
 * TOLMARAN_ONLINE variable. Backend, user number, command-line lobby, hooks and log sink are state
 * shared by the whole process, so the fixture puts the first two back after each test and some
 * tests reset what else they set. Failed startup, no startup and shutdown must all look alike to
 * the caller, which ExpectOfflineAnswers states in one place.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/online/online_backend.h"
#include "platform/online/local/local_online.h"
#include "platform/online/online_host.h"
#include "platform/online/online_startup.h"
#include "platform/online/sim/sim_online.h"
#include "platform/online/tests/online_test_support.h"

namespace XK {
namespace {

constexpr uint32_t kStartupAppId = 0x12345678;

// Every test leaves the services stopped, the backend choice to the environment and user 1.
struct OnlineStartup : ::testing::Test {
  // The services stop before the backend is replaced, so a running one is not swapped out. The
  // environment member is destroyed after this body, so the variable still has the test's value
  // during shutdown.
  ~OnlineStartup() override {
    xk_Steam_Shutdown();
    xk_Online_UseBackend(nullptr);
    xk_Online_ParseUserSwitch("-online_user 1");
  }
  // The layer takes ownership of the sim; the returned pointer only lets a test change its fields
  // between queries and must not be used once another backend is installed.
  SimOnline* StartSim() {
    auto sim = std::make_unique<SimOnline>();
    SimOnline* raw = sim.get();
    xk_Online_UseBackend(std::move(sim));
    EXPECT_EQ(xk_Steam_Startup(kStartupAppId, ""), 0);
    return raw;
  }
  // Null leaves the choice at its default, whatever the developer's own environment says; a test
  // picks another backend with Set before it calls startup.
  XK::Test::ScopedEnv backend{"TOLMARAN_ONLINE", nullptr};
};

// Holds for services that never started, failed to start or were stopped. The name must stay as
// the caller passed it, and the last two calls give no answer, so they need only return without a
// backend.
void ExpectOfflineAnswers() {
  EXPECT_EQ(xk_Online_Get(), nullptr);
  EXPECT_FALSE(xk_Steam_IsLoggedOn());
  EXPECT_EQ(xk_Steam_GetLocalUserId(), 0u);
  EXPECT_EQ(xk_Steam_GetLocalAccountId(), 0u);
  EXPECT_EQ(xk_Steam_GetRegion(), kRegionUnknown);
  std::string name = "unchanged";
  xk_Steam_GetPersonaName(&name);
  EXPECT_EQ(name, "unchanged");
  xk_Steam_ActivateOverlay(5);
  xk_Steam_RunCallbacks();
}

TEST_F(OnlineStartup, NullBackendFailsAndEveryQueryAnswersOffline) {
  backend.Set("null");
  EXPECT_EQ(xk_Steam_Startup(kStartupAppId, nullptr), kOnlineStartupFailed);
  ExpectOfflineAnswers();
}

TEST_F(OnlineStartup, UnknownBackendNameRunsOffline) {
  backend.Set("elsewhere");
  EXPECT_EQ(xk_Steam_Startup(kStartupAppId, nullptr), kOnlineStartupFailed);
  ExpectOfflineAnswers();
}

TEST_F(OnlineStartup, QueriesBeforeStartupAndAfterShutdownAnswerOffline) {
  ExpectOfflineAnswers();
  // The sim has a user and a name while it runs, so the second check shows that shutdown really
  // lets go of them.
  StartSim();
  xk_Steam_Shutdown();
  ExpectOfflineAnswers();
}

// The layer writes its lines to the sink the program gives, and the local service keeps its
// files only in the user folder it is given: without one it does not start.
TEST_F(OnlineStartup, LogsThroughTheGivenSinkAndKeepsFilesInTheGivenFolder) {
  // A lambda without captures can reach only objects with static storage, hence the static list.
  // It outlives the test body, so it is cleared for the case where the test runs more than once in
  // a process.
  static std::vector<std::string> lines;
  lines.clear();
  xk_Online_SetLogSink([](const char* line) { lines.emplace_back(line); });
  backend.Set("elsewhere");
  EXPECT_EQ(xk_Steam_Startup(kStartupAppId, nullptr), kOnlineStartupFailed);
  backend.Set("local");
  EXPECT_EQ(xk_Steam_Startup(kStartupAppId, nullptr), kOnlineStartupFailed);
  ExpectOfflineAnswers();
  {
    // The inner scope keeps the folder setting until after the shutdown at its end, so the local
    // service never runs without its folder.
    XK::Test::ScopedUserDir userDir;
    ASSERT_EQ(xk_Steam_Startup(kStartupAppId, nullptr), 0);
    const std::vector<uint8_t> bytes{1, 2, 3};
    ASSERT_TRUE(xk_Online_Get()->RemoteStorage()->FileWrite("kept.sav", bytes.data(), int32_t(bytes.size())));
    EXPECT_TRUE(std::filesystem::is_regular_file(xk_Online_UserFolder() / "online" / "cloud" / "kept.sav"));
    xk_Steam_Shutdown();
  }
  xk_Online_SetLogSink(nullptr);
  // One line comes from the unknown name and one from the local service without a folder; the
  // offline queries, the good start and the file write add none.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("[elsewhere] Unknown backend"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("No user folder"), std::string::npos) << lines[1];
}

TEST_F(OnlineStartup, BackendChoiceFollowsTheEnvironmentThenLocal) {
  EXPECT_EQ(xk_Online_BackendName(), "local");
  // An empty variable counts as no choice, the same as one that is not set.
  backend.Set("");
  EXPECT_EQ(xk_Online_BackendName(), "local");
  backend.Set("null");
  EXPECT_EQ(xk_Online_BackendName(), "null");
}

TEST_F(OnlineStartup, LocalBackendIsTheLoggedOnUserOfThisMachine) {
  XK::Test::ScopedUserDir userDir;
  setenv("TOLMARAN_PERSONA", "Ana Åström", 1);
  setenv("TOLMARAN_COUNTRY", "nz", 1);
  backend.Set("local");
  ASSERT_EQ(xk_Steam_Startup(kStartupAppId, nullptr), 0);
  EXPECT_TRUE(xk_Steam_IsLoggedOn());
  EXPECT_NE(xk_Steam_GetLocalAccountId(), 0u);
  // The account number is the low 32 bits of the user id, which the cast keeps.
  EXPECT_EQ(xk_Steam_GetLocalAccountId(), static_cast<uint32_t>(xk_Steam_GetLocalUserId()));
  // The setting is lower-case, yet the answer is that of NZ. RegionTable expects a lower-case code
  // from the sim to miss the table, so the local backend has to turn the code into capitals
  // itself.
  EXPECT_EQ(xk_Steam_GetRegion(), 15);
  std::string name;
  xk_Steam_GetPersonaName(&name);
  // The UTF-8 name comes back with one byte for each character: U+00C5 becomes C5 and U+00F6
  // becomes F6.
  EXPECT_EQ(name, "Ana \xC5str\xF6m");
  xk_Steam_ActivateOverlay(5);  // logged only
  // The game's presenter shows the pages it has (the achievements), the rest stay logged.
  std::vector<std::string> shown;
  xk_Online_SetLocalPagePresenter([&](std::string_view page) {
    shown.emplace_back(page);
    return page == "Achievements";
  });
  xk_Steam_ActivateOverlay(5);
  xk_Steam_ActivateOverlay(0);
  // The presenter is asked about both pages; its false for Friends only means that the page was
  // not shown.
  EXPECT_EQ(shown, (std::vector<std::string>{"Achievements", "Friends"}));
  // The presenter refers to the local list, so it has to be removed before the test returns.
  xk_Online_SetLocalPagePresenter(nullptr);

  unsetenv("TOLMARAN_PERSONA");
  // Three letters are not a country code, so the region is unknown rather than that of NZ. The
  // change is made before the restart, so the new start finds it.
  setenv("TOLMARAN_COUNTRY", "NZL", 1);
  xk_Steam_Shutdown();
  ASSERT_EQ(xk_Steam_Startup(kStartupAppId, nullptr), 0);
  EXPECT_EQ(xk_Steam_GetRegion(), kRegionUnknown);
  unsetenv("TOLMARAN_COUNTRY");
}

// A person's account gives its full name or login; a system account (root, a service, nobody)
// names no person: the name is left to the game, in the player's language.
TEST_F(OnlineStartup, LocalPersonaIsThePersonsNameNeverASystemAccount) {
  // The setting wins over any account, even root. Without it the user number decides: 0, 33 and
  // 65534 give no name, 1000 and 1001 do. The full name ends at the first comma, so "Ana Lind,,,"
  // gives "Ana Lind", while ",,," leaves nothing and the login is used instead.
  struct Case {
    const char* setting;
    unsigned uid;
    const char* login;
    const char* fullName;
    const char* persona;
  } const cases[] = {
      {nullptr, 0, "root", "root", ""},
      {nullptr, 33, "www-data", "www-data", ""},
      {nullptr, 65534, "nobody", "nobody", ""},
      {"Ana", 0, "root", "root", "Ana"},
      {nullptr, 1000, "ana", "Ana Lind,,,", "Ana Lind"},
      {nullptr, 1001, "ana", ",,,", "ana"},
      {nullptr, 1001, "ana", nullptr, "ana"},
      {"", 1002, nullptr, nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.login ? c.login : "(none)");
    EXPECT_EQ(xk_Online_LocalPersonaName(c.setting, c.uid, c.login, c.fullName), c.persona);
  }
}

TEST_F(OnlineStartup, PersonaNameIsNarrowedAndAnEmptyOneLeavesTheTextAlone) {
  SimOnline* sim = StartSim();
  // Expected names have one byte for each character. C3 BC decodes to U+00FC and fits as FC, but
  // E6 9D B1 decodes to U+6771, which does not fit, so the replacement byte stands for all three.
  struct Case {
    const char* persona;
    const char* expected;
  } cases[] = {
      {"Plain", "Plain"},
      {"J\xC3\xBCrgen", "J\xFCrgen"},               // Latin-1 stays
      {"\xE6\x9D\xB1x", "\xA4x"},                   // above 255 becomes 0xA4
      {"\xF0\x9F\x98\x80", "\xA4"},                 // four-byte sequence, one character
      {"ab\xC3", "ab"},                             // cut sequence dropped
      {"", "unchanged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.persona);
    sim->persona = c.persona;
    std::string name = "unchanged";
    xk_Steam_GetPersonaName(&name);
    EXPECT_EQ(name, c.expected);
  }
}

TEST_F(OnlineStartup, RegionTable) {
  // Some countries share a number, such as AU and NZ with 15. A code outside the table gets 16,
  // the same as CA, and so do the empty one and "gb", since the match is case-sensitive.
  struct Case {
    const char* country;
    int region;
  } cases[] = {{"GB", 1}, {"IE", 2},  {"US", 3},  {"FR", 4},  {"DE", 5},  {"ES", 6},  {"IT", 7}, {"NL", 8},
               {"PT", 9}, {"JP", 10}, {"CN", 11}, {"KP", 12}, {"KR", 12}, {"AU", 15}, {"NZ", 15}, {"RU", 17},
               {"CA", 16}, {"", 16}, {"gb", 16}};
  SimOnline* sim = StartSim();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.country);
    sim->country = c.country;
    EXPECT_EQ(xk_Steam_GetRegion(), c.region);
  }
  // With no utils interface there is nobody to ask for the country, so GB gives unknown here and
  // not 1, nor the 16 of an unlisted code.
  sim->hasUtils = false;
  sim->country = "GB";
  EXPECT_EQ(xk_Steam_GetRegion(), kRegionUnknown);
}

TEST_F(OnlineStartup, MissingInterfacesAnswerOffline) {
  SimOnline* sim = StartSim();
  sim->hasUser = false;
  sim->hasFriends = false;
  EXPECT_FALSE(xk_Steam_IsLoggedOn());
  EXPECT_EQ(xk_Steam_GetLocalUserId(), 0u);
  std::string name = "kept";
  xk_Steam_GetPersonaName(&name);
  EXPECT_EQ(name, "kept");
  xk_Steam_ActivateOverlay(0);
  EXPECT_TRUE(sim->overlayPages.empty());
  sim->hasUser = true;
  sim->loggedOn = false;
  EXPECT_FALSE(xk_Steam_IsLoggedOn());
  // Being logged off does not hide the id; it is 0 only while the user interface is missing.
  EXPECT_EQ(xk_Steam_GetLocalUserId(), sim->userId);
}

TEST_F(OnlineStartup, OverlayPagesByNumber) {
  SimOnline* sim = StartSim();
  // Nine calls give seven names: 7 and -1 lie outside 0 to 6 and must open nothing.
  for (int page : {0, 1, 2, 3, 4, 5, 6, 7, -1}) xk_Steam_ActivateOverlay(page);
  EXPECT_EQ(sim->overlayPages, (std::vector<std::string>{"Friends", "Community", "Players", "Settings",
                                                         "OfficialGameGroup", "Achievements", "LobbyInvite"}));
}

TEST_F(OnlineStartup, ConnectLobbyFromTheCommandLine) {
  const uint64_t lobby = OnlineLobbyId(42);
  const std::string id = std::to_string(lobby);
  // A line without the switch is accepted and means no lobby. Once the switch is there, a missing,
  // malformed, oversized or non-lobby number refuses the line, and the lobby is 0 as well.
  struct Case {
    std::string commandLine;
    bool accepted;
    uint64_t lobby;
  } cases[] = {
      {"-window +connect_lobby " + id, true, lobby},
      {"+connect_lobby " + id + " -log", true, lobby},
      {"+connect_lobby " + id + "\t-log", true, lobby},
      {"-window", true, 0},
      {"", true, 0},
      {"+connect 42", true, 0},  // another switch
      {"-window +connect_lobby", false, 0},
      {"-window +connect_lobby ", false, 0},
      {"+connect_lobby -5", false, 0},
      {"+connect_lobby " + id + "x", false, 0},
      {"+connect_lobby 99999999999999999999999", false, 0},  // does not fit 64 bits
      {"+connect_lobby 42", false, 0},                        // a number, but no lobby's id
      {"+connect_lobby " + std::to_string(OnlineUserId(42)), false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.commandLine);
    // Starting from 7 makes the cases that expect 0 prove that the parser clears an old lobby
    // instead of leaving it.
    g_CommandLineLobby = 7;
    EXPECT_EQ(xk_Steam_ParseConnectLobby(c.commandLine.c_str()), c.accepted);
    EXPECT_EQ(g_CommandLineLobby, c.lobby);
  }
  g_CommandLineLobby = 7;
  EXPECT_TRUE(xk_Steam_ParseConnectLobby(nullptr));
  EXPECT_EQ(g_CommandLineLobby, 0u);
  xk_Online_UseBackend(std::make_unique<SimOnline>());
  // Startup parses the command line it is given, so the lobby goes from 0 to the one named here
  // with no separate parse call.
  ASSERT_EQ(xk_Steam_Startup(kStartupAppId, ("+connect_lobby " + id).c_str()), 0);
  EXPECT_EQ(g_CommandLineLobby, lobby);
}

TEST_F(OnlineStartup, UserNumberFromTheCommandLine) {
  // The switch must stand as a word of its own, with one or more spaces before a whole number.
  // Zero and 1000001 are both out of range.
  struct Case {
    const char* commandLine;
    bool parsed;
    int number;
  } cases[] = {
      {"-online_user 3", true, 3},
      {"-window -online_user  12 -log", true, 12},
      {"-online_user 0", false, 1},
      {"-online_user x", false, 1},
      {"-online_user 4x", false, 1},
      {"-online_user", false, 1},
      {"x-online_user 5", false, 1},
      {"-online_user 1000001", false, 1},
      {nullptr, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.commandLine ? c.commandLine : "(null)");
    // Each case begins at user 1, so the 12 read by an earlier case cannot show up in a refused
    // one.
    ASSERT_TRUE(xk_Online_ParseUserSwitch("-online_user 1"));
    EXPECT_EQ(xk_Online_ParseUserSwitch(c.commandLine), c.parsed);
    EXPECT_EQ(xk_Online_UserNumber(), c.number);
  }
  // The switch picks the user of a backend that serves several.
  backend.Set("sim");
  ASSERT_EQ(xk_Steam_Startup(kStartupAppId, "-window -online_user 3"), 0);
  EXPECT_EQ(xk_Steam_GetLocalUserId(), OnlineUserId(3));
}

// The hooks below are lambdas without captures, so what they receive is kept at namespace scope.
bool g_overlayOpen = false;
uint32_t g_personaLow = 0, g_personaHigh = 0, g_personaFlags = 0;

TEST_F(OnlineStartup, HooksRunFromThePumpAndNotWhenUninstalled) {
  SimOnline* sim = StartSim();
  sim->Callbacks().Post({.kind = OnlineEventKind::OverlayActivated, .active = true});
  xk_Steam_RunCallbacks();  // no hook yet: skipped
  xk_Steam_SetOverlayHook([](bool open) { g_overlayOpen = open; });
  xk_Steam_SetPersonaChangeHook([](uint32_t low, uint32_t high, uint32_t flags) {
    g_personaLow = low;
    g_personaHigh = high;
    g_personaFlags = flags;
  });
  sim->Callbacks().Post({.kind = OnlineEventKind::OverlayActivated, .active = true});
  sim->Callbacks().Post({.kind = OnlineEventKind::PersonaStateChange, .userId = 0x0110000100ABCDEFull, .changeFlags = 3});
  // Posting alone must not reach the hooks; they run from the pump below.
  EXPECT_FALSE(g_overlayOpen);
  xk_Steam_RunCallbacks();
  EXPECT_TRUE(g_overlayOpen);
  // The 64-bit id reaches the hook in two halves: 0x0110000100ABCDEF splits into low 0x00ABCDEF
  // and high 0x01100001.
  EXPECT_EQ(g_personaLow, 0x00ABCDEFu);
  EXPECT_EQ(g_personaHigh, 0x01100001u);
  EXPECT_EQ(g_personaFlags, 3u);
}

} // namespace
} // namespace XK
