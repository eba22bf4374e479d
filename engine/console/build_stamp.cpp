/*
 * Packs the compiler's date and time strings into one 32-bit stamp and unpacks a stamp into a line
 * of text. The getters pass in this file's own __DATE__ and __TIME__, so the stamp dates the
 * compilation of this file, not of the whole program. Stamp and text are built on first use and
 * then kept.
 */
#include "engine/console/build_stamp.h"

#include <strings.h>

#include <cstdio>

namespace {

#ifdef XK_DEBUG_BUILD
constexpr const char* kBuildType = "DEBUG";
#else
constexpr const char* kBuildType = "RELEASE";
#endif

constexpr const char* kMonths[12] = {"jan", "feb", "mar", "apr", "may", "jun",
                                     "jul", "aug", "sep", "oct", "nov", "dec"};

}  // namespace

uint32_t xk_BuildStamp_Pack(const char* date, const char* time)
{
    unsigned hour = 0, minute = 0, second = 0, day = 0, year = 0;
    char monthName[8] = {};
    std::sscanf(time, "%u:%u:%u", &hour, &minute, &second);
    std::sscanf(date, "%7s %u %u", monthName, &day, &year);
    unsigned month = 0;
    for (unsigned i = 0; i < 12; ++i)
        if (strcasecmp(monthName, kMonths[i]) == 0)
            month = i;
    // "Feb  8 2011" and "19:24:15" give 15 | 24 << 6 | 19 << 12 | 8 << 17 | 1 << 22 | 11 << 26.
    return (second & 0x3F) | (minute & 0x3F) << 6 | (hour & 0x1F) << 12 | (day & 0x1F) << 17 | (month & 0xF) << 22 |
           (year % 100) << 26;
}

void xk_BuildStamp_Format(uint32_t stamp, const char* buildType, char* buffer, int size)
{
    std::snprintf(buffer, size, "Built on %02i-%02i-20%02i at %02i:%02i.%02i (%s) - %s",
                  static_cast<int>(stamp >> 17 & 0x1F), static_cast<int>((stamp >> 22 & 0xF) + 1),
                  static_cast<int>(stamp >> 26), static_cast<int>(stamp >> 12 & 0x1F),
                  static_cast<int>(stamp >> 6 & 0x3F), static_cast<int>(stamp & 0x3F), buildType, "xkInternalBuild");
}

uint32_t xk_BuildStamp_Get()
{
    static const uint32_t stamp = xk_BuildStamp_Pack(__DATE__, __TIME__);
    return stamp;
}

const char* xk_BuildStamp_Text()
{
    static char text[96];
    // The comma expression fills text while this static is initialised, which happens once even
    // when several threads call together.
    static const bool formatted = (xk_BuildStamp_Format(xk_BuildStamp_Get(), kBuildType, text, sizeof text), true);
    (void)formatted;
    return text;
}

const char* xk_BuildStamp_CompileDate() { return __DATE__; }
const char* xk_BuildStamp_CompileTime() { return __TIME__; }
