/*
 * Makes objectives from a kind number and decides whether a player meets them. Create picks the
 * class whose kind matches, and that class's Test looks at the board or the player, in most cases
 * comparing a count with the objective's parameter. The tests for a single turn measure against
 * figures the player holds from the start of the turn, so those must be recorded before the tests
 * are run. Testing changes nothing in the objective; recording who claimed it is left to the
 * caller.
 */
#include "game/rules/objective.h"

#include <vector>

#include "game/rules/board.h"
#include "game/rules/in_game_player.h"
#include "game/rules/turn_state.h"

CGame_Objective::CGame_Objective(int kind, int id, bool major, int parameter, int minPlayers, int maxPlayers)
    : m_id(id), m_major(major), m_minPlayers(minPlayers), m_maxPlayers(maxPlayers), m_kind(kind), m_parameter(parameter) {}

namespace {
// The first of the classes whose kind matches makes the objective.
template <class... Classes>
std::unique_ptr<CGame_Objective> CreateOfKind(int kind, int id, bool major, int parameter, int minPlayers, int maxPlayers) {
  // The fold stops at the first match, because the assignment counts as true once an object is
  // held. With no match the pointer stays null.
  std::unique_ptr<CGame_Objective> made;
  ((kind == Classes::kKind && (made = std::make_unique<Classes>(id, major, parameter, minPlayers, maxPlayers))) || ...);
  return made;
}
}  // namespace

// A new kind's class must be added to this list, or Create returns null for it.
std::unique_ptr<CGame_Objective> CGame_Objective::Create(int kind, int id, bool major, int parameter, int minPlayers, int maxPlayers) {
  return CreateOfKind<CGame_ObjectiveCaptureSpecificContinent, CGame_ObjectiveCaptureContinentInOneTurn,
                      CGame_ObjectiveCaptureANumberOfContinents, CGame_ObjectiveCaptureANumberOfCities,
                      CGame_ObjectiveCaptureANumberOfCitiesInOneTurn, CGame_ObjectiveCaptureANumberOfEnemyCapitals,
                      CGame_ObjectiveCaptureANumberOfCountries, CGame_ObjectiveCaptureANumberOfCountriesInOneTurn,
                      CGame_ObjectiveControlANumberOfBarracks, CGame_ObjectiveControlConnectedCities,
                      CGame_ObjectiveCollectMineralDeposits, CGame_ObjectiveCollectOreDeposits,
                      CGame_ObjectiveControlANumberOfRefineries, CGame_ObjectiveControlANumberOfCrypts, CGame_ObjectiveControlDam>(
      kind, id, major, parameter, minPlayers, maxPlayers);
}

bool CGame_ObjectiveCaptureSpecificContinent::Test(const CInGamePlayer& player, const CBoard& board) const {
  // The parameter is a zero-based continent number here, not a count. One outside the board fails
  // the test before the board is asked about it.
  const int continent = GetParameter();
  return continent >= 0 && continent < board.GetNumContinents() && board.PlayerHoldsContinent(continent, player.GetIndex());
}

bool CGame_ObjectiveCaptureContinentInOneTurn::Test(const CInGamePlayer& player, const CBoard& board) const {
  int taken = 0;
  // A continent counts only if it is held now and was lacking at the turn's start, so one kept
  // from an earlier turn adds nothing.
  for (int c = 0; c < board.GetNumContinents(); ++c)
    if (board.PlayerHoldsContinent(c, player.GetIndex()) && player.LackedContinentAtTurnStart(c)) ++taken;
  return taken >= GetParameter();
}

bool CGame_ObjectiveCaptureANumberOfContinents::Test(const CInGamePlayer& player, const CBoard& board) const {
  return board.CountPlayerContinents(player.GetIndex()) >= GetParameter();
}

bool CGame_ObjectiveCaptureANumberOfCities::Test(const CInGamePlayer& player, const CBoard& board) const {
  return board.CountPlayerCities(player.GetIndex()) >= GetParameter();
}

bool CGame_ObjectiveCaptureANumberOfCitiesInOneTurn::Test(const CInGamePlayer& player, const CBoard& board) const {
  // This is a net gain: 4 cities at the start and 7 now give 3.
  return board.CountPlayerCities(player.GetIndex()) - player.GetCitiesAtTurnStart() >= GetParameter();
}

bool CGame_ObjectiveCaptureANumberOfEnemyCapitals::Test(const CInGamePlayer& player, const CBoard& board) const {
  return board.CountPlayerEnemyCapitals(player.GetIndex()) >= GetParameter();
}

bool CGame_ObjectiveCaptureANumberOfCountries::Test(const CInGamePlayer& player, const CBoard& board) const {
  return board.CountPlayerCountries(player.GetIndex()) >= GetParameter();
}

bool CGame_ObjectiveCaptureANumberOfCountriesInOneTurn::Test(const CInGamePlayer& player, const CBoard& board) const {
  // The turn state is tested first, so the count from the turn's start is not used between turns.
  return player.GetTurnState() != TURNSTATE_NONE &&
         board.CountPlayerCountries(player.GetIndex()) - player.GetCountriesAtTurnStart() >= GetParameter();
}

bool CGame_ObjectiveControlANumberOfBarracks::Test(const CInGamePlayer& player, const CBoard& board) const {
  return board.CountPlayerBarracks(player.GetIndex()) >= GetParameter();
}

bool CGame_ObjectiveControlConnectedCities::Test(const CInGamePlayer& player, const CBoard& board) const {
  const int p = player.GetIndex();
  // With too few cities in all, no joined group can be large enough, so the path checks are
  // skipped.
  if (board.CountPlayerCities(p) < GetParameter()) return false;
  std::vector<CCountryRef> cities;
  for (const CContinent& continent : board.GetContinents())
    for (const CCountry& country : continent.GetCountries())
      if (country.IsCity() && country.GetOwner() == p && country.GetTroops() > 0) cities.push_back(country.GetRef());
  // Each city is tried as the start, since the first may stand apart from the group. With a
  // parameter of 3, a lone city counts only itself and gives 1, while a city joined to two others
  // gives 3 and ends the search.
  for (const CCountryRef& c : cities) {
    int joined = 0;
    for (const CCountryRef& d : cities)
      if (d == c || board.IsMovePossible(c, d, p)) ++joined;
    if (joined >= GetParameter()) return true;
  }
  return false;
}

// The player keeps the deposit count, so the board is not consulted; the ore test works the same
// way.
bool CGame_ObjectiveCollectMineralDeposits::Test(const CInGamePlayer& player, const CBoard&) const {
  return player.GetMineralDeposits() >= GetParameter();
}

bool CGame_ObjectiveCollectOreDeposits::Test(const CInGamePlayer& player, const CBoard&) const {
  return player.GetOreDeposits() >= GetParameter();
}

bool CGame_ObjectiveControlANumberOfRefineries::Test(const CInGamePlayer& player, const CBoard& board) const {
  return board.CountPlayerRefineries(player.GetIndex()) >= GetParameter();
}

bool CGame_ObjectiveControlANumberOfCrypts::Test(const CInGamePlayer& player, const CBoard& board) const {
  return board.CountPlayerCrypts(player.GetIndex()) >= GetParameter();
}

bool CGame_ObjectiveControlDam::Test(const CInGamePlayer& player, const CBoard& board) const {
  return board.PlayerHoldsBothDams(player.GetIndex());
}
