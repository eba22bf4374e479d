/*
 * Drives the fatal report and the assertion handler through replaceable hooks that record what
 * they are given instead of ending the process. The fixture installs the hooks before each test
 * and restores the shared state afterwards. Tests of the default behaviour use death tests, which
 * run the fatal statement in a child process.
 */
#include "engine/foundation/core/asserts.h"
#include "engine/foundation/core/engine_state.h"
#include "engine/foundation/core/fatal.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// What the injected hooks saw.
struct Observed {
    // Kept in a global because the hook lambdas capture nothing; the order of the entries is the
    // order in which the hooks ran.
    std::vector<std::string> steps;
    std::string title;
    std::string message;
    std::vector<std::string> consoleLines;
    int exitStatus = 0;
};
Observed g_seen;

class FatalReport : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_seen = Observed{};
        // Saved before the replacement, so that TearDown can give later tests the hooks that were
        // in force.
        previous_ = xk_Fatal_GetHooks();
        XK::FatalHooks hooks;
        hooks.prepareForMessage = [] { g_seen.steps.push_back("prepare"); };
        hooks.showMessage = [](const char* title, const char* message) {
            g_seen.steps.push_back("show");
            g_seen.title = title;
            g_seen.message = message;
        };
        hooks.shutdownEngine = [] { g_seen.steps.push_back("shutdown"); };
        // Returns instead of exiting, which lets xk_ReportError come back to the test with its
        // result.
        hooks.exitProcess = [](int status) {
            g_seen.steps.push_back("exit");
            g_seen.exitStatus = status;
        };
        hooks.printConsoleError = [](const char* line) { g_seen.consoleLines.push_back(line); };
        xk_Fatal_SetHooks(hooks);
        xk_SetErrorLocation(nullptr, 0);
    }
    void TearDown() override
    {
        xk_Fatal_SetHooks(previous_);
        // Undoes the recording made by the worker-thread test; otherwise the test of reports
        // before start-up would depend on the order of the tests.
        xk_MainThread_Forget();
        xk_SetErrorLocation(nullptr, 0);
    }
    XK::FatalHooks previous_;
};

TEST_F(FatalReport, MainThreadShowsMessageShutsDownAndExitsWithFailure)
{
    xk_SetErrorLocation("engine/foundation/core/memory.cpp", 12);
    EXPECT_EQ(xk_ReportError("Memory Manager Error", "x=%d", 5), 0);
    EXPECT_EQ(g_seen.title, "Memory Manager Error");
    // The recorded position follows the formatted text on a line of its own, as file, space and
    // line number.
    EXPECT_EQ(g_seen.message, "x=5\nengine/foundation/core/memory.cpp 12");
    EXPECT_EQ(g_seen.steps, (std::vector<std::string>{"prepare", "show", "shutdown", "exit"}));
    EXPECT_NE(g_seen.exitStatus, 0);
    EXPECT_TRUE(xk_Fatal_IsExiting());
}

TEST_F(FatalReport, WithoutRecordedPositionShowsTheTextAlone)
{
    xk_ReportError("ERROR", "%s", "file not found");
    EXPECT_EQ(g_seen.message, "file not found");
}

TEST_F(FatalReport, LongMessageIsCutToTheBuffer)
{
    xk_SetErrorLocation("a.cpp", 1);
    const std::string longText(5000, 'x');
    xk_ReportError("ERROR", "%s", longText.c_str());
    // The size includes the terminating zero, so one character fewer is left for text.
    EXPECT_EQ(g_seen.message.size(), size_t(XK::FATAL_MESSAGE_SIZE - 1));
}

TEST_F(FatalReport, ReportRaisedDuringAReportReturnsAtOnce)
{
    XK::FatalHooks hooks = xk_Fatal_GetHooks();
    // This hook reports again from inside the report. Without the guard each nested report would
    // run the shutdown hook once more, without end; with it, the message and the four steps of the
    // outer report stay as they were.
    hooks.shutdownEngine = [] {
        g_seen.steps.push_back("shutdown");
        EXPECT_EQ(xk_ReportError("BANG!!!", "nested"), 0);
    };
    xk_Fatal_SetHooks(hooks);
    xk_ReportError("ERROR", "outer");
    EXPECT_EQ(g_seen.message, "outer");
    EXPECT_EQ(g_seen.steps, (std::vector<std::string>{"prepare", "show", "shutdown", "exit"}));
    // The flag is clear again afterwards.
    xk_ReportError("ERROR", "later");
    EXPECT_EQ(g_seen.message, "later");
}

TEST_F(FatalReport, BeforeStartUpAnyThreadTakesTheMainThreadPath)
{
    // No main thread has been recorded here, so even a worker gets the message hooks and not the
    // console lines.
    std::thread([] { xk_ReportError("ERROR", "from a worker"); }).join();
    EXPECT_EQ(g_seen.message, "from a worker");
    EXPECT_TRUE(g_seen.consoleLines.empty());
}

TEST_F(FatalReport, WorkerThreadPrintsTwoLinesAndEndsOnlyThatThreadReleasingItsLocks)
{
    // Makes the test's own thread the main one, so that the thread started below counts as a
    // worker.
    xk_MainThread_Record();
    std::mutex lock;
    bool ranPastReport = false;
    std::thread worker([&] {
        // Held across the report to prove that ending the thread still runs its destructors; the
        // mutex would otherwise stay locked.
        std::lock_guard held(lock);
        xk_ReportError("Error", "worker fault %d", 7);
        ranPastReport = true;
    });
    worker.join();
    EXPECT_FALSE(ranPastReport);
    EXPECT_EQ(g_seen.consoleLines, (std::vector<std::string>{"Error", "worker fault 7"}));
    EXPECT_TRUE(g_seen.steps.empty());
    // Succeeds only if the worker's guard let go. The unlock that follows is needed because a
    // mutex must not be destroyed while held.
    EXPECT_TRUE(lock.try_lock());
    lock.unlock();
    // A later report on the main thread still ends the program.
    xk_ReportError("ERROR", "main");
    EXPECT_EQ(g_seen.steps.back(), "exit");
}

TEST(FatalReportDeath, DefaultExitEndsTheProcessWithNonZeroStatus)
{
    EXPECT_EXIT(XK_FATAL("ERROR", "Out of memory"), ::testing::ExitedWithCode(XK::FATAL_EXIT_STATUS),
                "ERROR: Out of memory\nengine/foundation/core/tests/fatal_tests.cpp");
}

TEST(Assert, HandlerSeesConditionAndPositionAndCanBeReplaced)
{
    // Static so that the handler lambda can reach it without a capture.
    static std::string seen;
    XK::AssertHandler previous = xk_SetAssertHandler([](const char* condition, const char* file, int line) {
        seen = std::string(condition) + "@" + file + ":" + std::to_string(line);
    });
    int value = 3;
    XK_ASSERT(value == 3);
    EXPECT_TRUE(seen.empty());
    // The replaced handler returns, so execution goes on to the next line.
    XK_ASSERT(value == 4);
    // Must directly follow the failing assertion, since the expected line number is counted back
    // from here.
    const int line = __LINE__ - 1;
    EXPECT_EQ(seen, "value == 4@engine/foundation/core/tests/fatal_tests.cpp:" + std::to_string(line));
    // The handler is shared by the whole process, and the next test needs the default one.
    xk_SetAssertHandler(previous);
}

TEST(AssertDeath, DefaultHandlerRaisesTheFatalReport)
{
    // The expected text is a regular expression, hence the escaped plus sign.
    EXPECT_EXIT(XK_ASSERT(1 + 1 == 3), ::testing::ExitedWithCode(XK::FATAL_EXIT_STATUS),
                "Assertion failed: 1 \\+ 1 == 3");
}

} // namespace
