#include "engine/script/lua_host.h"

#include "engine/script/lua_report.h"
#include "engine/script/lua_runtime.h"
#include "engine/script/print_service.h"
#include "engine/script/script_chunk.h"
#include "engine/script/script_lock.h"

#include <cstring>
#include <string_view>

namespace XK {

namespace {

// Global that keeps the text of an unfinished console statement.
constexpr const char* kPendingLines = "__luaParserTMP";

bool EndsInsideStatement(lua_State* L)
{
    std::size_t size = 0;
    const char* message = lua_tolstring(L, -1, &size);
    return message && std::string_view(message, size).ends_with("'<eof>'");
}

}  // namespace

void CLua::Execute(const char* line)
{
    ScriptLock lock;
    lua_State* L = Thread();
    lua_settop(L, 0);
    if (!m_lineComplete)
        m_state.GetGlobal(kPendingLines);
    if (m_lineComplete && line[0] == '=')
        lua_pushfstring(L, "return %s", line + 1);
    else
        lua_pushstring(L, line);
    if (!m_lineComplete) {
        lua_pushstring(L, "\n");
        lua_insert(L, -2);
        lua_concat(L, 3);
    }

    std::size_t size = 0;
    const char* text = lua_tolstring(L, -1, &size);
    const int status = xk_Lua_LoadSource(L, text, size, "parser");
    if (status == LUA_ERRSYNTAX && EndsInsideStatement(L)) {
        lua_pop(L, 1);
        m_state.SetGlobal(kPendingLines);
        m_lineComplete = false;
    } else {
        lua_remove(L, -2);
        if (status != 0 || lua_pcall(L, 0, LUA_MULTRET, 0) != 0) {
            xk_Lua_ReportError(L);
        } else if (lua_gettop(L) > 0) {
            // A failing print is reported like any other script error: there is
            // no protected call above a console line to raise it into.
            m_state.GetGlobal("print");
            lua_insert(L, 1);
            if (lua_pcall(L, lua_gettop(L) - 1, 0, 0) != 0) {
                lua_pushfstring(L, "error calling 'print' (%s)", lua_tostring(L, -1));
                xk_Lua_ReportError(L);
            }
        }
        m_lineComplete = true;
    }
    lua_settop(L, 0);
    Print(m_lineComplete ? ">" : ">>");
}

void CLua::PrintBanner(IPrintService* printService, int channel)
{
    if (!printService)
        return;
    m_printService = printService;
    m_channel = channel;
    if (IPrinter* printer = printService->FindPrinter(channel))
        printer->Printf("%s\n%s\n>", LUA_RELEASE, LUA_COPYRIGHT);
}

char* CLua::TabExpand(const char* text, bool continueExpansion)
{
    // The text reaches the script as the chunk's argument rather than spliced
    // into its source, so quotes in it cannot change what runs.
    ScriptLock lock;
    lua_State* L = Thread();
    lua_settop(L, 0);
    ScriptChunk chunk("tabexpand", continueExpansion ? "return __nextExpansion()" : "return __tabExpand(...)",
                      nullptr);
    int argumentCount = 0;
    if (!continueExpansion) {
        lua_pushstring(L, text ? text : "");
        argumentCount = 1;
    }
    RunLoadedChunk(chunk, argumentCount, L, true);
    char* result = nullptr;
    m_state.PeekCStringCopy(0, &result);
    lua_settop(L, 0);
    return result;
}

}  // namespace XK
