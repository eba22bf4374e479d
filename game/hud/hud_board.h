#pragma once
// IHudBoard: what the HUD object asks of the board view of a running game (selection, arrows,
// flashes, camera and zoom state, pointer input, troop labels). The HUD object reaches the board
// only through it, so its rows can be tested with a recording board; CGfxHudBoard is the one
// over the graphics root's board view. Main thread only.

#include "game/rules/country_ref.h"

class CGFX;
class CGFX_Board_PC;

// The flash and grey-out requests of the HUD's flash rows (first and second are the row's
// integer arguments as the board takes them: 0-based country pairs, continent and player
// indices already made 0-based).
enum class EHudFlash {
  Country,              // first continent, second country
  CountryHighlight,     // first continent, second country
  ContinentCountries,   // first continent
  ContinentObjective,   // first continent
  ClearAll,
  GreyOutAll,
  GreyOutNotOwnedBy,    // first player
  CapitalsOfPlayer,     // first player
  CountriesOfPlayer,    // first player
  Capitals,
  Cities,
  Crypts,
  Barracks,
  MineralMines,
  OreMines,
  Refineries,
  Dams,
  Temples,
  Volcanoes,
};

// The troop labels whose screen position the HUD places panels by.
enum class EHudLabel {
  Selected,  // the selected country's label; (-50, -50) when nothing is selected
  Attacker,  // the attacking country's label
  Source,    // the move or attack source's label
};

// The special zooms the HUD asks for on one country.
enum class EHudZoom { Country, Capital };

// The map features whose previous owner the HUD reports.
enum class EHudFeature { Temple, Dam };

// A board position as the HUD scripts take it: pixels from the screen centre, counted on the
// menus' 1280 x 720 canvas scaled whole into the window.
struct HudPoint {
  int x = 0;
  int y = 0;
};

class IHudBoard {
public:
  virtual ~IHudBoard() = default;
  // The selected country, or none (-1, -1).
  virtual CCountryRef GetSelectedCountry() const = 0;
  // The selected country, or when none is selected the last one that was.
  virtual CCountryRef GetLastSelectedCountry() const = 0;
  // The board has finished loading and shows the game.
  virtual bool IsBoardReady() const = 0;
  virtual void HideArrows() = 0;
  virtual void ClearSelection() = 0;
  // Holds the selection still (after a placement was sent, or while a dialog is open).
  virtual void SetSelectionPause() = 0;
  virtual void ClearSelectionPause() = 0;
  virtual void Flash(EHudFlash what, int first, int second, bool on) = 0;

  // The board-input lock (set while a dialog or an animation holds the board).
  virtual bool IsBoardInputLocked() const = 0;

  // --- camera and view
  // 1 resting, 3 zooming to a country.
  virtual int GetCameraState() const = 0;
  // The in-game camera has finished its transition.
  virtual bool IsCameraSettled() const = 0;
  virtual bool IsOverviewHeld() const = 0;
  virtual void SetOverviewHeld(bool held) = 0;
  virtual void ZoomOut() = 0;
  // The link check overlay and whether it leaves out links that cross the map's edge.
  virtual void ToggleLinkOverlay() = 0;
  virtual void ToggleLongLinks() = 0;

  // --- feature dialogs, zooms and the opening sweep
  virtual int GetFeatureDialog() const = 0;
  virtual int GetZoomText() const = 0;
  // The HUD closed the feature dialog: the board's pending dialog goes (and, with
  // dropCaptureOffer, the offer of the captured feature country's dialog).
  virtual void ClearFeatureDialog(bool dropCaptureOffer) = 0;
  // Sets (on) or ends the zoom request on a country (0-based pair; (-1, -1) when ending).
  virtual void SetSpecialZoom(EHudZoom kind, const CCountryRef& country, bool on) = 0;
  virtual bool IsTutorialCountrySelected() const = 0;
  virtual void EndTutorialZoom() = 0;
  // A tutorial tip stands over the board until CloseTip: the board takes no pointer and frames
  // the countries `framing` names (the board's ETipFraming) below `foot`, the tip box's foot
  // in canvas pixels.
  virtual void ShowTip(int framing, int foot) = 0;
  virtual void CloseTip() = 0;
  // The feature's owner before its last change; -1 when the map has none or it had no owner.
  virtual int GetFeaturePreviousOwner(EHudFeature feature) const = 0;
  virtual bool IsFloodPending() const = 0;
  virtual bool IsOpeningSweepDone() const = 0;
  // Countries with a city or barracks the opening sweep has reached.
  virtual int GetSweepCount() const = 0;

  // --- battle
  // 0 off, 1 fast with the progress bar, 2 fast.
  virtual int GetFastAttackMode() const = 0;
  virtual bool IsDiceAnimationPlaying() const = 0;

  // --- pointer input and country actions
  // The country a drag started from, or none.
  virtual CCountryRef GetDragSource() const = 0;
  virtual bool IsTargetConfirmed() const = 0;
  virtual bool IsDragArmed() const = 0;
  // The country action on the picked country (place, choose a source or target, ...).
  virtual void ActOnSelectedCountry() = 0;
  virtual void AddTroops(int troops) = 0;
  // Why the last country clicked in a move or an attack step was refused (the game's check
  // codes, 0 for none); asking clears it.
  virtual int TakeRefusal() = 0;
  virtual void RemoveTroops(int troops) = 0;

  // --- labels
  virtual int GetContinentCount() const = 0;
  // A troop label's position in board pixels.
  virtual void GetLabelPixels(EHudLabel label, float* x, float* y) const = 0;
  // A board pixel position in the HUD's units.
  virtual HudPoint ToHudPoint(float x, float y) const = 0;
};

// The graphics root's board view, while one exists (every query answers "none" without it).
// What the board view does not keep yet answers the resting default: no special zoom.
class CGfxHudBoard final : public IHudBoard {
public:
  explicit CGfxHudBoard(CGFX* gfx) : m_gfx(gfx) {}
  CCountryRef GetSelectedCountry() const override;
  CCountryRef GetLastSelectedCountry() const override;
  bool IsBoardReady() const override;
  void ClearSelection() override;
  void HideArrows() override;
  void SetSelectionPause() override;
  void ClearSelectionPause() override;
  // Every flash request of the HUD, each by the board's own setter.
  void Flash(EHudFlash what, int first, int second, bool on) override;

  bool IsBoardInputLocked() const override;
  int GetCameraState() const override;
  bool IsCameraSettled() const override;
  bool IsOverviewHeld() const override;
  void SetOverviewHeld(bool held) override;
  void ZoomOut() override;
  void ToggleLinkOverlay() override;
  void ToggleLongLinks() override;

  int GetFeatureDialog() const override;
  int GetZoomText() const override;
  void ClearFeatureDialog(bool dropCaptureOffer) override;
  // The country (21) or capital (24) zoom request with its country, which the board's next
  // choice of zoom starts and whose clearing ends it.
  void SetSpecialZoom(EHudZoom kind, const CCountryRef& country, bool on) override;
  // The tutorial's drafting zoom has arrived and selected its country; the HUD ends it once
  // the player has read the drafting tip.
  bool IsTutorialCountrySelected() const override;
  void EndTutorialZoom() override;
  void ShowTip(int framing, int foot) override;
  void CloseTip() override;
  int GetFeaturePreviousOwner(EHudFeature) const override { return -1; }
  bool IsFloodPending() const override;
  bool IsOpeningSweepDone() const override;
  int GetSweepCount() const override;

  int GetFastAttackMode() const override;
  bool IsDiceAnimationPlaying() const override;

  CCountryRef GetDragSource() const override;
  bool IsTargetConfirmed() const override;
  bool IsDragArmed() const override;
  void ActOnSelectedCountry() override;
  int TakeRefusal() override;
  void AddTroops(int troops) override;
  void RemoveTroops(int troops) override;

  int GetContinentCount() const override;
  void GetLabelPixels(EHudLabel label, float* x, float* y) const override;
  HudPoint ToHudPoint(float x, float y) const override;
  // A label's pixels on `board`: (-50, -50) for the selected country's when it is not drawn.
  static void LabelPixels(const CGFX_Board_PC& board, EHudLabel label, float* x, float* y);

private:
  CGFX_Board_PC* View() const;

  CGFX* m_gfx;
};
