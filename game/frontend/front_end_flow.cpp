// The front end's game flow, controllers, achievements and movies: what the "game" rows ask of
// the application.
#include "game/frontend/front_end.h"

#include "game/state/app_state.h"
#include "game/app/halden.h"
#include "game/frontend/leaderboards.h"
#include "game/frontend/movie_name.h"
#include "game/rules/game.h"
#include "game/rules/in_game_player.h"

#include "engine/foundation/files/file_io.h"
#include "engine/foundation/log/log.h"
#include "engine/input/control_wrapper.h"
#include "engine/input/input.h"
#include "engine/menu/lube.h"
#include "engine/menu/menu_handle.h"
#include "engine/render/movie/movie.h"
#include "engine/startup/engine_hooks.h"
#include "engine/render/render_device.h"

#include <cstdio>

void CFrontEnd::SetMainPlayerIndex(int controller)
{
  XK::xk_MenuHandle_SetMainPlayerIndex(&m_mainHandle, controller);
  XK::xk_MenuHandle_SetActiveController(&m_mainHandle, -3);
}

int CFrontEnd::GetMainPlayerIndex()
{
  return m_main ? m_main->GetMainPlayerIndex() : -1;
}

void CFrontEnd::AddController(int controller)
{
  if (m_main)
    m_main->AddController(controller);
}

void CFrontEnd::ClearControllers()
{
  XK::xk_MenuHandle_ClearControllers(&m_mainHandle);
}

void CFrontEnd::LockProfileIndex(int) {}

void CFrontEnd::StartGame(int, int careerIndex)
{
  m_application->GetGameSession().SetCareerMission(careerIndex);
  // Nothing of the front end may stay on the main system's stacks: a menu left capturing
  // input would hold the game start (state 7) back for good. The in-game menus are pushed
  // again by "load_ingame_data" once the game is built.
  CloseMainMenus();
  m_application->SetAppState(kAppStartGame);
}

void CFrontEnd::LoadSavedGame(int slot)
{
  m_application->SetSaveSlotToLoad(slot);
  CloseMainMenus();
  m_application->SetAppState(kAppLoadSavedGame);
}

void CFrontEnd::Quit()
{
  m_application->SetAppState(kAppQuit);
}

void CFrontEnd::Pause()
{
  if (m_application->GetAppState() == kAppInGame)
    m_application->SetAppState(kAppPaused);
}

void CFrontEnd::Unpause()
{
  if (m_application->GetAppState() != kAppPaused)
    return;
  m_application->SetAppState(kAppInGame);
  if (CGame* game = m_application->GetCurrentGame())
    game->UpdateViewingPlayer();
}

bool CFrontEnd::IsPaused() const
{
  return m_application->GetAppState() == kAppPaused;
}

// Without a network game there is no recorded leave reason: leaving is kExitInvite.
void CFrontEnd::AbandonGame()
{
  m_application->SetExitReason(kExitInvite);
}

void CFrontEnd::AbandonClassicGame()
{
  m_application->SetExitReason(kExitAbandonClassic);
}

bool CFrontEnd::SaveAndQuit()
{
  const int mission = m_application->GetGameSession().careerMission;
  // A mission index below -1 names neither "no mission" nor a mission: nothing is written
  // rather than guessing a slot that could overwrite the other kind of save.
  if (mission < -1 || !m_saver || !m_saver->CanSaveGame())
    return false;
  const bool saved = m_saver->SaveGame(mission == -1 ? 1 : 0);
  if (saved)
    m_application->SetExitReason(kExitSaveAndQuit);
  return saved;
}

void CFrontEnd::SendQuitEarly()
{
  CGame* game = m_application->GetCurrentGame();
  if (!game || game->IsFinished())
    return;
  int placed = 0;
  for (const CInGamePlayer* player : game->GetPlayers())
    if (player && player->GetFinishingPlace() > 0)
      ++placed;
  const int players = int(game->GetPlayers().size());
  if (game->CountLocalHumanPlayers() != 1 || players == placed + 1)
    return;
  // A host with no other machine's player left has no one to hand the game to: the script's
  // plain question then says that leaving ends it.
  if (m_application->IsHost() && !m_application->HasOtherMachineInPlay())
    return;
  // The question says what the leave does to the game: the others play on, or it ends.
  const bool playsOn = m_application->PlaysOnWithoutThisMachine();
  CallScript(m_main.get(), m_application->IsHost() ? "quit_game_early_host" : "quit_game_early",
             [](IStack& stream, const void* flag) { stream.PushBool(*static_cast<const bool*>(flag)); }, &playsOn);
}

void CFrontEnd::SwapLocalPlayerFaction(int faction)
{
  m_application->RequestFactionSwap(faction);
}

void CFrontEnd::CycleFaction(int player, int direction)
{
  m_application->RequestFactionCycle(player, direction);
}

const char* CFrontEnd::GetLocale() const
{
  return xk_Language_Code(m_application->GetLanguage());
}

void CFrontEnd::AwardAchievement(int n)
{
  if (n < 0 || n > 11)
    return;
  XK::CPlayerProfile* profile = m_application->GetProfileManager().GetActiveProfile();
  if (profile)
    XK::AwardAchievement(&profile->achievements, profile->name.controller, int32_t(1) << n);
}

void CFrontEnd::QueueLeaderboardScore(int board, int score)
{
  if (m_leaderboards)
    m_leaderboards->QueueScore(board, score);
}

void CFrontEnd::QueueRatingScore(int gameType, int rating, const std::vector<int32_t>& result)
{
  if (!m_leaderboards)
    return;
  const int32_t board = CLeaderboards::SkillBoardOfGameType(gameType);
  m_leaderboards->Select(board);
  m_leaderboards->QueueScore(board, rating, result);
}

bool CFrontEnd::IsMovieNameAcceptable(const char* file)
{
  return xk_Movie_IsNameAcceptable(file, kMaxMovieName);
}

bool CFrontEnd::PlayMovie(const char* file)
{
  if (!file)
    file = kDefaultMovie;
  if (!IsMovieNameAcceptable(file)) {
    xk_Log_Printf("FRONTEND: [%.64s] refused as a movie name\n", file);
    return true;
  }
  XK::xk_Movie_SetDevice(XK::xk_Render_Device(), false);
  // The movie folders live among the data (in the archive, below its data folder), so each
  // path goes through the data search paths before the movie layer opens it.
  char path[256];
  std::snprintf(path, sizeof path, "MOVIES\\%s\\%s", GetLocale(), file);
  // A movie without words has no language version: the shared one plays without a failed open.
  const std::string localised = ResolveDataPath(path);
  if (xk_File_Exists(localised.c_str()) && XK::xk_Movie_Play(localised.c_str()) == 0)
    return false;
  std::snprintf(path, sizeof path, "MOVIES\\default\\%s", file);
  return XK::xk_Movie_Play(ResolveDataPath(path).c_str()) != 0;
}

void CFrontEnd::StopMovie()
{
  XK::xk_Movie_Stop();
  XK::xk_Movie_Close();
  XK::xk_Input_ClearStates();
}

namespace {

XK::EngineHookFn g_drawListBeforeMovie = nullptr;

// The movie stands over everything else of the frame, the 3D scenes and the 2D list included.
int DrawListThenMovie(const XK::EngineSettings* settings)
{
  const int result = g_drawListBeforeMovie ? g_drawListBeforeMovie(settings) : 0;
  XK::xk_Movie_Draw();
  return result;
}

} // namespace

void CFrontEnd::InstallEngineHooks()
{
  using enum XK::EngineHook;
  if (XK::xk_Engine_GetHook(DrawList) != DrawListThenMovie)
    g_drawListBeforeMovie = XK::xk_Engine_GetHook(DrawList);
  XK::xk_Engine_SetHook(DrawList, DrawListThenMovie);
}

bool CFrontEnd::IsMovieRunning()
{
  return XK::xk_Movie_GetStatus() == XK::kMovieStatusPlaying;
}
