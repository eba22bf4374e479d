#pragma once
// Running Lua from tests of script-bound classes: a chunk's error text, and the values of an
// expression list as text. Both hold the script lock, so they may run beside bound objects that
// other threads call.
#include "engine/script/script_lock.h"

#include <lua5.1/lua.hpp>

#include <gtest/gtest.h>

#include <string>

namespace XK::Test {

// Runs a chunk; "" on success, else the error message.
inline std::string RunLua(lua_State* L, const std::string& source)
{
  ScriptLock lock;
  lua_settop(L, 0);
  std::string error;
  if (luaL_loadstring(L, source.c_str()) != 0 || lua_pcall(L, 0, 0, 0) != 0)
    error = lua_tostring(L, -1) ? lua_tostring(L, -1) : "(error)";
  lua_settop(L, 0);
  return error;
}

// The values of a Lua expression list, each through tostring, joined by spaces.
inline std::string EvalLua(lua_State* L, const std::string& expressions)
{
  const std::string error = RunLua(L, "local v = {" + expressions +
                                          "} local out = {} for i = 1, table.maxn(v) do out[i] = tostring(v[i]) end "
                                          "result = table.concat(out, ' ')");
  EXPECT_EQ(error, "") << expressions;
  ScriptLock lock;
  lua_getglobal(L, "result");
  std::string result = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
  lua_pop(L, 1);
  return result;
}

} // namespace XK::Test
