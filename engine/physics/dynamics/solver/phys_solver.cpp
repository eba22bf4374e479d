#include "engine/physics/dynamics/solver/phys_solver.h"

#include <cfloat>
#include <cmath>
#include <cstring>

namespace XK {

namespace {

constexpr int kStride = XK_SOLVER_MAX_ROWS;
constexpr float kLeave = -0.0001f;
constexpr float kEnter = -XK_SOLVER_ENTER_SHORTFALL;
constexpr float kDegenerate = 100000.0f;
constexpr float kNullComponent = 0.00001f;
constexpr float kDroppedTarget = -10000.0f;
constexpr float kSingularPivot = 1e-6f;  // of the joint rows' largest diagonal

struct Signature {
  uint32_t words[XK_SOLVER_SET_WORDS];
  void Set(int bit) { words[bit >> 5] |= 1u << (bit & 31); }
  void Clear(int bit) { words[bit >> 5] &= ~(1u << (bit & 31)); }
  bool operator==(const Signature& o) const { return std::memcmp(words, o.words, sizeof(words)) == 0; }
};

// The solve's working state (process-wide scratch).
struct Solver {
  float factor[XK_SOLVER_MAX_ROWS * kStride];  // row p of the active rows' factor at p * kStride
  float y[XK_SOLVER_MAX_ROWS];                 // forward-substituted targets
  float z[XK_SOLVER_MAX_ROWS];                 // active impulses / null direction
  int active[XK_SOLVER_MAX_ROWS];
  int activeCount;
  int entered;  // rows entered since the last removal (at the end of the active list)
  uint8_t* inactive;
  int inactiveCount;
  Signature signature;
  Signature history[XK_SOLVER_ITERATION_LIMIT];
  int historyCount;
  const float* a;
  float* b;
  int n;
  int len;
  float smallestJointPivot;  // below it an equality row's pivot counts as singular
};

Solver g_solver;

// A joint row's pivot, or 0 for a singular row. A pivot left at rounding size against the
// joint rows' largest diagonal belongs to a row the others already hold, or to one its bodies
// barely answer (a ball joint between two bodies that only turn: the row along both arms).
// Dividing by it gives impulses of 1e13 and the bodies go to NaN within a tick, so such a row
// counts as singular and takes no impulse.
float Pivot(float diagonal, float smallest) { return diagonal > smallest ? std::sqrt(diagonal) : 0.0f; }

float A(const Solver& s, int r, int c) { return r >= c ? s.a[xk_PhysSolver_Packed(r, c)] : s.a[xk_PhysSolver_Packed(c, r)]; }
float& L(Solver& s, int p, int q) { return s.factor[p * kStride + q]; }

bool Seen(const Solver& s, const Signature& sig) {
  for (int i = 0; i < s.historyCount; ++i) {
    if (s.history[i] == sig) return true;
  }
  return false;
}

// Factors active position p against the earlier ones; false when its pivot is not positive.
bool FactorRow(Solver& s, int p) {
  const int r = s.active[p];
  float diagonal = A(s, r, r);
  float target = s.b[r];
  for (int q = 0; q < p; ++q) {
    float numerator = A(s, r, s.active[q]);
    for (int k = 0; k < q; ++k) numerator -= L(s, p, k) * L(s, q, k);
    const float value = (numerator == 0.0f || L(s, q, q) == 0.0f) ? 0.0f : numerator / L(s, q, q);
    L(s, p, q) = value;
    diagonal -= value * value;
    target -= value * s.y[q];
  }
  L(s, p, p) = Pivot(diagonal, r < s.n ? s.smallestJointPivot : 0.0f);
  s.y[p] = L(s, p, p) > 0.0f ? target / L(s, p, p) : 0.0f;
  return L(s, p, p) > 0.0f;
}

void MoveToInactive(Solver& s, int row) {
  s.inactive[s.inactiveCount++] = static_cast<uint8_t>(row - s.n);
  s.signature.Clear(row - s.n);
}

// Removes active position p and factors the later rows again; a later row that turns singular
// leaves too unless it is the last. Only an inequality row waits in the inactive list to enter
// again: an equality row that leaves (dependent on the rows before it) is out of the solve.
void RemoveActive(Solver& s, int p) {
  s.entered = 0;
  if (s.active[p] >= s.n) MoveToInactive(s, s.active[p]);
  for (int i = p; i + 1 < s.activeCount; ++i) s.active[i] = s.active[i + 1];
  --s.activeCount;
  for (int q = p; q < s.activeCount; ++q) {
    if (!FactorRow(s, q) && q + 1 < s.activeCount && s.active[q] >= s.n) {
      RemoveActive(s, q);
      return;
    }
  }
}

void AddActive(Solver& s, int row) {
  for (int i = 0; i < s.inactiveCount; ++i) {
    if (s.inactive[i] + s.n == row) {
      std::memmove(s.inactive + i, s.inactive + i + 1, static_cast<size_t>(s.inactiveCount - i - 1));
      --s.inactiveCount;
      break;
    }
  }
  s.active[s.activeCount] = row;
  FactorRow(s, s.activeCount++);
  ++s.entered;
  if (row >= s.n) s.signature.Set(row - s.n);
}

// Back substitution through the active factor of the right-hand side in z (in place), with
// rows from `last` down; positions after `last` hold fixed values.
void BackSubstitute(Solver& s, int last) {
  for (int p = last; p >= 0; --p) {
    float value = s.z[p];
    for (int k = p + 1; k <= last; ++k) value -= L(s, k, p) * s.z[k];
    s.z[p] = L(s, p, p) > 0.0f ? value / L(s, p, p) : 0.0f;
  }
}

// The active rows' impulses into z.
void SolveActive(Solver& s) {
  for (int p = 0; p < s.activeCount; ++p) s.z[p] = s.y[p];
  BackSubstitute(s, s.activeCount - 1);
}

void WriteSolution(const Solver& s, float* x) {
  for (int r = 0; r < s.len; ++r) x[r] = 0.0f;
  for (int p = 0; p < s.activeCount; ++p) x[s.active[p]] = s.z[p];
}

bool IsDegenerate(Solver& s) {
  const int g = s.activeCount - 1;
  if (g < 0) return false;
  const float limit = kDegenerate * L(s, g, g);
  if (L(s, g, g) == 0.0f) return true;
  for (int k = 0; k < g; ++k) {
    if (std::fabs(L(s, g, k)) > limit) return true;
  }
  return false;
}

// Every row's shortfall, (A x)_r - b_r: the pulling rows' columns are added in row order, so
// each row's sum is the one taken along its own line of the matrix (the zero terms of the rows
// that do not pull left out), while the rows' sums no longer wait on one another.
void Shortfalls(const Solver& s, const float* x, float* out) {
  for (int r = 0; r < s.len; ++r) out[r] = -s.b[r];
  for (int c = 0; c < s.len; ++c) {
    const float pull = x[c];
    if (pull == 0.0f) continue;
    const float* column = s.a + xk_PhysSolver_Packed(c, 0);
    for (int r = 0; r <= c; ++r) out[r] += column[r] * pull;
    for (int r = c + 1; r < s.len; ++r) out[r] += s.a[xk_PhysSolver_Packed(r, c)] * pull;
  }
}

// The inactive row to enter, or -1.
int ChooseEntering(Solver& s, const float* x) {
  const bool repeating = Seen(s, s.signature);
  int first = -1, chosen = -1;
  float firstShortfall = kEnter, chosenShortfall = kEnter;
  float shortfalls[XK_SOLVER_MAX_ROWS];
  Shortfalls(s, x, shortfalls);
  for (int i = 0; i < s.inactiveCount; ++i) {
    const int r = s.inactive[i] + s.n;
    const float shortfall = shortfalls[r];
    if (shortfall >= kEnter) continue;
    if (shortfall < firstShortfall) {
      firstShortfall = shortfall;
      first = r;
    }
    if (repeating && shortfall < chosenShortfall) {
      Signature next = s.signature;
      next.Set(r - s.n);
      if (!Seen(s, next)) {
        chosenShortfall = shortfall;
        chosen = r;
      }
    }
  }
  return chosen >= 0 ? chosen : first;
}

// The row that leaves when active position `pulling` pulls hardest. j is the last of the rows
// entered since the last removal that pushes (none when the last active row pulls). A pulling row
// before j leaves; otherwise the row most sensitive to the last active row leaves instead: the
// largest response d (the last column of the active system's inverse) of sign opposite to its
// impulse, or the first active inequality row when no row's response opposes its impulse.
int ChooseLeaving(Solver& s, int pulling) {
  const int g = s.activeCount - 1;
  int j = -1;
  for (int p = g; s.z[g] >= 0.0f && p > g - s.entered; --p) {
    if (s.z[p] > 0.0f) {
      j = p;
      break;
    }
  }
  if (j >= 0 && pulling < j) return pulling;
  float impulses[XK_SOLVER_MAX_ROWS];
  std::memcpy(impulses, s.z, sizeof(float) * static_cast<size_t>(s.activeCount));
  for (int p = 0; p < g; ++p) s.z[p] = 0.0f;
  s.z[g] = 1.0f / L(s, g, g);
  BackSubstitute(s, g);
  int chosen = -1, firstInequality = -1;
  for (int p = 0; p <= g; ++p) {
    if (s.active[p] < s.n) continue;
    if (firstInequality < 0) firstInequality = p;
    if (impulses[p] * s.z[p] < 0.0f && (chosen < 0 || std::fabs(s.z[p]) > std::fabs(s.z[chosen]))) chosen = p;
  }
  return chosen >= 0 ? chosen : firstInequality;
}

// The degenerate last row: another row leaves, or the dependent rows are reported and the
// last row is dropped. Returns the solve's result so far.
int HandleDegenerate(Solver& s, uint32_t* dependent, int result) {
  const int g = s.activeCount - 1;
  for (int p = 0; p < g; ++p) s.z[p] = L(s, g, p);
  BackSubstitute(s, g - 1);
  for (int p = 0; p < g; ++p) s.z[p] = -s.z[p];
  s.z[g] = 1.0f;

  int best = -1, bestUnseen = -1;
  for (int p = 0; p < g; ++p) {
    if (s.active[p] < s.n || std::fabs(s.z[p]) <= kNullComponent) continue;
    if (best < 0 || std::fabs(s.z[p]) > std::fabs(s.z[best])) best = p;
    Signature next = s.signature;
    next.Clear(s.active[p] - s.n);
    if (!Seen(s, next) && (bestUnseen < 0 || std::fabs(s.z[p]) > std::fabs(s.z[bestUnseen]))) bestUnseen = p;
  }
  const int leaving = bestUnseen >= 0 ? bestUnseen : best;
  if (leaving >= 0) {
    const int row = s.active[leaving];
    if (s.b[row] == 0.0f) s.b[row] = kDroppedTarget;
    RemoveActive(s, leaving);
    return result;
  }

  int collected[2];
  int inequalities = 0, count = 0, equality = -1;
  float coupling = 0.0f;
  for (int p = 0; p <= g; ++p) {
    if (std::fabs(s.z[p]) <= kNullComponent) continue;
    const int row = s.active[p];
    if (row >= s.n) {
      if (inequalities < 2) collected[inequalities] = row;
      ++inequalities;
    } else if (std::fabs(L(s, g, p)) > coupling) {
      coupling = std::fabs(L(s, g, p));
      equality = row;
    }
    ++count;
  }
  const int last = s.active[g];
  if (count == 2 && inequalities == 2 && A(s, collected[0], collected[1]) > 0.0f) {
    const int other = collected[0] == last ? collected[1] : collected[0];
    const int drop = s.b[other] < s.b[last] ? other : last;
    s.b[drop] = kDroppedTarget;
    for (int p = 0; p <= g; ++p) {
      if (s.active[p] == drop) {
        RemoveActive(s, p);
        break;
      }
    }
    return result;
  }
  if (dependent) {
    for (int p = 0; p <= g; ++p) {
      const int row = s.active[p];
      if (std::fabs(s.z[p]) > kNullComponent) dependent[row >> 5] |= 1u << (row & 31);
    }
  }
  s.b[last] = -FLT_MAX;
  RemoveActive(s, g);
  return equality >= 0 ? equality + 1 : XK_SOLVE_DEPENDENT;
}

// The equality rows' factor taken as the blocks hold it (a block-diagonal factor), their
// targets forward-substituted through it. False, with nothing taken, when the blocks do not
// cover the equality rows exactly, when there are too many of them, or when A couples rows of
// two blocks: their factors alone would not solve such a system.
bool TakeBlockFactors(Solver& s, const xkJointBlock* const* blocks, int blockCount) {
  if (blockCount <= 0 || blockCount > XK_SOLVER_MAX_BLOCKS) return false;
  int total = 0;
  for (int k = 0; k < blockCount; ++k) total += blocks[k]->rowCount;
  if (total != s.n) return false;
  for (int k = 0, first = 0; k < blockCount; first += blocks[k++]->rowCount) {
    const int end = first + blocks[k]->rowCount;
    for (int r = end; r < s.n; ++r) {
      for (int c = first; c < end; ++c) {
        if (A(s, r, c) != 0.0f) return false;
      }
    }
  }
  for (int k = 0, first = 0; k < blockCount; first += blocks[k++]->rowCount) {
    const float* factor = blocks[k]->factor;
    for (int i = 0; i < blocks[k]->rowCount; ++i) {
      const int p = first + i;
      s.active[p] = p;
      for (int q = 0; q < first; ++q) L(s, p, q) = 0.0f;
      float target = s.b[p];
      for (int j = 0; j <= i; ++j) {
        L(s, p, first + j) = factor[xk_PhysSolver_Packed(i, j)];
        if (j < i) target -= L(s, p, first + j) * s.y[first + j];
      }
      s.y[p] = L(s, p, p) > 0.0f ? target / L(s, p, p) : 0.0f;
    }
  }
  s.activeCount = s.n;
  return true;
}

}  // namespace

int xk_PhysSolver_Solve(uint8_t* inactive, float* b, const float* a, float* x, int len, int* inactiveCount, int n,
                        const xkJointBlock* const* blocks, int blockCount, uint32_t* dependent) {
  *inactiveCount = 0;
  if (len <= 0) return XK_SOLVE_OK;
  if (len > XK_SOLVER_MAX_ROWS || n < 0 || n > len || len - n > XK_SOLVER_MAX_INEQUALITY) return XK_SOLVE_TOO_MANY_ROWS;
  if (len == 1) {
    x[0] = a[0] > 1e-12f ? b[0] / a[0] : 0.0f;
    return XK_SOLVE_OK;
  }
  Solver& s = g_solver;
  s.activeCount = 0;
  s.entered = 0;
  s.inactiveCount = 0;
  s.signature = {};
  s.historyCount = 0;
  s.a = a;
  s.b = b;
  s.n = n;
  s.len = len;
  s.inactive = inactive;
  float largest = 0.0f;
  for (int r = 0; r < n; ++r) largest = std::fmax(largest, A(s, r, r));
  s.smallestJointPivot = kSingularPivot * largest;
  if (!TakeBlockFactors(s, blocks, blockCount)) {
    for (int r = 0; r < n; ++r) {
      s.active[s.activeCount] = r;
      FactorRow(s, s.activeCount++);
    }
  }
  if (len > n) {
    const int start = b[n] != 0.0f ? n : len - 1;
    for (int r = n; r < len; ++r) {
      if (r != start) MoveToInactive(s, r);
    }
    AddActive(s, start);
  }

  // x holds the last complete iterate (no active row pulling), nothing before the first.
  for (int r = 0; r < len; ++r) x[r] = 0.0f;
  int result = XK_SOLVE_OK;
  for (;;) {
    if (s.historyCount == XK_SOLVER_ITERATION_LIMIT) {
      *inactiveCount = s.inactiveCount;
      return XK_SOLVE_ITERATION_LIMIT;
    }
    if (IsDegenerate(s)) {
      s.history[s.historyCount++] = s.signature;
      result = HandleDegenerate(s, dependent, result);
      continue;
    }
    SolveActive(s);
    int leaving = -1;
    float lowest = kLeave;
    for (int p = 0; p < s.activeCount; ++p) {
      if (s.active[p] >= n && s.z[p] < lowest) {
        lowest = s.z[p];
        leaving = p;
      }
    }
    if (leaving >= 0) {
      leaving = ChooseLeaving(s, leaving);
      s.history[s.historyCount++] = s.signature;
      RemoveActive(s, leaving);
      continue;
    }
    WriteSolution(s, x);
    const int entering = ChooseEntering(s, x);
    if (entering < 0) break;
    s.history[s.historyCount++] = s.signature;
    AddActive(s, entering);
  }
  *inactiveCount = s.inactiveCount;
  return result;
}

void xk_PhysSolver_FactorPacked(float* packed, int count) {
  float largest = 0.0f;
  for (int r = 0; r < count; ++r) largest = std::fmax(largest, packed[xk_PhysSolver_Packed(r, r)]);
  const float smallest = kSingularPivot * largest;
  for (int r = 0; r < count; ++r) {
    float diagonal = packed[xk_PhysSolver_Packed(r, r)];
    for (int c = 0; c < r; ++c) {
      float numerator = packed[xk_PhysSolver_Packed(r, c)];
      for (int k = 0; k < c; ++k) numerator -= packed[xk_PhysSolver_Packed(r, k)] * packed[xk_PhysSolver_Packed(c, k)];
      const float pivot = packed[xk_PhysSolver_Packed(c, c)];
      const float value = (numerator == 0.0f || pivot == 0.0f) ? 0.0f : numerator / pivot;
      packed[xk_PhysSolver_Packed(r, c)] = value;
      diagonal -= value * value;
    }
    packed[xk_PhysSolver_Packed(r, r)] = Pivot(diagonal, smallest);
  }
}

void xk_PhysSolver_ForwardPacked(const float* b, const float* factor, float* y, int count) {
  for (int i = 0; i < count; ++i) {
    float value = b[i];
    for (int k = 0; k < i; ++k) value -= factor[xk_PhysSolver_Packed(i, k)] * y[k];
    const float pivot = factor[xk_PhysSolver_Packed(i, i)];
    y[i] = pivot > 0.0f ? value / pivot : 0.0f;
  }
}

void xk_PhysSolver_SolvePacked(int count, float* x, const float* factor, const float* b) {
  xk_PhysSolver_ForwardPacked(b, factor, x, count);
  for (int i = count - 1; i >= 0; --i) {
    float value = x[i];
    for (int k = i + 1; k < count; ++k) value -= factor[xk_PhysSolver_Packed(k, i)] * x[k];
    const float pivot = factor[xk_PhysSolver_Packed(i, i)];
    x[i] = pivot > 0.0f ? value / pivot : 0.0f;
  }
}

}  // namespace XK
