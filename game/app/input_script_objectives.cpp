#include "game/app/input_script_objectives.h"

#include "game/rules/board.h"
#include "game/rules/country.h"
#include "game/rules/game.h"
#include "game/rules/game_objectives.h"
#include "game/rules/in_game_player.h"

#include <algorithm>
#include <functional>

namespace {

// How far the player is from an objective: the troops on the countries still to take (each
// counted as at least one), and which countries they are.
struct ObjectiveAim {
  int cost = 0;
  std::vector<const CCountry*> targets;
};

// What taking the countries costs: the troops that hold them, at least one a country.
int TakingCost(const std::vector<const CCountry*>& countries)
{
  int cost = 0;
  for (const CCountry* country : countries)
    cost += std::max(1, country->GetTroops());
  return cost;
}

// The board's countries that pass the test and that the player does not hold, in board order.
std::vector<const CCountry*> NotHeld(const CBoard& board, int player, const std::function<bool(const CCountry&)>& test)
{
  std::vector<const CCountry*> found;
  for (const CContinent& continent : board.GetContinents())
    for (const CCountry& country : continent.GetCountries())
      if (country.GetOwner() != player && test(country))
        found.push_back(&country);
  return found;
}

// `need` more countries among those that pass the test: any of them counts, and the weakest
// `need` of them give the cost.
ObjectiveAim CountryAim(const CBoard& board, int player, int need, const std::function<bool(const CCountry&)>& test)
{
  std::vector<const CCountry*> open = NotHeld(board, player, test);
  if (need <= 0 || int(open.size()) < need)
    return {};
  std::vector<const CCountry*> weakest = open;
  std::stable_sort(weakest.begin(), weakest.end(), [](const CCountry* a, const CCountry* b) { return a->GetTroops() < b->GetTroops(); });
  weakest.resize(size_t(need));
  return {TakingCost(weakest), std::move(open)};
}

// `need` more continents held whole among those `eligible` passes: the ones cheapest to take.
ObjectiveAim ContinentAim(const CBoard& board, int player, int need, const std::function<bool(int)>& eligible)
{
  std::vector<std::vector<const CCountry*>> open;
  for (const CContinent& continent : board.GetContinents()) {
    const int index = int(&continent - board.GetContinents().data());
    if (eligible(index) && !board.PlayerHoldsContinent(index, player))
      open.push_back(NotHeld(board, player, [index](const CCountry& c) { return c.GetContinentIndex() == index; }));
  }
  if (need <= 0 || int(open.size()) < need)
    return {};
  std::stable_sort(open.begin(), open.end(), [](const auto& a, const auto& b) { return TakingCost(a) < TakingCost(b); });
  ObjectiveAim aim;
  for (int n = 0; n < need; ++n) {
    aim.cost += TakingCost(open[n]);
    aim.targets.insert(aim.targets.end(), open[n].begin(), open[n].end());
  }
  return aim;
}

ObjectiveAim AimFor(const CGame_Objective& objective, const CBoard& board, const CInGamePlayer& player)
{
  const int me = player.GetIndex();
  const int n = objective.GetParameter();
  const auto all = [](int) { return true; };
  const auto lacked = [&player](int continent) { return player.LackedContinentAtTurnStart(continent); };
  switch (objective.GetKind()) {
  case OBJECTIVE_CAPTURE_SPECIFIC_CONTINENT:
    return ContinentAim(board, me, 1, [n](int continent) { return continent == n; });
  case OBJECTIVE_CAPTURE_CONTINENT_IN_ONE_TURN: {
    int taken = 0;
    for (int continent = 0; continent < int(board.GetContinents().size()); ++continent)
      taken += lacked(continent) && board.PlayerHoldsContinent(continent, me);
    return ContinentAim(board, me, n - taken, lacked);
  }
  case OBJECTIVE_CAPTURE_CONTINENTS:
    return ContinentAim(board, me, n - board.CountPlayerContinents(me), all);
  case OBJECTIVE_CAPTURE_CITIES:
  case OBJECTIVE_CONTROL_CONNECTED_CITIES:
    return CountryAim(board, me, n - board.CountPlayerCities(me), [](const CCountry& c) { return c.IsCity(); });
  case OBJECTIVE_CAPTURE_CITIES_IN_ONE_TURN:
    return CountryAim(board, me, n - (board.CountPlayerCities(me) - player.GetCitiesAtTurnStart()),
                      [](const CCountry& c) { return c.IsCity(); });
  case OBJECTIVE_CAPTURE_ENEMY_CAPITALS:
    return CountryAim(board, me, n - board.CountPlayerEnemyCapitals(me),
                      [me](const CCountry& c) { return c.IsCapital() && c.GetCapitalOwner() != me; });
  case OBJECTIVE_CONTROL_BARRACKS:
    return CountryAim(board, me, n - board.CountPlayerBarracks(me), [](const CCountry& c) { return c.HasBarracks(); });
  case OBJECTIVE_CONTROL_REFINERIES:
    return CountryAim(board, me, n - board.CountPlayerRefineries(me), [](const CCountry& c) { return c.HasRefinery(); });
  case OBJECTIVE_CONTROL_CRYPTS:
    return CountryAim(board, me, n - board.CountPlayerCrypts(me), [](const CCountry& c) { return c.HasCrypt(); });
  case OBJECTIVE_CONTROL_DAM: {
    const auto dam = [](const CCountry& c) { return c.HasFirstDam() || c.HasSecondDam(); };
    return CountryAim(board, me, int(NotHeld(board, me, dam).size()), dam);
  }
  default:
    // A number of countries, in one turn or not, and deposits: every attack serves them alike.
    return {};
  }
}

} // namespace

std::vector<const CCountry*> xk_InputScript_ObjectiveTargets(const CGame& game, const CInGamePlayer& player)
{
  const CGameObjectives& objectives = game.GetObjectiveList();
  const CBoard& board = game.GetBoard();
  ObjectiveAim best;
  for (int i = 0; i < objectives.GetActiveCount(); ++i) {
    const CGame_Objective& objective = objectives.GetActive(i);
    if (objective.GetAchievedBy() >= 0 || objective.IsForced() || objective.Test(player, board))
      continue;
    ObjectiveAim aim = AimFor(objective, board, player);
    if (!aim.targets.empty() && (best.targets.empty() || aim.cost < best.cost))
      best = std::move(aim);
  }
  return best.targets;
}
