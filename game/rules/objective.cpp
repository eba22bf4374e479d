#include "game/rules/objective.h"

#include <strings.h>

#include <vector>

#include "game/rules/board.h"
#include "game/rules/in_game_player.h"
#include "game/rules/turn_state.h"

CGame_Objective::CGame_Objective(int kind, int id, bool major, int parameter, int minPlayers, int maxPlayers)
    : m_id(id), m_major(major), m_minPlayers(minPlayers), m_maxPlayers(maxPlayers), m_kind(kind), m_parameter(parameter) {}

bool CGame_Objective::Test(const CInGamePlayer& player, const CBoard& board) const {
  const int p = player.GetIndex();
  switch (m_kind) {
    case OBJECTIVE_CAPTURE_SPECIFIC_CONTINENT:
      return m_parameter >= 0 && m_parameter < board.GetNumContinents() && board.PlayerHoldsContinent(m_parameter, p);
    case OBJECTIVE_CAPTURE_CONTINENT_IN_ONE_TURN: {
      int taken = 0;
      for (int c = 0; c < board.GetNumContinents(); ++c)
        if (board.PlayerHoldsContinent(c, p) && player.LackedContinentAtTurnStart(c)) ++taken;
      return taken >= m_parameter;
    }
    case OBJECTIVE_CAPTURE_CONTINENTS: return board.CountPlayerContinents(p) >= m_parameter;
    case OBJECTIVE_CAPTURE_CITIES: return board.CountPlayerCities(p) >= m_parameter;
    case OBJECTIVE_CAPTURE_CITIES_IN_ONE_TURN:
      return board.CountPlayerCities(p) - player.GetCitiesAtTurnStart() >= m_parameter;
    case OBJECTIVE_CAPTURE_ENEMY_CAPITALS: return board.CountPlayerEnemyCapitals(p) >= m_parameter;
    case OBJECTIVE_CAPTURE_COUNTRIES: return board.CountPlayerCountries(p) >= m_parameter;
    case OBJECTIVE_CAPTURE_COUNTRIES_IN_ONE_TURN:
      return player.GetTurnState() != TURNSTATE_NONE &&
             board.CountPlayerCountries(p) - player.GetCountriesAtTurnStart() >= m_parameter;
    case OBJECTIVE_CONTROL_BARRACKS: return board.CountPlayerBarracks(p) >= m_parameter;
    case OBJECTIVE_CONTROL_CONNECTED_CITIES: return TestConnectedCities(player, board);
    case OBJECTIVE_COLLECT_MINERAL_DEPOSITS: return player.GetMineralDeposits() >= m_parameter;
    case OBJECTIVE_COLLECT_ORE_DEPOSITS: return player.GetOreDeposits() >= m_parameter;
    case OBJECTIVE_CONTROL_REFINERIES: return board.CountPlayerRefineries(p) >= m_parameter;
    case OBJECTIVE_CONTROL_CRYPTS: return board.CountPlayerCrypts(p) >= m_parameter;
    case OBJECTIVE_CONTROL_DAM: return board.PlayerHoldsBothDams(p);
    default: return false;
  }
}

bool CGame_Objective::TestConnectedCities(const CInGamePlayer& player, const CBoard& board) const {
  const int p = player.GetIndex();
  if (board.CountPlayerCities(p) < m_parameter) return false;
  std::vector<CCountryRef> cities;
  for (const CContinent& continent : board.GetContinents())
    for (const CCountry& country : continent.GetCountries())
      if (country.IsCity() && country.GetOwner() == p && country.GetTroops() > 0) cities.push_back(country.GetRef());
  for (const CCountryRef& c : cities) {
    int joined = 0;
    for (const CCountryRef& d : cities)
      if (d == c || board.IsMovePossible(c, d, p)) ++joined;
    if (joined >= m_parameter) return true;
  }
  return false;
}
