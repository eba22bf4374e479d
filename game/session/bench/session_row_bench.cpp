// A HUD-style poll of the session list from Lua (one bound row a seat, an
// integer in and out, nothing allocated a call) against a plain lua_CFunction
// doing the same lookup.
#include "game/session/game_session_callback.h"
#include "game/session/player_session_manager.h"
#include "game/session/session_services.h"

#include "engine/script/lua_host.h"
#include "game/rules/faction_list.h"

#include <benchmark/benchmark.h>

namespace {

// The colon call passes list itself as the first argument. With n = 1000, i % 6 runs 1 to 5 and
// then 0, so the six seats are asked for in turn.
constexpr const char* kPoll =
    "local list, n = ... local sum = 0 for i = 1, n do sum = sum + list:get_player_faction(i % 6) end return sum";
constexpr int kCallsPerRun = 1000;

// Gives PlainFaction its route to the manager. Each Fixture constructor points this at its own
// member, so it is valid only while that fixture lives.
CPlayerSessionManager* g_manager = nullptr;

int PlainFaction(lua_State* L)
{
    // Index 1 holds the list table from the colon call, so the seat is argument 2.
    const CSessionPlayerEntry* entry = g_manager->GetPlayer(static_cast<int>(luaL_checkinteger(L, 2)));
    lua_pushinteger(L, entry ? entry->GetLobbyFaction() : -1);
    return 1;
}

struct Fixture {
    Fixture() : session(services), manager(services, session, factions)
    {
        for (int i = 0; i < 6; ++i)
            manager.AddPlayer(PLAYERTYPE_LOCAL_AI, "seat", -1)->SetFaction(i);
        g_manager = &manager;
        CPlayerSessionManager::Register(L);
        lua_settop(L, 0);
        // The compiled chunk is kept as a global, so the timed loop calls it without parsing the
        // text again.
        luaL_loadstring(L, kPoll);
        lua_setglobal(L, "poll");
    }

    // Reports the Lua heap growth a call ("lua_bytes_per_call", 0 when the row
    // allocates nothing) with the collector stopped for the run.
    void Run(benchmark::State& state)
    {
        lua_gc(L, LUA_GCCOLLECT, 0);
        lua_gc(L, LUA_GCSTOP, 0);
        // Lua reports whole kilobytes and the remaining bytes separately: 3 and 200 make 3 * 1024
        // + 200 = 3272 bytes.
        const int before = lua_gc(L, LUA_GCCOUNT, 0) * 1024 + lua_gc(L, LUA_GCCOUNTB, 0);
        for (auto _ : state) {
            lua_getglobal(L, "poll");
            lua_getglobal(L, "list");
            lua_pushinteger(L, kCallsPerRun);
            if (lua_pcall(L, 2, 1, 0) != 0) {
                state.SkipWithError(lua_tostring(L, -1));
                break;
            }
            // Drops the returned sum, so the Lua stack has the same height at the start of each
            // iteration.
            lua_pop(L, 1);
        }
        const int after = lua_gc(L, LUA_GCCOUNT, 0) * 1024 + lua_gc(L, LUA_GCCOUNTB, 0);
        lua_gc(L, LUA_GCRESTART, 0);
        state.SetItemsProcessed(state.iterations() * kCallsPerRun);
        state.counters["lua_bytes_per_call"] =
            static_cast<double>(after - before) / static_cast<double>(state.iterations() * kCallsPerRun);
    }

    // Members are constructed in this order: session and manager are built from the ones above
    // them, and L reads host, so moving a line can hand over an object that is not yet
    // constructed.
    ISessionServices services;
    CFactionList factions;
    CGameSessionCallBack session;
    CPlayerSessionManager manager;
    XK::CLua host;
    lua_State* L = host.GetState().GetLuaState();
};

void BM_SessionRowCall(benchmark::State& state)
{
    Fixture fixture;
    CPlayerSessionManager::PushOrNil(fixture.host.GetStack(), &fixture.manager);
    fixture.host.GetStack().PopToGlobal("list");
    fixture.Run(state);
}
BENCHMARK(BM_SessionRowCall);

void BM_SessionPlainCFunction(benchmark::State& state)
{
    Fixture fixture;
    lua_State* L = fixture.L;
    lua_newtable(L);
    lua_pushcfunction(L, PlainFaction);
    // Using the same method name lets the poll script run unchanged, so the two benchmarks differ
    // in what the call reaches.
    lua_setfield(L, -2, "get_player_faction");
    lua_setglobal(L, "list");
    fixture.Run(state);
}
BENCHMARK(BM_SessionPlainCFunction);

}  // namespace
