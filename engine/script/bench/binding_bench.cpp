// A bound method call from a script against a plain lua_CFunction doing the same
// work (add the argument to a counter and return the new value), side by side.
#include "engine/script/lua_class.h"
#include "engine/script/lua_host.h"

#include <benchmark/benchmark.h>

namespace {

class CCounter : public XK::CLuaClass<CCounter> {
public:
    static const char* const kLuaTypeName;
    static const XK::LuaMethodRow<CCounter> kLuaMethods[];

    int add(IStack& stream)
    {
        std::int32_t amount = 0;
        stream.PopS32(amount);
        value += amount;
        stream.PushS32(value);
        return 1;
    }

    std::int32_t value = 0;
};

const char* const CCounter::kLuaTypeName = "XK_BenchCounter";
const XK::LuaMethodRow<CCounter> CCounter::kLuaMethods[] = {{"add", &CCounter::add}, {nullptr, nullptr}};

std::int32_t g_plainValue = 0;

int PlainAdd(lua_State* L)
{
    g_plainValue += static_cast<std::int32_t>(luaL_checknumber(L, 2));
    lua_pushnumber(L, g_plainValue);
    return 1;
}

constexpr const char* kLoop = "local object, n = ... for i = 1, n do object:add(1) end";
constexpr int kCallsPerRun = 1000;

void RunLoop(benchmark::State& state, XK::CLua& host)
{
    lua_State* L = host.GetState().GetLuaState();
    luaL_loadstring(L, kLoop);
    lua_setglobal(L, "bench_loop");
    for (auto _ : state) {
        lua_getglobal(L, "bench_loop");
        lua_getglobal(L, "object");
        lua_pushinteger(L, kCallsPerRun);
        if (lua_pcall(L, 2, 0, 0) != 0) {
            state.SkipWithError(lua_tostring(L, -1));
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kCallsPerRun);
}

void BM_BoundMethodCall(benchmark::State& state)
{
    XK::CLua host;
    CCounter counter;
    CCounter::Register(host.GetState().GetLuaState());
    CCounter::PushObject(host.GetStack(), &counter);
    host.GetStack().PopToGlobal("object");
    RunLoop(state, host);
}
BENCHMARK(BM_BoundMethodCall);

void BM_PlainCFunctionCall(benchmark::State& state)
{
    XK::CLua host;
    lua_State* L = host.GetState().GetLuaState();
    lua_newtable(L);
    lua_pushcfunction(L, PlainAdd);
    lua_setfield(L, -2, "add");
    lua_setglobal(L, "object");
    RunLoop(state, host);
}
BENCHMARK(BM_PlainCFunctionCall);

// The plain function reached the way bound methods are: through the __index
// table of the object's metatable. The gap to the bound call is the binding's
// own work (finding self, the stream, the count check).
void BM_PlainCFunctionThroughMetatable(benchmark::State& state)
{
    XK::CLua host;
    lua_State* L = host.GetState().GetLuaState();
    lua_newtable(L);
    lua_newtable(L);
    lua_newtable(L);
    lua_pushcfunction(L, PlainAdd);
    lua_setfield(L, -2, "add");
    lua_setfield(L, -2, "__index");
    lua_setmetatable(L, -2);
    lua_setglobal(L, "object");
    RunLoop(state, host);
}
BENCHMARK(BM_PlainCFunctionThroughMetatable);

}  // namespace
