// The in-game exit handler: whatever ends or interrupts a game records an exit reason, and
// the main loop calls CHalden::ProcessExitReason on each loaded pass until the handler clears
// it. Each pass either returns early (something must finish first: a save prompt, open
// dialogs, the network ending its game, a failed profile save) or finishes: it shows the
// message, chooses the front-end screen and moves the application to the start screen, the
// menus or quit.
#include "game/app/halden.h"

#include "game/state/exit_network.h"
#include "game/state/front_end.h"
#include "game/session/player_session_manager.h"
#include "game/session/session_services.h"
#include "game/board/gfx.h"
#include "game/board/gfx_board_pc.h"
#include "game/rules/game.h"
#include "game/rules/in_game_player.h"

#include "engine/foundation/log/log.h"

#include <string>

namespace {

enum EReturnScreen { RETURN_MAIN = 1, RETURN_CAREER_NEW = 2, RETURN_CLASSIC_NEW = 3, RETURN_MULTIPLAYER = 4, RETURN_RELOAD_CAMPAIGN = 6 };

// Why a network game ended with no winner, for its players: nil for the other ends. (A game
// left by its last other human ends for the one who stays, who was told who left; the record
// counts it as that player's game played to its end.)
const char* NoWinnerMessage(int reason)
{
  switch (reason) {
  case kExitSessionClosed:
  case kExitHostEnded:
    return "NET_GAME_CLOSED_UNDECIDED";
  default:
    return nullptr;
  }
}

bool IsGameEndReason(int reason)
{
  return reason == kExitGameWon || reason == kExitRoundLimit || reason == kExitLastPlayer || reason == kExitSessionClosed ||
         reason == kExitNoOtherHuman;
}

// Leaving a game offline (quitting it, abandoning it, the program closed) ends it without a
// winner: it is recorded as the game's own end records it, a game played and lost, as its map
// played, its loss on that map and its battles already are. A game saved and quit goes on
// later, and its resumed game's end records it.
bool IsLeaveReason(int reason)
{
  return reason == kExitInvite || reason == kExitQuit || reason == kExitAbandonClassic;
}

} // namespace

void CHalden::RequestLeaveGame()
{
  m_mayLeave[0] = true;
}

bool CHalden::IsExitHeldBack(int reason) const
{
  // Nothing queued for a host that is lost will be acknowledged: that exit waits on none of it.
  const bool queued = m_exitNetwork->HasQueuedMessages() && !IsLeaveNow() && reason != kExitMigrationEnded &&
                      reason != kExitMigrationCancelled && reason != kExitConnectionLost;
  return queued || GetAppState() == kAppWaitGameBuilt || !IsLoaded() || m_exitNetwork->IsHostMigrating();
}

void CHalden::LeaveForInvitation()
{
  SetExitReason(kExitInvite);
  m_leavingForInvitation = GetExitReason() == kExitInvite;
}

bool CHalden::KeepsGameForInvitation(int* reason)
{
  if (*reason == kExitQuit || !m_game)
    return false;
  // An invitation given up before its game was left (its game gone before the join, the
  // question closed unanswered) ends nothing: no leave is recorded, no save deleted.
  if (m_leavingForInvitation && !m_exitNetwork->IsAcceptingInvitation()) {
    m_leavingForInvitation = false;
    if (*reason == kExitInvite)
      ClearExitReason();
    return *reason == kExitInvite;
  }
  if (!m_exitNetwork->IsAcceptingInvitation() || m_savePromptAsked || !m_game->HasStarted() || m_game->IsFinished())
    return false;
  switch (m_frontEnd->AskSaveGamePrompt()) {
  case IFrontEnd::SavePromptAnswer::Open:
    return true;
  case IFrontEnd::SavePromptAnswer::Unanswered:
    m_exitNetwork->DeclineInvitation();
    m_leavingForInvitation = false;
    ClearExitReason();
    return true;
  case IFrontEnd::SavePromptAnswer::Saved:
    // Written as "save_and_quit" writes: the game goes on later from that save, which its end
    // here must neither delete nor count as a loss.
    ClearExitReason();
    SetExitReason(kExitSaveAndQuit);
    *reason = GetExitReason();
    break;
  case IFrontEnd::SavePromptAnswer::NotSaved:
    break;
  }
  m_savePromptAsked = true;
  return false;
}

void CHalden::ProcessExitReason()
{
  int reason = GetExitReason();
  if (IsExitHeldBack(reason))
    return;
  const bool online = IsOnlineSessionAvailable();
  const int state = GetAppState();
  if (state == kAppInGame || state == kAppPaused) {
    if (KeepsGameForInvitation(&reason))
      return;
    SetAppState(kAppGameOver);
    RefreshMenus();
    // A game that ends undecided says why (a decided one names its winner).
    if (m_game && m_game->HasStarted() && !m_game->GetWinner() && NoWinnerMessage(reason))
      m_frontEnd->ShowMessage(NoWinnerMessage(reason));
    if (online || IsGameEndReason(reason) || (IsLeaveReason(reason) && m_game && m_game->HasStarted()))
      RunExitStep(m_hooks.recordResults, reason);
    // The winner's look stays on the board behind the game-over screen.
    if (m_game && m_game->GetWinner() && m_gfx && m_gfx->GetBoard())
      m_gfx->GetBoard()->SetWinnerEffect(m_game->GetWinner());
  }
  // The local players of a hot-seat game took turns at the controls: the menus go back to the
  // session's main player.
  if (m_game && m_game->IsHotSeat())
    m_frontEnd->SetMainController(m_sessionPlayers.GetMainController());
  if (m_game)
    ShowProfileSaveFailure();
  std::string message;
  if (!HandleExitReason(reason, online, &message))
    return;
  FinishExit(reason, message);
}

void CHalden::ShowProfileSaveFailure()
{
  const XK::CPlayerProfile* profile = m_profiles.GetActiveProfile();
  if (!profile || profile->saves.saveOk || m_profileSaveFailedShown || !m_game->FindLocalHumanPlayer())
    return;
  m_profileSaveFailedShown = true;
  m_frontEnd->CallMenuFunction("profile_save_failed");
}

void CHalden::StoreGameRecord()
{
  if (!m_game || m_gameRecordStored)
    return;
  m_gameRecordStored = true;
  for (int i = 0; i < XK::CPlayerProfileManager::kProfileCount; ++i) {
    XK::CPlayerProfile* profile = m_profiles.GetProfile(i);
    if (!profile)
      continue;
    const ISeatProfile* view = m_sessionPlayers.GetProfileView(profile);
    for (const CInGamePlayer* player : m_game->GetPlayers())
      if (player->GetSessionProfile() == view) {
        const XK::CProfileData& data = profile->data;
        xk_Log_Printf("RECORD: profile %d: played %d won %d lost %d, maps played 0x%x won 0x%x\n", i, data.gamesPlayed,
                      data.gamesWon, data.gamesLost, data.mapsPlayed, data.mapsWon);
        m_profiles.SaveProfile(*profile);
        break;
      }
  }
}

void CHalden::RunExitStep(const std::function<void(CHalden&, int)>& step, int reason)
{
  if (step)
    step(*this, reason);
}

// The game ends itself with the reason when it is still running (past or in its opening).
void CHalden::EndRunningGame(int reason)
{
  if (m_game && !m_game->IsFinished() && (m_game->HasStarted() || m_game->GetGameState() == GAMESTATE_OPENING_ANIMATIONS))
    m_game->EndGame(reason);
}

bool CHalden::MayLeave() const
{
  return m_mayLeave[0] || m_mayLeave[1] || m_exitNetwork->IsAcceptingInvitation();
}

bool CHalden::HandleExitReason(int reason, bool online, std::string* message)
{
  IExitNetwork& net = *m_exitNetwork;
  const bool career = m_game && m_game->IsCareerMission();
  switch (reason) {
  case kExitGameWon:
  case kExitRoundLimit:
  case kExitLastPlayer:
  case kExitSessionClosed:
  case kExitNoOtherHuman:
    m_returnScreen = online ? RETURN_MAIN : career ? (m_reloadCampaign ? RETURN_RELOAD_CAMPAIGN : RETURN_CAREER_NEW) : RETURN_MAIN;
    // A network game's end too: its players who stay to the end never quit it, so nothing else
    // would record their scores (one who left recorded them then; the game records once).
    RunExitStep(m_hooks.recordEndStatistics, reason);
    if (net.IsInGamePeriod() && net.IsHost())
      net.EndNetworkGame(reason);
    if (net.IsInGamePeriod() || net.IsWaitingForHostEnd())
      return false;
    if (m_game && !m_game->HasStarted() && GetAppState() == kAppWaitBeginPlay) {
      m_mayLeave[0] = true;
      if (net.IsHost()) {
        m_frontEnd->DestroyAllDialogs();
        *message = "NET_HOST_SESSION_LOST";
      }
      m_returnScreen = online ? RETURN_MAIN : career ? RETURN_CAREER_NEW : RETURN_MAIN;
      return true;
    }
    if (!m_game || !m_game->HasStarted())
      m_mayLeave[0] = true;
    EndRunningGame(reason);
    return MayLeave();
  case kExitInvite:
  case kExitQuit:
  case kExitSaveAndQuit:
  case kExitAbandonClassic:
    if (!online)
      RunExitStep(m_hooks.recordEndStatistics, reason);
    if (net.IsHost() && net.CountOtherActivePlayers() <= 1) {
      if (net.IsInGamePeriod()) {
        net.ClearHostMigrationOptions();
        net.EndNetworkGame(reason);
      }
      if (net.IsInGamePeriod() || net.IsWaitingForHostEnd())
        return false;
    }
    // A game whose period ended waits for its end to be handled; a quit does not wait for the
    // player's leave of the end screen, which a closed window or a stop signal never gives.
    if (reason != kExitQuit && net.IsGamePeriodEnded() && !net.HasHostMigrationOption())
      return false;
    if (online) {
      net.QuitGame();
      if (net.GetConnectionState() != 3)
        net.RequestDisconnect();
      return false;
    }
    m_returnScreen = reason == kExitAbandonClassic ? RETURN_CLASSIC_NEW : RETURN_MAIN;
    return true;
  case kExitHostEnded:
  case kExitConnectionLost:
  case kExitMigrationEnded:
    if (m_game && !m_game->IsNetworkGame())
      RunExitStep(m_hooks.recordEndStatistics, reason);
    if (online) {
      net.QuitGame();
      net.RequestDisconnect();
      return false;
    }
    return LeaveLostGame(reason, reason != kExitMigrationEnded ? "NET_LOST_SESSION" : nullptr);
  case kExitOwnPlayerRemoved:
    if (online) {
      net.RequestDisconnect();
      m_returnScreen = RETURN_MAIN;
      return false;
    }
    // Dropped by the others for silence: told over the end screen, as a lost connection is; its
    // end-of-game scores go to the boards as a leave's do.
    if (net.WasDroppedByOthers()) {
      RunExitStep(m_hooks.recordEndStatistics, reason);
      return LeaveLostGame(reason, "NET_DROPPED_FROM_GAME");
    }
    m_frontEnd->DestroyAllDialogs();
    *message = "NET_KICKED_FROM_GAME";
    return true;
  case kExitMigrationCancelled:
    if (online) {
      net.RequestDisconnect();
      return false;
    }
    if (m_frontEnd->GetHudDialogCount() != 0)
      return false;
    m_returnScreen = RETURN_MAIN;
    return true;
  case kExitPlayerCreateFailed:
  case kExitHostBadFaction:
    if (online)
      net.RequestDisconnect();
    m_returnScreen = RETURN_MULTIPLAYER;
    *message = reason == kExitHostBadFaction ? "NET_HOST_BAD_FACTION" : "NET_GAME_FULL";
    return true;
  default:
    return true;
  }
}

bool CHalden::LeaveLostGame(int reason, const char* text)
{
  if (m_frontEnd->GetHudDialogCount() != 0)
    return false;
  m_returnScreen = RETURN_MAIN;
  if (!IsLostSessionMessageShown() && text) {
    SetLostSessionMessageShown(true);
    m_frontEnd->ShowMessage(text);
  }
  EndRunningGame(reason);
  if (!m_game || GetAppState() == kAppWaitBeginPlay || !m_game->HasStarted())
    m_mayLeave[0] = true;
  return MayLeave();
}

void CHalden::FinishExit(int reason, const std::string& message)
{
  IExitNetwork& net = *m_exitNetwork;
  if (GetAppState() == kAppFrontEnd && !m_game) {
    if (net.GetConnectionState() != 3)
      net.RequestDisconnect();
    if (reason == kExitQuit)
      SetAppState(kAppQuit);
    ClearExitReason();
    SetLostSessionMessageShown(false);
    if (!message.empty())
      m_frontEnd->ShowMessage(message.c_str());
    return;
  }
  if (m_game && !m_game->IsFinished())
    m_game->EndGame(reason);
  StoreGameRecord();
  // The game's record is the last write of the game's progress (after a Save and quit, its play
  // time): its failure is told too.
  if (m_game)
    ShowProfileSaveFailure();
  // A failed profile save holds the exit until the user chooses to go on without saving, and
  // the exit waits for the profile's save indicator to go.
  if ((m_game && m_profileSaveFailedShown) || m_profiles.IsSaveIndicatorShown())
    return;
  if (m_game) {
    const CInGamePlayer* winner = m_game->GetWinner();
    xk_Log_Printf("GAME: the game ended; player %d won\n", winner ? winner->GetIndex() : -1);
  }
  if (!message.empty())
    m_frontEnd->ShowMessage(message.c_str());
  SetAppState(reason == kExitQuit ? kAppQuit : kAppStartScreen);
  ClearExitReason();
  SetLostSessionMessageShown(false);
  net.RequestDisconnect();
  m_sessionPlayers.Clear();
}
