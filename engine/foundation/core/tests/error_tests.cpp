/*
 * Checks the lookup from error code to text, including gaps inside the table and codes just beyond
 * both ends, and the stored last error. That stored code outlives a single call, so the second
 * test clears it before and after use.
 */
#include "engine/foundation/core/error.h"

#include <gtest/gtest.h>

#include <string>

TEST(ErrorText, KnownAndUnknownCodes)
{
    struct Case {
        int code;
        const char* text;
    };
    const Case cases[] = {
        {-1, "No indirect errors"},
        {0, "No error reported"},
        {2, "Could not start DirectDraw"},
        {14, "Out of memory for operation"},
        {61, "Bad Pool-Memory"},
        {75, "Passed model has no model hull"},
        {105, "Memory: Pad pointer"},
        {186, "DD: Invalid member"},
        {262, "Fonts: Bad font data"},
        // Codes without a text, and codes outside the table's range.
        {1, "Invalid error code"},
        {15, "Invalid error code"},
        {83, "Invalid error code"},
        {193, "Invalid error code"},
        {263, "Invalid error code"},
        {-2, "Invalid error code"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // Wrapped in a string so that the characters are compared, not the pointers.
        EXPECT_EQ(std::string(xk_ErrorText(c.code)), c.text);
    }
}

TEST(LastError, KeepsTheLastFailureUntilCleared)
{
    xk_ClearLastError();
    EXPECT_EQ(xk_LastError(), 0);
    EXPECT_EQ(xk_SetLastError(XK::ERR_FILE_NOT_FOUND), XK::ERR_FILE_NOT_FOUND);
    // Passing 0 returns 0 but leaves the stored code alone, so a later success cannot hide an
    // earlier failure.
    EXPECT_EQ(xk_SetLastError(0), 0);
    EXPECT_EQ(xk_LastError(), XK::ERR_FILE_NOT_FOUND);
    xk_SetLastError(XK::ERR_BAD_DATA);
    EXPECT_EQ(xk_LastError(), XK::ERR_BAD_DATA);
    xk_ClearLastError();
}
