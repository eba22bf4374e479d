// The application's per-frame state work, its data thread and the game-start and load-game
// workers.
#include "game/app/halden.h"

#include "game/app/app_platform.h"
#include "game/state/front_end.h"
#include "game/settings/game_config_file.h"
#include "game/sound/game_sound.h"
#include "game/board/cursor.h"
#include "game/board/gfx.h"
#include "game/board/gfx_board_pc.h"
#include "game/rules/board.h"
#include "game/rules/country.h"
#include "game/rules/game.h"
#include "game/rules/game_objectives.h"
#include "game/rules/objective.h"
#include "game/rules/in_game_player.h"

#include "engine/foundation/log/log.h"
#include "engine/foundation/time/clock.h"
#include "engine/images/image_loader.h"

#include <utility>

namespace {

constexpr int kWaitPassSleepMs = 20;
constexpr uint32_t kCareerStartWaitMs = 6000;

void RunHook(const std::function<void()>& hook)
{
  if (hook)
    hook();
}

void RunHook(const std::function<void(CHalden&)>& hook, CHalden& app)
{
  if (hook)
    hook(app);
}

} // namespace

void CHalden::Attach(std::unique_ptr<IFrontEnd> frontEnd)
{
  m_frontEnd = std::move(frontEnd);
  m_firstPass.store(false);
  SetAppState(kAppInitialised);
}

std::string CHalden::RequireDataFile(const char* name)
{
  std::string path = m_hooks.resolveDataFile ? m_hooks.resolveDataFile(name) : std::string();
  if (path.empty())
    ReportFatal(std::string("Required file missing: ") + name);
  return path;
}

void CHalden::LoadGameData()
{
  // Texture files are decoded on the background loader while this thread loads.
  xk_ImageLoader_Start();
  const bool loaded = LoadGameDataSteps();
  xk_ImageLoader_Stop();
  if (!loaded)
    return;
  m_loaded.store(true);
  SetAppState(kAppDataLoaded);
  // The storage may report a corrupt file; the state machine shows it (state 4), and this
  // thread waits until the report is gone so no later step races the message.
  while (IsSaveStorageCorrupt() && !IsQuitting())
    m_platform->Sleep(50);
}

bool CHalden::LoadGameDataSteps()
{
  // A quit (or a fatal report, which quits) ends the loading at the next step: the program
  // leaves without waiting for the rest.
  if (m_gfx)
    m_gfx->SetBackgroundColour();
  if (m_hooks.createInput) {
    if (const int code = m_hooks.createInput(*this); code != 0) {
      ReportFatal("Key maps missing: \\Controls_general.txt (code " + std::to_string(code) + ")");
      return false;
    }
  }
  if (IsQuitting())
    return false;
  if (m_hooks.createSound)
    m_hooks.createSound(*this);
  RunHook(m_hooks.setupAchievements, *this);
  RunHook(m_hooks.installOnlineHooks);
  if (m_hooks.createNetworkGame)
    m_network = m_hooks.createNetworkGame(*this);
  if (IsQuitting())
    return false;
  const std::string maps = RequireDataFile("Board\\maps.txt");
  if (maps.empty())
    return false;
  LoadMapList(maps.c_str());
  if (IsQuitting())
    return false;
  if (const int code = m_frontEnd->StartOnDataThread(); code != 0) {
    ReportFatal("The menus failed to boot (\"menu_boot\", code " + std::to_string(code) + ")");
    return false;
  }
  if (IsQuitting())
    return false;
  const std::string factions = RequireDataFile("Factions\\factions.txt");
  // The session player list was given the faction list when it was made.
  return !factions.empty() && LoadFactions(factions.c_str());
}

void CHalden::PrepareSessionPlayers()
{
  // Every machine of a network game seats the players in the same order: the network's.
  if (IsSessionAvailable())
    m_sessionPlayers.SortPlayers();
  std::string why;
  if (!m_sessionPlayers.AssignRealFactions(&why))
    xk_Log_Printf("APP: %s", why.c_str());
}

void CHalden::StartGameRoutine()
{
  if (m_hooks.startGame)
    m_hooks.startGame(*this);
  else
    StartGame();
  m_gameStartFinished.store(true);
}

void CHalden::LoadSavedGameRoutine()
{
  if (m_hooks.loadSavedGame) {
    m_hooks.loadSavedGame(*this);
    SetAppState(kAppWaitBeginPlay);
  } else {
    LoadSavedGame();
  }
  m_gameStartFinished.store(true);
}

void CHalden::ReturnToMenusAfterFailedBuild()
{
  m_gameBuildFailed.store(false);
  m_gameStartFinished.store(false);
  EndGame();
  m_returnScreen = 1;
  // The start screen brings the menus back, then shows the message: shown before, bringing
  // them back would close it unread.
  m_pendingFailure = m_gameBuildFailure;
  SetAppState(kAppStartScreen);
}

void CHalden::BringBackMenus()
{
  if (!m_frontEnd->AreScenesPrepared()) {
    m_frontEnd->ReturnToMenus();
    EndGame();
    m_sessionPlayers.Clear();
  }
  if (m_pendingFailure)
    m_frontEnd->ShowMessage(std::exchange(m_pendingFailure, nullptr));
}

void CHalden::ApplyPendingDisplaySettings()
{
  CGameConfigFile* config = m_config.get();
  if (!config || !config->TakeApplyRequest())
    return;
  if (m_gfx)
    m_gfx->ApplyDisplaySettings();
  if (!config->IsReverted())
    m_frontEnd->AskKeepDisplaySettings();
}

void CHalden::UpdateAppState()
{
  RunHook(m_hooks.pumpOnline);
  RunHook(m_hooks.updateActiveProfile, *this);
  if (TakePersonaChanged())
    RefreshProfileName();
  if (m_config && m_config->CheckDesktopChanged()) {
    if (m_gfx)
      m_gfx->ApplyDisplaySettings();
    m_config->BuildModeList(m_config->GetWidth(), m_config->GetHeight());
  }
  CGameBase::UpdateAppState();
  StateWork(GetAppState());
  m_frontEnd->Update();
  if (m_sound)
    m_sound->UpdateMusicDucking();
}

void CHalden::RefreshProfileName()
{
  RunHook(m_hooks.refreshProfileName, *this);
}

void CHalden::MarkGameBuildStart()
{
  m_waitStart.store(m_platform->Milliseconds());
  m_buildLockWaitStartUs = m_platform->RenderLockWaitMicroseconds();
}

void CHalden::ReportGameBuild()
{
  // The build thread loads images and models under the render lock while the main loop keeps
  // drawing the loading screen; this is how long the loop stood waiting for it.
  const uint64_t waitedUs = m_platform->RenderLockWaitMicroseconds() - m_buildLockWaitStartUs;
  xk_Log_Printf("APP: game built and its loading screen closed in %u ms; the main loop waited %.1f ms of it on the render lock\n",
                m_platform->Milliseconds() - m_waitStart.load(), double(waitedUs) / 1000.0);
}

void CHalden::StateWork(int state)
{
  switch (state) {
  case kAppLoading:
    m_platform->ReleaseRenderLock();
    m_platform->Sleep(kWaitPassSleepMs);
    m_platform->TakeRenderLock();
    break;
  case kAppStartScreen:
    BringBackMenus();
    break;
  case kAppFrontEnd:
    ApplyPendingDisplaySettings();
    break;
  case kAppStartGame: {
    ClearExitReason();
    const bool capturing = m_frontEnd->IsCapturingInput();
    if (!capturing || m_frontEnd->GetHudDialogCount() == 0)
      m_frontEnd->ShowLoadingScreen();
    if (capturing)
      break;
    MarkGameBuildStart();
    SetAppState(kAppWaitGameBuilt);
    m_frontEnd->RemoveFrontEndScene();
    PrepareSessionPlayers();
    m_gameStartFinished.store(false);
    m_firstWaitPass = true;
    StartWorker(static_cast<void (CGameBase::*)()>(&CHalden::StartGameRoutine));
    break;
  }
  case kAppWaitGameBuilt:
    m_platform->Sleep(kWaitPassSleepMs);
    if (!m_gameStartFinished.load())
      break;
    if (m_gameBuildFailed.load()) {
      ReturnToMenusAfterFailedBuild();
      break;
    }
    if (m_firstWaitPass) {
      m_firstWaitPass = false;
      m_frontEnd->CallMenuFunction("finished_actual_loading");
    }
    if (m_frontEnd->IsLoadingScreenReady()) {
      ReportGameBuild();
      SetAppState(kAppWaitBeginPlay);
      m_gameStartFinished.store(false);
    } else if (GetExitReason() != kExitNone) {
      SetAppState(kAppGameOver);
      m_frontEnd->ReactivateMenuStacks();
    }
    break;
  case kAppWaitBeginPlay:
    if (IsOnlineSessionAvailable())
      break;
    if (!m_gameSession.IsCareerMission() ||
        m_platform->Milliseconds() - m_waitStart.load() > kCareerStartWaitMs)
      SetAppState(kAppInGame);
    break;
  case kAppLoadSavedGame:
    ClearExitReason();
    SetLeaveNow(false);
    m_gameStartFinished.store(false);
    m_firstWaitPass = false;
    if (IsSaveSlotValid(m_saveSlotToLoad)) {
      MarkGameBuildStart();
      SetAppState(kAppWaitGameBuilt);
      m_frontEnd->RemoveFrontEndScene();
      m_frontEnd->ShowLoadingScreen();
      StartWorker(static_cast<void (CGameBase::*)()>(&CHalden::LoadSavedGameRoutine));
    } else {
      // No worker is started for an unreadable slot: the menus stay, with the message.
      m_returnScreen = 1;
      SetAppState(kAppFrontEnd);
      m_frontEnd->RestartAtReturnScreen();
      m_frontEnd->ShowMessage("LOAD_PROFILE_FAILED");
    }
    break;
  case kAppInGame:
    ApplyPendingDisplaySettings();
    if (IsOverlayActive()) {
      m_frontEnd->PauseGameFromCode();
      break;
    }
    m_frontEnd->UnpauseGame();
    PlayGameFrame();
    break;
  case kAppPaused:
    // A network game keeps running while paused: the others play on, and this machine's turn
    // clock runs.
    if (IsOnlineSessionAvailable())
      PlayGameFrame();
    else
      DrawGameBoard();
    break;
  case kAppGameOver:
    // The game takes no step here, but its clock runs on: the HUD waits out the end-game delay
    // on it.
    if (m_game)
      m_game->AdvanceClock(XK::xk_Time_FrameSeconds());
    if (m_gfx && m_gfx->GetBoard())
      m_gfx->GetBoard()->OnGameOver();
    DrawGameBoard();
    break;
  case kAppQuit:
    Quit();
    break;
  default:
    break;
  }
}

void CHalden::PlayGameFrame()
{
  if (m_game)
    m_game->Update(XK::xk_Time_FrameSeconds());
  if (m_gfx && m_game)
    m_gfx->Update(m_game.get());
  TraceTurn();
  DrawGameBoard();
  if (m_cursor)
    m_cursor->Update();
}

void CHalden::TraceTurn()
{
  const CInGamePlayer* player = m_game ? m_game->GetCurrentPlayer() : nullptr;
  if (!player) {
    m_tracedPlayer = m_tracedTurnState = -1;
    m_tracedSetsTraded = 0;
    m_tracedClaims = 0;
    m_tracedSeats = 0;
    return;
  }
  const uint32_t seat = player->GetIndex() < 32 ? 1u << player->GetIndex() : 0;
  if (seat && !(m_tracedSeats & seat)) {
    m_tracedSeats |= seat;
    xk_Log_Printf("GAME: player %d is %s (name record %d) named %s\n", player->GetIndex(),
                  player->IsLocalHuman() ? "a local human" : player->IsAI() ? "a computer" : "a remote human",
                  player->GetSessionPlayerValue(), player->GetName().c_str());
  }
  if (m_game->GetClassicSetsTraded() > m_tracedSetsTraded)
    xk_Log_Printf("GAME: player %d traded a card set\n", player->GetIndex());
  m_tracedSetsTraded = m_game->GetClassicSetsTraded();
  const CGameObjectives& objectives = m_game->GetObjectiveList();
  for (int position = 0; position < objectives.GetActiveCount() && position < 32; ++position) {
    const CGame_Objective& objective = objectives.GetActive(position);
    const uint32_t bit = 1u << position;
    if (objective.GetAchievedBy() >= 0 && !(m_tracedClaims & bit)) {
      m_tracedClaims |= bit;
      xk_Log_Printf("GAME: player %d claimed objective %d\n", objective.GetAchievedBy(), objective.GetId());
    }
  }
  if (player->GetIndex() == m_tracedPlayer && player->GetTurnState() == m_tracedTurnState)
    return;
  m_tracedPlayer = player->GetIndex();
  m_tracedTurnState = player->GetTurnState();
  xk_Log_Printf("GAME: player %d turn state %d\n", m_tracedPlayer, m_tracedTurnState);
  if (m_tracedTurnState == TURNSTATE_START_TURN)
    TraceHoldings();
}

void CHalden::TraceHoldings()
{
  for (const CInGamePlayer* player : m_game->GetPlayers()) {
    int countries = 0, troops = 0;
    for (const CContinent& continent : m_game->GetBoard().GetContinents())
      for (const CCountry& country : continent.GetCountries())
        if (country.GetOwner() == player->GetIndex()) {
          ++countries;
          troops += country.GetTroops();
        }
    xk_Log_Printf("GAME: player %d holds %d countries, %d troops\n", player->GetIndex(), countries, troops);
  }
}
