/*
 * Defines what each kind of plan aims at, when it is still worth rating and how many targets it
 * lacks, and makes the plan that fits an objective. The tree building in the base class calls
 * IsTarget for every country of the board, while the plan list asks IsStillValid before it builds
 * anything. The plans identify players, continents and countries by index, so the same plan works
 * on any copy of the board.
 */
#include "game/players/ai_plans.h"

#include "game/players/local_ai_player.h"
#include "game/rules/board.h"
#include "game/rules/game.h"
#include "game/rules/objective.h"

namespace {
bool NotOwn(const CCountry& country, const CLocalAIPlayer& player) { return country.GetOwner() != player.GetIndex(); }
}  // namespace

// The parameter is the victim's player index.
bool CLocalAIPlayer_PlanKillPlayer::IsTarget(const CCountry& country, const CLocalAIPlayer&) const {
  return country.GetOwner() == GetParameter();
}

bool CLocalAIPlayer_PlanKillPlayer::IsStillValid(const CLocalAIPlayer&, const CBoard& board) const {
  return board.CountPlayerCountries(GetParameter()) > 0;
}

// Scales the weight by a third of the victim's hand: at weight 2.5, six cards give 5 and one card
// about 0.83. An empty hand or an unknown player gives 0, which keeps the plan below the selection
// threshold.
float CLocalAIPlayer_PlanKillPlayer::GetChance(const CLocalAIPlayer& player, const CBoard&) const {
  const CInGamePlayer* victim = player.GetGame()->GetPlayerByIndex(GetParameter());
  const int cards = victim ? victim->GetHandSize() : 0;
  return static_cast<float>(cards) * GetWeight() / 3.0f;
}

// The parameter names the player the capital belongs to, which need not be the player holding it.
bool CLocalAIPlayer_PlanCaptureSpecificCapital::IsTarget(const CCountry& country, const CLocalAIPlayer&) const {
  return country.IsCapital() && country.GetCapitalOwner() == GetParameter();
}

bool CLocalAIPlayer_PlanCaptureSpecificCapital::IsStillValid(const CLocalAIPlayer&, const CBoard& board) const {
  // Worth pursuing once its owner has lost it, whoever holds it now.
  const CCountryRef capital = board.FindPlayerCapital(GetParameter());
  // An invalid reference means there is no such capital on the board, so there is nothing to
  // pursue.
  return capital.IsValid() && board.GetOwnerAtRef(capital) != GetParameter();
}

// The base parameter keeps the continent index and m_country the index within it, so no pointer to
// the country is held.
CLocalAIPlayer_PlanCaptureGenericMapFeature::CLocalAIPlayer_PlanCaptureGenericMapFeature(const CCountry& country)
    : CLocalAIPlayer_Plan(country.GetContinentIndex()), m_country(country.GetIndex()) {}

bool CLocalAIPlayer_PlanCaptureGenericMapFeature::IsTarget(const CCountry& country, const CLocalAIPlayer& player) const {
  return country.GetContinentIndex() == GetParameter() && country.GetIndex() == m_country && NotOwn(country, player);
}

// Lapses as soon as the player owns the country, and also when the board has no country at these
// indices.
bool CLocalAIPlayer_PlanCaptureGenericMapFeature::IsStillValid(const CLocalAIPlayer& player, const CBoard& board) const {
  const CCountry* country = board.FindCountry({GetParameter(), m_country});
  return country && NotOwn(*country, player);
}

// Applies to each country of the board, not just the city; those that are not interior for the
// player go into the defend set.
bool CLocalAIPlayer_PlanCaptureCityMapFeature::IsBlockedCountry(const CBoard& board, const CCountry& country, const CLocalAIPlayer& player) const {
  return !board.IsInterior(&country, player.GetIndex());
}

// Build also makes continent plans without an objective, and those pass here at all times. The
// others lapse once anyone has achieved the objective.
bool CLocalAIPlayer_PlanObjectivePlan::IsStillValid(const CLocalAIPlayer&, const CBoard&) const {
  return m_objective == nullptr || m_objective->GetAchievedBy() == -1;
}

bool CLocalAIPlayer_PlanObjectiveTakeContinent::IsTarget(const CCountry& country, const CLocalAIPlayer& player) const {
  return NotOwn(country, player) && country.GetContinentIndex() == N();
}

// The second test is what ends a plan that has no objective behind it.
bool CLocalAIPlayer_PlanObjectiveTakeContinent::IsStillValid(const CLocalAIPlayer& player, const CBoard& board) const {
  return CLocalAIPlayer_PlanObjectivePlan::IsStillValid(player, board) && !board.PlayerHoldsContinent(N(), player.GetIndex());
}

// Singles out no continent: every country the player does not own is a target.
bool CLocalAIPlayer_PlanObjectiveTakeContinents::IsTarget(const CCountry& country, const CLocalAIPlayer& player) const {
  return NotOwn(country, player);
}

// Generates the two overrides of a plan that counts holdings. The test may use country and player,
// the missing expression board and me; both are pasted in as text, so the parentheses keep a test
// containing && in one piece.
#define XK_AI_COUNTING_PLAN(Name, test, missing)                                                   \
  bool Name::IsTarget(const CCountry& country, const CLocalAIPlayer& player) const {               \
    return NotOwn(country, player) && (test);                                                      \
  }                                                                                                \
  int Name::GetTargetsMissing(const CLocalAIPlayer& player, const CBoard& board) const {          \
    const int me = player.GetIndex();                                                              \
    (void)me;                                                                                      \
    return missing;                                                                                \
  }
// The ore and mineral plans aim at more than half of the mines: with 9 on the board and 2 held, 9
// / 2 - 2 + 1 = 3 are missing, which makes 5. The results turn negative when the player holds more
// than needed.
XK_AI_COUNTING_PLAN(CLocalAIPlayer_PlanObjectiveTakeCountries, true, N() - board.CountPlayerCountries(me))
XK_AI_COUNTING_PLAN(CLocalAIPlayer_PlanObjectiveTakeCities, country.IsCity(), N() - board.CountPlayerCities(me))
XK_AI_COUNTING_PLAN(CLocalAIPlayer_PlanObjectiveTakeCapitals, country.IsCapital() && country.GetCapitalOwner() != player.GetIndex(),
                    N() - board.CountPlayerEnemyCapitals(me))
XK_AI_COUNTING_PLAN(CLocalAIPlayer_PlanObjectiveControlBarracks, country.HasBarracks(), N() - board.CountPlayerBarracks(me))
XK_AI_COUNTING_PLAN(CLocalAIPlayer_PlanObjectiveControlRefineries, country.HasRefinery(), N() - board.CountPlayerRefineries(me))
XK_AI_COUNTING_PLAN(CLocalAIPlayer_PlanObjectiveControlCrypts, country.HasCrypt(), N() - board.CountPlayerCrypts(me))
XK_AI_COUNTING_PLAN(CLocalAIPlayer_PlanObjectiveCollectOre, country.HasOreMine(), board.CountOreMines() / 2 - board.CountPlayerOreMines(me) + 1)
XK_AI_COUNTING_PLAN(CLocalAIPlayer_PlanObjectiveCollectMinerals, country.HasMineralMine(),
                    board.CountMineralMines() / 2 - board.CountPlayerMineralMines(me) + 1)
#undef XK_AI_COUNTING_PLAN

CLocalAIPlayer_Plan* CreateObjectivePlan(const CGame_Objective& objective) {
  // The caller takes ownership of the new plan. It is given the objective's address, not a copy,
  // so the objective has to outlive it.
  const int n = objective.GetParameter();
  const CGame_Objective* o = &objective;
  switch (objective.GetKind()) {
    case OBJECTIVE_CAPTURE_SPECIFIC_CONTINENT: return new CLocalAIPlayer_PlanObjectiveTakeContinent(n, o, false);
    case OBJECTIVE_CAPTURE_ENEMY_CAPITALS: return new CLocalAIPlayer_PlanObjectiveTakeCapitals(n, o, false);
    case OBJECTIVE_CONTROL_BARRACKS: return new CLocalAIPlayer_PlanObjectiveControlBarracks(n, o, false);
    case OBJECTIVE_CAPTURE_COUNTRIES: return new CLocalAIPlayer_PlanObjectiveTakeCountries(n, o, false);
    // One-turn objectives share the class of their lasting counterpart and differ in the last
    // argument.
    case OBJECTIVE_CAPTURE_COUNTRIES_IN_ONE_TURN: return new CLocalAIPlayer_PlanObjectiveTakeCountries(n, o, true);
    case OBJECTIVE_CAPTURE_CITIES: return new CLocalAIPlayer_PlanObjectiveTakeCities(n, o, false);
    case OBJECTIVE_CAPTURE_CITIES_IN_ONE_TURN: return new CLocalAIPlayer_PlanObjectiveTakeCities(n, o, true);
    // Uses the plain city plan, whose test looks at each country by itself.
    case OBJECTIVE_CONTROL_CONNECTED_CITIES: return new CLocalAIPlayer_PlanObjectiveTakeCities(n, o, false);
    case OBJECTIVE_COLLECT_ORE_DEPOSITS: return new CLocalAIPlayer_PlanObjectiveCollectOre(n, o, false);
    case OBJECTIVE_COLLECT_MINERAL_DEPOSITS: return new CLocalAIPlayer_PlanObjectiveCollectMinerals(n, o, false);
    case OBJECTIVE_CONTROL_REFINERIES: return new CLocalAIPlayer_PlanObjectiveControlRefineries(n, o, false);
    case OBJECTIVE_CONTROL_CRYPTS: return new CLocalAIPlayer_PlanObjectiveControlCrypts(n, o, false);
    case OBJECTIVE_CAPTURE_CONTINENTS: return new CLocalAIPlayer_PlanObjectiveTakeContinents(n, o, false);
    case OBJECTIVE_CAPTURE_CONTINENT_IN_ONE_TURN: return new CLocalAIPlayer_PlanObjectiveTakeContinents(n, o, true);
    default: return nullptr;
  }
}
