#include "engine/physics/dynamics/solver/phys_solver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace XK {
namespace {

// A dense symmetric matrix packed lower-triangular.
std::vector<float> Pack(const std::vector<std::vector<float>>& dense) {
  std::vector<float> packed;
  for (size_t r = 0; r < dense.size(); ++r) {
    for (size_t c = 0; c <= r; ++c) packed.push_back(dense[r][c]);
  }
  return packed;
}

struct Solved {
  int result;
  std::vector<float> x;
  uint32_t dependent[XK_SOLVER_SET_WORDS];
  int inactiveCount;
};

Solved Solve(const std::vector<std::vector<float>>& dense, std::vector<float> b, int n = 0,
             const std::vector<xkJointBlock*>& blocks = {}) {
  const int len = static_cast<int>(dense.size());
  std::vector<float> packed = Pack(dense);
  Solved out{};
  out.x.assign(len, -1.0f);
  std::vector<uint8_t> inactive(len);
  out.result = xk_PhysSolver_Solve(inactive.data(), b.data(), packed.data(), out.x.data(), len, &out.inactiveCount, n,
                                   blocks.data(), static_cast<int>(blocks.size()), out.dependent);
  return out;
}

TEST(Solver, SingleRows) {
  struct Case {
    float a, b, x;
  };
  for (const Case& c : {Case{1e-13f, 1.0f, 0.0f}, Case{2.0f, 3.0f, 1.5f}}) {
    Solved s = Solve({{c.a}}, {c.b});
    EXPECT_EQ(s.result, XK_SOLVE_OK);
    EXPECT_FLOAT_EQ(s.x[0], c.x);
  }
}

TEST(Solver, IdenticalRowsShareNothingWhenTargetsAreEqual) {
  Solved s = Solve({{2, 2}, {2, 2}}, {1, 1});
  EXPECT_EQ(s.result, XK_SOLVE_OK);
  EXPECT_FLOAT_EQ(s.x[0], 0.5f);
  EXPECT_FLOAT_EQ(s.x[1], 0.0f);
}

TEST(Solver, IdenticalRowWithALargerTargetTakesAllTheImpulse) {
  // The second enters with a zero pivot (degenerate), the first leaves.
  Solved s = Solve({{2, 2}, {2, 2}}, {1, 3});
  EXPECT_EQ(s.result, XK_SOLVE_OK);
  EXPECT_FLOAT_EQ(s.x[0], 0.0f);
  EXPECT_FLOAT_EQ(s.x[1], 1.5f);
}

TEST(Solver, SeparatingRowNeverEnters) {
  Solved s = Solve({{1, 0.5f}, {0.5f, 1}}, {2, -0.5f});
  EXPECT_EQ(s.result, XK_SOLVE_OK);
  EXPECT_FLOAT_EQ(s.x[0], 2.0f);
  EXPECT_FLOAT_EQ(s.x[1], 0.0f);
}

TEST(Solver, PullingRowLeavesOnlyBelowTheThreshold) {
  // Row 0 starts active, row 1 enters; with both active row 0's impulse is (b0 - 0.5) / 0.75.
  struct Case {
    float target0;
    bool leaves;
  };
  for (const Case& c : {Case{0.49985f, true}, Case{0.4999625f, false}}) {
    Solved s = Solve({{1, 0.5f}, {0.5f, 1}}, {c.target0, 1});
    EXPECT_EQ(s.result, XK_SOLVE_OK);
    if (c.leaves) {
      EXPECT_FLOAT_EQ(s.x[0], 0.0f);
      EXPECT_FLOAT_EQ(s.x[1], 1.0f);
    } else {
      EXPECT_LT(s.x[0], 0.0f);
      EXPECT_GT(s.x[0], -0.0001f);
    }
  }
}

TEST(Solver, RowsEnterAndLeaveToTheComplementarySolution) {
  // Three contacts under a bar: the middle one is pulled when all three are active.
  Solved s = Solve({{2, 1, -1}, {1, 2, 1}, {-1, 1, 2}}, {1, -0.2f, 1});
  EXPECT_EQ(s.result, XK_SOLVE_OK);
  const std::vector<std::vector<float>> a = {{2, 1, -1}, {1, 2, 1}, {-1, 1, 2}};
  const float b[] = {1, -0.2f, 1};
  for (int r = 0; r < 3; ++r) {
    float w = -b[r];
    for (int c = 0; c < 3; ++c) w += a[r][c] * s.x[c];
    EXPECT_GE(s.x[r], 0.0f);
    EXPECT_GE(w, -0.001f);
    EXPECT_NEAR(s.x[r] * w, 0.0f, 1e-4f);
  }
}

// Four contacts where two rows pull one after the other: the second leaves by its response to
// the last active row, not by its impulse alone; the solve still ends complementary.
TEST(Solver, RowsThatPullInTurnLeaveByTheirResponseToTheLastRow) {
  const std::vector<std::vector<float>> a = {{5, 0, 2, 0}, {0, 5, 2, 2}, {2, 2, 3, 1}, {0, 2, 1, 2}};
  const std::vector<float> b = {1, 3, 3, 3};
  Solved s = Solve(a, b);
  EXPECT_EQ(s.result, XK_SOLVE_OK);
  const float expected[] = {0.0f, 0.0f, 0.6f, 1.2f};
  for (int r = 0; r < 4; ++r) {
    EXPECT_NEAR(s.x[r], expected[r], 1e-5f) << r;
    float w = -b[r];
    for (int c = 0; c < 4; ++c) w += a[r][c] * s.x[c];
    EXPECT_GE(w, -0.001f) << r;
  }
}

TEST(Solver, EqualityRowsHoldAndMayPull) {
  Solved s = Solve({{1, 0.5f}, {0.5f, 1}}, {-1, 1}, 1);
  EXPECT_EQ(s.result, XK_SOLVE_OK);
  EXPECT_NEAR(s.x[0] + 0.5f * s.x[1], -1.0f, 1e-5f);
  EXPECT_GE(s.x[1], 0.0f);
}

TEST(Solver, IterationLimitReturnsTheLastIterate) {
  // 60 independent rows: one enters per iteration, so 50 iterations cannot finish.
  const int len = 60;
  std::vector<std::vector<float>> a(len, std::vector<float>(len, 0.0f));
  for (int i = 0; i < len; ++i) a[i][i] = 1.0f;
  Solved s = Solve(a, std::vector<float>(len, 1.0f));
  EXPECT_EQ(s.result, XK_SOLVE_ITERATION_LIMIT);
  EXPECT_FLOAT_EQ(s.x[0], 1.0f);
  EXPECT_FLOAT_EQ(s.x[len - 1], 0.0f);
}

TEST(Solver, OpposedRowsThatCannotBothHoldCycleToTheIterationLimit) {
  // Two contacts pushing against each other that cannot both be met: the active sets repeat;
  // the unseen ones are tried first, then the limit ends the solve with the last complete
  // iterate, in which no contact pulls.
  struct Case {
    std::vector<std::vector<float>> a;
    std::vector<float> b;
  };
  const Case cases[] = {
      {{{1, -1}, {-1, 1}}, {1, 1}},
      {{{1, -1}, {-1, 1}}, {2, -1}},
      {{{5, 2, -5}, {2, 8, -2}, {-5, -2, 5}}, {2, -2, -1}},
  };
  for (const Case& c : cases) {
    Solved s = Solve(c.a, c.b);
    EXPECT_EQ(s.result, XK_SOLVE_ITERATION_LIMIT);
    for (float x : s.x) EXPECT_GE(x, 0.0f);
  }
}

TEST(Solver, DependentRowsAreReported) {
  // A row without effect cannot reach its target: it is dropped and reported.
  Solved s = Solve({{1, 0, 0}, {0, 1, 0}, {0, 0, 0}}, {1, 1, 1});
  EXPECT_EQ(s.result, XK_SOLVE_DEPENDENT);
  EXPECT_EQ(s.dependent[0], 0x4u);
  EXPECT_FLOAT_EQ(s.x[0], 1.0f);
  EXPECT_FLOAT_EQ(s.x[1], 1.0f);
  EXPECT_FLOAT_EQ(s.x[2], 0.0f);
}

TEST(Solver, DependencyOnAnEqualityRowNamesIt) {
  Solved s = Solve({{1, 1}, {1, 1}}, {1, 2}, 1);
  EXPECT_EQ(s.result, 1);
  EXPECT_EQ(s.dependent[0], 0x3u);  // the joint row and the contact it leaves no room for
  EXPECT_FLOAT_EQ(s.x[0], 1.0f);
  EXPECT_FLOAT_EQ(s.x[1], 0.0f);

  // Two equality rows that say the same: the second leaves the solve, naming the first, and is
  // not listed among the inequality rows that may enter again.
  s = Solve({{1, 1}, {1, 1}}, {1, 1}, 2);
  EXPECT_EQ(s.result, 1);
  EXPECT_FLOAT_EQ(s.x[0], 1.0f);
  EXPECT_FLOAT_EQ(s.x[1], 0.0f);
  EXPECT_EQ(s.inactiveCount, 0);
}

TEST(Solver, TooManyRowsAreRefused) {
  std::vector<float> b(XK_SOLVER_MAX_ROWS + 1), x(b.size()), a(1);
  std::vector<uint8_t> inactive(b.size());
  int count = 0;
  EXPECT_EQ(xk_PhysSolver_Solve(inactive.data(), b.data(), a.data(), x.data(), static_cast<int>(b.size()), &count, 0,
                                nullptr, 0, nullptr),
            XK_SOLVE_TOO_MANY_ROWS);
}

TEST(Solver, PackedFactorSolves) {
  std::vector<float> packed = Pack({{4, 2, 0}, {2, 5, 1}, {0, 1, 3}});
  xk_PhysSolver_FactorPacked(packed.data(), 3);
  const float b[] = {6, 8, 4};
  float x[3];
  xk_PhysSolver_SolvePacked(3, x, packed.data(), b);
  EXPECT_NEAR(x[0], 1.0f, 1e-5f);
  EXPECT_NEAR(x[1], 1.0f, 1e-5f);
  EXPECT_NEAR(x[2], 1.0f, 1e-5f);
}

// A joint row at rounding size beside the others (one its bodies barely answer) takes no impulse
// instead of one of 1e13, in the packed factor and in the solve that factors the joint rows
// itself; the other rows solve as without it.
TEST(Solver, AJointRowTooWeakToAnswerTakesNoImpulse) {
  const std::vector<std::vector<float>> a = {{4, 0, 0}, {0, 5e-16f, 0}, {0, 0, 1}};
  const std::vector<float> b = {4, -0.024f, 1};
  std::vector<float> packed = Pack(a);
  xk_PhysSolver_FactorPacked(packed.data(), 3);
  float x[3];
  xk_PhysSolver_SolvePacked(3, x, packed.data(), b.data());
  EXPECT_NEAR(x[0], 1.0f, 1e-5f);
  EXPECT_EQ(x[1], 0.0f);
  EXPECT_NEAR(x[2], 1.0f, 1e-5f);

  const Solved s = Solve(a, b, 2);
  EXPECT_EQ(s.result, XK_SOLVE_OK);
  EXPECT_NEAR(s.x[0], 1.0f, 1e-5f);
  EXPECT_EQ(s.x[1], 0.0f);
  EXPECT_NEAR(s.x[2], 1.0f, 1e-5f);
}

// Two joint blocks of two rows each and two contacts against both. A block's factor is taken as
// it is (a tampered one changes the answer); blocks whose rows couple are factored from A.
TEST(Solver, BlockFactorsAreTakenAsTheyAreUnlessTheBlocksCouple) {
  struct Case {
    float coupling;  // between the first rows of the two blocks
    bool tamper;     // the second block's factor is scaled
    bool sameAsWithoutBlocks;
  };
  for (const Case& c : {Case{0.0f, false, true}, Case{0.0f, true, false}, Case{0.3f, false, true},
                        Case{0.3f, true, true}}) {
    const std::vector<std::vector<float>> a = {{2.0f, 0.5f, c.coupling, 0.0f, 0.4f, 0.1f},
                                               {0.5f, 1.5f, 0.0f, 0.0f, 0.2f, 0.0f},
                                               {c.coupling, 0.0f, 3.0f, -0.7f, 0.3f, 0.5f},
                                               {0.0f, 0.0f, -0.7f, 1.2f, 0.0f, 0.2f},
                                               {0.4f, 0.2f, 0.3f, 0.0f, 1.0f, 0.3f},
                                               {0.1f, 0.0f, 0.5f, 0.2f, 0.3f, 1.1f}};
    const std::vector<float> b = {0.3f, -0.2f, 0.5f, 0.1f, 0.8f, 0.6f};
    std::vector<float> factors[2];
    xkJointBlock blocks[2];
    for (int k = 0; k < 2; ++k) {
      factors[k] = Pack({{a[2 * k][2 * k], a[2 * k][2 * k + 1]}, {a[2 * k + 1][2 * k], a[2 * k + 1][2 * k + 1]}});
      xk_PhysSolver_FactorPacked(factors[k].data(), 2);
      blocks[k] = {2, factors[k].data(), 0, nullptr};
    }
    if (c.tamper) {
      for (float& f : factors[1]) f *= 1.5f;
    }
    const Solved plain = Solve(a, b, 4);
    const Solved blocked = Solve(a, b, 4, {&blocks[0], &blocks[1]});
    EXPECT_EQ(blocked.result, XK_SOLVE_OK);
    bool same = true;
    for (size_t i = 0; i < a.size(); ++i) {
      if (std::fabs(plain.x[i] - blocked.x[i]) > 1e-5f) same = false;
    }
    EXPECT_EQ(same, c.sameAsWithoutBlocks) << c.coupling << " " << c.tamper;
  }
}

}  // namespace
}  // namespace XK
