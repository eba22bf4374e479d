// The application object's services that need no engine: language choice, fatal texts, the
// map list and the online-service hooks.
#include "game/app/app_platform.h"
#include "game/app/halden.h"

#include "game/app/halden_game_services.h"
#include "game/app/tests/app_harness.h"
#include "game/app/tests/stand_in_platform.h"

#include "engine/input/control_wrapper.h"
#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(Halden, LanguageSwitchesThenSettingThenEnglish)
{
  struct Case {
    const char* line;
    bool hasSetting;
    uint32_t setting;
    int language;
  } const cases[] = {
      {"-german -french", false, 0, 4},  // French is tried first whatever the order on the line
      {"-spanish -english", false, 0, 6},
      {"-english", true, 2, 3},
      {"-window", false, 0, 3},          // no switch, no setting
      {"", true, 1, 4},
      {"", true, 2, 5},
      {"", true, 3, 6},
      {"", true, 4, 3},                  // outside 1 to 3
      {"", true, 0, 3},
      {nullptr, false, 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line ? c.line : "(null)");
    EXPECT_EQ(CHalden::ChooseLanguage(c.line, c.setting, c.hasSetting), c.language);
  }
  EXPECT_STREQ(xk_Language_Code(3), "us");
  EXPECT_STREQ(xk_Language_Code(5), "de");
  EXPECT_STREQ(xk_Language_Code(16), "en");
}

// A game's calls into the menu scripts keep their integer argument ("player_defeated" names
// the player) and the start-of-turn banner's name reaches the front end.
TEST(Halden, GameCallsReachTheMenuScriptsWithTheirArgument)
{
  AppHarness::Harness harness;
  CHaldenGameServices services(*harness.app);
  services.CallLua("player_defeated", true, 2);
  services.CallLua("start_hud", false, 0);
  const std::vector<std::string> expected = {"player_defeated 2", "start_hud"};
  EXPECT_EQ(harness.frontEnd->calls, expected);
}

// Before the graphics root has a board the board view does nothing and answers the resting
// defaults, so a game's requests during its build are harmless; the pacing scale reaches the
// game unscaled but never below 0.
TEST(Halden, TheBoardViewWithoutABoardAnswersTheRestingDefaultsAndPacingReachesTheGame)
{
  AppHarness::Harness harness;
  CHaldenGameServices services(*harness.app);
  IBoardView& view = *services.GetBoardView();
  view.Reset();
  view.ZoomOut();
  view.ResetSelection();
  view.ChooseFeatureDialog();
  view.SetFastAttackMode(2);
  view.StartDiceAnimation();
  view.FlashContinent(0);
  view.SetViewingPlayer(0);
  view.AnnounceFeatureCapture(0, {0, 0});
  view.StartEvent(BOARD_EVENT_ERUPTION);
  view.StartEvent(BOARD_EVENT_AIRFIELD, {0, 0});
  view.StartEvent(BOARD_EVENT_FLOOD);
  view.StartEvent(BOARD_EVENT_QUIET_VOLCANO);
  view.StartTroopTransfer({0, 1}, {0, 0}, 1, 0, true);
  view.ShowRemoteAttack({0, 0}, {0, 1});
  view.MarkAttack({0, 0}, {0, 1});
  view.PlaceCapitalModel({0, 0});
  view.SetBoardInputLocked(true);
  view.SetCountryHighlight({0, 0}, true);
  view.SelectCountry({0, 0});
  EXPECT_FALSE(view.HasPendingFeatureEvent());
  EXPECT_EQ(view.GetCameraState(), 1);
  EXPECT_EQ(view.GetFeatureMarkerTimeLeft(), 0.0f);
  EXPECT_EQ(view.GetEventTimeLeft(), 0.0f);
  EXPECT_TRUE(view.IsCameraAtTarget());

  EXPECT_FLOAT_EQ(services.GetPacingScale(), 1.0f);
  harness.app->SetPacingScale(0.0f);
  EXPECT_FLOAT_EQ(services.GetPacingScale(), 0.0f);
  harness.app->SetPacingScale(-3.0f);
  EXPECT_FLOAT_EQ(services.GetPacingScale(), 0.0f);
}

TEST(Halden, FatalStartMessageTexts)
{
  EXPECT_STREQ(CHalden::FatalErrorTextId(2), "NO_HW_ACCELERATION");
  EXPECT_STREQ(CHalden::FatalErrorTextId(274), "ERROR_SYSTEM_DOES_NOT_MEET_MINIMUM_SPEC");
  EXPECT_STREQ(CHalden::FatalErrorTextId(277), "STEAM_REQUIRED");
  EXPECT_STREQ(CHalden::FatalErrorTextId(1), "UNKNOWN_ERROR");
}

const std::string kMap(int players, const std::string& name) {
  return "[MAP]\n2, " + std::to_string(players) + "\n-1\n3\nTRUE\nFALSE\n40, 40, 35, 30, 25, 20\n" + name +
         "\nBoard\\World.txt, notes\nBoard\\World_continents.txt\nBoard\\World_objectives.txt\n";
}

TEST(Halden, MapListCountsOnlyMapSections)
{
  XK::Test::TempDir dir;
  StandInPlatform platform;
  CHalden app(&platform, {});
  const std::string longName(300, 'N');
  app.LoadMapList(dir.Write("maps.txt", "[NOTES]\nfirst\n" + kMap(6, "MAP_WORLD") + "[CREDITS]\n1\n" + kMap(4, longName)).c_str());
  ASSERT_FALSE(app.HasFatal()) << app.GetFatalMessage();
  ASSERT_EQ(app.GetMapList().GetNumMaps(), 2);
  EXPECT_EQ(app.GetMapEntry(1)->maxPlayers, 6);
  EXPECT_EQ(app.GetMapEntry(2)->maxPlayers, 4);
  EXPECT_EQ(app.GetMapEntry(0), app.GetMapEntry(1));   // index 0 is the first map
  EXPECT_EQ(app.GetMapEntry(3), app.GetMapEntry(1));   // above the count too
  EXPECT_EQ(app.GetMapEntry(1)->mapFile, "Board\\World.txt");
  EXPECT_EQ(app.GetMapEntry(2)->nameId, std::string(127, 'N'));  // cut to its field
  for (const CMapEntry& entry : app.GetMapList().GetEntries())
    EXPECT_FALSE(entry.mapFile.empty());
}

TEST(Halden, MapEntryWithoutFilesIsRefusedByName)
{
  XK::Test::TempDir dir;
  StandInPlatform platform;
  CHalden app(&platform, {});
  app.LoadMapList(dir.Write("maps.txt", kMap(6, "MAP_WORLD") + "[MAP]\n2, 6\n-1\n0\n1\n1\n40, 40, 35, 30, 25, 20\nMAP_X\n").c_str());
  ASSERT_TRUE(app.HasFatal());
  EXPECT_NE(app.GetFatalMessage().find("maps.txt"), std::string::npos);
  EXPECT_NE(app.GetFatalMessage().find("map 2"), std::string::npos) << app.GetFatalMessage();
}

TEST(Halden, OverlayHookTogglesAndPersonaHookWatchesTheLocalUser)
{
  const bool before = CHalden::IsOverlayActive();
  CHalden::OnOverlayToggled();
  EXPECT_NE(CHalden::IsOverlayActive(), before);
  CHalden::OnOverlayToggled();
  EXPECT_EQ(CHalden::IsOverlayActive(), before);  // two notifications cancel each other

  CHalden::OnPersonaChanged(7, 1, 8);  // another user
  CHalden::OnPersonaChanged(8, 2, 8);  // not the name
  EXPECT_FALSE(CHalden::TakePersonaChanged());
  CHalden::OnPersonaChanged(8, 3, 8);
  EXPECT_TRUE(CHalden::TakePersonaChanged());
  EXPECT_FALSE(CHalden::TakePersonaChanged());
}

// The player's choice of language takes effect at once and is kept in the setting the next
// start reads (in the setting's own numbers); ids of no language change nothing.
TEST(Halden, AChosenLanguageRunsAtOnceAndIsKept)
{
  StandInPlatform platform;
  std::vector<uint32_t> kept;
  CHaldenHooks hooks;
  hooks.writeLanguageSetting = [&kept](uint32_t value) {
    kept.push_back(value);
    return true;
  };
  CHalden app(&platform, std::move(hooks));
  app.SelectLanguage("");
  ASSERT_EQ(app.GetLanguage(), 3);
  struct Case {
    int chosen;
    int language;
    std::vector<uint32_t> kept;
  } const cases[] = {{5, 5, {2}}, {5, 5, {2}}, {9, 5, {2}}, {1, 5, {2}}, {4, 4, {2, 1}}, {6, 6, {2, 1, 3}}, {3, 3, {2, 1, 3, 0}}};
  for (const Case& c : cases) {
    app.ChangeLanguage(c.chosen);
    EXPECT_EQ(app.GetLanguage(), c.language) << c.chosen;
    EXPECT_EQ(kept, c.kept) << c.chosen;
    EXPECT_EQ(CHalden::ChooseLanguage("", kept.back(), true), c.language) << "read back at the next start";
  }
}

TEST(Halden, SkippingNeedsAGame)
{
  StandInPlatform platform;
  CHalden app(&platform, {});
  app.SetAISkipping(true);
  EXPECT_FALSE(app.IsSkippingAITurn());
  EXPECT_FLOAT_EQ(app.GetSpeedMultiplier(), 1.0f);
  app.EndGame();  // without a game: nothing to release but the flags
  EXPECT_FALSE(app.GetMayLeave(0));
}

} // namespace

// Records what the lobby's faction services send and whether they refresh the menus.
class LobbyHalden : public CHalden {
public:
  explicit LobbyHalden(IAppPlatform* platform) : CHalden(platform, {}) {}
  bool IsSessionAvailable() const override { return host || client; }
  bool IsHost() const override { return host; }
  bool IsClient() const override { return client; }
  void SendPlayerInfoTo(CSessionPlayerEntry& entry) override { sent.push_back("to all " + entry.name); }
  void SendPlayerInfo(const CSessionPlayerEntry& entry, int faction) override
  {
    sent.push_back("swap " + entry.name + " " + std::to_string(faction));
  }
  void SendPlayerValue(const CSessionPlayerEntry& entry, int value) override
  {
    sent.push_back("value " + entry.name + " " + std::to_string(value));
  }
  void RefreshMenus() override { ++refreshes; }

  bool host = false;
  bool client = false;
  std::vector<std::string> sent;
  int refreshes = 0;
};

class LobbyFactions : public ::testing::Test {
protected:
  LobbyFactions()
  {
    std::string text = "10, 20, 30, 255\n";
    for (int id = 0; id < 6; ++id)
      text += "[FACTION]\n<ID>\n" + std::to_string(id) + "\n<USER_PLAYABLE>\n<AI_NAME>\nGeneral " + std::to_string(id) + "\n";
    EXPECT_TRUE(app.LoadFactions(dir.Write("factions.txt", text + "[FACTION]\n<ID>\n99\n<AI_NAME>\nNeutral\n").c_str()));
    CPlayerSessionManager& players = app.GetSessionPlayers();
    human = players.AddPlayer(PLAYERTYPE_LOCAL_HUMAN, "Ada", 0);
    computer = players.AddPlayer(PLAYERTYPE_LOCAL_AI, "General 3", 1);
    human->SetFaction(0);
    human->controller = 2;
    computer->SetFaction(3);
  }
  // The active controller belongs to the whole program.
  ~LobbyFactions() override { XK::xk_ControlWrapper_SetActiveController(-1); }

  XK::Test::TempDir dir;
  StandInPlatform platform;
  LobbyHalden app{&platform};
  CSessionPlayerEntry* human = nullptr;
  CSessionPlayerEntry* computer = nullptr;
};

TEST_F(LobbyFactions, AChosenFactionIsSwappedWithItsHolder)
{
  app.RequestFactionSwap(3);
  EXPECT_EQ(human->GetLobbyFaction(), 3);
  EXPECT_EQ(computer->GetLobbyFaction(), 0);
  EXPECT_EQ(app.refreshes, 1);

  app.RequestFactionSwap(5);  // nobody holds it
  EXPECT_EQ(human->GetLobbyFaction(), 5);
  EXPECT_EQ(computer->GetLobbyFaction(), 0);

  app.client = true;  // a client only asks the host
  app.RequestFactionSwap(0);
  EXPECT_EQ(human->GetLobbyFaction(), 5);
  ASSERT_FALSE(app.sent.empty());
  EXPECT_EQ(app.sent.back(), "swap Ada 0");
}

TEST_F(LobbyFactions, ArrowsMoveToTheNextFreeFactionForWhoMayChangeTheSeat)
{
  app.RequestFactionCycle(1, 1);  // a computer seat is anyone's: 4 is the next free after 3
  EXPECT_EQ(computer->GetLobbyFaction(), 4);
  EXPECT_TRUE(app.sent.empty());  // offline nothing is sent

  XK::xk_ControlWrapper_SetActiveController(1);  // another controller gave the input
  app.RequestFactionCycle(0, 1);
  EXPECT_EQ(human->GetLobbyFaction(), 0);
  XK::xk_ControlWrapper_SetActiveController(2);
  app.RequestFactionCycle(0, -1);  // 5 (from 0 backwards, wrapping)
  EXPECT_EQ(human->GetLobbyFaction(), 5);

  app.RequestFactionCycle(7, 1);  // no such seat
  app.host = true;
  app.RequestFactionCycle(1, 1);  // the host tells every member
  EXPECT_EQ(app.sent, std::vector<std::string>{"to all General 0"});

  app.host = false;
  app.client = true;
  app.sent.clear();
  app.RequestFactionCycle(1, 1);
  EXPECT_EQ(app.sent, std::vector<std::string>{"value General 0 1"});
}
