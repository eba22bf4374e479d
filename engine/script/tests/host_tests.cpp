/*
 * Exercises a script host through its public calls: most tests hand short Lua sources to the
 * fixture's Run or Output and compare the error text or the captured print text. Others drive the
 * console entry, tab expansion and child hosts directly. The fixture builds a new host per test
 * with its banner already taken, so the first Take in a test sees just that test's output. The
 * ownership and panic tests build states of their own, because they change who owns a state or end
 * the process.
 */
#include "engine/script/tests/script_test_support.h"

#include "engine/foundation/core/asserts.h"
#include "engine/foundation/core/memory.h"
#include "engine/script/script_chunk.h"
#include "engine/script/lua_runtime.h"
#include "engine/script/script_lock.h"

#include <atomic>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>

namespace XK::Test {

TEST_F(ScriptHostTest, PrintsValuesAsPrintDoes)
{
    EXPECT_EQ(Output("print(1, nil, true)"), "1\tnil\ttrue\n");
    EXPECT_EQ(Output("print()"), "\n");
    // The first argument picks the channel and no newline is added, so channel 0 stays empty and
    // channel 2 holds just the x.
    EXPECT_EQ(Output("cprint(2, 'x')"), "");
    EXPECT_EQ(service.Take(2), "x");
    EXPECT_NE(Run("print(setmetatable({}, {__tostring = function() return {} end}))").find(
                  "'tostring' must return a string to 'print'"),
              std::string::npos);
}

// The rows share one host and depend on their order. "x =" is unfinished and stays pending, "5"
// completes it to x = 5, and "=x" then prints 5.
TEST_F(ScriptHostTest, ConsoleLinesEvaluateAndContinue)
{
    struct Case {
        const char* line;
        const char* printed;
    };
    const Case cases[] = {
        {"=1+2", "3\n>"},
        {"x =", ">>"},
        {"5", ">"},
        {"=x", "5\n>"},
        {"y = = 2 end", ">"},       // a syntax error inside the text: reported, not continued
        {"error('boom')", ">"},     // a runtime error: reported, host still usable
        {"=1, 'two'", "1\ttwo\n>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        host.Execute(c.line);
        // The prompt is part of the captured text: ">" after a finished line, ">>" while more text
        // is awaited. Take empties the channel, so each row is judged on its own output.
        EXPECT_EQ(service.Take(), c.printed);
        // Failing lines must also leave the stack empty, or error messages would pile up from one
        // console line to the next.
        EXPECT_EQ(lua_gettop(L), 0);
    }
    EXPECT_TRUE(host.IsLineComplete());
}

TEST_F(ScriptHostTest, ConsoleRefusesPrecompiledBytes)
{
    // The escape byte followed by Lua is how a precompiled chunk begins. The line must be turned
    // away as finished, giving the plain prompt and not waiting for more text.
    host.Execute("\x1bLua\x51");
    EXPECT_EQ(service.Take(), ">");
    EXPECT_TRUE(host.IsLineComplete());
}

TEST_F(ScriptHostTest, HostsOfOneStateRunFromTwoThreads)
{
    // A root and its child share one Lua state. Each thread runs lines on one of
    // them and compiles, runs and drops chunks, which are forgotten in both.
    CLua child(CLua::CLuaChild{}, host);
    // A default thread id means that nobody owns the state. Without this the thread that made the
    // hosts would stay the owner and the second thread's work would be refused.
    host.SetOwnerThread(std::thread::id());
    child.SetOwnerThread(std::thread::id());
    constexpr int kRounds = 1000;
    // Execute and LoadBuffer are called here with no lock held, while the direct work on the
    // lua_State needs the explicit one.
    const auto work = [](CLua& on, const char* line) {
        for (int i = 0; i < kRounds; ++i) {
            on.Execute(line);
            ScriptChunk chunk("round", "return 1", nullptr);
            ASSERT_EQ(on.LoadBuffer(chunk), 0);
            // Declared after the chunk, so it is destroyed first: the chunk is dropped at the end
            // of each round with this lock already released.
            ScriptLock lock;
            lua_State* thread = on.GetState().GetLuaState();
            on.RunLoadedChunk(chunk, 0, thread, true);
            // Clears whatever the chunk left, so that nothing accumulates on the stack over the
            // rounds.
            lua_settop(thread, 0);
        }
    };
    // The counter starts from nil, which counts as 0, so 1000 rounds must end at exactly 1000. A
    // line that failed or was lost to the other thread would leave a smaller number.
    std::thread other(work, std::ref(child), "child_count = (child_count or 0) + 1");
    work(host, "root_count = (root_count or 0) + 1");
    other.join();

    // The state is nobody's now: even this thread reads it under the lock.
    ScriptLock lock;
    std::int32_t rootCount = 0, childCount = 0;
    EXPECT_TRUE(host.GetStack().GetGlobalS32("root_count", &rootCount));
    EXPECT_TRUE(child.GetStack().GetGlobalS32("child_count", &childCount));
    EXPECT_EQ(rootCount, kRounds);
    EXPECT_EQ(childCount, kRounds);
}

// Reading a global in the child falls back to the root's value, while an assignment stays in the
// child. So the child prints the root's shared, and the root sees nil for own.
TEST_F(ScriptHostTest, ChildHostsHaveTheirOwnGlobals)
{
    CLua child(CLua::CLuaChild{}, host);
    lua_State* C = child.GetState().GetLuaState();
    auto run = [](lua_State* thread, const char* source) {
        const bool ok = luaL_loadstring(thread, source) == 0 && lua_pcall(thread, 0, 0, 0) == 0;
        EXPECT_TRUE(ok) << (ok ? "" : lua_tostring(thread, -1));
        lua_settop(thread, 0);
    };
    CapturePrintService childService;
    // From here the child's channel 0 goes to childService; the banner itself is taken away next,
    // as in the fixture.
    child.PrintBanner(&childService, 0);
    childService.Take();

    run(L, "shared = 'root'");
    run(C, "own = 'child'; print(shared)");
    EXPECT_EQ(childService.Take(), "root\n");  // the engine print acts on the child host
    EXPECT_EQ(Output("print(own)"), "nil\n");

    // The assignment shadows the root's value for the child alone: the child reads mine and the
    // root still reads root.
    run(C, "shared = 'mine'; print(shared)");
    EXPECT_EQ(childService.Take(), "mine\n");
    EXPECT_EQ(Output("print(shared)"), "root\n");

    // Binding again after the collection starts from an empty set of child globals. Both own and
    // the shadowing shared are gone, so shared reads root once more.
    child.UnbindEnvironment();
    child.GetStack().CollectGarbage();
    child.BindEnvironment();
    run(C, "print(own, shared)");
    EXPECT_EQ(childService.Take(), "nil\troot\n");
}

TEST_F(ScriptHostTest, OffersOnlyTheSafeLibrarySet)
{
    // The last value printed shows that T and widestr are the same function, not two with equal
    // behaviour.
    EXPECT_EQ(Output("print(io, os, loadfile, type(print), type(dofile), type(T), T == widestr)"),
              "nil\tnil\tnil\tfunction\tfunction\tfunction\ttrue\n");
    EXPECT_EQ(Output("print(type(string), type(table), type(math), type(debug), type(coroutine), _VERSION)"),
              "table\ttable\ttable\ttable\ttable\tLua 5.1\n");
    EXPECT_EQ(Output("print(package.path, package.cpath)"), ".\\?.lua;\t.\\\n");
}

TEST_F(ScriptHostTest, RefusesBinaryChunksAndNativeModules)
{
    // string.dump itself still works; it is loading its bytes that yields nil, with the reason as
    // a second result.
    EXPECT_EQ(Output("local f = loadstring(string.dump(function() return 1 end)) print(f)"), "nil\n");
    EXPECT_EQ(Output("local f, e = loadstring(string.dump(function() return 1 end)) print(e:find('binary') ~= nil)"),
              "true\n");
    // The reader hands over the dumped bytes once and then nil, which ends the input. The extra
    // parentheses keep only load's first result, so the error message is not printed.
    EXPECT_EQ(Output("local d = string.dump(function() return 1 end) local done "
                     "print((load(function() if done then return nil end done = true return d end)))"),
              "nil\n");
    EXPECT_EQ(Output("print(loadstring('return 7')())"), "7\n");
    // loadlib returns nil, a message and the kind of failure; "absent" is Lua's word for a build
    // without dynamic loading.
    EXPECT_EQ(Output("local f, e, w = package.loadlib('libc.so.6', 'puts') print(f, w)"), "nil\tabsent\n");
    const std::string error = Run("require 'no_such_native_module'");
    EXPECT_NE(error.find("dynamic libraries not enabled"), std::string::npos) << error;
}

TEST_F(ScriptHostTest, EngineGlobalsOfTheDebugger)
{
    // select('#', ...) counts results, so the sum stays 0 only while each function called returns
    // nothing, not even nil.
    EXPECT_EQ(Output("local n = 0 for _, f in ipairs{help, tron, troff, dbg_break, dbg_on, dbg_off, xk_break_script} "
                     "do n = n + select('#', f(1, 'x')) end print(n)"),
              "0\n");
    // One call must store the value in two places: in field b of the global table a, and under the
    // full dotted name in package.loaded.
    EXPECT_EQ(Output("a = {} modset('a.b', 5) print(a.b, package.loaded['a.b'])"), "5\t5\n");
    EXPECT_NE(Run("raise_error('stop here')").find("\nstop here\n\n"), std::string::npos);
    EXPECT_NE(Run("dprint({})").find(" parameter mismatch or too few parameters [expected xkText&]"),
              std::string::npos);
}

TEST_F(ScriptHostTest, TableDumpPadsKeys)
{
    // Keys are padded to a common width: longname has 8 letters and gets one blank, x has one and
    // gets eight. Table order is not fixed, so each line is searched for separately.
    const std::string dump = Output("tabledump({x = 1, longname = 2}, false)");
    EXPECT_NE(dump.find(" \tx        \t=\t1\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find(" \tlongname \t=\t2\n"), std::string::npos) << dump;
    // rfind from position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(dump.rfind("table entries :\n", 0), 0u);
}

TEST_F(ScriptHostTest, MemoryFiguresFollowTheCollector)
{
    // One chunk takes all three figures. The second is read while big is still reachable, the
    // third after it was dropped and a full collection ran.
    ASSERT_EQ(Run("before = mem_used() big = {} for i = 1, 20000 do big[i] = i end during = mem_used() "
                  "big = nil collectgarbage() after = mem_used()"),
              "");
    double before = 0, during = 0, after = 0;
    host.GetStack().GetGlobalDouble("before", &before);
    host.GetStack().GetGlobalDouble("during", &during);
    host.GetStack().GetGlobalDouble("after", &after);
    // Only the order of the figures is compared, since the amounts themselves depend on the
    // platform and on what else the state holds.
    EXPECT_GT(during, before);
    EXPECT_LT(after, during);
    EXPECT_NE(Output("info()").find("Lua using "), std::string::npos);
}

TEST_F(ScriptHostTest, TabExpandCallsTheScriptsCompleter)
{
    ASSERT_EQ(Run("function __tabExpand(t) return t .. '_done' end function __nextExpansion() return 'next' end"), "");
    // The quote in the text must reach the completer intact; pasted unescaped into a single-quoted
    // script string it would end that string early.
    char* first = host.TabExpand("it's", false);
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first, "it's_done");
    // The returned text belongs to the caller and goes back through the engine's own allocator.
    xk_Mem_Free(first);
    char* next = host.TabExpand("", true);
    ASSERT_NE(next, nullptr);
    EXPECT_STREQ(next, "next");
    xk_Mem_Free(next);
    ASSERT_EQ(Run("__nextExpansion = nil"), "");
    // With no completer function defined the answer is null, not an empty text, so there is
    // nothing to free.
    EXPECT_EQ(host.TabExpand("", true), nullptr);
}

// Who may use a state: its owner thread without a lock; when it has none, any thread under the
// script lock; never a thread other than its owner, lock or not (the owner takes none).
std::atomic<int> g_refusedUses{0};

TEST(ScriptOwner, AStateIsUsedByItsOwnerOrUnderTheLockWhenItHasNone)
{
    enum Owner { TheMaker, TheUser, Nobody };
    struct Case {
        const char* what;
        Owner owner;
        bool userLocks;
        bool refused;
    };
    const Case cases[] = {
        {"another thread's use of a state its maker owns", TheMaker, false, true},
        {"the same under the lock, which the owner does not take", TheMaker, true, true},
        {"a use of nobody's state without the lock", Nobody, false, true},
        {"a use of nobody's state under the lock", Nobody, true, false},
        {"the use of the thread that took nobody's state", TheUser, false, false},
    };
    // The handler returns, so a refused use is counted and then goes on. The count is a global
    // atomic because the user thread raises it.
    const AssertHandler previous = xk_SetAssertHandler([](const char*, const char*, int) { ++g_refusedUses; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CLua state;
        CLua child(CLua::CLuaChild{}, state);
        // Set while this thread still owns the state, before ownership is given up. The child has
        // no value of that name and so reads the root's 7.
        ASSERT_TRUE(state.GetStack().SetGlobalS32("shared", 7));
        if (c.owner != TheMaker)
            state.SetOwnerThread(std::thread::id());
        // Uses counted during the setup must not be taken for the user thread's.
        g_refusedUses = 0;
        bool refusedAtTheUse = false;
        std::int32_t read = 0;
        std::thread user([&] {
            // Ownership set through the child covers the state it shares with its root. In this
            // row the state was nobody's until this point.
            if (c.owner == TheUser)
                child.SetOwnerThread(std::this_thread::get_id());
            // The optional makes the lock conditional and still holds it to the end of the lambda,
            // past the read.
            std::optional<ScriptLock> lock;
            if (c.userLocks)
                lock.emplace();
            child.GetStack().GetGlobalS32("shared", &read);
            // Refused at the use itself, not later when the state is found damaged.
            refusedAtTheUse = g_refusedUses > 0;
            if (c.owner == TheUser)
                child.SetOwnerThread(std::thread::id());
        });
        // The lambda writes plain locals by reference, so they may be read only after the join.
        user.join();
        EXPECT_EQ(refusedAtTheUse, c.refused);
        EXPECT_EQ(read, 7) << "a handler that returns lets the use go on";
        g_refusedUses = 0;
    }
    xk_SetAssertHandler(previous);
}

// In the program (and any test without a handler of its own) such a use ends the process there.
TEST(ScriptOwnerDeath, AUseOffTheOwnerThreadEndsTheProgramAtTheUse)
{
    // In this style the child process runs the test program anew instead of continuing from a bare
    // fork, which suits a body that starts threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The main thread made the state and therefore owns it, so one read from a second thread is
    // enough to trip the check.
    EXPECT_DEATH(
        {
            CLua state;
            std::thread([&state] {
                std::int32_t value = 0;
                state.GetStack().GetGlobalS32("shared", &value);
            }).join();
        },
        "a script state is used off its owner thread");
}

// An error outside any protected call ends the process (Lua's own rule), saying what it was.
TEST(ScriptPanicDeath, AnUnprotectedErrorIsSaidBeforeTheProcessEnds)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Both the exit code and the message are checked: the process must leave through a normal exit
    // with EXIT_FAILURE, not through a signal.
    EXPECT_EXIT(
        {
            lua_State* L = xk_Lua_NewState();
            lua_pushstring(L, "the board file is missing");
            lua_error(L);
        },
        ::testing::ExitedWithCode(EXIT_FAILURE), "unprotected error, the program ends: the board file is missing");
}

}  // namespace XK::Test
