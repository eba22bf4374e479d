// The board's selection: the one selected country, its highlight and continent border, the
// source and target references the pulses and arrows read, and the pick test of the turn state.
// These only set state; the per-frame looks and labels turn it into colours and sizes.


#include <algorithm>

#include "engine/scene/lump.h"
#include "game/board/gfx_board.h"
#include "game/board/gfx_board_local.h"
#include "game/rules/board.h"
#include "game/rules/decision.h"
#include "game/rules/game.h"
#include "game/rules/game_services.h"
#include "game/rules/in_game_player.h"
#include "game/rules/turn_state.h"

// Safe to call each frame with the same record: the selection is rebuilt, but the flash timer and
// the network echo react only to a change.
void CGFX_Board::SelectCountry(CGFX_CountryRecord* record)
{
  if (!record)
    return;
  if (record != selectedRecord)
    flashTimer = 0.0f;
  // Only a change is told to the other machines (the same selection is made again each frame).
  const bool changed = record != selectedRecord || !selectedCountryData;
  // Has to follow the test for a change, because it wipes selectedCountryData. It leaves
  // selectedRecord alone, so the next call can still compare with the last record.
  ClearSelection();
  // Returning here leaves nothing selected. The fresh flag stays set, so the same test applies
  // again on the next call.
  if (IsCurrentPlayerLocalHuman() && selectionPaused && selectionPauseFresh && GetCameraState() == kCameraStateResting)
    return;
  selectedContinent = record->continentIndex;
  selectedCountry = record->countryIndex;
  selectedCountryData = GetCountry(selectedContinent, selectedCountry);
  // The first selection that gets through after a pause was set refreshes the menus, once.
  if (selectionPauseFresh) {
    if (CGame* game = CurrentGame())
      game->RefreshMenus();
    selectionPauseFresh = false;
  }
  lastSelectedCountryData = selectedCountryData;
  selectedRecord = record;
  HighlightCountry(record);
  if (changed)
    EchoSelection(selectedContinent, selectedCountry, 0);
}

// Sends nothing without a network service or when the current player is not local, so a remote
// player's selection is not sent back out. Kind 2 carries no country.
void CGFX_Board::EchoSelection(int continent, int country, int kind) const
{
  CGame* game = CurrentGame();
  const CInGamePlayer* player = CurrentPlayer();
  INetworkGame* network = game ? game->GetServices().network : nullptr;
  if (!network || !player || !player->IsLocal())
    return;
  if (kind == 1)
    network->SendSelectedCountryKind1(continent, country);
  else if (kind == 2)
    network->SendSelectedCountryKind2();
  else
    network->SendSelectedCountry(continent, country, kind);
}

void CGFX_Board::ClearSelection()
{
  // A highlight can exist without a selection, so the lump is tested as well as the two indices.
  if (selectedContinent < 0 && selectedCountry < 0 && !highlightedLump)
    return;
  if (selectedContinent >= 0 && selectedContinent < continentCount) {
    if (XK::Lump* border = continents[size_t(selectedContinent)].border)
      border->Hide();
  }
  // -1 stands for no selection. The indices are reset after the border is hidden, since the
  // continent index is needed to find it.
  selectedContinent = selectedCountry = -1;
  selectedCountryData = nullptr;
  highlightedLump = nullptr;
}

void CGFX_Board::HighlightCountry(CGFX_CountryRecord* record)
{
  // Highlighting the same lump again does nothing, which keeps repeated selection cheap.
  if (!record || !record->lump || record->lump == highlightedLump)
    return;
  // The previous highlight's continent border goes with it, unless it is the new one's too.
  if (highlightedLump) {
    CGFX_CountryRecord* previous = FindCountryOfLump(highlightedLump);
    if (previous && previous->continentIndex != record->continentIndex) {
      if (XK::Lump* border = continents[size_t(previous->continentIndex)].border)
        border->Hide();
    }
  }
  CGFX_ContinentRecord& continent = continents[size_t(record->continentIndex)];
  // While a continent is flashing, its border's visibility is left as it is.
  if (continent.border && !continent.flashing)
    continent.border->Show();
  highlightedLump = record->lump;
}

// Unlike ClearSelection, this hides the border of every continent, whichever one is selected.
void CGFX_Board::ResetCountryMaterials()
{
  for (CGFX_ContinentRecord& continent : continents) {
    if (continent.border)
      continent.border->Hide();
  }
  selectedContinent = selectedCountry = -1;
  selectedCountryData = nullptr;
  highlightedLump = nullptr;
}

void CGFX_Board::SetTargetCountry(int continent, int country)
{
  // The reference takes any values, but targetRecord changes only for non-negative indices. After
  // a call with -1, -1 it still points at the former target.
  targetRef = {continent, country};
  if (continent >= 0 && country >= 0)
    targetRecord = GetCountryRecord(continent, country);
}

void CGFX_Board::SetPulseRef(const CCountryRef& ref, bool source)
{
  (source ? dragSource : targetRef) = ref;
}

void CGFX_Board::StartPulseA(int continent, int country)
{
  dragSource = {continent, country};
  pulseAActive = true;
}

// Looked up afresh in the rules board on each call; null when there is no board, so callers must
// test the result.
CCountry* CGFX_Board::GetCountryAtRef(const CCountryRef& ref) const
{
  CBoard* board = GetRulesBoard();
  return board ? board->FindCountry(ref) : nullptr;
}

CCountry* CGFX_Board::GetCountry(int continent, int country) const { return GetCountryAtRef({continent, country}); }

// The lumps are only detached from the scene. They stay allocated and the pointers stay valid for
// linking again.
void CGFX_Board::HideArrows()
{
  for (XK::Lump* arrow : attackArrows) {
    if (arrow)
      XK::Lump_Unlink(arrow);
  }
  for (XK::Lump* icon : attackIcons) {
    if (icon)
      XK::Lump_Unlink(icon);
  }
  if (moveArrow)
    XK::Lump_Unlink(moveArrow);
  arrowsHidden = false;
}

// Takes the target mark off the other reachable countries, then narrows the list to the chosen
// one. With A, B and C reachable, confirming B unmarks A and C and leaves B alone in the list. A
// record outside the list unmarks all three but confirms nothing.
void CGFX_Board::ConfirmTarget(CGFX_CountryRecord* record)
{
  const bool reachable = std::find(reachableCountries.begin(), reachableCountries.end(), record) != reachableCountries.end();
  for (CGFX_CountryRecord* other : reachableCountries) {
    if (other == record)
      continue;
    if (CCountry* country = GetCountry(other->continentIndex, other->countryIndex))
      country->SetTargetMark(false);
  }
  if (!reachable)
    return;
  reachableCountries.assign(1, record);
  targetConfirmed = true;
}

// The fresh flag is dropped by the first selection that gets through, while the pause itself lasts
// until this is called with false.
void CGFX_Board::SetSelectionPause(bool on)
{
  selectionPaused = on;
  selectionPauseFresh = on;
}

// The limits bind only a local human's turn; for other players, or with no player, the answer is
// true.
bool CGFX_Board::IsCountryPickable(int continent, int country)
{
  const CInGamePlayer* player = CurrentPlayer();
  if (!player || !player->IsLocalHuman())
    return true;
  const int turn = player->GetTurnState();
  // A move is picked in two steps, and the order of the tests matters. With no valid source, an
  // owned country may become the source. With source {2, 3}, picking {2, 3} again is refused.
  // Another owned country is accepted if moveTargets is empty; otherwise it must be in that list
  // and no destination may be set yet.
  if (BoardIsMoveState(turn)) {
    const CCountry* picked = GetCountry(continent, country);
    if (!picked || picked->GetOwner() != player->GetIndex())
      return false;
    const CGame_DecisionMove* move = player->GetPendingMove();
    if (!move || !move->GetFrom().IsValid())
      return true;
    if (move->GetFrom() == CCountryRef{continent, country})
      return false;
    if (moveTargets.empty())
      return true;
    if (move->GetTo().IsValid())
      return false;
    const CGFX_CountryRecord* record = GetCountryRecord(continent, country);
    return std::find(moveTargets.begin(), moveTargets.end(), record) != moveTargets.end();
  }
  if (turn == TURNSTATE_MOVE_AFTER_ATTACK)
    return false;
  return CanPickCountry(continent, country);
}
