/*
 * Turns a save's time in seconds into local date and time text, and answers an empty string when
 * the time is out of range or cannot be converted.
 */
#include "game/frontend/saved_at_text.h"

#include <ctime>

namespace {

constexpr int64_t kFirstSaneTime = 978307200;  // 2001-01-01 00:00 UTC
constexpr int64_t kDaySeconds = 24 * 60 * 60;

} // namespace

std::string xk_SavedAt_Text(int64_t savedAt, int64_t now)
{
  if (savedAt < kFirstSaneTime || savedAt > now + kDaySeconds)
    return std::string();
  const std::time_t time = static_cast<std::time_t>(savedAt);
  std::tm local{};
  char text[32] = "";
  if (localtime_r(&time, &local))
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
  return text;
}
