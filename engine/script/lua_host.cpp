/*
 * Builds, binds and tears down one script host and runs scripts in it. Construction lists the
 * host, opens the libraries on its thread and then gives that thread a globals table of its own;
 * destruction puts the previous table back before the host leaves the list. The functions that run
 * scripts take the script mutex and send failures to the debug log, and DoFile also tells the
 * printer that output has ended. Without a print service, printing does nothing.
 */
#include "engine/script/lua_host.h"

#include "engine/script/lua_hosts.h"
#include "engine/script/lua_report.h"
#include "engine/script/lua_runtime.h"
#include "engine/script/print_service.h"
#include "engine/script/script_chunk.h"
#include "engine/script/script_lock.h"
#include "engine/script/wide_string.h"

#include <cstring>

namespace XK {

namespace {

LuaRootHostHook g_rootHostHook = nullptr;

}  // namespace

void xk_Lua_SetRootHostHook(LuaRootHostHook hook)
{
    g_rootHostHook = hook;
}

CLua* xk_Lua_HostOf(lua_State* L)
{
    xk_Lua_PushThreadGlobals(L);
    // Read raw, so a globals table without its own key answers null instead of reaching the
    // parent's host through __index.
    lua_rawgeti(L, -1, kLuaHostKey);
    auto* host = static_cast<CLua*>(lua_touserdata(L, -1));
    lua_pop(L, 2);
    return host;
}

CLua::CLua()
{
    ScriptLock lock;
    SetUp();
    if (!m_state.Valid())
        return;
    BindEnvironment();
    if (g_rootHostHook)
        g_rootHostHook(*this);
    xk_Lua_RegisterGlobals(*this);
    xk_Lua_RegisterWideStr(Thread());
    // PushGlobal puts the value at the bottom of the stream, where PopToGlobal takes it, so "T"
    // becomes a second name for the same widestr value.
    m_state.PushGlobal("widestr");
    m_state.PopToGlobal("T");
}

CLua::CLua(CLuaChild, CLua& parent) : m_state(static_cast<CLuaStack&>(parent.m_state))
{
    ScriptLock lock;
    SetUp();
    BindEnvironment();
}

void CLua::SetUp()
{
    xk_LuaStates_Register(this);
    if (!m_state.Valid())
        return;
    lua_atpanic(Thread(), xk_Lua_Panic);
    xk_Lua_OpenLibraries(Thread());
}

CLua::~CLua()
{
    ScriptLock lock;
    if (m_state.Valid())
        UnbindEnvironment();
    xk_LuaStates_Unregister(this);
}

void CLua::BindEnvironment()
{
    lua_State* L = Thread();
    lua_settop(L, 0);
    lua_pushthread(L);
    lua_newtable(L);
    lua_pushvalue(L, -1);
    lua_setfield(L, -2, "_G");
    lua_newtable(L);
    // The table in force until now becomes the fallback for reads; writes stay in the new table
    // because no __newindex is set.
    lua_getfenv(L, 1);
    lua_setfield(L, -2, "__index");
    lua_setmetatable(L, -2);
    lua_pushlightuserdata(L, this);
    lua_rawseti(L, -2, kLuaHostKey);
    lua_setfenv(L, 1);
    lua_pop(L, 1);
}

void CLua::UnbindEnvironment()
{
    lua_State* L = Thread();
    lua_pushthread(L);
    lua_getfenv(L, -1);
    if (lua_getmetatable(L, -1)) {
        lua_getfield(L, -1, "__index");
        if (lua_istable(L, -1)) {
            lua_pushvalue(L, -1);
            // Index -5 is the thread: above it lie its environment, the metatable and two copies
            // of the fallback table.
            lua_setfenv(L, -5);
        }
        lua_pop(L, 2);
    }
    lua_pop(L, 2);
}

void CLua::SetOwnerThread(std::thread::id owner)
{
    ScriptLock lock;
    if (m_state.Valid())
        m_state.SetOwner(owner);
}

bool CLua::SetScriptDirectory(const char* directory)
{
    const std::size_t length = directory ? std::strlen(directory) : 0;
    // The terminator must fit too, so the longest accepted text has 259 characters; a refused one
    // leaves the old directory in place.
    if (length >= sizeof m_scriptDirectory)
        return false;
    std::memcpy(m_scriptDirectory, directory ? directory : "", length + 1);
    return true;
}

void CLua::Print(const char* text)
{
    PrintTo(m_channel, text);
}

void CLua::PrintTo(int channel, const char* text)
{
    if (!m_printService)
        return;
    if (IPrinter* printer = m_printService->FindPrinter(channel))
        printer->Printf("%s", text);
}

void CLua::EndOutput()
{
    if (!m_printService)
        return;
    if (IPrinter* printer = m_printService->FindPrinter(m_channel))
        printer->EndOutput();
}

int CLua::DoFile(const char* path)
{
    ScriptLock lock;
    lua_State* L = Thread();
    m_state.GetGlobal("dofile");
    lua_pushstring(L, path);
    const bool failed = lua_pcall(L, 1, 0, 0) != 0;
    if (failed)
        xk_Lua_ReportError(L);
    EndOutput();
    return failed ? kDoFileFailed : 0;
}

void CLua::RunLoadedChunk(ScriptChunk& chunk, int argumentCount, lua_State* L, bool isProtected)
{
    ScriptLock lock;
    if (chunk.Load(L) != 0) {
        xk_Lua_ReportError(L);
        return;
    }
    // Moves the function below its arguments, as the call expects: with two of them, a b f becomes
    // f a b.
    if (argumentCount > 0)
        lua_insert(L, -1 - argumentCount);
    if (!isProtected)
        lua_call(L, argumentCount, LUA_MULTRET);
    else if (lua_pcall(L, argumentCount, LUA_MULTRET, 0) != 0)
        xk_Lua_ReportError(L);
}

int CLua::LoadBuffer(ScriptChunk& chunk)
{
    ScriptLock lock;
    if (chunk.GetSize() == 0)
        return -1;
    lua_State* L = Thread();
    const char* chunkName = chunk.GetChunkName() ? chunk.GetChunkName() : "?";
    const int status =
        xk_Lua_LoadSource(L, reinterpret_cast<const char*>(chunk.GetData()), chunk.GetSize(), chunkName);
    if (status != 0) {
        xk_Lua_ReportError(L);
        return status;
    }
    // Compilation has finished reading the source bytes, so the chunk can now be reset to receive
    // the dump.
    chunk.ResetForDump();
    lua_dump(L, xk_Lua_ChunkWriter, &chunk);
    chunk.MarkEngineFormat();
    lua_pop(L, 1);
    return 0;
}

}  // namespace XK
