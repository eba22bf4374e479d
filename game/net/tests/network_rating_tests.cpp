// The rating change of a ranked game is moved away from zero to a whole number.

#include <gtest/gtest.h>

#include "game/net/network_game.h"

TEST(NetworkRating, ChangesRoundAwayFromZero) {
  const struct {
    double change;
    int expected;
  } cases[] = {{0.2, 1}, {-0.2, -1}, {0.0, 0}, {1.0, 1}, {1.5, 2}, {-16.0, -16}, {-15.2, -16}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change);
    EXPECT_EQ(xk_Net_RoundRatingChange(c.change), c.expected);
  }
}

TEST(NetworkRating, EqualRatingsExpectHalfAndAStrongerOpponentMore) {
  EXPECT_DOUBLE_EQ(xk_Net_ExpectedScore(1200, 1200), 0.5);
  EXPECT_NEAR(xk_Net_ExpectedScore(1200, 1600), 1.0 / 11.0, 1e-12);
  EXPECT_NEAR(xk_Net_ExpectedScore(1600, 1200) + xk_Net_ExpectedScore(1200, 1600), 1.0, 1e-12);
}
