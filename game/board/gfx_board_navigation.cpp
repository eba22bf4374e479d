// Keyboard and controller navigation: the map-move controls step the selection to the country
// lying in the pressed direction (one step every 0.2 seconds of game time while held), the zoom
// controls zoom the camera, and a default country is chosen whenever nothing is
// highlighted so that there is always a starting point.

#include <cmath>

#include "game/board/board_direction.h"
#include "game/board/board_input.h"
#include "game/board/gfx_board_local.h"
#include "game/board/gfx_board_pc.h"
#include "game/board/gfx_in_game_camera.h"
#include "game/input/input.h"
#include "game/rules/board.h"
#include "game/rules/game.h"
#include "game/rules/in_game_player.h"
#include "game/rules/turn_state.h"

namespace {

constexpr float kNavigationRepeat = 0.2f;

// Visits every country of the board in continent and country order until the visitor says stop.
template <typename Visit>
CCountry* FindCountry(CBoard& board, Visit visit)
{
  // A visitor that always returns false turns this into a scan of the whole board, which
  // SelectDefaultCountry uses to gather the frozen and the strongest country.
  for (int c = 0; c < board.GetNumContinents(); ++c) {
    for (int k = 0; k < board.GetContinent(c).GetNumCountries(); ++k) {
      CCountry& country = board.GetCountry(c, k);
      if (visit(country))
        return &country;
    }
  }
  return nullptr;
}

// The first linked country that passes the test, or null.
template <typename Test>
CCountry* FindLinked(CBoard& board, const CCountry& country, Test test)
{
  // The order of the links decides which match wins, and links that lead to no country on this
  // board are passed over.
  for (const CCountryRef& link : country.GetLinks()) {
    CCountry* other = board.FindCountry(link);
    if (other && test(*other))
      return other;
  }
  return nullptr;
}

} // namespace

void CGFX_Board_PC::UpdateNavigation(int controller)
{
  CBoardInput& input = Input();
  CGame* game = CurrentGame();
  const float now = input.PreviousGameSeconds();
  // Steps wait for the repeat time and also while the game still has decisions queued. The zoom
  // controls further down do not depend on this test.
  if (now > nextNavigationTime && !(game && game->GetQueuedDecisionCount() > 0)) {
    float dx = input.GetStick(XK::CInput::MAP_MOVE_RIGHT, controller) - input.GetStick(XK::CInput::MAP_MOVE_LEFT, controller);
    float dy = input.GetStick(XK::CInput::MAP_MOVE_UP, controller) - input.GetStick(XK::CInput::MAP_MOVE_DOWN, controller);
    // Each axis is tested alone, so 0.4 on both does nothing although the combined length is 0.57.
    // Passing the test also ensures that the length divided by is not zero.
    if (std::fabs(dx) > 0.5f || std::fabs(dy) > 0.5f) {
      const float length = std::sqrt(dx * dx + dy * dy);
      dx /= length;
      dy /= length;
      SelectCountryInDirection(dx, dy);
      // The wait starts even if no country lay in that direction, and letting go of the control
      // does not shorten it.
      nextNavigationTime = now + kNavigationRepeat;
      pointerMode = false;
    }
  }
  // The wheel's notches also trigger the zoom controls: the pointer's camera controls take them.
  if (!IsCurrentPlayerLocalHuman() || GetCurrentTurnState() == TURNSTATE_DEFEND || overviewHeld ||
      GetCameraState() != kCameraStateResting || wheelDelta != 0)
    return;
  // Zooming in and out together count as one step, but the toggle counts separately, so the toggle
  // and a step in the same frame call ToggleZoom twice.
  const bool toggle = input.IsTriggered(XK::CInput::GAME_ZOOM, controller);
  const bool step = input.IsTriggered(XK::CInput::GAME_ZOOM_IN, controller) ||
                    input.IsTriggered(XK::CInput::GAME_ZOOM_OUT, controller);
  for (int presses = int(toggle) + int(step); presses > 0; --presses) {
    pointerMode = false;
    ToggleZoom();
  }
}

void CGFX_Board_PC::SelectCountryInDirection(float dx, float dy)
{
  const int cameraState = GetCameraState();
  const CGFX_InGameCamera* camera = GetCamera();
  if ((cameraState != kCameraStateResting && cameraState != kCameraStateFraming) || (camera && camera->specialZoom) || continents.empty())
    return;
  CGFX_CountryRecord* origin = GetCountryRecord(selectedContinent, selectedCountry);
  const bool hasSelection = origin != nullptr;
  // With nothing selected the search starts from the first country, which cannot be chosen itself
  // because the origin is skipped below.
  if (!origin)
    origin = GetCountryRecord(0, 0);
  if (!origin)
    return;
  // Distances go round the map only in the attack turn while the camera is framing; a width of 0
  // switches this off.
  const float width = wrapAround && GetCurrentTurnState() == TURNSTATE_ATTACK && cameraState == kCameraStateFraming ? mapWidth : 0.0f;
  const CCountry* selected = hasSelection ? GetCountry(selectedContinent, selectedCountry) : nullptr;
  CDirectionTable table;
  // Linked countries are merged into the table before all others. With nothing selected no country
  // counts as linked, so the first pass adds nothing.
  for (int pass = 0; pass < 2; ++pass) {
    const bool linkedPass = pass == 0;
    for (CGFX_ContinentRecord& continent : continents) {
      for (CGFX_CountryRecord& record : continent.countries) {
        if (&record == origin || !IsCountryPickable(record.continentIndex, record.countryIndex))
          continue;
        const bool linked = selected && selected->IsLinkedTo(record.continentIndex, record.countryIndex);
        if (linked != linkedPass)
          continue;
        XK::xkV3 offset{record.centre.x - origin->centre.x, record.centre.y - origin->centre.y,
                        record.centre.z - origin->centre.z};
        // An offset of more than half the map is shorter the other way round: with a width of 40,
        // an offset of 30 becomes -10.
        if (width != 0.0f) {
          if (offset.x > 0.5f * width)
            offset.x -= width;
          else if (offset.x < -0.5f * width)
            offset.x += width;
        }
        table.Merge(xk_Board_MakeDirectionCandidate(offset, linked, record.continentIndex, record.countryIndex));
      }
    }
  }
  const CDirectionCandidate chosen = table.Choose(dx, dy);
  // When no candidate fits the direction, the present selection stays untouched, though the menus
  // are still refreshed.
  if (!chosen.IsEmpty()) {
    ClearSelection();
    selectedContinent = chosen.continent;
    selectedCountry = chosen.country;
    selectedCountryData = GetCountry(chosen.continent, chosen.country);
    if (const CInGamePlayer* player = CurrentPlayer(); player && player->IsLocalHuman())
      PlayEffect(player->GetTurnState() == TURNSTATE_ATTACK && player->HasSelectedCountry() ? 8 : 0);
    HighlightCountry(GetCountryRecord(chosen.continent, chosen.country));
  }
  if (CGame* game = CurrentGame())
    game->RefreshMenus();
}

void CGFX_Board_PC::SelectDefaultCountry(CBoard* board)
{
  CInGamePlayer* player = CurrentPlayer();
  const CGFX_InGameCamera* camera = GetCamera();
  // Behind a tip the board chooses nothing: the tip let go of the selection.
  if (!board || !player || highlightedLump || (camera && camera->specialZoom) || !boardReady || tipShown)
    return;
  const bool localHuman = player->IsLocalHuman();
  if (localHuman && selectionPaused)
    return;
  const int turn = player->GetTurnState();
  CGame* game = CurrentGame();
  // Returns false for a null country, so the cases below can try one candidate after another until
  // one is selected.
  const auto choose = [this](const CCountry* country) {
    if (!country)
      return false;
    SelectCountry(GetCountryRecord(country->GetRef()));
    return true;
  };
  // After a fresh pause the human gets the last selected country back, without a test of who owns
  // it now. Airfield placing is left out and goes through its own case.
  if (selectionPauseFresh && localHuman && GetCameraState() == kCameraStateResting && lastSelectedCountryData &&
      turn != TURNSTATE_PLACE_AIRFIELD) {
    choose(lastSelectedCountryData);
    return;
  }
  const int me = player->GetIndex();
  const auto own = [me](const CCountry& c) { return c.GetOwner() == me; };
  const auto ownUnfrozen = [me](const CCountry& c) { return c.GetOwner() == me && !c.IsFrozen(); };
  CCountry* last = lastSelectedCountryData;
  switch (turn) {
  case TURNSTATE_PLACE_CAPITAL:
  case TURNSTATE_POPULATE_TERRITORIES:
  case TURNSTATE_REINFORCE:
    // The last country is kept if it is still owned, then an owned neighbour of it is tried, then
    // the first owned country in board order.
    if (last && own(*last))
      choose(last);
    else if (!(last && choose(FindLinked(*board, *last, own))))
      choose(FindCountry(*board, own));
    break;
  case TURNSTATE_PICK_TERRITORIES:
    // An ownerless neighbour of the last country comes first. Otherwise the first country that is
    // not the player's and has no troops is taken.
    if (last && choose(FindLinked(*board, *last, [](const CCountry& c) { return c.GetOwner() < 0; }))) {
      if (game)
        game->RefreshMenus();
    } else {
      choose(FindCountry(*board, [me](const CCountry& c) { return c.GetOwner() != me && c.GetTroops() == 0; }));
    }
    break;
  case TURNSTATE_PLACE_AIRFIELD:
    if (!(last && own(*last) && choose(last)))
      choose(FindCountry(*board, ownUnfrozen));
    break;
  case TURNSTATE_SELECT_FREEZE_TERRITORY:
  case TURNSTATE_FREEZE_TERRITORY: {
    CCountry* frozen = nullptr;
    // The visitor never stops the scan, so with several frozen countries the last one in board
    // order is used, and the choice falls on an unfrozen own neighbour of it.
    FindCountry(*board, [&frozen](CCountry& c) {
      if (c.IsFrozen())
        frozen = &c;
      return false;
    });
    if (!(frozen && choose(FindLinked(*board, *frozen, ownUnfrozen))))
      choose(FindCountry(*board, ownUnfrozen));
    break;
  }
  case TURNSTATE_SELECT_CAPTURE_TERRITORY:
  case TURNSTATE_CAPTURE_TERRITORY: {
    CCountry* strongest = nullptr;
    FindCountry(*board, [&strongest, me](CCountry& c) {
      // Only a greater troop count replaces the candidate, so among equals the first in board
      // order wins.
      if (c.GetOwner() != me && (!strongest || c.GetTroops() > strongest->GetTroops()))
        strongest = &c;
      return false;
    });
    choose(strongest);
    break;
  }
  case TURNSTATE_FINISHING_TURN:
    break;
  case TURNSTATE_ATTACK:
    // With an own country already selected, the default moves on to the first country it can
    // reach. If it can reach none, the selection is left alone.
    if (selectedCountryData && own(*selectedCountryData)) {
      if (!reachableCountries.empty())
        SelectCountry(reachableCountries.front());
      break;
    }
    choose(FindCountry(*board, own));
    break;
  default:
    choose(FindCountry(*board, own));
    break;
  }
  if (game)
    game->RefreshMenus();
}
