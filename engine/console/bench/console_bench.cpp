// Console costs: evaluating a typed expression, dispatching a line, and appending output.
#include "engine/console/console.h"
#include "engine/console/evaluator.h"
#include "engine/console/mini_console.h"

#include "engine/foundation/files/user_dir.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

// Without a view the console copies its lines to the debug log: keep that log out of the user's
// own directory.
void UseBenchUserDir()
{
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "xk_console_bench";
    std::filesystem::create_directories(path);
    xk_UserDir_Set(path.string().c_str());
}

void BM_EvaluateExpression(benchmark::State& state)
{
    int error = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(xk_Eval_Evaluate("POW(2, POW(3,2)) + SIN(30)*PI - 7%3", &error));
}
BENCHMARK(BM_EvaluateExpression);

void BM_ExecuteVariableLine(benchmark::State& state)
{
    UseBenchUserDir();
    xk_Console_Initialise();
    for (auto _ : state)
        xk_Console_Execute("xk_SafeArea 10");
    xk_Console_Shutdown();
}
BENCHMARK(BM_ExecuteVariableLine);

void BM_PrintLine(benchmark::State& state)
{
    UseBenchUserDir();
    xk_Console_Initialise();
    for (auto _ : state)
        xk_Console_Print("frame %d: %s", 42, "a line of console output of ordinary length");
    state.SetBytesProcessed(state.iterations() * 56);
    xk_Console_Shutdown();
}
BENCHMARK(BM_PrintLine);

void BM_MiniConsolePrint(benchmark::State& state)
{
    XK::CMiniConsole window(16);
    for (auto _ : state)
        window.Printf("script output line %d\n", 7);
}
BENCHMARK(BM_MiniConsolePrint);

}  // namespace
