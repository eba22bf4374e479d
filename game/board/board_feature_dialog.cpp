// The choice of the next special zoom: the tutorial's opening zoom, the feature dialog of a
// captured feature country, or the first pending feature event in a fixed priority.
#include "game/board/gfx_board.h"

#include "game/board/board_feature_local.h"
#include "game/board/gfx_in_game_camera.h"
#include "game/rules/board.h"
#include "game/rules/game.h"
#include "game/rules/game_session.h"
#include "game/rules/in_game_player.h"
#include "game/rules/turn_state.h"

namespace {

// Feature dialog ids of a captured feature country.
enum : int {
  CHOICE_DIALOG_BARRACKS = 2, CHOICE_DIALOG_CITIES = 4, CHOICE_DIALOG_CRYPTS = 6, CHOICE_DIALOG_SOLAR = 10, CHOICE_DIALOG_PRE_DAM = 11, CHOICE_DIALOG_PRE_MINE = 12,
  CHOICE_DIALOG_PRE_CRYPT = 13, CHOICE_DIALOG_PRE_TEMPLE = 14, CHOICE_DIALOG_PRE_GEOTHERMAL = 15, CHOICE_DIALOG_PRE_CITY = 16,
};
constexpr int kChoiceObjectiveCities = 10;

// The dialog a captured country of that feature kind offers, 0 for none.
int ChoiceCaptureDialog(int kind, const CInGamePlayer& player, const CBoard& board, const CGame* game)
{
  switch (kind) {
  case 1: return CHOICE_DIALOG_BARRACKS;
  case 2: return board.CountPlayerCrypts(player.GetIndex()) == 3 ? CHOICE_DIALOG_CRYPTS : CHOICE_DIALOG_PRE_CRYPT;
  case 4: return CHOICE_DIALOG_PRE_MINE;
  case 5: return CHOICE_DIALOG_SOLAR;
  case 6: return CHOICE_DIALOG_PRE_GEOTHERMAL;
  case 10: return CHOICE_DIALOG_PRE_DAM;
  case 13:
    return board.CountPlayerCities(player.GetIndex()) == xk_Board_ObjectiveNumber(game, kChoiceObjectiveCities) ? CHOICE_DIALOG_PRE_CITY
                                                                                                          : CHOICE_DIALOG_CITIES;
  case 14: return CHOICE_DIALOG_PRE_TEMPLE;
  default: return 0;
  }
}

} // namespace

void CGFX_Board::ChooseFeatureDialog()
{
  CGame* game = CurrentGame();
  CInGamePlayer* player = CurrentPlayer();
  CBoard* board = GetRulesBoard();
  if (!game || !player || !board)
    return;
  const int turn = player->GetTurnState();
  const bool tutorial = game->GetSession() && game->GetSession()->tutorial;
  if (tutorial && game->GetRoundNumber() == 0 && turn == TURNSTATE_REINFORCE && !tutorialZoomShown) {
    tutorialZoomShown = true;
    specialZoomSequence = kZoomTutorial;
    return;
  }
  const bool zoomActive = m_camera && m_camera->specialZoom;
  auto showState = [&](int first, int second) {
    const bool pending = specialZoomEvents[first] || specialZoomEvents[second];
    if (pending && zoomActive)
      ResetSelection(true);
    if (!pending)
      game->AdvanceTurnState(player);
    return !pending;
  };
  if (turn == TURNSTATE_SHOW_MINE && showState(kZoomMine, kZoomGeothermal))
    return;
  if (turn == TURNSTATE_SHOW_DAM && showState(kZoomDam1, kZoomDam2))
    return;
  if (turn == TURNSTATE_OBJECTIVE_EARNED_ANIM || turn == TURNSTATE_MOVE_AFTER_ATTACK)
    return;
  featureDialog = 0;
  zoomText = 0;

  const CCountry* captured = player->HasSelectedCountry() ? GetCountryAtRef(player->GetSelectedCountry())
                                                         : lastSelectedCountryData;
  // The news is the local human's: a computer's capture (the tutorial's too) never holds its
  // turn for a click, and the text speaks to the player reading it ("your cities").
  if (!game->IsNetworkGame() && captureDialogPending && captured && player->IsLocalHuman() && turn == TURNSTATE_ATTACK) {
    const int dialog = ChoiceCaptureDialog(GetCountryFeature(captured->GetContinentIndex(), captured->GetIndex()), *player, *board, game);
    if (dialog != 0) {
      featureDialog = dialog;
      player->SetTurnState(TURNSTATE_NO_ZOOM_DIALOG);
      game->RefreshMenus();
      return;
    }
  }
  captureDialogPending = false;

  static constexpr int kPriority[] = {kZoomFlood,        kZoomDam1,        kZoomDam2,          kZoomEruption,
                                      kZoomVolcano,      kZoomEarthTemple, kZoomFireTemple,    kZoomWaterTemple,
                                      kZoomTempleControl, kZoomTempleConvert, kZoomBarracks,    kZoomCrypt,
                                      kZoomSolar,        kZoomMine,        kZoomGeothermal,    kZoomCities,
                                      kZoomCountry,      kZoomSecondCountry, kZoomAirfield};
  for (int sequence : kPriority) {
    if (specialZoomEvents[sequence]) {
      specialZoomSequence = sequence;
      return;
    }
  }
}
