// The save time the Load Game screen shows: a plain date for a sane time, nothing for a time
// a damaged or hostile record holds.
#include "game/frontend/saved_at_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <limits>

namespace {

TEST(SavedAtText, ShowsOnlyTimesAfter2000AndAtMostADayAhead)
{
  setenv("TZ", "UTC", 1);
  tzset();
  constexpr int64_t now = 1797292800;  // 2026-12-15 00:00 UTC
  constexpr int64_t day = 24 * 60 * 60;
  struct Case {
    int64_t savedAt;
    const char* text;
  } cases[] = {
      {now, "2026-12-15 00:00"},
      {now - 90, "2026-12-14 23:58"},
      {now + day, "2026-12-16 00:00"},  // a clock a little behind the saving machine's
      {978307200, "2001-01-01 00:00"},
      {now + day + 1, ""},
      {978307199, ""},  // the last second of 2000
      {0, ""},
      {-1, ""},
      {253402300800, ""},  // 10000-01-01
      {67767976233316800, ""},  // a year past 2147483647
      {std::numeric_limits<int64_t>::max(), ""},
      {std::numeric_limits<int64_t>::min(), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.savedAt);
    EXPECT_EQ(xk_SavedAt_Text(c.savedAt, now), c.text);
  }
}

} // namespace
