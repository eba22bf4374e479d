// The HUD's dialog flow: the pause of the board while a dialog is open, view controls, the
// opening's end, the end of a game with its delay, and the rows the scripts call for effects
// this program does not have (they take their arguments and do nothing).
#include "game/hud/gfx_dialog.h"

#include "engine/foundation/log/log.h"
#include "game/hud/gfx_dialog_local.h"
#include "game/hud/hud_app.h"
#include "game/rules/game.h"

namespace {
// The confirmation dialog's buttons (script table "dialog_btn").
constexpr int kDialogOk = 4096;
constexpr int kDialogCancel = 8192;
// Game seconds the game-over screen waits after the game's end.
constexpr float kEndGameDelay = 2.6f;
} // namespace

int CGFX_Dialog::dialog_event(IStack& stream)
{
  const int button = HudRow::PopInt(stream);
  if (button == kDialogOk)
    xk_Log_Printf("Y/N - OK Pressed\n");
  else if (button == kDialogCancel)
    xk_Log_Printf("Y/N - Cancel Pressed\n");
  return 0;
}

// The program draws its HUD panels from the scripts alone: these rows have nothing to do.
int CGFX_Dialog::close(IStack&) { return 0; }
int CGFX_Dialog::show_top_hud(IStack&) { return 0; }
int CGFX_Dialog::hide_top_hud(IStack&) { return 0; }
int CGFX_Dialog::show_bottom_hud(IStack&) { return 0; }
int CGFX_Dialog::hide_bottom_hud(IStack&) { return 0; }
int CGFX_Dialog::stop_start_button_pause(IStack&) { return 0; }

// There are no online player cards to show; the id is taken so the call stays valid.
int CGFX_Dialog::show_gamer_card_in_game(IStack& stream)
{
  HudRow::PopInt(stream);
  return 0;
}

int CGFX_Dialog::show_player_review_in_game(IStack& stream)
{
  HudRow::PopInt(stream);
  return 0;
}

int CGFX_Dialog::hide_ingame_buttons(IStack& stream)
{
  HudRow::PopFlag(stream);
  return 0;
}

// --- map pause

int CGFX_Dialog::start_map_pause(IStack&)
{
  LockBoardInput(true);
  Board().SetSelectionPause();
  return 0;
}

int CGFX_Dialog::stop_map_pause(IStack&)
{
  if (!m_game || Board().GetFeatureDialog() != 0) return 0;
  if (Board().GetCameraState() != HudRow::kCameraZoomingToCountry) LockBoardInput(false);
  Board().ClearSelectionPause();
  return 0;
}

int CGFX_Dialog::just_pause_selection(IStack&)
{
  if (Board().GetCameraState() != HudRow::kCameraZoomingToCountry && Board().GetFeatureDialog() == 0) LockBoardInput(false);
  Board().SetSelectionPause();
  return 0;
}

int CGFX_Dialog::finished_opening(IStack&)
{
  LockBoardInput(false);
  if (m_game && m_game->GetGameState() == GAMESTATE_OPENING_ANIMATIONS) m_game->BeginSetup(false);
  return 0;
}

// --- view controls

int CGFX_Dialog::draw_debug_arrows(IStack&)
{
  Board().ToggleLinkOverlay();
  return 0;
}

int CGFX_Dialog::enable_wrapping_debug_arrows(IStack&)
{
  Board().ToggleLongLinks();
  return 0;
}

int CGFX_Dialog::draw_map_info(IStack& stream)
{
  IHudBoard& board = Board();
  if (board.GetCameraState() == HudRow::kCameraResting) {
    board.SetOverviewHeld(!board.IsOverviewHeld());
    if (board.IsOverviewHeld()) board.ZoomOut();
  }
  return HudRow::PushFlag(stream, board.IsOverviewHeld());
}

int CGFX_Dialog::ZoomOnCountry(IStack& stream, EHudZoom kind)
{
  const int continent = HudRow::PopInt(stream);
  const int country = HudRow::PopInt(stream);
  Board().SetSpecialZoom(kind, {continent, country}, true);
  if (m_game) m_game->GetBoardViewService().ChooseFeatureDialog();
  return 0;
}

int CGFX_Dialog::zoom_on_country(IStack& s) { return ZoomOnCountry(s, EHudZoom::Country); }
int CGFX_Dialog::zoom_on_capital(IStack& s) { return ZoomOnCountry(s, EHudZoom::Capital); }

int CGFX_Dialog::exit_country_zoom(IStack&)
{
  Board().SetSpecialZoom(EHudZoom::Country, {}, false);
  return 0;
}

int CGFX_Dialog::exit_capital_zoom(IStack&)
{
  Board().SetSpecialZoom(EHudZoom::Capital, {}, false);
  return 0;
}

int CGFX_Dialog::set_tutorial_drafting_ended(IStack&)
{
  if (m_game) Board().EndTutorialZoom();
  return 0;
}

int CGFX_Dialog::set_music_volume(IStack& stream)
{
  float volume = 0.0f, seconds = 0.0f;
  stream.PopScalar(volume);
  stream.PopScalar(seconds);
  if (m_game && m_app) m_app->FadeMusicVolume(volume, seconds);
  return 0;
}

// --- the end of the game

int CGFX_Dialog::waited_end_game_delay(IStack& stream)
{
  return HudRow::PushFlag(stream, m_game && m_game->GetGameTime() > m_game->GetEndTime() + kEndGameDelay);
}

int CGFX_Dialog::set_can_end_game_now(IStack&)
{
  if (m_game) m_game->SetCanEndGameNow(true);
  return 0;
}

int CGFX_Dialog::end_game(IStack&)
{
  LockBoardInput(true);
  if (m_app) m_app->EnterGameOver();
  return 0;
}

int CGFX_Dialog::game_over_dialog_button_pressed(IStack&)
{
  LockBoardInput(true);
  if (!m_app) return 0;
  m_app->RequestLeaveGame();
  m_app->SetContinueCampaign(false);
  return 0;
}

int CGFX_Dialog::next_campaign_dialog_button_pressed(IStack&)
{
  LockBoardInput(true);
  if (!m_app) return 0;
  m_app->RequestNextMission();
  m_app->SetContinueCampaign(true);
  return 0;
}
