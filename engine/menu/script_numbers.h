#pragma once
// Numbers from menu scripts, checked before any arithmetic: a script may pass any value its
// type holds (a screen of -2^31, a time of 1e30 seconds), so every menu script method turns
// them into indices and milliseconds through these helpers.

#include <cmath>
#include <cstdint>
#include <limits>

namespace XK {

// A 1-based index from a script (a screen) as 0-based; -1, no such entry, below 1.
inline std::int32_t xk_Lube_ScriptIndex(std::int32_t oneBased) { return oneBased >= 1 ? oneBased - 1 : -1; }

// A time in seconds from a script as whole milliseconds: 0 for a negative time or not a number,
// at most the largest 32-bit count.
inline std::int32_t xk_Lube_ScriptMilliseconds(double seconds)
{
    constexpr double kLargest = double(std::numeric_limits<std::int32_t>::max());
    return seconds > 0.0 ? static_cast<std::int32_t>(std::fmin(std::trunc(seconds * 1000.0), kLargest)) : 0;
}

}  // namespace XK
