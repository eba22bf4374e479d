#include "game/hud/hud_board.h"

#include "engine/render/viewport.h"
#include "game/board/gfx.h"
#include "game/board/gfx_board_pc.h"
#include "game/board/gfx_in_game_camera.h"

namespace {
// The HUD scripts lay out their panels on a screen 1280 wide.
constexpr float kHudScreenWidth = 1280.0f;
// Where the board reports a label it has no position for.
constexpr float kNoLabel = -50.0f;
} // namespace

CGFX_Board_PC* CGfxHudBoard::View() const { return m_gfx ? m_gfx->GetBoard() : nullptr; }

CCountryRef CGfxHudBoard::GetSelectedCountry() const
{
  const CGFX_Board_PC* board = View();
  if (!board) return {};
  return {board->selectedContinent, board->selectedCountry};
}

// The board view remembers only its current selection.
CCountryRef CGfxHudBoard::GetLastSelectedCountry() const { return GetSelectedCountry(); }

bool CGfxHudBoard::IsBoardReady() const
{
  const CGFX_Board_PC* board = View();
  return board && board->boardReady;
}

void CGfxHudBoard::ClearSelection()
{
  CGFX_Board_PC* board = View();
  if (!board) return;
  board->selectedContinent = -1;
  board->selectedCountry = -1;
}

void CGfxHudBoard::HideArrows()
{
  if (CGFX_Board_PC* board = View()) board->arrowsHidden = true;
}

bool CGfxHudBoard::IsBoardInputLocked() const
{
  const CGFX_Board_PC* board = View();
  return board && board->IsBoardInputLocked();
}

int CGfxHudBoard::GetCameraState() const
{
  const CGFX_Board_PC* board = View();
  return board ? board->GetCameraState() : 1;
}

bool CGfxHudBoard::IsCameraSettled() const
{
  const CGFX_Board_PC* board = View();
  const CGFX_InGameCamera* camera = board ? board->GetCamera() : nullptr;
  return !camera || camera->GetProgress() == 1.0f;
}

bool CGfxHudBoard::IsOverviewHeld() const
{
  const CGFX_Board_PC* board = View();
  return board && board->overviewHeld;
}

void CGfxHudBoard::SetOverviewHeld(bool held)
{
  if (CGFX_Board_PC* board = View()) board->overviewHeld = held;
}

void CGfxHudBoard::ZoomOut()
{
  if (CGFX_Board_PC* board = View()) board->ZoomOut();
}

void CGfxHudBoard::ToggleLinkOverlay()
{
  if (CGFX_Board_PC* board = View()) board->showLinkOverlay = !board->showLinkOverlay;
}

void CGfxHudBoard::ToggleLongLinks()
{
  if (CGFX_Board_PC* board = View()) board->hideLongLinks = !board->hideLongLinks;
}

CCountryRef CGfxHudBoard::GetDragSource() const
{
  const CGFX_Board_PC* board = View();
  return board ? board->dragSource : CCountryRef{};
}

bool CGfxHudBoard::IsTargetConfirmed() const
{
  const CGFX_Board_PC* board = View();
  return board && board->targetConfirmed;
}

bool CGfxHudBoard::IsDragArmed() const
{
  const CGFX_Board_PC* board = View();
  return board && board->dragArmed;
}

int CGfxHudBoard::GetContinentCount() const
{
  const CGFX_Board_PC* board = View();
  return board ? board->continentCount : 0;
}

// The board view keeps no label positions yet: every label reads as "none".
void CGfxHudBoard::GetLabelPixels(EHudLabel, float* x, float* y) const
{
  *x = kNoLabel;
  *y = kNoLabel;
}

HudPoint CGfxHudBoard::ToHudPoint(float x, float y) const
{
  const XK::Viewport* viewport = m_gfx ? m_gfx->GetViewport() : nullptr;
  if (!viewport || viewport->width <= 0) return {static_cast<int>(x), static_cast<int>(y)};
  const float scale = kHudScreenWidth / static_cast<float>(viewport->width);
  return {static_cast<int>((x - static_cast<float>(m_gfx->GetScreenCentreX())) * scale),
          static_cast<int>((y - static_cast<float>(m_gfx->GetScreenCentreY())) * scale)};
}
