#pragma once
// The script object "console" (script type XK_MiniConsole): lets scripts make, move, remove, hide
// and show mini consoles. Every method does nothing while no mini-console server exists.
//
// xk_Console_InstallScriptObject makes every new root script host get the object as its global
// "console"; the application calls it before it creates its hosts.
//
// Threads: the thread that runs the scripts.

#include "engine/script/lua_class.h"

namespace XK {

class CLua;

class CLuaConsoleCmds : public CLuaClass<CLuaConsoleCmds> {
public:
    static const char* const kLuaTypeName;
    static const LuaMethodRow<CLuaConsoleCmds> kLuaMethods[];

    // add(lines, x, y, width) -> id (or -1): a new visible window.
    int add(IStack& stream);
    // move(id, dx, dy): moves the window by dx, dy.
    int move(IStack& stream);
    // remove(id)
    int remove(IStack& stream);
    // hide(id), show(id)
    int hide(IStack& stream);
    int show(IStack& stream);
};

// Registers the class and sets the global "console" in the host.
void xk_Lua_RegisterConsoleObject(CLua& host);
void xk_Console_InstallScriptObject();

}  // namespace XK
