// A parameter stream for one handler call: it starts above everything the host's thread holds
// now, so a handler called from inside a script method neither sees nor clears that method's
// arguments. Emptied when it goes out of scope.
#pragma once

#include "engine/script/lua_host.h"
#include "engine/script/lua_stack.h"

#include <lua5.1/lua.hpp>

namespace XK {

class LubeCallStream final : public CLuaStack {
public:
    explicit LubeCallStream(CLua& host) : LubeCallStream(host.GetState().GetLuaState()) {}
    explicit LubeCallStream(lua_State* L) : CLuaStack(L, lua_gettop(L) + 1), m_start(lua_gettop(L) + 1) {}
    // Pops of a frame stream leave their values below the bottom: drop everything from the start.
    ~LubeCallStream() override { lua_settop(m_L, m_start - 1); }
    LubeCallStream(const LubeCallStream&) = delete;
    LubeCallStream& operator=(const LubeCallStream&) = delete;

private:
    int m_start;
};

}  // namespace XK
