/*
 * Forwards script calls to the mini-console server and its windows. Each method takes its
 * arguments from the stream in script order, finds the server or window afresh, and returns how
 * many results it pushed. No window pointer is kept between calls, so a window removed elsewhere
 * simply stops being found. One shared object serves every host, while class registration and the
 * global are set up per Lua state.
 */
#include "engine/console/lua_console_cmds.h"

#include "engine/console/mini_console.h"
#include "engine/script/lua_host.h"

#include <cstdint>

namespace XK {

namespace {

// Consumes the id, so callers must use it before popping their other arguments. Null means an
// unknown id or no server.
CMiniConsole* PopWindow(IStack& stream)
{
    std::int32_t id = 0;
    stream.PopS32(id);
    CMiniConsoleServer* server = CMiniConsoleServer::GetSingleton();
    return server ? server->FindConsole(id) : nullptr;
}

// The one object behind every host's "console" global. It holds no state of its own, and it is
// never destroyed, so no script table can outlive it.
CLuaConsoleCmds& SharedObject()
{
    static CLuaConsoleCmds& object = *new CLuaConsoleCmds;
    return object;
}

}  // namespace

const char* const CLuaConsoleCmds::kLuaTypeName = "XK_MiniConsole";
const LuaMethodRow<CLuaConsoleCmds> CLuaConsoleCmds::kLuaMethods[] = {
    {"add", &CLuaConsoleCmds::add},   {"move", &CLuaConsoleCmds::move}, {"remove", &CLuaConsoleCmds::remove},
    {"hide", &CLuaConsoleCmds::hide}, {"show", &CLuaConsoleCmds::show}, {nullptr, nullptr},
};

int CLuaConsoleCmds::add(IStack& stream)
{
    std::int32_t lines = 0, x = 0, y = 0, width = 0;
    stream.PopS32(lines).PopS32(x).PopS32(y).PopS32(width);
    CMiniConsoleServer* server = CMiniConsoleServer::GetSingleton();
    // Pushes nothing in this case, whereas a line count outside 1 to 4096 gives the script -1.
    if (!server)
        return 0;
    const int id = server->CreateConsole(lines, static_cast<float>(x), static_cast<float>(y), static_cast<float>(width));
    if (CMiniConsole* window = server->FindConsole(id))
        window->m_visible = true;
    stream.PushS32(id);
    return 1;
}

int CLuaConsoleCmds::move(IStack& stream)
{
    CMiniConsole* window = PopWindow(stream);
    std::int32_t dx = 0, dy = 0;
    stream.PopS32(dx).PopS32(dy);
    // The -1 sizes tell SetRect to keep width and height: a window at (10, 20) moved by (5, -5)
    // ends at (15, 15).
    if (window)
        window->SetRect(window->m_x + static_cast<float>(dx), window->m_y + static_cast<float>(dy), -1.0f, -1.0f);
    return 0;
}

int CLuaConsoleCmds::remove(IStack& stream)
{
    std::int32_t id = 0;
    stream.PopS32(id);
    if (CMiniConsoleServer* server = CMiniConsoleServer::GetSingleton())
        server->RemoveConsole(id);
    return 0;
}

int CLuaConsoleCmds::hide(IStack& stream)
{
    if (CMiniConsole* window = PopWindow(stream))
        window->m_visible = false;
    return 0;
}

int CLuaConsoleCmds::show(IStack& stream)
{
    if (CMiniConsole* window = PopWindow(stream))
        window->m_visible = true;
    return 0;
}

void xk_Lua_RegisterConsoleObject(CLua& host)
{
    lua_State* L = host.GetState().GetLuaState();
    CLuaConsoleCmds::Register(L);
    CLuaConsoleCmds& object = SharedObject();
    // Leaves the object on the stack for PopToGlobal to take.
    CLuaConsoleCmds::PushObject(host.GetStack(), &object);
    host.GetStack().PopToGlobal("console");
}

void xk_Console_InstallScriptObject() { xk_Lua_SetRootHostHook(xk_Lua_RegisterConsoleObject); }

}  // namespace XK
