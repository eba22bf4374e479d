#pragma once
// CHaldenBoardView: the game's board-view service (IBoardView of game_services.h) in the running
// program, forwarding to the graphics root's PC board once it exists. Every request is safe
// before the board is made or its map loaded: it then does nothing and the queries answer the
// resting defaults (camera resting and at its target, no feature event, nothing left to wait).
// Main thread.

#include "game/rules/game_services.h"

class CHalden;
class CGFX_Board_PC;

class CHaldenBoardView final : public IBoardView {
public:
  explicit CHaldenBoardView(CHalden& app) : m_app(app) {}

  void Reset() override;
  void ZoomOut() override;
  void ResetSelection() override;
  void ChooseFeatureDialog() override;
  bool HasSelectedCountry() const override;
  void EndSpecialZoom() override;
  void SetFastAttackMode(int mode) override;
  // The HUD's "start_dice_animation" and the game's remote attacks throw the dice on the board.
  void StartDiceAnimation() override;
  void FlashContinent(int continent) override;
  bool HasPendingFeatureEvent() const override;
  int GetCameraState() const override;
  void SetViewingPlayer(int controller) override;
  // A battle's conquest: the new owner's colour spreads over the country from the attacker's side
  // and the new owner's explosion bursts on it.
  void StartTroopTransfer(const CCountryRef& to, const CCountryRef& from, int attacker, int defender, bool animated) override;
  // The camera looks along the attack and both countries are marked.
  void ShowRemoteAttack(const CCountryRef& from, const CCountryRef& to) override;
  void MarkAttack(const CCountryRef& from, const CCountryRef& to) override;
  // A dropped attack takes its arrows and marks off the board.
  void SetAttackDisplay(bool on) override;
  // A battle's losses: a death sound and the loss shown at the country.
  void ShowTroopLoss(const CCountryRef& country, int troops) override;
  void ThawCountry(const CCountryRef& country) override;
  // The captured country's feature count starts, the feature markers follow the new holders,
  // the feature's special zoom is raised and the capture's feature dialog is offered once the
  // turn allows it.
  void AnnounceFeatureCapture(int player, const CCountryRef& country) override;
  void RebuildFeatureMarkers() override;
  // Raises the event's special zoom and chooses the feature dialog at once.
  void StartEvent(EBoardEvent event, const CCountryRef& country = {}) override;
  void FinishCameraAdjustment() override;
  void HideArrows() override;
  void NoteOreChanged() override;
  void NoteMineralsChanged() override;
  // The feature set's barracks effect and missile launch.
  void PlayBarracksEffect(int player) override;
  void FireMissile() override;
  void DetachFactionExplosions() override;
  void PlaceCapitalModel(const CCountryRef& country) override;
  void SetBoardInputLocked(bool locked) override;
  void SetBoardAuxLock(bool locked) override;
  // Switched off, the view drawn in on the player's selection returns to the player's camera.
  // The board's pointer selection follows the current local human's turn by itself, so
  // switching it on asks nothing more of the board.
  void SetInteractive(bool on) override;
  // The winner's colour becomes the board's highlight colour.
  void SetPlayerColour(int player) override;
  void ShowCountriesNormally() override;
  // The freeze and capture steps are shown as the board's special zooms, which end by
  // submitting the player's decision.
  void RaiseFreezeRequest() override;
  void RaiseCaptureRequest() override;
  void SetCountryHighlight(const CCountryRef& country, bool on) override;
  void SelectCountry(const CCountryRef& country) override;
  float GetFeatureMarkerTimeLeft() const override;
  float GetEventTimeLeft() const override;
  bool IsCameraAtTarget() const override;

private:
  // The PC board, or null before the graphics root has one.
  CGFX_Board_PC* Board() const;

  CHalden& m_app;
};
