// The board's camera: built at the map load, driven once per frame, and the board's answers to
// what the camera and its driver ask of it.

#include "game/board/gfx_board.h"

#include <algorithm>

#include "engine/render/viewport.h"
#include "engine/scene/lump.h"
#include "game/state/app_state.h"
#include "game/sound/game_sound.h"
#include "game/state/application.h"
#include "game/board/board_camera_driver.h"
#include "game/board/board_input.h"
#include "game/board/camera_clock.h"
#include "game/board/gfx.h"
#include "game/board/gfx_board_local.h"
#include "game/board/gfx_in_game_camera.h"
#include "game/rules/board.h"
#include "game/rules/game.h"
#include "game/rules/game_session.h"
#include "game/rules/in_game_player.h"
#include "game/rules/turn_state.h"

void CGFX_Board::SetUpCamera(XK::ScriptFile* file)
{
  XK::Viewport* viewport = GetViewport();
  m_cameraDriver.reset();
  m_camera = std::make_unique<CGFX_InGameCamera>();
  m_camera->Init(viewport, file, this, m_cameraClock);
  m_cameraDriver = std::make_unique<CBoardCameraDriver>(m_camera.get(), this, m_cameraClock);
  homeTargetX = m_camera->GetSettings().centreX;
  FitOverviewBesideHud();
}

void CGFX_Board::UpdateCamera()
{
  UpdateAttackFraming();
  if (m_cameraDriver)
    m_cameraDriver->UpdateCamera();
  // After the driver: a turn's start flies to the overview first.
  UpdateTipFraming();
}

void CGFX_Board::UpdateAttackFraming()
{
  // A button held, or let go a moment ago: the view holds still until the player's hand does.
  constexpr float kClickQuiet = 0.5f;
  sinceButton += Clock()->FrameSeconds();
  if (leftHeld || panHeld)
    sinceButton = 0.0f;
  if (attackFramingDelay <= 0.0f)
    return;
  attackFramingDelay = std::max(attackFramingDelay - Clock()->FrameSeconds(), sinceButton < kClickQuiet ? 1e-3f : 0.0f);
  const CInGamePlayer* player = CurrentPlayer();
  const CGame* game = CurrentGame();
  const bool choosing = player && player->GetTurnState() == TURNSTATE_ATTACK && player->HasSelectedCountry() &&
                        !(game && game->GetCurrentAttack());
  if (!choosing)
    attackFramingDelay = 0.0f;
  else if (attackFramingDelay <= 0.0f)
    FrameAttackChoice();
}

void CGFX_Board::FrameAttackChoice()
{
  if (!m_camera)
    return;
  m_camera->FrameBox(frameBox, 0.0f, true);
  std::vector<const CGFX_CountryRecord*> framed{focusCountry};
  framed.insert(framed.end(), reachableCountries.begin(), reachableCountries.end());
  KeepFramedLabelsBesideHud(framed);
}

void CGFX_Board::ZoomOut()
{
  if (m_cameraDriver)
    m_cameraDriver->ZoomOut();
}

void CGFX_Board::ZoomStep(bool in)
{
  if (m_cameraDriver)
    m_cameraDriver->ZoomStep(in);
}

void CGFX_Board::ZoomByWheel(float amount)
{
  if (m_cameraDriver)
    m_cameraDriver->ZoomByWheel(amount);
}

void CGFX_Board::ToggleZoom()
{
  if (m_cameraDriver)
    m_cameraDriver->ToggleZoom();
}

const CCameraClock* CGFX_Board::Clock() const { return m_cameraClock ? m_cameraClock : CCameraClock::Engine(); }

CBoardInput& CGFX_Board::Input() const { return m_input ? *m_input : *CBoardInput::Engine(); }

void CGFX_Board::SetCameraState(int state)
{
  if (m_cameraDriver)
    m_cameraDriver->SetCameraState(state);
}

void CGFX_Board::FinishCameraAdjustment()
{
  // A view drawn in on the selection (its attack arrows, its battle) returns to where the
  // player left the camera on the next resting frame, and the wheel and the pan work again.
  if (GetCameraState() >= kCameraStateFraming)
    SetCameraState(kCameraStateHome);
}

int CGFX_Board::GetCameraState() const { return m_cameraDriver ? m_cameraDriver->GetCameraState() : 1; }

bool CGFX_Board::IsZoomedOut() const
{
  if (!m_camera)
    return !zoomedIn;
  return m_camera->IsZoomingOut() || m_camera->GetPosition().y == m_camera->GetZoomedOutHeight();
}

CInGamePlayer* CGFX_Board::CurrentPlayer() const
{
  CGame* game = CurrentGame();
  return game ? game->GetCurrentPlayer() : nullptr;
}

bool CGFX_Board::IsCurrentPlayerLocalHuman() const
{
  const CInGamePlayer* player = CurrentPlayer();
  return player && player->IsLocalHuman();
}

bool CGFX_Board::IsCurrentPlayerHuman() const
{
  const CInGamePlayer* player = CurrentPlayer();
  return player && player->IsHuman();
}

int CGFX_Board::GetCurrentTurnState() const
{
  const CInGamePlayer* player = CurrentPlayer();
  return player ? player->GetTurnState() : TURNSTATE_NONE;
}

int CGFX_Board::GetGameType() const
{
  CGame* game = CurrentGame();
  return game && game->GetSession() ? game->GetSession()->gameType : GAMETYPE_WORLD_CONQUEST;
}

void CGFX_Board::PlayEffect(int effect)
{
  if (XK::CSound* sound = app ? app->GetSound() : nullptr)
    sound->PlayEffect(effect);
}

bool CGFX_Board::IsInGameScreen() const { return app && app->GetAppState() == kAppInGame; }

bool CGFX_Board::IsLocalHumanInMoveState() const
{
  return IsCurrentPlayerLocalHuman() && BoardIsMoveState(GetCurrentTurnState());
}

// The player's pending move, not the board's drag or pulse source: an attack's source outlives
// the attacks there and locked the move step's camera in the attack's framing.
bool CGFX_Board::MoveHasSource() const
{
  const CInGamePlayer* player = CurrentPlayer();
  return player && player->HasMoveSource();
}

bool CGFX_Board::IsPanLocked() const { return boardInputLocked && !IsLocalHumanInMoveState(); }

void CGFX_Board::SetBoardInputLocked(bool locked)
{
  boardInputLocked = locked;
  SetPointerPreviousToCurrent();
}

void CGFX_Board::SetBoardAuxLock(bool locked)
{
  if (!locked || !leftHeld)
    return;
  hudPress = true;
  pressCountry = {-1, -1};
  pressOnSelection = false;
}

bool CGFX_Board::IsBoardInputAllowed() const { return CanZoom(); }

void CGFX_Board::ClearIdleDragArm()
{
  CGame* game = CurrentGame();
  if (!clickCancelled && !targetConfirmed && !arrowsDragged && !(game && game->GetCurrentAttack()))
    dragArmed = false;
}

bool CGFX_Board::PickMapPoint(XK::xkV2 pixel, XK::xkV3* hit)
{
  XK::Viewport* viewport = GetViewport();
  XK::PickRay ray{};
  if (!mapModel || !viewport || !XK::xk_Viewport_PickRay(viewport, pixel.x, pixel.y, &ray))
    return false;
  // The ground between the countries is the background: it answers this pick only.
  if (background)
    XK::Lump_ClearFlagsOnTree(background, XK::XK_LUMP_FLAG_NO_PICK);
  float distance = 0.0f;
  XK::Lump* lump = nullptr;
  const bool found = xk_Board_RayQuery(mapModel, ray, 0, &distance, &lump);
  if (background)
    XK::Lump_SetFlagsOnTree(background, XK::XK_LUMP_FLAG_NO_PICK);
  if (!found || !(distance > 0.0f))
    return false;
  *hit = {ray.origin.x + ray.direction.x * distance, ray.origin.y + ray.direction.y * distance,
          ray.origin.z + ray.direction.z * distance};
  return true;
}

void CGFX_Board::GetMapBounds(float* minX, float* maxX, float* minZ, float* maxZ) const
{
  *minX = mapMinX;
  *maxX = mapMaxX;
  *minZ = mapMinZ;
  *maxZ = mapMaxZ;
}

void CGFX_Board::ClearCountryMarks()
{
  if (CBoard* board = GetRulesBoard())
    board->ClearCountryMarks();
}
