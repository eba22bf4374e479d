#pragma once
// IHudBoard: what the HUD object asks of the board view of a running game (selection, arrows,
// flashes). The HUD object reaches the board only through it, so its rows can be tested with a
// recording board; CGfxHudBoard is the one over the graphics root's board view. Main thread only.

#include "game/rules/country_ref.h"

class CGFX;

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
  // Holds the selection still for a moment after a placement was sent.
  virtual void SetSelectionPause() = 0;
  virtual void Flash(EHudFlash what, int first, int second, bool on) = 0;
};

// The graphics root's board view, while one exists (every query answers "none" without it).
class CGfxHudBoard final : public IHudBoard {
public:
  explicit CGfxHudBoard(CGFX* gfx) : m_gfx(gfx) {}
  CCountryRef GetSelectedCountry() const override;
  CCountryRef GetLastSelectedCountry() const override;
  bool IsBoardReady() const override;
  void ClearSelection() override;
  void HideArrows() override;
  void SetSelectionPause() override;
  // The single-country flash and the continent objective's flash are the board's own setters,
  // not built yet: those two requests do nothing until they are.
  void Flash(EHudFlash what, int first, int second, bool on) override;

private:
  CGFX* m_gfx;
};
