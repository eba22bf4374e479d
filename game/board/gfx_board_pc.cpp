#include "game/board/gfx_board_pc.h"

#include "engine/foundation/time/clock.h"
#include "engine/images/image.h"
#include "engine/render/viewport.h"
#include "engine/scene/lump.h"
#include "game/state/app_state.h"
#include "game/state/application.h"
#include "game/board/board_feature_markers.h"
#include "game/board/board_ambience.h"
#include "game/board/board_asset_names.h"
#include "game/board/board_camera_driver.h"
#include "game/board/gfx.h"
#include "game/board/gfx_board_local.h"
#include "game/board/gfx_in_game_camera.h"
#include "game/rules/board.h"
#include "game/rules/game.h"
#include "game/rules/game_session.h"
#include "game/session/game_session_callback.h"

#include <string>

namespace {

// Indices into kBoardHudImages.
constexpr size_t kCapitalImage = 2;
constexpr size_t kButtonImage = 9;
constexpr size_t kTroopIconImage = 11;

} // namespace

CGFX_Board_PC::CGFX_Board_PC(IApplication* application) : CGFX_Board(application) {}

CGFX_Board_PC::~CGFX_Board_PC()
{
  if (troopNumberTexture)
    xk_Image_Release(troopNumberTexture);
  xk_Board_Ambience().StopAll();
  // The dice first: their lumps hang under the dice root while they are on the table.
  dice.reset();
  BoardReleaseLump(&diceRoot);
  BoardReleaseLump(&diceTrailRoot);
}

void CGFX_Board_PC::Init(CGFX* graphics)
{
  gfx = graphics;
  for (size_t i = 0; i < std::size(kBoardWinEffects); ++i)
    playerWinEffects[i] = BoardLoadScene(kBoardWinEffects[i], "a win effect");
  LoadHudImages();
  xk_Board_Ambience().Reset();
  floodTimer = 0.0f;
  eruptionTimer = 0.0f;
  hoverContinent = -1;
  hoverCountry = -1;
}

void CGFX_Board_PC::LoadHudImages()
{
  hudImages.clear();
  if (!gfx)
    return;
  for (const char* name : kBoardHudImages)
    hudImages.push_back(gfx->LoadTexture(name));
  // Classic games have their own set of troop icons.
  const bool classic = app && app->GetGameSession().GetGameType() == GAMETYPE_CLASSIC;
  for (int i = 1; i <= kTroopIcons; ++i)
    hudImages.push_back(gfx->LoadTexture(xk_Board_TroopIconName(i, classic).c_str()));
  for (int i = 1; i <= kTroopIcons; ++i)
    hudImages.push_back(gfx->LoadTexture(xk_Board_ButtonName(i).c_str()));
  troopNumberTexture = xk_Image_LoadByName(kBoardTroopNumberTexture);
  if (!troopNumberTexture)
    gfx->ReportMissingTexture(kBoardTroopNumberTexture);
  // The label pass's images: the capital, troop icon 0 and button 0, then icons and buttons 1-10.
  capitalIcon = hudImages[kCapitalImage];
  troopIcons[0] = hudImages[kTroopIconImage];
  playerButtons[0] = hudImages[kButtonImage];
  for (int i = 1; i <= kTroopIcons; ++i) {
    troopIcons[i] = hudImages[std::size(kBoardHudImages) + size_t(i) - 1];
    playerButtons[i] = hudImages[std::size(kBoardHudImages) + kTroopIcons + size_t(i) - 1];
  }
}

bool CGFX_Board_PC::LoadBoard(CGame* game, const char* boardFile)
{
  if (LoadMap(game, boardFile) != BOARD_LOAD_OK)
    return false;
  if (game) {
    const CBoard& board = game->GetBoard();
    for (int c = 0; c < board.GetNumContinents(); ++c)
      AddContinentImage(board.GetContinent(c).GetNameId().c_str());
  }
  if (app)
    LoadDice(app->GetFactions(), app->GetGameSession().GetGameType() == GAMETYPE_CLASSIC);
  return true;
}

void CGFX_Board_PC::UpdateFrame(CBoard*)
{
  XK::Viewport* viewport = GetViewport();
  if (!mapModel || !viewport || !viewport->scene)
    return;
  // First child, so the board draws before anything else the scene root holds.
  if (viewport->scene->firstChild != mapModel)
    XK::Lump_AttachToParent(mapModel, viewport->scene);
  UpdateOpeningSweep();
  UpdateAmbientSound();
  UpdateDiceAnimation();
  if (sweepProgress >= 1.0f)
    UpdateAfterSweep();
  MoveLightsWithCamera();
}

void CGFX_Board_PC::UpdateAfterSweep()
{
  CGFX_InGameCamera* camera = GetCamera();
  if (boardReady) {
    UpdateCamera();
    UpdateHover();
    // Map features: the feature set, the feature count and the special zooms.
    if (featureMarkers)
      featureMarkers->Update(CurrentGame());
    UpdateFeatureModels();
    UpdateWrapCopiesShown();
    RecentreCountries();
    UpdateFeatureCount();
    UpdateSpecialZoom();
    return;
  }
  SetAllCountriesColour(defaultCountryColour);
  if (!camera)
    return;
  camera->UpdateTransition(kOpeningFlightSpeed, false);
  camera->ApplyToLump();
  if (boardReady) {
    if (app)
      app->RefreshMenus();
    SetPointerPreviousToCurrent();
    if (featureMarkers)
      featureMarkers->Rebuild();
  }
}

void CGFX_Board_PC::MoveLightsWithCamera()
{
  const CGFX_InGameCamera* camera = GetCamera();
  const XK::Lump* cameraLump = camera ? camera->GetCameraLump() : nullptr;
  if (!lights || !cameraLump)
    return;
  for (XK::Lump* lump = lights; lump; lump = XK::Lump_NextInTree(lump, lights))
    if (lump->GetType() == XK::XK_LUMP_TYPE_LIGHT)
      lump->local.t = {cameraLump->local.t.x, 0.0f, 0.0f};
}

int CGFX_Board_PC::Draw(CBoard* board, XK::Font* font)
{
  if (gfx)
    gfx->MakeViewportCurrent();
  // The paused state draws the board but runs no frame step: the ambience is silenced here, or
  // its loops would play on under the pause menu.
  if (app && app->GetAppState() == kAppPaused)
    UpdateAmbientSound();
  if (sweepProgress >= 1.0f) {
    DrawCountryLabels(board, font);
    if (boardReady)
      UpdateCountryLooks();
  }
  DrawSpreads();
  // Map-feature overlays: the link check (a debugging aid) and the overview's continent labels.
  CheckLinks();
  DrawContinentLabels();
  // Last of the board's 2D: the dice stand over every label while they are on the table.
  DrawDiceAboveLabels();
  return 0;
}

void CGFX_Board_PC::UpdateAmbientSound()
{
  CAmbienceView view;
  const CGFX_InGameCamera* camera = GetCamera();
  view.currentPlayerHuman = IsCurrentPlayerHuman();
  view.turnState = GetCurrentTurnState();
  view.cameraState = GetCameraState();
  if (camera) {
    view.cameraZoomingIn = camera->IsZoomingIn();
    view.cameraZoomingOut = camera->IsZoomingOut();
    view.zoomProgress = camera->GetProgress();
  }
  const bool paused = app && app->GetAppState() == kAppPaused;
  xk_Board_Ambience().Update(paused, XK::xk_Time_PrevFrameSeconds(), view);
}
