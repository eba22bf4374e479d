/*
 * Passes the game's board requests on to the graphics board and answers its questions about the
 * board's state. Requests reach the board through Board(), which looks it up again at the time of
 * the call, so no board pointer is kept between calls and the only member is the reference to the
 * application. Commands are dropped when the lookup gives null, while queries return a fixed
 * answer instead. Most methods are a single forwarded call; the battle transfer, the board events
 * and the feature markers add checks, reorder arguments or make several board calls in sequence.
 */
#include "game/app/halden_board_view.h"

#include "game/app/halden.h"
#include "game/board/board_feature_markers.h"
#include "game/board/gfx.h"
#include "game/board/gfx_board_pc.h"
#include "game/board/gfx_in_game_camera.h"

// Either link of the chain may be missing: no graphics root, or a root whose own board pointer is
// null. Both come out as null, so callers need only one test. The method is const yet hands out a
// mutable board, which lets const queries share it with the commands.
CGFX_Board_PC* CHaldenBoardView::Board() const
{
  CGFX* gfx = m_app.GetGFX();
  return gfx ? gfx->GetBoard() : nullptr;
}

void CHaldenBoardView::Reset()
{
  if (CGFX_Board_PC* board = Board())
    board->Reset();
}

void CHaldenBoardView::ZoomOut()
{
  if (CGFX_Board_PC* board = Board())
    board->ZoomOut();
}

void CHaldenBoardView::ResetSelection()
{
  if (CGFX_Board_PC* board = Board())
    board->ResetSelection(false);
}

void CHaldenBoardView::ChooseFeatureDialog()
{
  if (CGFX_Board_PC* board = Board())
    board->ChooseFeatureDialog();
}

bool CHaldenBoardView::HasSelectedCountry() const
{
  const CGFX_Board_PC* board = Board();
  // The null test must stay on the left: it stops the evaluation before the board is used, and
  // makes a missing board read as no selection.
  return board && board->HasCountryToReturnTo();
}

void CHaldenBoardView::EndSpecialZoom()
{
  if (CGFX_Board_PC* board = Board())
    board->EndSpecialZoomForDecision();
}

void CHaldenBoardView::SetFastAttackMode(int mode)
{
  // Written straight into the board's field, with no range check or conversion of the mode on the
  // way.
  if (CGFX_Board_PC* board = Board())
    board->fastAttackMode = mode;
}

void CHaldenBoardView::StartDiceAnimation()
{
  if (CGFX_Board_PC* board = Board())
    board->StartDiceAnimation();
}

void CHaldenBoardView::FlashContinent(int continent)
{
  if (CGFX_Board_PC* board = Board())
    board->FlashContinent(continent);
}

bool CHaldenBoardView::HasPendingFeatureEvent() const
{
  const CGFX_Board_PC* board = Board();
  return board && board->HasPendingFeatureEvent();
}

int CHaldenBoardView::GetCameraState() const
{
  const CGFX_Board_PC* board = Board();
  // The qualified name calls the interface's own default directly. Unqualified, the call would
  // dispatch back to this override and recurse without end while there is no board.
  return board ? board->GetCameraState() : IBoardView::GetCameraState();
}

void CHaldenBoardView::SetViewingPlayer(int controller)
{
  if (CGFX_Board_PC* board = Board())
    board->SetViewingPlayer(controller);
}

void CHaldenBoardView::StartTroopTransfer(const CCountryRef& to, const CCountryRef& from, int attacker, int defender, bool animated)
{
  // Both countries need a record on the board before anything is drawn; if either lookup fails,
  // the spread and the explosion are skipped together. An unanimated transfer leaves here too.
  CGFX_Board_PC* board = Board();
  // A feature's capture repeats the battle's transfer without the previous owner: the spread the
  // battle began goes on. The spread starts running at once, since nothing releases a held
  // spread once the troops have moved in.
  if (!animated || !board || !board->GetCountryRecord(to) || !board->GetCountryRecord(from))
    return;
  // The board takes the previous owner before the new one, the reverse of this method's
  // parameters. With attacker 2 and defender 0 the call passes 0, then 2.
  board->StartOwnerColourSpread(to, from, defender, attacker, false);
  board->ShowConquestExplosion(to);
}

void CHaldenBoardView::ShowRemoteAttack(const CCountryRef& from, const CCountryRef& to)
{
  // The destination goes first here, although this method receives the origin first. Swapping the
  // pairs would compile unnoticed, since all four are passed as plain continent and country
  // values.
  if (CGFX_Board_PC* board = Board())
    board->ShowAttack(to.continent, to.country, from.continent, from.country);
}

void CHaldenBoardView::MarkAttack(const CCountryRef& from, const CCountryRef& to)
{
  ShowRemoteAttack(from, to);
}

void CHaldenBoardView::SetAttackDisplay(bool on)
{
  if (CGFX_Board_PC* board = Board())
    board->SetAttackDisplay(on);
}

void CHaldenBoardView::ShowTroopLoss(const CCountryRef& country, int troops)
{
  if (CGFX_Board_PC* board = Board())
    board->ShowTroopLoss(country, troops);
}

void CHaldenBoardView::ThawCountry(const CCountryRef& country)
{
  if (CGFX_Board_PC* board = Board())
    board->RemoveFrozenLook(country);
}

void CHaldenBoardView::AnnounceFeatureCapture(int player, const CCountryRef& country)
{
  if (CGFX_Board_PC* board = Board())
    board->AnnounceFeatureCapture(player, country);
}

void CHaldenBoardView::RebuildFeatureMarkers()
{
  CGFX_Board_PC* board = Board();
  // The markers can be missing even when the board exists, so the conditional folds both cases
  // into one null test.
  if (CBoardFeatureMarkers* markers = board ? board->GetFeatureMarkers() : nullptr)
    markers->Rebuild();
}

void CHaldenBoardView::StartEvent(EBoardEvent event, const CCountryRef& country)
{
  CGFX_Board_PC* board = Board();
  if (!board)
    return;
  // Only the airfield case reads the country, which is why callers may leave it at its default for
  // the others.
  switch (event) {
  case BOARD_EVENT_ERUPTION:
    board->StartEruptionEffect();
    board->SetEruptionEventPending();
    break;
  case BOARD_EVENT_QUIET_VOLCANO:
    board->StartQuietVolcanoEffect();
    board->SetQuietVolcanoEventPending();
    break;
  case BOARD_EVENT_FLOOD:
    board->StartFloodEffect();
    board->SetFloodEventPending();
    break;
  case BOARD_EVENT_AIRFIELD:
    // A country without a record skips the whole airfield step, flag included, but the dialog
    // choice after the switch still runs.
    if (CGFX_CountryRecord* record = board->GetCountryRecord(country)) {
      record->hasAirfield = true;
      board->SetAirfieldEvent(country.continent, country.country);
      board->ShowAirfield(country);
    }
    break;
  }
  // Reached from each case once its event has been set on the board, and also by an event value
  // that matches no case.
  board->ChooseFeatureDialog();
}

void CHaldenBoardView::FinishCameraAdjustment()
{
  if (CGFX_Board_PC* board = Board())
    board->FinishCameraAdjustment();
}

void CHaldenBoardView::HideArrows()
{
  if (CGFX_Board_PC* board = Board())
    board->HideArrows();
}

void CHaldenBoardView::NoteOreChanged()
{
  if (CGFX_Board_PC* board = Board())
    board->NoteOreChanged();
}

void CHaldenBoardView::NoteMineralsChanged()
{
  if (CGFX_Board_PC* board = Board())
    board->NoteMineralsChanged();
}

void CHaldenBoardView::PlayBarracksEffect(int player)
{
  CGFX_Board_PC* board = Board();
  if (CBoardFeatureMarkers* markers = board ? board->GetFeatureMarkers() : nullptr)
    markers->PlayBarracksEffect(player);
}

void CHaldenBoardView::FireMissile()
{
  CGFX_Board_PC* board = Board();
  if (CBoardFeatureMarkers* markers = board ? board->GetFeatureMarkers() : nullptr)
    markers->FireMissile();
}

void CHaldenBoardView::DetachFactionExplosions()
{
  if (CGFX_Board_PC* board = Board())
    board->DetachFactionExplosions();
}

void CHaldenBoardView::PlaceCapitalModel(const CCountryRef& country)
{
  if (CGFX_Board_PC* board = Board())
    board->PlaceCapitalModel(country.continent, country.country);
}

void CHaldenBoardView::SetBoardInputLocked(bool locked)
{
  if (CGFX_Board_PC* board = Board())
    board->SetBoardInputLocked(locked);
}

void CHaldenBoardView::SetBoardAuxLock(bool locked)
{
  if (CGFX_Board_PC* board = Board())
    board->SetBoardAuxLock(locked);
}

void CHaldenBoardView::SetInteractive(bool on)
{
  CGFX_Board_PC* board = Board();
  // Switching on falls through without a board call; only switching off acts, through the same
  // board call as FinishCameraAdjustment().
  if (board && !on)
    board->FinishCameraAdjustment();
}

void CHaldenBoardView::SetPlayerColour(int player)
{
  if (CGFX_Board_PC* board = Board())
    board->SetPlayerColour(player);
}

void CHaldenBoardView::ShowCountriesNormally()
{
  if (CGFX_Board_PC* board = Board())
    board->ResetCountryMaterials();
}

void CHaldenBoardView::RaiseFreezeRequest()
{
  if (CGFX_Board_PC* board = Board())
    board->RaiseFreezeRequest();
}

void CHaldenBoardView::RaiseCaptureRequest()
{
  if (CGFX_Board_PC* board = Board())
    board->RaiseCaptureRequest();
}

void CHaldenBoardView::SetCountryHighlight(const CCountryRef& country, bool on)
{
  if (CGFX_Board_PC* board = Board())
    board->SetCountryHighlight(country.continent, country.country, on);
}

void CHaldenBoardView::SelectCountry(const CCountryRef& country)
{
  CGFX_Board_PC* board = Board();
  // The board selects by record, so the reference is resolved first. One that resolves to nothing
  // makes no call, leaving the present selection as it was.
  if (CGFX_CountryRecord* record = board ? board->GetCountryRecord(country) : nullptr)
    board->SelectCountry(record);
}

float CHaldenBoardView::GetFeatureMarkerTimeLeft() const
{
  const CGFX_Board_PC* board = Board();
  const CBoardFeatureMarkers* markers = board ? board->GetFeatureMarkers() : nullptr;
  // The wait reported is the markers' missile wait; a missing board and missing markers both give
  // zero.
  return markers ? markers->GetMissileWaitSeconds() : 0.0f;
}

float CHaldenBoardView::GetEventTimeLeft() const
{
  const CGFX_Board_PC* board = Board();
  return board ? board->GetEventTimeLeft() : 0.0f;
}

bool CHaldenBoardView::IsCameraAtTarget() const
{
  const CGFX_Board_PC* board = Board();
  const CGFX_InGameCamera* camera = board ? board->GetCamera() : nullptr;
  // A missing camera counts as arrived, so code waiting on the camera is not held up by a board
  // that has none.
  return !camera || !camera->IsMoving();
}
