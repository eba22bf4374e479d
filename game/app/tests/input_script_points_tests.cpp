// The countries the input script's play picks for a role. Once an attack's or a move's source
// is chosen the board selects the source's first target, so the target and the move's
// destination are looked for from the source, not from the board's selection; a source the
// camera shows comes before a stronger one it has left.
#include "game/app/input_script_points.h"

#include "game/rules/decision.h"
#include "game/rules/tests/test_game.h"
#include "game/rules/turn_state.h"

#include <gtest/gtest.h>

namespace {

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

  CCountryRef Choose(const char* role, const CCountryRef& selected)
  {
    int continent = -1, country = -1;
    if (!xk_InputScript_ChooseCountry(m_f.Game(), m_f.Board().FindCountry(selected), role, &continent, &country))
      return {};
    return {continent, country};
  }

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

TEST_F(ChooseCountry, TheMovesDestinationIsTheSourcesWeakestOwnNeighbour)
{
  m_f.Player(0).SetTurnState(TURNSTATE_MOVE);
  EXPECT_EQ(xk_InputScript_ActionSource(m_f.Game()), nullptr);
  m_f.Player(0).BeginMove()->SetFromCountry({0, 0});
  EXPECT_EQ(xk_InputScript_ActionSource(m_f.Game()), m_f.Board().FindCountry({0, 0}));
  EXPECT_EQ(Choose("move_to", {0, 1}), (CCountryRef{0, 3}));
}

TEST_F(ChooseCountry, AnAttackerTheCameraShowsComesBeforeAStrongerOneItHasLeft)
{
  m_f.Own({0, 5}, 0, 3);
  EXPECT_EQ(Choose("attacker", {}), (CCountryRef{0, 0}));
  int continent = -1, country = -1;
  const auto shown = [](const CCountry& c) { return c.GetRef() == CCountryRef{0, 5}; };
  ASSERT_TRUE(xk_InputScript_ChooseCountry(m_f.Game(), nullptr, "attacker", &continent, &country, shown));
  EXPECT_EQ((CCountryRef{continent, country}), (CCountryRef{0, 5}));
}

} // namespace
