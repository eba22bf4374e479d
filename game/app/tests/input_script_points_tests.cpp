// The countries the input script's play picks for a role. Once an attack's or a move's source
// is chosen the board selects the source's first target, so the target and the move's
// destination are looked for from the source, not from the board's selection; a source the
// camera shows comes before a stronger one it has left. An attack comes only from a country
// that outnumbers an enemy neighbour, and a move brings troops from behind the front up to it,
// or, with none there, from a front country that outnumbers no enemy to another front. The play aims at an open objective: its attacks, reinforcements and moves prefer the
// countries that objective asks for.
#include "game/app/input_script_points.h"

#include "game/app/input_script_objectives.h"
#include "game/rules/decision.h"
#include "game/rules/game_objectives.h"
#include "game/rules/tests/test_game.h"
#include "game/rules/turn_state.h"

#include <gtest/gtest.h>

namespace {

// The country the current player of the fixture's game would pick for a role, with `selected`
// the board's selection; none when there is none.
CCountryRef ChooseIn(TestGame::CFixture& f, const char* role, const CCountryRef& selected)
{
  int continent = -1, country = -1;
  if (!xk_InputScript_ChooseCountry(f.Game(), f.Board().FindCountry(selected), role, &continent, &country))
    return {};
  return {continent, country};
}

// Continent 0: the source S (0 0, player 0) borders the enemy countries A (0 1) and B (0 2) and
// its own country O (0 3); A borders the enemy country F (0 4), which S does not reach, and the
// own country P (0 5).
class ChooseCountry : public ::testing::Test {
protected:
  ChooseCountry()
      : m_f(2, {{{{{0, 1}, {0, 2}, {0, 3}}}, {{{0, 0}, {0, 4}, {0, 5}}}, {{{0, 0}}}, {{{0, 0}}}, {{{0, 1}}}, {{{0, 1}}}}})
  {
    m_f.Own({0, 0}, 0, 6);
    m_f.Own({0, 1}, 1, 3);
    m_f.Own({0, 2}, 1, 2);
    m_f.Own({0, 3}, 0, 4);
    m_f.Own({0, 4}, 1, 1);
    m_f.Own({0, 5}, 0, 1);
    m_f.Game().SetCurrentPlayer(&m_f.Player(0));
  }

  CCountryRef Choose(const char* role, const CCountryRef& selected) { return ChooseIn(m_f, role, selected); }

  TestGame::CFixture m_f;
};

TEST_F(ChooseCountry, TheAttacksTargetIsTheSourcesWeakestEnemyNeighbourWhateverTheBoardSelects)
{
  m_f.Player(0).SetTurnState(TURNSTATE_ATTACK);
  // Without a source the board's selection stands in for it.
  EXPECT_EQ(Choose("target", {0, 1}), (CCountryRef{0, 4}));
  ASSERT_TRUE(m_f.Player(0).SelectOwnCountry(0, 0));
  EXPECT_EQ(Choose("target", {0, 1}), (CCountryRef{0, 2})) << "the source's weakest enemy neighbour, not the selected target's";
}

// O, behind S, brings its troops up to S; S, on the front, has no country to move to: O faces
// no enemy, and P, which does, lies beyond the enemy's A.
TEST_F(ChooseCountry, AMoveBringsTroopsFromBehindTheFrontUpToIt)
{
  m_f.Player(0).SetTurnState(TURNSTATE_MOVE);
  EXPECT_EQ(xk_InputScript_ActionSource(m_f.Game()), nullptr);
  EXPECT_EQ(Choose("move_from", {}), (CCountryRef{0, 3})) << "not S, the strongest, which faces the enemy";
  m_f.Player(0).BeginMove()->SetFromCountry({0, 3});
  EXPECT_EQ(xk_InputScript_ActionSource(m_f.Game()), m_f.Board().FindCountry({0, 3}));
  EXPECT_EQ(Choose("move_to", {0, 1}), (CCountryRef{0, 0}));
  m_f.Player(0).GetPendingMove()->SetFromCountry({0, 0});
  EXPECT_EQ(Choose("move_to", {0, 1}), CCountryRef{}) << "troops are not taken back from the front";
  m_f.Own({0, 3}, 0, 1);
  EXPECT_EQ(Choose("move_from", {}), CCountryRef{}) << "O has no troop to spare";
  // Nothing behind the front: S (2), which outnumbers neither B (2) nor A, sends its troops to
  // A, taken and facing F.
  m_f.Own({0, 0}, 0, 2);
  m_f.Own({0, 1}, 0, 1);
  EXPECT_EQ(Choose("move_from", {}), (CCountryRef{0, 0}));
  EXPECT_EQ(Choose("move_to", {}), (CCountryRef{0, 1}));
}

// An attack comes from a country that outnumbers an enemy neighbour; without one, from a stack of
// three troops or more, never from a country of two. S (6) faces A and B, P faces A.
TEST_F(ChooseCountry, AnAttackerOutnumbersAnEnemyNeighbour)
{
  struct Case {
    const char* name;
    int s, a, b, p;  // the troops of S, A, B and P
    CCountryRef attacker;
  } const cases[] = {
      {"S outnumbers both", 6, 3, 2, 1, {0, 0}},
      {"S outnumbers B only", 6, 9, 5, 1, {0, 0}},
      {"S outnumbers neither; P outnumbers A", 6, 6, 9, 7, {0, 5}},
      {"nobody outnumbers a neighbour: the stack", 6, 6, 9, 2, {0, 0}},
      {"nobody outnumbers a neighbour, no stack", 2, 2, 9, 2, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_f.Own({0, 0}, 0, c.s);
    m_f.Own({0, 1}, 1, c.a);
    m_f.Own({0, 2}, 1, c.b);
    m_f.Own({0, 5}, 0, c.p);
    EXPECT_EQ(Choose("attacker", {}), c.attacker);
  }
}

// S (0 0) faces A (0 1), which borders the enemy's F beyond it, and B (0 2), a dead end: a
// source that outnumbers A more than twice over takes A, where its troops can attack again; a
// weaker one the weakest, B.
TEST_F(ChooseCountry, AStrongSourceAdvancesWhereItCanAttackAgain)
{
  m_f.Player(0).SetTurnState(TURNSTATE_ATTACK);
  ASSERT_TRUE(m_f.Player(0).SelectOwnCountry(0, 0));
  m_f.Own({0, 1}, 1, 2);
  m_f.Own({0, 2}, 1, 1);
  m_f.Own({0, 0}, 0, 5);
  EXPECT_EQ(Choose("target", {}), (CCountryRef{0, 1}));
  m_f.Own({0, 0}, 0, 4);
  EXPECT_EQ(Choose("target", {}), (CCountryRef{0, 2}));
}

// A line of countries, 0 0 to 0 4: player 0 holds the first four, the stack of nine at the far
// end, and the enemy the last. A Classic move reaches a neighbour only: the stack comes up one
// step a turn; elsewhere a move reaches the front at once.
TEST(ChooseCountryMove, TroopsDeepBehindTheFrontComeForward)
{
  for (const int type : {GAMETYPE_CLASSIC, GAMETYPE_WORLD_CONQUEST}) {
    SCOPED_TRACE(type);
    TestGame::CFixture f(2, {{{{{0, 1}}}, {{{0, 0}, {0, 2}}}, {{{0, 1}, {0, 3}}}, {{{0, 2}, {0, 4}}}, {{{0, 3}}}}}, type);
    const int troops[] = {9, 1, 1, 2, 1};
    for (int country = 0; country < 5; ++country)
      f.Own({0, country}, country < 4 ? 0 : 1, troops[country]);
    f.Game().SetCurrentPlayer(&f.Player(0));
    f.Player(0).SetTurnState(TURNSTATE_MOVE);
    int continent = -1, country = -1;
    ASSERT_TRUE(xk_InputScript_ChooseCountry(f.Game(), nullptr, "move_from", &continent, &country));
    EXPECT_EQ((CCountryRef{continent, country}), (CCountryRef{0, 0}));
    f.Player(0).BeginMove()->SetFromCountry({0, 0});
    ASSERT_TRUE(xk_InputScript_ChooseCountry(f.Game(), nullptr, "move_to", &continent, &country));
    EXPECT_EQ((CCountryRef{continent, country}), (CCountryRef{0, type == GAMETYPE_CLASSIC ? 1 : 3}));
  }
}

TEST_F(ChooseCountry, AnAttackerTheCameraShowsComesBeforeAStrongerOneItHasLeft)
{
  m_f.Own({0, 5}, 0, 4);
  EXPECT_EQ(Choose("attacker", {}), (CCountryRef{0, 0}));
  int continent = -1, country = -1;
  const auto shown = [](const CCountry& c) { return c.GetRef() == CCountryRef{0, 5}; };
  ASSERT_TRUE(xk_InputScript_ChooseCountry(m_f.Game(), nullptr, "attacker", &continent, &country, shown));
  EXPECT_EQ((CCountryRef{continent, country}), (CCountryRef{0, 5}));
}

} // namespace

namespace {

using TestBoard::Country;

// Player 0 holds continent 0: S (0 0, 6 troops) faces W (1 0), T (0 1, 4) faces V (1 1) and
// the city X (1 2), R (0 2, 3) lies behind T and U (0 3, 1) behind S. Player 1 holds
// continent 1 (W and V with 1 troop, X with 2) and continent 2, the barracks Z (2 0) behind X.
class CAimBoard {
public:
  CAimBoard()
      : m_f(2, {{Country{{{0, 1}, {0, 3}, {1, 0}}}, Country{{{0, 0}, {0, 2}, {1, 1}, {1, 2}}}, Country{{{0, 1}}}, Country{{{0, 0}}}},
                {Country{{{0, 0}, {1, 1}}}, Country{{{0, 1}, {1, 0}}}, Country{{{0, 1}, {2, 0}}, {EMapFeature::City}}},
                {Country{{{1, 2}}, {EMapFeature::Barracks}}}})
  {
    struct Held {
      CCountryRef country;
      int owner;
      int troops;
    };
    const Held held[] = {{{0, 0}, 0, 6}, {{0, 1}, 0, 4}, {{0, 2}, 0, 3}, {{0, 3}, 0, 1},
                         {{1, 0}, 1, 1}, {{1, 1}, 1, 1}, {{1, 2}, 1, 2}, {{2, 0}, 1, 1}};
    for (const Held& h : held)
      m_f.Own(h.country, h.owner, h.troops);
    m_f.Game().SetCurrentPlayer(&m_f.Player(0));
  }

  // Makes an objective of the kind active, after those made before.
  CGame_Objective& Activate(int kind, int parameter)
  {
    CGameObjectives& objectives = m_f.Game().GetObjectiveList();
    const int id = objectives.GetActiveCount() + 1;
    std::unique_ptr<CGame_Objective> made = CGame_Objective::Create(kind, id, false, parameter);
    CGame_Objective& objective = *made;
    objectives.AddPick(made.get());
    objectives.AddToPool(std::move(made));
    objectives.ActivateObjective(id, m_f.Game().GetRewardPool(), 0);
    return objective;
  }

  std::vector<CCountryRef> Targets()
  {
    std::vector<CCountryRef> refs;
    for (const CCountry* country : xk_InputScript_ObjectiveTargets(m_f.Game(), m_f.Player(0)))
      refs.push_back(country->GetRef());
    return refs;
  }

  CCountryRef Choose(const char* role, const CCountryRef& selected) { return ChooseIn(m_f, role, selected); }

  TestGame::CFixture m_f;
};

TEST(AimedObjective, TheOpenObjectiveCheapestToMeetIsAimedAt)
{
  struct Objective {
    int kind;
    int parameter;
  };
  struct Case {
    const char* name;
    std::vector<Objective> objectives;
    std::vector<CCountryRef> targets;
    CCountryRef raised;  // a country raised to 9 troops first (none: no change)
  };
  const Case cases[] = {
      {"a continent: its countries not held", {{OBJECTIVE_CAPTURE_SPECIFIC_CONTINENT, 1}}, {{1, 0}, {1, 1}, {1, 2}}, {}},
      {"a number of continents: the nearest one", {{OBJECTIVE_CAPTURE_CONTINENTS, 2}}, {{2, 0}}, {}},
      {"cities: the enemy's", {{OBJECTIVE_CAPTURE_CITIES, 1}}, {{1, 2}}, {}},
      {"one city lacking before a continent of three",
       {{OBJECTIVE_CAPTURE_SPECIFIC_CONTINENT, 1}, {OBJECTIVE_CAPTURE_CITIES, 1}},
       {{1, 2}}, {}},
      {"three weak countries before a barracks held by nine",
       {{OBJECTIVE_CONTROL_BARRACKS, 1}, {OBJECTIVE_CAPTURE_SPECIFIC_CONTINENT, 1}},
       {{1, 0}, {1, 1}, {1, 2}},
       {2, 0}},
      {"barracks", {{OBJECTIVE_CONTROL_BARRACKS, 1}}, {{2, 0}}, {}},
      {"more barracks than the board has: none", {{OBJECTIVE_CONTROL_BARRACKS, 2}}, {}, {}},
      {"a number of countries names none", {{OBJECTIVE_CAPTURE_COUNTRIES, 8}}, {}, {}},
      {"one already met is left to its claim", {{OBJECTIVE_CAPTURE_CONTINENTS, 1}}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CAimBoard board;
    if (c.raised.IsValid())
      board.m_f.Own(c.raised, 1, 9);
    for (const Objective& objective : c.objectives)
      board.Activate(objective.kind, objective.parameter);
    EXPECT_EQ(board.Targets(), c.targets);
  }
}

TEST(AimedObjective, AClaimedObjectiveIsPassedOverAndAnEnemyCapitalIsAimedAt)
{
  CAimBoard board;
  board.Activate(OBJECTIVE_CAPTURE_CITIES, 1).SetAchievedBy(1);
  EXPECT_EQ(board.Targets(), std::vector<CCountryRef>{}) << "the city objective is claimed";
  board.Activate(OBJECTIVE_CAPTURE_ENEMY_CAPITALS, 1);
  board.m_f.Board().GetCountryByRef({1, 1}).PlaceCapital(1);
  board.m_f.Board().GetCountryByRef({0, 0}).PlaceCapital(0);
  EXPECT_EQ(board.Targets(), (std::vector<CCountryRef>{{1, 1}})) << "the enemy's capital, not the player's own";
}

// Without an objective the play goes for the most troops and the weakest neighbours; aiming at
// the city X, it attacks X from T, reinforces T and brings troops up to T (even from U, which
// stands behind S), unless X is too strong for T. A move takes the strongest country behind the
// front to the strongest front it reaches.
TEST(AimedObjective, TheChoicesGoForTheAimedCountriesTheirSourceOutnumbers)
{
  struct Case {
    const char* role;
    CCountryRef selected;  // the attack's or the move's source
    CCountryRef stronger;  // a country raised to 9 troops first (none: no change)
    CCountryRef plain;     // the choice without an objective
    CCountryRef aimed;     // aiming at X
  };
  const Case cases[] = {
      {"attacker", {}, {}, {0, 0}, {0, 1}},
      {"target", {0, 1}, {}, {1, 1}, {1, 2}},
      {"front", {}, {}, {0, 0}, {0, 1}},
      {"move_to", {0, 0}, {}, {0, 1}, {0, 1}},
      {"move_to", {0, 3}, {}, {0, 0}, {0, 1}},
      {"move_from", {}, {0, 3}, {0, 3}, {0, 3}},
      {"move_from", {}, {}, {0, 2}, {0, 2}},
      // X stronger than T: T does not attack it.
      {"attacker", {}, {1, 2}, {0, 0}, {0, 0}},
      {"target", {0, 1}, {1, 2}, {1, 1}, {1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.role) + (c.stronger.IsValid() ? " with a stronger country" : ""));
    for (const bool aiming : {false, true}) {
      CAimBoard board;
      if (c.stronger.IsValid())
        board.m_f.Own(c.stronger, board.m_f.Board().GetOwnerAtRef(c.stronger), 9);
      if (aiming)
        board.Activate(OBJECTIVE_CAPTURE_CITIES, 1);
      EXPECT_EQ(board.Choose(c.role, c.selected), aiming ? c.aimed : c.plain) << (aiming ? "aiming at X" : "without an objective");
    }
  }
}

// The play keeps what it holds: it attacks from a country that outnumbers an enemy neighbour,
// and its move takes spare troops from behind the front to a country on it, never troops off
// the front.
TEST(AimedObjective, ThePlayAttacksWhereItOutnumbersAndMovesTroopsUpToTheFront)
{
  struct Troops {
    CCountryRef country;
    int troops;
  };
  struct Case {
    const char* name;
    std::vector<Troops> changes;
    const char* role;
    CCountryRef source;    // the move's source
    CCountryRef expected;  // invalid: none fits
  };
  const Case cases[] = {
      {"S (6) before T (4), each two up on a neighbour", {}, "attacker", {}, {0, 0}},
      {"S and T only one up: S still outnumbers", {{{0, 0}, 2}, {{0, 1}, 2}}, "attacker", {}, {0, 0}},
      {"T two up on V", {{{0, 0}, 2}, {{0, 1}, 3}}, "attacker", {}, {0, 1}},
      {"R behind the front moves, not the stronger S on it", {}, "move_from", {}, {0, 2}},
      {"U behind S moves once R has nothing to spare", {{{0, 2}, 1}, {{0, 3}, 2}}, "move_from", {}, {0, 3}},
      {"nothing to spare behind the front: no move", {{{0, 2}, 1}}, "move_from", {}, {}},
      {"from S to T on the front, not to the weaker U behind it", {}, "move_to", {0, 0}, {0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CAimBoard board;
    for (const Troops& change : c.changes)
      board.m_f.Own(change.country, 0, change.troops);
    if (c.source.IsValid()) {
      board.m_f.Player(0).SetTurnState(TURNSTATE_MOVE);
      board.m_f.Player(0).BeginMove()->SetFromCountry(c.source);
    }
    EXPECT_EQ(board.Choose(c.role, {}), c.expected);
  }
}

} // namespace
