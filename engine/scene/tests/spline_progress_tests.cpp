// Splines (points, tangents, arc length, closing) and the nested loading-progress stages.

#include "engine/scene/progress.h"
#include "engine/scene/spline.h"

#include "engine/foundation/bits/bit_pack.h"
#include "engine/maths/vector.h"
#include "engine/scene/save_stream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace XK {
namespace {

// Arc length of a segment by a dense sum of chords.
double DenseLength(const SplineSegment* segment) {
  // Chords never exceed the arc, so the sum approaches the true length from below as the steps
  // grow. The sum is kept in double because 200000 tiny terms added in float would lose more than
  // the tolerance the tests allow for.
  constexpr int kSteps = 200000;
  double total = 0.0;
  xkV3 previous;
  xk_Spline_Position(segment, &previous, 0.0f);
  for (int i = 1; i <= kSteps; ++i) {
    xkV3 p;
    xk_Spline_Position(segment, &p, float(double(i) / kSteps));
    const double dx = p.x - previous.x, dy = p.y - previous.y, dz = p.z - previous.z;
    total += std::sqrt(dx * dx + dy * dy + dz * dz);
    previous = p;
  }
  return total;
}

struct SplineHolder {
  // Holds the reference that xk_Spline_New returned, so the spline is released even when an ASSERT
  // leaves the test early.
  Spline* spline = xk_Spline_New();
  ~SplineHolder() { spline->Release(); }
};

TEST(Splines, ArcLengthAgainstDenseSum) {
  SplineHolder h;
  const xkV3 t0{40, 0, 0}, t1{0, 30, 20};
  // Each end gives just the tangent that faces the segment. The curve bends, so its length has no
  // simple closed value and is checked against DenseLength.
  xk_Spline_AddPoint(h.spline, {0, 0, 0}, nullptr, &t0);
  xk_Spline_AddPoint(h.spline, {10, 10, 0}, &t1, nullptr);
  ASSERT_EQ(h.spline->segmentCount, 1);
  const double dense = DenseLength(h.spline->first);
  EXPECT_NEAR(h.spline->first->length, dense, 0.02);
  EXPECT_NEAR(xk_Spline_TotalLength(h.spline), dense, 0.02);
}

TEST(Splines, StraightSegmentLengthIsChord) {
  SplineHolder h;
  const xkV3 tangent{3, 4, 0}; // along the chord, of its length
  xk_Spline_AddPoint(h.spline, {0, 0, 0}, &tangent, nullptr);
  xk_Spline_AddPoint(h.spline, {3, 4, 0}, &tangent, nullptr);
  // The chord (3, 4, 0) is the 3-4-5 triangle's long side, hence 5.
  EXPECT_NEAR(h.spline->totalLength, 5.0f, 1e-4f);
  // The missing out tangent took the in tangent.
  EXPECT_EQ(h.spline->first->outTangent.x, 3.0f);
}

TEST(Splines, OnePointClosingAndTotals) {
  SplineHolder h;
  xk_Spline_AddPoint(h.spline, {1, 1, 1}, nullptr, nullptr);
  EXPECT_EQ(h.spline->segmentCount, 0);
  EXPECT_EQ(xk_Spline_TotalLength(h.spline), 0.0f);
  const xkV3 zero{};
  // The second point is 3 away along Z. It forms the first segment, and closing adds another from
  // here back to the start, which makes two.
  xk_Spline_AddPoint(h.spline, {1, 1, 4}, &zero, &zero);
  const float open = h.spline->totalLength;
  xk_Spline_Close(h.spline);
  EXPECT_EQ(h.spline->segmentCount, 2);
  EXPECT_NEAR(h.spline->totalLength, 2.0f * open, 1e-4f); // the way back
  EXPECT_NEAR(xk_Spline_TotalLength(h.spline), h.spline->totalLength, 1e-4f);
}

TEST(Splines, RecordRoundTripIncludingEmpty) {
  struct Case {
    const char* what;
    int points;
    bool close;
  };
  for (const Case c : {Case{"empty", 0, false}, Case{"open", 3, false}, Case{"closed", 3, true}}) {
    SCOPED_TRACE(c.what);
    SplineHolder h;
    for (int i = 0; i < c.points; ++i) {
      const xkV3 in{float(i), 1, 0}, out{0, float(i), 2};
      xk_Spline_AddPoint(h.spline, {float(i), float(i * i), 0}, &in, &out);
    }
    if (c.close) {
      xk_Spline_Close(h.spline);
    }
    SaveStream first;
    h.spline->Save(&first);
    // The reader walks raw pointers into the first stream's buffer, so that stream must stay alive
    // and unwritten until the read is done.
    MemReader cursor{first.Bytes().data(), first.Bytes().data() + first.Size()};
    SceneReadState state{&cursor, 0x400, ""};
    auto* read = static_cast<Spline*>(xk_Spline_Read(state, nullptr));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(cursor.at, cursor.end); // the closed word is read in every case
    EXPECT_EQ(read->closed, h.spline->closed);
    SaveStream second;
    read->Save(&second);
    // Comparing the saved bytes covers points, tangents and the closed word at once, without
    // naming each field.
    EXPECT_EQ(second.Bytes(), first.Bytes());
    read->Release();
  }
}

TEST(Splines, RecordCountBeyondDataFails) {
  SaveStream record;
  record.WriteU32(XK_SPLINE_BEGIN_TAG);
  // The count claims 268435456 points, yet just two words follow it. The reader has to fail on the
  // missing data.
  record.WriteI32(0x10000000);
  record.WriteU32(0);
  record.WriteU32(XK_SPLINE_END_TAG);
  MemReader cursor{record.Bytes().data(), record.Bytes().data() + record.Size()};
  SceneReadState state{&cursor, 0x400, ""};
  // Comparing with the count from before, not with zero, keeps the check independent of splines
  // alive elsewhere.
  const int before = xk_Spline_LiveSegments();
  EXPECT_EQ(xk_Spline_Read(state, nullptr), nullptr);
  EXPECT_NE(state.error, 0);
  EXPECT_EQ(xk_Spline_LiveSegments(), before);
}

struct ProgressLog {
  // The hook lambdas capture nothing, so what they record has to live in statics, which the test
  // clears before its first stage.
  static inline std::vector<float> steps;
  static inline int ends = 0;
};

TEST(Progress, NestedStagesSubdivideSteps) {
  ProgressHooks hooks;
  hooks.step = [](float value) { ProgressLog::steps.push_back(value); };
  hooks.end = [] { ++ProgressLog::ends; };
  xk_Progress_SetHooks(hooks);
  ProgressLog::steps.clear();
  ProgressLog::ends = 0;

  xk_Progress_BeginStage(2);
  xk_Progress_Step(); // 0.5
  xk_Progress_BeginStage(4);
  for (int i = 0; i < 6; ++i) { // more steps than declared stay at the stage's end
    xk_Progress_Step();
  }
  xk_Progress_EndStage();
  xk_Progress_EndStage();
  // The first step ends half of the outer stage. The inner stage takes the other half in quarters
  // of 0.125, reaching 1.0 at its fourth step, and the two extra steps repeat 1.0. Binary
  // fractions like these are exact, so plain equality works.
  const std::vector<float> expected = {0.5f, 0.625f, 0.75f, 0.875f, 1.0f, 1.0f, 1.0f};
  EXPECT_EQ(ProgressLog::steps, expected);
  // Two stages ended but the hook ran once, so closing the inner stage does not report an end.
  EXPECT_EQ(ProgressLog::ends, 1);
  EXPECT_EQ(xk_Progress_Depth(), 0);
  xk_Progress_SetHooks({});
}

TEST(Progress, SixteenDeepAndBeyond) {
  xk_Progress_SetHooks({});
  for (int depth = 0; depth < 18; ++depth) {
    // Each stage lies in the first half of its parent, so one step is worth 1/2 at depth 1, 1/4 at
    // depth 2 and 1/65536 at depth 16.
    xk_Progress_BeginStage(2);
  }
  xk_Progress_Step(); // beyond 16 stages: nothing
  EXPECT_EQ(xk_Progress_Depth(), 18);
  // Depth counts the ignored stages too, so two ends are needed to get from 18 back to 16.
  xk_Progress_EndStage();
  xk_Progress_EndStage();
  xk_Progress_Step(); // the 16th stage spans 1/2^16 of the whole
  EXPECT_FLOAT_EQ(xk_Progress_Current(), 1.0f / 65536.0f);
  // The depth is shared between tests, so all 18 stages have to be closed again.
  for (int depth = 0; depth < 16; ++depth) {
    xk_Progress_EndStage();
  }
  EXPECT_EQ(xk_Progress_Depth(), 0);
}

} // namespace
} // namespace XK
