#include "engine/physics/dynamics/mechanics_sync.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/physics/dynamics/mechanics.h"
#include "engine/physics/dynamics/sandbox.h"

namespace XK {
namespace {

// A session whose history holds every state from `oldest` on and asks for `rerun` ticks.
struct Session {
  static inline int32_t oldest = 0;
  static inline int rerun = 0;
  static inline std::vector<int32_t> stored;
  static xkMechanicsSync Make() {
    return {[] { return true; }, [](int32_t) {}, [] { return false; }, [](int32_t t) { stored.push_back(t); },
            [](int32_t t) { return t >= oldest; }, [] { return rerun; }};
  }
};

TEST(MechanicsSync, RollbackRunsTheMissedTicksAgain) {
  PhysSandbox sandbox;
  ASSERT_TRUE(sandbox.ok());
  const xkMechanicsSync session = Session::Make();
  xk_Mechanics_SetSync(&session);
  struct Case {
    int32_t oldest;
    std::vector<int32_t> ticks;
  };
  for (const Case& c : {Case{0, {320, 360, 400}}, Case{320, {360, 400}}}) {
    Session::oldest = c.oldest;
    Session::rerun = 3;
    Session::stored.clear();
    xk_Mechanics_SetClock(400);
    xk_Mechanics_FrameBegin(40, 400, true);
    EXPECT_EQ(Session::stored, c.ticks);
    EXPECT_EQ(xk_Mechanics_ClockMs(), 400);
  }
  // Behind the clock: the next tick's state is stored, nothing runs again.
  Session::stored.clear();
  xk_Mechanics_SetClock(360);
  xk_Mechanics_FrameBegin(40, 400, true);
  EXPECT_EQ(Session::stored, std::vector<int32_t>{400});
  EXPECT_EQ(xk_Mechanics_ClockMs(), 360);
  // A tick in session is stored and remembered.
  Session::stored.clear();
  xk_Mechanics_TickCallback(40, 440);
  EXPECT_EQ(Session::stored, std::vector<int32_t>{440});
  EXPECT_EQ(xk_Mechanics_LastSyncedTick(), 440);
  xk_Mechanics_SetSync(nullptr);
  EXPECT_FALSE(xk_Mechanics_Sync().inSession());
}

}  // namespace
}  // namespace XK
