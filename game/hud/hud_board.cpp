#include "game/hud/hud_board.h"

#include "game/board/gfx.h"
#include "game/board/gfx_board_pc.h"
#include "game/rules/country.h"

CCountryRef CGfxHudBoard::GetSelectedCountry() const
{
  const CGFX_Board_PC* board = m_gfx ? m_gfx->GetBoard() : nullptr;
  if (!board) return {};
  return {board->selectedContinent, board->selectedCountry};
}

CCountryRef CGfxHudBoard::GetLastSelectedCountry() const
{
  const CGFX_Board_PC* board = m_gfx ? m_gfx->GetBoard() : nullptr;
  const CCountry* last = board ? board->GetLastSelectedCountry() : nullptr;
  return last ? last->GetRef() : GetSelectedCountry();
}

bool CGfxHudBoard::IsBoardReady() const
{
  const CGFX_Board_PC* board = m_gfx ? m_gfx->GetBoard() : nullptr;
  return board && board->boardReady;
}

void CGfxHudBoard::ClearSelection()
{
  CGFX_Board_PC* board = m_gfx ? m_gfx->GetBoard() : nullptr;
  if (board) board->ClearSelection();
}

void CGfxHudBoard::HideArrows()
{
  if (CGFX_Board_PC* board = m_gfx ? m_gfx->GetBoard() : nullptr) board->HideArrows();
}

void CGfxHudBoard::SetSelectionPause()
{
  if (CGFX_Board_PC* board = m_gfx ? m_gfx->GetBoard() : nullptr) board->SetSelectionPause(true);
}

void CGfxHudBoard::Flash(EHudFlash what, int first, int second, bool on)
{
  CGFX_Board_PC* board = m_gfx ? m_gfx->GetBoard() : nullptr;
  if (!board) return;
  switch (what) {
    case EHudFlash::Country:
    case EHudFlash::ContinentObjective: break;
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
