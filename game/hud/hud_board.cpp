/*
 * Turns the HUD's questions and orders into reads, writes and calls on the board view that the
 * graphics root holds at that moment. View() looks the board up anew on each call and the pointer
 * is not kept, so a board that appears or goes between two calls needs no notice here. Without a
 * board, orders are dropped and queries give a resting answer. Label positions take two steps:
 * GetLabelPixels gives board pixels, then ToHudPoint turns them into canvas units from the screen
 * centre, reading the viewport instead of the board.
 */
#include "game/hud/hud_board.h"

#include <algorithm>

#include "engine/render/viewport.h"
#include "game/board/gfx.h"
#include "game/board/gfx_board_pc.h"
#include "game/board/gfx_in_game_camera.h"
#include "game/rules/country.h"

namespace {
// The HUD scripts lay out their panels on the menus' 1280 x 720 canvas, scaled whole into the
// window and centred.
constexpr float kHudScreenWidth = 1280.0f;
constexpr float kHudScreenHeight = 720.0f;
// Where the board reports a label it has no position for.
constexpr float kNoLabel = -50.0f;
} // namespace

// Null both without a graphics root and while the root has no board, so callers need just the one
// test.
CGFX_Board_PC* CGfxHudBoard::View() const { return m_gfx ? m_gfx->GetBoard() : nullptr; }

CCountryRef CGfxHudBoard::GetSelectedCountry() const
{
  const CGFX_Board_PC* board = View();
  if (!board) return {};
  return {board->selectedContinent, board->selectedCountry};
}

CCountryRef CGfxHudBoard::GetLastSelectedCountry() const
{
  const CGFX_Board_PC* board = View();
  const CCountry* last = board ? board->GetLastSelectedCountry() : nullptr;
  // The fallback covers two cases: no board, where GetSelectedCountry answers none, and a board
  // that remembers no earlier country.
  return last ? last->GetRef() : GetSelectedCountry();
}

bool CGfxHudBoard::IsBoardReady() const
{
  const CGFX_Board_PC* board = View();
  return board && board->boardReady;
}

bool CGfxHudBoard::IsFloodPending() const
{
  const CGFX_Board_PC* board = View();
  return board && board->floodPending;
}

bool CGfxHudBoard::IsOpeningSweepDone() const
{
  const CGFX_Board_PC* board = View();
  // No board counts as done, the opposite of IsBoardReady, so a caller waiting for the sweep is
  // not held up when there is nothing to sweep. Progress counts as complete from 1.0 upwards.
  return !board || board->sweepProgress >= 1.0f;
}

int CGfxHudBoard::GetSweepCount() const
{
  const CGFX_Board_PC* board = View();
  return board ? board->sweepCount : 0;
}

void CGfxHudBoard::ClearSelection()
{
  if (CGFX_Board_PC* board = View()) board->ClearSelection();
}

void CGfxHudBoard::HideArrows()
{
  if (CGFX_Board_PC* board = View()) board->HideArrows();
}

void CGfxHudBoard::SetSelectionPause()
{
  // Goes through the board's setter, while ClearSelectionPause writes a single field; the two are
  // not mirror images, so don't swap one form for the other.
  if (CGFX_Board_PC* board = View()) board->SetSelectionPause(true);
}

// The pause byte only: the fresh byte stays, so the next default selection picks the last
// selected country again.
void CGfxHudBoard::ClearSelectionPause()
{
  if (CGFX_Board_PC* board = View()) board->selectionPaused = false;
}

void CGfxHudBoard::Flash(EHudFlash what, int first, int second, bool on)
{
  CGFX_Board_PC* board = View();
  if (!board) return;
  // Each request reads just the arguments it needs: ClearAll ignores all three, and Capitals uses
  // only `on`. There is no default case, so a new EHudFlash value does nothing until it gets a
  // line here.
  switch (what) {
    case EHudFlash::Country: board->SetCountryFlash(first, second, on); break;
    case EHudFlash::ContinentObjective: board->SetContinentFlash(first, on); break;
    case EHudFlash::CountryHighlight: board->SetCountryHighlight(first, second, on); break;
    case EHudFlash::ContinentCountries: board->FlashContinentCountries(first, on); break;
    case EHudFlash::ClearAll: board->ClearFlashes(); break;
    case EHudFlash::GreyOutAll: board->GreyOutAll(on); break;
    case EHudFlash::GreyOutNotOwnedBy: board->GreyOutCountriesNotOwnedBy(first, on); break;
    case EHudFlash::CapitalsOfPlayer: board->FlashCapitalsOfPlayer(first, on); break;
    case EHudFlash::CountriesOfPlayer: board->FlashCountriesOfPlayer(first, on); break;
    case EHudFlash::Capitals: board->FlashCapitalCountries(on); break;
    case EHudFlash::Cities: board->FlashCityCountries(on); break;
    case EHudFlash::Crypts: board->FlashCryptCountries(on); break;
    case EHudFlash::Barracks: board->FlashBarracksCountries(on); break;
    case EHudFlash::MineralMines: board->FlashMineralMineCountries(on); break;
    case EHudFlash::OreMines: board->FlashOreMineCountries(on); break;
    case EHudFlash::Refineries: board->FlashRefineryCountries(on); break;
    case EHudFlash::Dams: board->FlashDamCountries(on); break;
    case EHudFlash::Temples: board->FlashTempleCountries(on); break;
    case EHudFlash::Volcanoes: board->FlashLavaPlainCountries(on); break;
  }
}

int CGfxHudBoard::GetFastAttackMode() const
{
  const CGFX_Board_PC* board = View();
  return board ? board->fastAttackMode : 0;
}

void CGfxHudBoard::ActOnSelectedCountry()
{
  if (CGFX_Board_PC* board = View()) board->ActOnSelectedCountry();
}

void CGfxHudBoard::AddTroops(int troops)
{
  if (CGFX_Board_PC* board = View()) board->AddTroops(troops);
}

void CGfxHudBoard::RemoveTroops(int troops)
{
  if (CGFX_Board_PC* board = View()) board->RemoveTroops(troops);
}

bool CGfxHudBoard::IsBoardInputLocked() const
{
  const CGFX_Board_PC* board = View();
  return board && board->IsBoardInputLocked();
}

int CGfxHudBoard::GetCameraState() const
{
  const CGFX_Board_PC* board = View();
  // 1 is the resting state, so without a board nothing waits for a zoom to end.
  return board ? board->GetCameraState() : 1;
}

int CGfxHudBoard::GetFeatureDialog() const
{
  const CGFX_Board_PC* board = View();
  return board ? board->featureDialog : 0;
}

int CGfxHudBoard::GetZoomText() const
{
  const CGFX_Board_PC* board = View();
  return board ? board->zoomText : 0;
}

void CGfxHudBoard::SetSpecialZoom(EHudZoom kind, const CCountryRef& country, bool on)
{
  CGFX_Board_PC* board = View();
  if (!board) return;
  // The country is stored whether the request starts or ends, so ending with (-1, -1) also wipes
  // the stored country. Both kinds share this one field.
  board->zoomCountry = country;
  // Each kind has its own flag, and only the flag of the given kind changes. Ending a Country zoom
  // therefore leaves a Capital request as it was.
  board->specialZoomEvents[kind == EHudZoom::Country ? CGFX_Board::kZoomCountry : CGFX_Board::kZoomSecondCountry] = on;
}

bool CGfxHudBoard::IsTutorialCountrySelected() const
{
  const CGFX_Board_PC* board = View();
  return board && board->tutorialCountrySelected;
}

int CGfxHudBoard::TakeRefusal()
{
  CGFX_Board_PC* board = View();
  // Not const because asking changes the board: the refusal is cleared as it is read. A caller
  // that needs the code twice must keep it.
  return board ? board->TakeRefusal() : 0;
}

void CGfxHudBoard::EndTutorialZoom()
{
  if (CGFX_Board_PC* board = View())
    board->tutorialZoomDone = true;
}

void CGfxHudBoard::ShowTip(int framing, int foot)
{
  // The number is checked before the cast because it arrives as a plain int. Anything outside None
  // to ChosenCountry, such as -1, still shows the tip but frames nothing in particular. The check
  // relies on these two being the first and last values of ETipFraming.
  const bool known = framing >= int(ETipFraming::None) && framing <= int(ETipFraming::ChosenCountry);
  if (CGFX_Board_PC* board = View())
    board->ShowTip(known ? ETipFraming(framing) : ETipFraming::None, float(foot));
}

void CGfxHudBoard::CloseTip()
{
  if (CGFX_Board_PC* board = View())
    board->CloseTip();
}

void CGfxHudBoard::ClearFeatureDialog(bool dropCaptureOffer)
{
  CGFX_Board_PC* board = View();
  if (!board) return;
  board->featureDialog = 0;
  // The capture offer is dropped only on request, so closing the dialog of a special zoom can
  // leave a pending offer standing.
  if (dropCaptureOffer) board->captureDialogPending = false;
}

bool CGfxHudBoard::IsDiceAnimationPlaying() const
{
  const CGFX_Board_PC* board = View();
  // Step 0 means no dice are rolling; any other step counts as playing.
  return board && board->GetDiceStep() != 0;
}

bool CGfxHudBoard::IsCameraSettled() const
{
  const CGFX_Board_PC* board = View();
  const CGFX_InGameCamera* camera = board ? board->GetCamera() : nullptr;
  // A missing board or camera counts as settled, so waiting callers go on. The comparison is
  // exact: a progress of 0.99 still counts as moving.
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
  // The flag says what is hidden, so switching it on takes the long links away.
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

void CGfxHudBoard::GetLabelPixels(EHudLabel label, float* x, float* y) const
{
  const CGFX_Board_PC* board = View();
  if (board) {
    // Both outputs are written on either path, so x and y must point to valid floats and the
    // caller need not preset them.
    LabelPixels(*board, label, x, y);
  } else {
    *x = kNoLabel;
    *y = kNoLabel;
  }
}

// Where the board's last drawn frame put the label: the selected country's while it is still the
// selection, the attacking country's and the move's as the frame stored them.
void CGfxHudBoard::LabelPixels(const CGFX_Board_PC& board, EHudLabel label, float* x, float* y)
{
  int px = 0, py = 0;
  switch (label) {
  case EHudLabel::Selected: {
    // The null test comes first because with no label and no selection the two sides could both be
    // null and compare equal, which would pass off an old position as a drawn one.
    const bool shown = board.selectedLabel.country && board.selectedLabel.country == board.GetSelectedCountry();
    *x = shown ? board.selectedLabel.x : kNoLabel;
    *y = shown ? board.selectedLabel.y : kNoLabel;
    // Returns here because the position is already stored; falling through would overwrite it with
    // the zeros in px and py.
    return;
  }
  case EHudLabel::Attacker: board.GetAttackerLabelPosition(&px, &py); break;
  case EHudLabel::Source: board.GetSourceLabelPosition(&px, &py); break;
  }
  *x = static_cast<float>(px);
  *y = static_cast<float>(py);
}

HudPoint CGfxHudBoard::ToHudPoint(float x, float y) const
{
  const XK::Viewport* viewport = m_gfx ? m_gfx->GetViewport() : nullptr;
  // Without a usable viewport the position comes back neither centred nor scaled. The size test
  // also keeps the divisions below from dividing by zero.
  if (!viewport || viewport->width <= 0 || viewport->height <= 0) return {static_cast<int>(x), static_cast<int>(y)};
  // The larger ratio belongs to the side where the window is tighter, which is the one that limits
  // a canvas fitted whole. In a 1600 x 1200 window the ratios are 0.8 and 0.6, so 0.8 is used and
  // a pixel 400 to the right of the centre becomes 320.
  const float scale = std::max(kHudScreenWidth / static_cast<float>(viewport->width),
                               kHudScreenHeight / static_cast<float>(viewport->height));
  // The centre is subtracted before scaling, so left of and above it the results are negative. The
  // casts cut towards zero: -10.7 becomes -10.
  return {static_cast<int>((x - static_cast<float>(m_gfx->GetScreenCentreX())) * scale),
          static_cast<int>((y - static_cast<float>(m_gfx->GetScreenCentreY())) * scale)};
}
