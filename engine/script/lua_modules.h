// The package library's searcher for script modules: require finds modules
// through the host's module search (package.path templates over the data
// paths), never on the disk directly.
#pragma once

struct lua_State;

int xk_Lua_ModuleLoader(lua_State* L);
