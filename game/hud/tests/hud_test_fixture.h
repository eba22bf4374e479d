#pragma once
// The HUD rows' test fixture: a recording board view and application, and a small game of a
// local human (list entry 1) and a remote human (entry 2) on two linked countries, with
// "dialog_sys" published to a Lua state the tests call rows from.

#include "game/script/script_publish.h"
#include "game/session/session_services.h"
#include "game/hud/gfx_dialog.h"
#include "game/hud/hud_app.h"
#include "game/players/local_human_player.h"
#include "game/rules/decision.h"
#include "game/rules/game.h"
#include "game/rules/objective.h"
#include "game/rules/tests/test_board.h"

#include "engine/script/lua_host.h"
#include "engine/script/script_lock.h"

#include "testsupport/lua_chunks.h"

#include <gtest/gtest.h>

#include <utility>

#include <lua5.1/lua.hpp>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace HudTest {

struct FlashCall {
  EHudFlash what;
  int first;
  int second;
  bool on;
};

// A board view of plain fields: the tests set what the rows read and see what they asked.
class RecordingHudBoard : public IHudBoard {
public:
  CCountryRef GetSelectedCountry() const override { return selected; }
  CCountryRef GetLastSelectedCountry() const override { return selected.IsValid() ? selected : lastSelected; }
  bool IsBoardReady() const override { return ready; }
  void HideArrows() override { ++arrowsHidden; }
  void ClearSelection() override { selected = {}; }
  void SetSelectionPause() override { selectionPaused = true; }
  void ClearSelectionPause() override { selectionPaused = false; }
  void Flash(EHudFlash what, int first, int second, bool on) override { flashes.push_back({what, first, second, on}); }
  bool IsBoardInputLocked() const override { return inputLocked; }
  int GetCameraState() const override { return cameraState; }
  bool IsCameraSettled() const override { return cameraSettled; }
  bool IsOverviewHeld() const override { return overviewHeld; }
  void SetOverviewHeld(bool held) override { overviewHeld = held; }
  void ZoomOut() override { ++zoomOuts; }
  void ToggleLinkOverlay() override { linkOverlay = !linkOverlay; }
  void ToggleLongLinks() override { hideLongLinks = !hideLongLinks; }
  int GetFeatureDialog() const override { return featureDialog; }
  int GetZoomText() const override { return zoomText; }
  void ClearFeatureDialog(bool dropCaptureOffer) override
  {
    featureDialog = 0;
    if (dropCaptureOffer) captureOfferDropped = true;
  }
  void SetSpecialZoom(EHudZoom kind, const CCountryRef& country, bool on) override
  {
    zoomKind = kind;
    zoomCountry = country;
    zoomRequested = on;
  }
  bool IsTutorialCountrySelected() const override { return tutorialSelected; }
  void EndTutorialZoom() override { tutorialZoomDone = true; }
  void ShowTip(int framing, int foot) override { tip = {framing, foot}; }
  void CloseTip() override { tip = {-1, -1}; }
  int TakeRefusal() override { return std::exchange(refusal, 0); }
  int GetFeaturePreviousOwner(EHudFeature feature) const override { return feature == EHudFeature::Temple ? templeOwner : damOwner; }
  bool IsFloodPending() const override { return floodPending; }
  bool IsOpeningSweepDone() const override { return sweepDone; }
  int GetSweepCount() const override { return sweepCount; }
  int GetFastAttackMode() const override { return fastAttackMode; }
  bool IsDiceAnimationPlaying() const override { return diceAnimation; }
  CCountryRef GetDragSource() const override { return dragSource; }
  bool IsTargetConfirmed() const override { return targetConfirmed; }
  bool IsDragArmed() const override { return dragArmed; }
  void ActOnSelectedCountry() override { ++actions; }
  void AddTroops(int troops) override { troopSteps.push_back(troops); }
  void RemoveTroops(int troops) override { troopSteps.push_back(-troops); }
  int GetContinentCount() const override { return continentCount; }
  void GetLabelPixels(EHudLabel label, float* x, float* y) const override
  {
    const HudPoint& point = label == EHudLabel::Selected ? selectedLabel : label == EHudLabel::Attacker ? attackerLabel : sourceLabel;
    *x = static_cast<float>(point.x);
    *y = static_cast<float>(point.y);
  }
  // Board pixels are the HUD's units here, less a centre of (640, 360).
  HudPoint ToHudPoint(float x, float y) const override { return {static_cast<int>(x) - 640, static_cast<int>(y) - 360}; }

  CCountryRef selected;
  CCountryRef lastSelected;
  bool ready = true;
  int arrowsHidden = 0;
  bool selectionPaused = false;
  std::vector<FlashCall> flashes;
  bool inputLocked = false;
  int cameraState = 1;
  bool cameraSettled = true;
  bool overviewHeld = false;
  int zoomOuts = 0;
  bool linkOverlay = false;
  bool hideLongLinks = true;
  int featureDialog = 0;
  int zoomText = 0;
  bool captureOfferDropped = false;
  EHudZoom zoomKind = EHudZoom::Country;
  CCountryRef zoomCountry;
  bool zoomRequested = false;
  bool tutorialSelected = false;
  bool tutorialZoomDone = false;
  // The tip standing over the board: its framing and foot, (-1, -1) for none.
  std::pair<int, int> tip{-1, -1};
  int refusal = 0;
  int templeOwner = -1;
  int damOwner = -1;
  bool floodPending = false;
  bool sweepDone = true;
  int sweepCount = 0;
  int fastAttackMode = 0;
  bool diceAnimation = false;
  CCountryRef dragSource;
  bool targetConfirmed = false;
  bool dragArmed = false;
  int actions = 0;
  std::vector<int> troopSteps;
  int continentCount = 0;
  HudPoint selectedLabel{590, 310};
  HudPoint attackerLabel{590, 310};
  HudPoint sourceLabel{590, 310};
};

// What the rows ask of the game's board view service.
class RecordingBoardView : public IBoardView {
public:
  void ResetSelection() override { ++selectionResets; }
  void ChooseFeatureDialog() override { ++featureDialogsChosen; }
  void SetBoardInputLocked(bool locked) override { inputLocked = locked; }

  int selectionResets = 0;
  int featureDialogsChosen = 0;
  bool inputLocked = false;
};

// A network game in which this machine hosts; nothing is sent anywhere.
class HostingNetwork : public INetworkGame {
public:
  bool IsHost() const override { return true; }
  bool IsClient() const override { return false; }
  int SendDecision(const std::vector<uint8_t>&) override { return 0; }
  int GetHostMemberId() const override { return 0; }
  int GetLocalMemberId() const override { return 0; }
  bool IsWaitingForPlayers() const override { return waitingForPlayers; }

  bool waitingForPlayers = true;
};

// The game's application: whether the viewing profile skips the battles' dice is a field.
class ProfileGameApplication : public CLocalGameApplication {
public:
  bool DoesViewingProfileSkipAttackAnimation() const override { return skipAttackAnimation; }

  bool skipAttackAnimation = false;
};

// What the rows ask of the application.
class RecordingHudApplication : public IHudApplication {
public:
  void EnterGameOver() override { ++gameOvers; }
  void RequestLeaveGame() override { ++leaves; }
  void RequestNextMission() override { ++nextMissions; }
  void SetContinueCampaign(bool on) override { continueCampaign = on; }
  void FadeMusicVolume(float volume, float seconds) override { fades.push_back({volume, seconds}); }
  int GetActiveController() const override { return activeController; }
  CNetVoiceState* GetVoiceState(int netPlayer) override { return netPlayer >= 0 && netPlayer < 2 ? &voice[netPlayer] : nullptr; }
  bool IsVoiceEnabled(int) const override { return true; }
  bool IsTalking(int netPlayer) const override { return netPlayer == 1; }
  bool WantsVoiceChat(int) const override { return wantsVoice; }
  bool WantsPushToTalk(int) const override { return wantsPushToTalk; }

  int gameOvers = 0;
  int leaves = 0;
  int nextMissions = 0;
  bool continueCampaign = false;
  std::vector<std::pair<float, float>> fades;
  int activeController = 0;
  CNetVoiceState voice[2];
  bool wantsVoice = true;
  bool wantsPushToTalk = false;
};

// Menus that hand the banner's name and the attack and move dialogs' limits to the HUD object,
// as the application does.
class RecordingMenus : public IMenuService {
public:
  void Refresh() override { ++refreshes; }
  void OpenMenu(const char* menu) override { opened.push_back(menu); }
  void CallLua(const char* function, bool, int) override { called.push_back(function); }
  void SetHudBody(const char* name) override
  {
    if (dialog)
      dialog->SetBody(name);
  }
  void RequestAttackDialog(int maxAttackers, int maxDefenders, bool repeat) override
  {
    if (dialog)
      dialog->SetAttackDialog(maxAttackers, maxDefenders, repeat);
  }
  void SetMoveMax(int troops) override
  {
    if (dialog)
      dialog->SetMoveMax(troops);
  }
  std::vector<std::string> opened;
  std::vector<std::string> called;
  int refreshes = 0;
  CGFX_Dialog* dialog = nullptr;
};

// Local human seats become CLocalHumanPlayer; others stay plain players.
class HumanFactory : public IPlayerFactory {
public:
  CInGamePlayer* CreateLocalHuman(CSessionPlayer* session, CGame* game) override { return new CLocalHumanPlayer(session, game); }
  CInGamePlayer* CreateLocalAI(CSessionPlayer* session, CGame* game) override { return new CInGamePlayer(session, game); }
};

class DialogRows : public ::testing::Test {
protected:
  DialogRows()
  {
    dialog.SetBoard(&board);
    dialog.SetApplication(&app);
    menus.dialog = &dialog;
    XK::ScriptLock lock;
    SetScriptObject(host.GetStack(), "dialog_sys", &dialog);
  }

  ~DialogRows() override
  {
    dialog.SetGame(nullptr);
    XK::ScriptLock lock;
    lua_settop(L, 0);
  }

  // A World Conquest game of a local human (list entry 1) and a remote human (entry 2) on a
  // board of two linked countries; the human is the current player.
  void StartGame(INetworkGame* network = nullptr)
  {
    session.gameType = GAMETYPE_WORLD_CONQUEST;
    session.setupType = 1;
    CGameServices services;
    services.application = &gameApp;
    services.menus = &menus;
    services.boardView = &view;
    services.network = network;
    game = std::make_unique<CGameRevised>(services, &session);
    const int types[2] = {PLAYERTYPE_LOCAL_HUMAN, PLAYERTYPE_REMOTE_HUMAN};
    for (int i = 0; i < 2; ++i) {
      auto seat = std::make_unique<CSessionPlayer>();
      seat->type = types[i];
      seat->faction = i;
      seat->name = "Seat" + std::to_string(i);
      seat->netPlayerIndex = i;
      game->AddSessionPlayer(seat.get(), &factory);
      seats.push_back(std::move(seat));
    }
    game->GetBoard().SetContinents(TestBoard::Continents({{{{{0, 1}}}, {{{0, 0}}}}}));
    game->SetCurrentPlayer(game->GetPlayers()[0]);
    dialog.SetGame(game.get());
  }

  CInGamePlayer& Human() { return *game->GetPlayers()[0]; }

  // Runs a chunk; "" on success, else the error message.
  std::string Run(const std::string& source) { return XK::Test::RunLua(L, source); }

  // The values of a Lua expression list, each through tostring, joined by spaces.
  std::string Eval(const std::string& expressions) { return XK::Test::EvalLua(L, expressions); }

  RecordingHudBoard board;
  RecordingHudApplication app;
  RecordingMenus menus;
  RecordingBoardView view;
  ProfileGameApplication gameApp;
  HumanFactory factory;
  CGameSession session;
  std::vector<std::unique_ptr<CSessionPlayer>> seats;
  std::unique_ptr<CGameRevised> game;
  CGFX_Dialog dialog;
  XK::CLua host;
  lua_State* L = host.GetState().GetLuaState();
};

struct Call {
  const char* call;
  const char* expected;
};

// A seeded game: one continent of four countries: 0 borders 1, 2 and 3; 1 and 2 border only 0; 3 is an ore
// mine bordering 0. The human (player index 0) holds 0 (6 troops, a city) and 3 (1 troop);
// the remote player (index 1) holds 1 (2 troops, its capital); 2 is empty.
class SeededGame : public DialogRows {
protected:
  void StartSeededGame()
  {
    StartGame();
    CBoard& b = game->GetBoard();
    b.SetContinents(TestBoard::Continents({{{{{0, 1}, {0, 2}, {0, 3}}},
                                            {{{0, 0}}},
                                            {{{0, 0}}},
                                            {{{0, 0}}, {EMapFeature::OreMine}}}}));
    b.AddTroopsAt({0, 0}, 0, 6);
    b.AddTroopsAt({0, 3}, 0, 1);
    b.AddTroopsAt({0, 1}, 1, 2);
    b.GetCountry(0, 0).SetCity(true);
    b.GetCountry(0, 1).PlaceCapital(1);
    board.continentCount = 1;
    Human().SetTurnState(TURNSTATE_ATTACK);
  }

  // An attack of the human from country 0 on country 1, with the attacker's dice chosen.
  CGame_DecisionAttack& StartAttack(int attackerDice)
  {
    auto* attack = new CGame_DecisionAttack(&Human());
    attack->SetFirstCountry({0, 0});
    attack->SetSecondCountry({0, 1});
    attack->SetDefender(game->GetPlayers()[1]);
    auto* choice = new CGame_DecisionAttackSelectAttackers(&Human());
    choice->SetValue(attackerDice);
    attack->AttachAttackers(choice);
    game->SetCurrentAttack(attack);
    return *attack;
  }

  struct ObjectiveSpec {
    int kind;
    int id;
    bool major;
    int parameter;
    int reward;
  };
  // Activates the objectives in this order (position 0 first).
  void ActivateObjectives(const std::vector<ObjectiveSpec>& specs)
  {
    game->GetRewardPool().Init();
    CGameObjectives& list = game->GetObjectiveList();
    for (const ObjectiveSpec& spec : specs) {
      std::unique_ptr<CGame_Objective> objective = CGame_Objective::Create(spec.kind, spec.id, spec.major, spec.parameter);
      CGame_Objective* raw = objective.get();
      list.AddToPool(std::move(objective));
      list.AddPick(raw);
      list.ActivateObjective(spec.id, game->GetRewardPool(), spec.reward);
    }
  }

  // The HUD's panel layout: majors 5, 6, 7 at positions 0 to 2, minors 0 to 4 at 3 to 7.
  void ActivatePanelObjectives()
  {
    ActivateObjectives({{OBJECTIVE_CAPTURE_CONTINENTS, 5, true, 2, 4},
                        {OBJECTIVE_CONTROL_BARRACKS, 6, true, 3, 5},
                        {OBJECTIVE_COLLECT_ORE_DEPOSITS, 7, true, 9, 6},
                        {OBJECTIVE_CAPTURE_SPECIFIC_CONTINENT, 0, false, 0, 0},
                        {OBJECTIVE_COLLECT_ORE_DEPOSITS, 1, false, 4, 1},
                        {OBJECTIVE_CAPTURE_CITIES, 2, false, 1, 2},
                        {OBJECTIVE_CAPTURE_COUNTRIES, 3, false, 40, 3},
                        {OBJECTIVE_CONTROL_CRYPTS, 4, false, 2, 7}});
  }

  void Expect(const std::vector<Call>& calls)
  {
    for (const Call& c : calls) EXPECT_EQ(Eval(c.call), c.expected) << c.call;
  }
};

} // namespace HudTest
