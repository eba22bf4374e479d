/*
 * Implements the global functions through which scripts print, run files, load modules and dump
 * tables. xk_Lua_RegisterGlobals installs one closure for each row of kGlobals, carrying the row
 * number. CallGlobalHandler reads that number, finds the host of the running thread and calls the
 * row's handler, which returns how many results it leaves on the stack. Printed values go through
 * PrintValues, which the table dumps also use to lay out their lines.
 */
#include "engine/script/lua_host.h"

#include "engine/script/lua_registry.h"
#include "engine/script/lua_runtime.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

namespace XK {

namespace {

// Tables nested deeper than this are not dumped (an __index chain may loop).
constexpr int kMaxDumpDepth = 16;

// Prints the values from stack index first to the top as print does, then
// removes them: tostring on each, a tab between values except before a last
// value that starts a new line.
void PrintValues(CLua& host, lua_State* L, int first, int channel)
{
    // The range is fixed before tostring is pushed above it, so the function itself is not
    // printed.
    const int last = lua_gettop(L);
    xk_Lua_PushThreadGlobals(L);
    lua_getfield(L, -1, "tostring");
    lua_remove(L, -2);
    const int tostring = lua_gettop(L);
    for (int i = first; i <= last; ++i) {
        lua_pushvalue(L, tostring);
        lua_pushvalue(L, i);
        lua_call(L, 1, 1);
        const char* text = lua_tostring(L, -1);
        if (!text)
            luaL_error(L, "'tostring' must return a string to 'print'");
        // For print(1, 2) the values are 1, 2 and "\n": a tab goes before the 2 but none before
        // the newline, giving "1\t2\n".
        if (i > first && !(i == last && text[0] == '\n'))
            host.PrintTo(channel, "\t");
        host.PrintTo(channel, text);
        lua_pop(L, 1);
    }
    // Removes the printed values together with the tostring function above them.
    lua_settop(L, first - 1);
}

// The checked 8-bit text pop of the stream, copied so the text outlives the
// script value.
std::string PopText(lua_State* L)
{
    // The value read is also taken off the stack, which lets ModLoad and ModCheck call this twice
    // to get their first and second arguments.
    CLuaStack stream(L);
    const char* text = nullptr;
    stream.PopCString(text);
    return text;
}

int Info(CLua& host, lua_State* L)
{
    char line[64];
    std::snprintf(line, sizeof line, "Lua using %d bytes\n", CLuaStack(L).MemoryUsed());
    host.Print(line);
    return 0;
}

int CPrint(CLua& host, lua_State* L)
{
    // The first argument is consumed as the channel even when it is not a number, in which case
    // channel 0 is used and the argument is not printed. No newline is added: cprint(2, "a", "b")
    // writes "a\tb" to channel 2.
    const int channel = lua_isnumber(L, 1) ? static_cast<int>(lua_tonumber(L, 1)) : 0;
    if (lua_gettop(L) > 0)
        lua_remove(L, 1);
    PrintValues(host, L, 1, channel);
    return 0;
}

int Print(CLua& host, lua_State* L)
{
    // The newline travels as one more value, so print() without arguments still ends a line.
    lua_pushstring(L, "\n");
    PrintValues(host, L, 1, host.GetChannel());
    return 0;
}

int DoFile(CLua& host, lua_State* L)
{
    const std::string path = PopText(L);
    // Both an empty file and one that does not compile arrive here as -1. Values the script
    // returned are dropped, since this handler returns no results.
    if (host.parseFile(L, path.c_str()) == -1)
        CLuaStack(L).Error("lua_dofile error parsing file %s", path.c_str());
    return 0;
}

// Hands the script the loaded chunk without running it; running it is up to the caller.
int ModLoad(CLua& host, lua_State* L)
{
    const std::string name = PopText(L);
    const std::string templates = PopText(L);
    if (host.LoadModule(L, name.c_str(), templates.c_str()) != 0)
        CLuaStack(L).Error("\nCLua::modLoad - Could not load \"%s\" from \"%s\" \n", name.c_str(), templates.c_str());
    return 1;
}

// Stores a value under a dotted global name and records it as a loaded module. modset("a.b.c", v)
// walks from the globals to a and then b, sets c in b, and sets package.loaded["a.b.c"]. The
// tables on the way must already exist.
int ModSet(CLua&, lua_State* L)
{
    // Pads a missing value with nil, so index 2 is valid and both entries are then cleared.
    lua_settop(L, 2);
    const std::string name = lua_tostring(L, 1) ? lua_tostring(L, 1) : "";
    xk_Lua_PushThreadGlobals(L);
    std::size_t start = 0;
    for (std::size_t dot; (dot = name.find('.', start)) != std::string::npos; start = dot + 1) {
        lua_pushlstring(L, name.data() + start, dot - start);
        // The walk reads raw and ignores __index, while the final lua_settable honours __newindex.
        lua_rawget(L, -2);
        if (!lua_istable(L, -1))
            luaL_error(L, "modset: '%s' does not name a table", name.substr(0, dot).c_str());
        lua_remove(L, -2);
    }
    lua_pushstring(L, name.c_str() + start);
    lua_pushvalue(L, 2);
    lua_settable(L, -3);
    lua_pop(L, 1);
    lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
    lua_pushvalue(L, 2);
    lua_setfield(L, -2, name.c_str());
    lua_settop(L, 0);
    return 0;
}

// Backs the rows that accept any arguments and do nothing, and serves other handlers as their
// early exit.
int Nothing(CLua&, lua_State* L)
{
    lua_settop(L, 0);
    return 0;
}

int SetCwd(CLua& host, lua_State* L)
{
    const std::string directory = PopText(L);
    if (!host.SetScriptDirectory(directory.c_str()))
        CLuaStack(L).Error("setcwd - directory too long: %s", directory.c_str());
    return 0;
}

int DPrint(CLua&, lua_State* L)
{
    PopText(L);
    return 0;
}

int RaiseError(CLua&, lua_State* L)
{
    const std::string text = PopText(L);
    // The script's text is passed as an argument, not as the format, so percent signs in it are
    // printed as they are.
    CLuaStack(L).Error("%s", text.c_str());
}

int ModCheck(CLua& host, lua_State* L)
{
    const std::string name = PopText(L);
    const std::string templates = PopText(L);
    lua_pushboolean(L, host.ModuleExists(L, name.c_str(), templates.c_str()));
    return 1;
}

// Light userdata keys become hexadecimal addresses of at least eight digits, such as 0x00001A2B.
std::string KeyText(lua_State* L, int index)
{
    if (lua_islightuserdata(L, index)) {
        char text[32];
        std::snprintf(text, sizeof text, "0x%08llX",
                      static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(lua_touserdata(L, index))));
        return text;
    }
    // Works on a copy because lua_tostring changes a number into a string in place, and a changed
    // key would confuse the lua_next loops of the callers.
    lua_pushvalue(L, index);
    const char* text = lua_tostring(L, -1);
    std::string result = text ? text : "";
    lua_pop(L, 1);
    return result;
}

bool IsDumpedKey(lua_State* L, int index)
{
    const int type = lua_type(L, index);
    return type == LUA_TSTRING || type == LUA_TNUMBER || type == LUA_TLIGHTUSERDATA;
}

// Pushes the script type name of the bound object a table stands for, or nil.
void PushBoundTypeName(lua_State* L, int table)
{
    // Key 0 holds the object's block, and the name is read from slot 0 of the block's metatable.
    // Either branch leaves one value above the block, so the last lua_remove always takes out the
    // slot's value.
    lua_rawgeti(L, table, 0);
    if (lua_type(L, -1) == LUA_TUSERDATA && lua_getmetatable(L, -1)) {
        lua_rawgeti(L, -1, 0);
        lua_remove(L, -2);
    } else {
        lua_pushnil(L);
    }
    lua_remove(L, -2);
}

// Goes over the table twice: once to find the widest key, once to print aligned lines. Only a
// table under "__index" is entered; other nested tables get a single line.
void DumpTable(CLua& host, lua_State* L, int table, int depth)
{
    // A relative index would point elsewhere after the pushes below, so it is made absolute: -1
    // with five values on the stack becomes 5.
    table = table < 0 ? lua_gettop(L) + table + 1 : table;
    if (depth >= kMaxDumpDepth)
        return;
    int width = 0;
    lua_pushnil(L);
    while (lua_next(L, table)) {
        lua_pop(L, 1);
        if (IsDumpedKey(L, -1))
            width = std::max(width, lua_islightuserdata(L, -1) ? 16 : static_cast<int>(KeyText(L, -1).size()));
    }
    // Leaves a blank after the widest key. With keys "id" and "name" the width becomes 5, and "id"
    // is padded with three blanks.
    ++width;
    const std::string blanks(static_cast<std::size_t>(depth + 1), ' ');
    lua_pushnil(L);
    while (lua_next(L, table)) {
        const int value = lua_gettop(L);
        const int key = value - 1;
        if (!IsDumpedKey(L, key)) {
            lua_pop(L, 1);
            continue;
        }
        const std::string keyText = KeyText(L, key);
        const bool isIndex = keyText == "__index";
        const int first = lua_gettop(L) + 1;
        // Each level is a separate value, so PrintValues puts a tab after each and deeper levels
        // are indented further.
        for (int level = 0; level <= depth; ++level)
            lua_pushstring(L, " ");
        char padded[512];
        std::snprintf(padded, sizeof padded, "%-*.*s", width, width, keyText.c_str());
        lua_pushstring(L, padded);
        lua_pushstring(L, "=");
        lua_pushvalue(L, value);
        // Adds a column with the bound type name. It reads nil for a table that stands for no
        // bound object.
        if (lua_istable(L, value) && !isIndex)
            PushBoundTypeName(L, value);
        lua_pushstring(L, "\n");
        PrintValues(host, L, first, host.GetChannel());
        if (isIndex && lua_istable(L, value)) {
            host.Print((blanks + "__index entries:\n").c_str());
            DumpTable(host, L, value, depth + 1);
        }
        // PrintValues has already removed the line's values, so this pops the table value and
        // leaves the key for lua_next.
        lua_pop(L, 1);
    }
}

void DumpWithHeading(CLua& host, lua_State* L, int table, bool showMetatable)
{
    host.Print("table entries :\n");
    DumpTable(host, L, table, 0);
    if (showMetatable && lua_getmetatable(L, table)) {
        host.Print("metatable entries :\n");
        DumpTable(host, L, -1, 0);
        lua_pop(L, 1);
    }
}

int TableDump(CLua& host, lua_State* L)
{
    if (!lua_istable(L, 1))
        return Nothing(host, L);
    bool showMetatable = true;
    // Leaving out the second argument shows the metatable, but passing nil explicitly hides it,
    // because nil then counts as given and false.
    if (lua_gettop(L) >= 2)
        showMetatable = lua_toboolean(L, 2) != 0;
    lua_settop(L, 1);
    DumpWithHeading(host, L, 1, showMetatable);
    lua_settop(L, 0);
    return 0;
}

int DumpRegistryTable(CLua& host, lua_State* L, int key)
{
    // With the stack emptied, the registry value lands at index 1, where the checks below expect
    // it.
    lua_settop(L, 0);
    lua_rawgeti(L, LUA_REGISTRYINDEX, key);
    if (lua_istable(L, 1))
        DumpWithHeading(host, L, 1, true);
    lua_settop(L, 0);
    return 0;
}

int DumpObjectCache(CLua& host, lua_State* L) { return DumpRegistryTable(host, L, kLuaRegistryObjectCache); }
int DumpChunkCache(CLua& host, lua_State* L) { return DumpRegistryTable(host, L, kLuaRegistryChunks); }

int MemUsed(CLua&, lua_State* L)
{
    lua_settop(L, 0);
    CLuaStack stream(L);
    stream.PushU32(static_cast<std::uint32_t>(stream.MemoryUsed()));
    return 1;
}

int PrintLoadedKeywords(CLua& host, lua_State* L)
{
    lua_settop(L, 0);
    xk_Lua_PushPath(L, "package.loaded");
    if (!lua_istable(L, 1))
        return Nothing(host, L);
    std::string keys;
    lua_pushnil(L);
    while (lua_next(L, 1)) {
        // The key must stay on the stack for the next lua_next, so only the value is popped.
        lua_pop(L, 1);
        if (IsDumpedKey(L, -1))
            keys += KeyText(L, -1) + "\n";
    }
    host.Print(keys.c_str());
    lua_settop(L, 0);
    return 0;
}

struct Global {
    const char* name;
    int (*function)(CLua& host, lua_State* L);
};

// A closure keeps its row's position, not its name, so registration and dispatch must use this
// same table. Rows may share a handler, as tabledump and td do.
constexpr Global kGlobals[] = {
    {"info", Info},
    {"cprint", CPrint},
    {"print", Print},
    {"dofile", DoFile},
    {"modload", ModLoad},
    {"modset", ModSet},
    {"help", Nothing},
    {"setcwd", SetCwd},
    {"dprint", DPrint},
    {"raise_error", RaiseError},
    {"modcheck", ModCheck},
    {"tabledump", TableDump},
    {"td", TableDump},
    {"tdir", DumpObjectCache},
    {"tdc", DumpChunkCache},
    {"mem_used", MemUsed},
    {"xk_break_script", Nothing},
    {"tron", Nothing},
    {"troff", Nothing},
    {"dbg_break", Nothing},
    {"dbg_on", Nothing},
    {"dbg_off", Nothing},
    {"printLoadedKeywords", PrintLoadedKeywords},
};

// Runs the global of the upvalue's row on the host of the calling thread, so
// one set of globals serves every host that inherits them.
int CallGlobalHandler(lua_State* L)
{
    const Global& global = kGlobals[lua_tointeger(L, lua_upvalueindex(1))];
    CLua* host = xk_Lua_HostOf(L);
    if (!host)
        luaL_error(L, "%s: no script host runs this thread", global.name);
    char what[256] = {};
    try {
        return global.function(*host, L);
    } catch (const std::exception& exception) {
        // The text is copied out and the script error is raised after the catch block, so the
        // exception object is already destroyed when Error leaves this function.
        std::snprintf(what, sizeof what, "%s", exception.what());
    }
    CLuaStack(L).Error("native exception in %s: %s", global.name, what);
}

}  // namespace

void xk_Lua_RegisterGlobals(CLua& host)
{
    lua_State* L = host.GetState().GetLuaState();
    xk_Lua_PushThreadGlobals(L);
    for (int i = 0; i < static_cast<int>(std::size(kGlobals)); ++i) {
        // The row number becomes the closure's first upvalue, which CallGlobalHandler uses as its
        // index into kGlobals.
        lua_pushinteger(L, i);
        lua_pushcclosure(L, CallGlobalHandler, 1);
        lua_setfield(L, -2, kGlobals[i].name);
    }
    lua_pop(L, 1);
}

}  // namespace XK
