/*
 * Checks that a physics error reaches the registered callback before the fatal report, and that
 * temporary memory is handed out on aligned starts and reports error 6 when it runs out. The
 * fixture swaps in a callback and fatal hooks that note their step in g_errors and return, so a
 * test can go on after an error. Callback, hooks and memory block outlive a single test, so the
 * teardown puts them back.
 */
#include "engine/physics/phys_error.h"

#include "engine/foundation/core/engine_state.h"
#include "engine/foundation/core/fatal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct ErrorsSeen {
    std::vector<std::string> steps;
    std::string title;
    std::string message;
};
// Global because the lambdas below capture nothing. Tests assign a fresh value before provoking
// another error, so that two steps mean one report.
ErrorsSeen g_errors;

class PhysError : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_errors = ErrorsSeen{};
        previous_ = xk_Fatal_GetHooks();
        XK::FatalHooks hooks;
        hooks.showMessage = [](const char* title, const char* message) {
            g_errors.steps.push_back("fatal");
            g_errors.title = title;
            g_errors.message = message;
        };
        // Does nothing, so that the report returns to the test instead of ending the process.
        hooks.exitProcess = [](int) {};
        xk_Fatal_SetHooks(hooks);
        xk_Phys_SetErrorCallback([](int code, const char* message) {
            g_errors.steps.push_back("callback " + std::to_string(code) + " " +
                                   (message ? message : "(null)"));
        });
    }
    void TearDown() override
    {
        xk_Phys_SetErrorCallback(nullptr);
        xk_Fatal_SetHooks(previous_);
        xk_MainThread_Forget();
        // The blocks are local arrays of the tests, so the pointer must not outlive them. It also
        // lets the next test start with no memory provided.
        xk_PhysMem_Provide(nullptr, 0);
    }
    XK::FatalHooks previous_;
};

TEST_F(PhysError, CallbackFirstThenFatalReportWithCodeAndMessage)
{
    struct Case {
        const char* message;
        int code;
        const char* shownPrefix;
    };
    const Case cases[] = {
        {"", XK::PHYS_ERR_FORM_KIND, "1) \n"},
        {"Nan in physics(2)", XK::PHYS_ERR_NAN, "10) Nan in physics(2)\n"},
        {nullptr, XK::PHYS_ERR_NO_MASS, "Error = 13\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        g_errors = ErrorsSeen{};
        xk_Phys_ReportError(c.message, c.code);
        ASSERT_EQ(g_errors.steps.size(), 2u);
        // rfind with position 0 matches only at the start, so this is a prefix test. The callback
        // has to be step 0, ahead of the fatal report.
        EXPECT_EQ(g_errors.steps[0].rfind("callback " + std::to_string(c.code), 0), 0u);
        EXPECT_EQ(g_errors.title, "Physics Error");
        // The report ends with the source position of the reporter.
        EXPECT_EQ(g_errors.message.rfind(c.shownPrefix, 0), 0u) << g_errors.message;
        EXPECT_NE(g_errors.message.find("engine/physics/phys_error.cpp"), std::string::npos);
    }
}

TEST_F(PhysError, TempMemoryRoundsToGranularityAndResets)
{
    alignas(16) unsigned char block[32];
    EXPECT_FALSE(xk_PhysMem_Exists());
    xk_PhysMem_Provide(block, sizeof block);
    EXPECT_TRUE(xk_PhysMem_Exists());

    // 5 bytes take 8, as sizes round up to a multiple of 4; 24 more then fill the block of 32
    // exactly.
    EXPECT_EQ(xk_PhysMem_Alloc(5), block);
    EXPECT_EQ(xk_PhysMem_Used(), 8u);
    EXPECT_EQ(xk_PhysMem_Alloc(24), block + 8);
    EXPECT_EQ(xk_PhysMem_Used(), 32u);
    EXPECT_TRUE(g_errors.steps.empty());

    xk_PhysMem_Reset();
    EXPECT_EQ(xk_PhysMem_Alloc(1), block);
}

// Blocks start on pointer boundaries whatever was taken before them, and from a base that is not
// on one, so records holding pointers can follow odd-sized blocks.
TEST_F(PhysError, TempMemoryBlocksStayAlignedAfterOddSizes)
{
    alignas(16) unsigned char block[40];
    xk_PhysMem_Provide(block, sizeof block);
    EXPECT_EQ(xk_PhysMem_Alloc(4), block);
    EXPECT_EQ(xk_PhysMem_Alloc(16), block + 8);
    EXPECT_EQ(xk_PhysMem_Used(), 24u);

    // From a base one byte off, 7 bytes of padding come first and count as used. The blocks end at
    // offsets 16, 28 and 40 of the array, with 4 more bytes of padding before the last, so 39 are
    // used. The offsets expect 8-byte pointers.
    xk_PhysMem_Provide(block + 1, sizeof block - 1);
    EXPECT_EQ(xk_PhysMem_Alloc(5), block + 8);
    EXPECT_EQ(xk_PhysMem_Alloc(12), block + 16);
    EXPECT_EQ(xk_PhysMem_Alloc(8), block + 32);
    EXPECT_EQ(xk_PhysMem_Used(), 39u);
    EXPECT_TRUE(g_errors.steps.empty());
    EXPECT_EQ(xk_PhysMem_Alloc(1), nullptr); // full
    EXPECT_EQ(xk_PhysMem_Used(), 39u);
}

TEST_F(PhysError, ExhaustedTempMemoryReportsErrorSixAndDoesNotMove)
{
    alignas(16) unsigned char block[16];
    xk_PhysMem_Provide(block, sizeof block);
    ASSERT_EQ(xk_PhysMem_Alloc(12), block);

    EXPECT_EQ(xk_PhysMem_Alloc(5), nullptr); // 8 bytes do not fit in the 4 left
    ASSERT_EQ(g_errors.steps.size(), 2u);
    EXPECT_EQ(g_errors.steps[0], "callback 6 (null)");
    EXPECT_EQ(g_errors.message.rfind("Error = 6\n", 0), 0u);
    // A refused request takes nothing, not even padding.
    EXPECT_EQ(xk_PhysMem_Used(), 12u);

    g_errors = ErrorsSeen{};
    xk_PhysMem_Provide(nullptr, 0);
    EXPECT_EQ(xk_PhysMem_Alloc(4), nullptr); // no memory at all
    EXPECT_EQ(g_errors.steps.size(), 2u);
}

} // namespace
