/*
 * Finds script files by path or by module name, turns them into loaded chunks and, for dofile,
 * runs them. parseFile and LoadModule share LoadFileChunk for the loading step. A module is first
 * located by SearchModule through a ';'-separated template list, and LoadModule leaves it on the
 * Lua stack for the caller to run. xk_Lua_ModuleLoader offers the same search as a package loader,
 * with package.path as the templates.
 */
#include "engine/script/lua_host.h"

#include "engine/script/lua_modules.h"
#include "engine/script/lua_report.h"
#include "engine/script/lua_runtime.h"
#include "engine/script/script_chunk.h"

#include <cctype>
#include <cstring>
#include <string_view>

namespace XK {

std::string CLua::InScriptDirectory(const char* name) const
{
    if (!m_scriptDirectory[0])
        return name;
    return std::string(m_scriptDirectory) + "\\" + name;
}

int CLua::LoadFileChunk(lua_State* L, const ScriptFileData& file, const char* chunkName)
{
    if (file.precompiled) {
        ScriptChunk chunk(chunkName, file.bytes.data(), file.bytes.size(), file.path.c_str(), file.origin);
        return chunk.Load(L);
    }
    const std::string text(file.bytes.begin(), file.bytes.end());
    ScriptChunk chunk(chunkName, text.c_str(), file.path.c_str());
    // Source is compiled into the engine's precompiled form first. A script that does not
    // compile stays source, and loading it then gives the caller the compiler's message.
    LoadBuffer(chunk);
    return chunk.Load(L);
}

// Returns 0 once the script has run and -1 for an empty or uncompilable file, which DoFile turns
// into a script error. An unreadable file raises here instead.
int CLua::parseFile(lua_State* L, const char* path)
{
    ScriptFileData file;
    if (!LoadScriptFile(InScriptDirectory(path).c_str(), file))
        CLuaStack(L).Error("\nCLua::parseFile - Could not load \"%s\"\n", path);
    if (file.bytes.empty())
        return -1;
    if (LoadFileChunk(L, file, path) != 0) {
        // A script that does not compile is not run, and dofile says so.
        xk_Lua_ReportError(L);
        return -1;
    }
    // The script gets its own path as its one argument. The call is unprotected, so a runtime
    // error passes on to whoever called parseFile.
    lua_pushstring(L, path);
    lua_call(L, 1, LUA_MULTRET);
    return 0;
}

bool CLua::SearchModule(lua_State* L, const char* moduleName, const char* templates, ScriptFileData& file)
{
    std::string_view rest(templates ? templates : "");
    while (!rest.empty()) {
        const std::size_t end = rest.find(';');
        const std::string entry(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (entry.empty())
            continue;
        const char* substituted = luaL_gsub(L, entry.c_str(), "?", moduleName);
        const bool found = LoadScriptFile(xk_Lua_ModuleNameToPath(substituted).c_str(), file) ||
                           LoadScriptFile(xk_Lua_ModuleNameToPath(InScriptDirectory(substituted).c_str()).c_str(), file);
        // The substituted text lives in the string luaL_gsub pushed, so it is popped only after
        // both lookups.
        lua_pop(L, 1);
        if (found)
            return true;
    }
    return false;
}

// Returns 0 with the loaded chunk on the stack, or -1 with a nil there. An empty file counts as a
// failure here, although ModuleExists reports it as present.
int CLua::LoadModule(lua_State* L, const char* moduleName, const char* templates)
{
    ScriptFileData file;
    if (SearchModule(L, moduleName, templates, file) && !file.bytes.empty()) {
        if (LoadFileChunk(L, file, moduleName) == 0)
            return 0;
        xk_Lua_ReportError(L);
    }
    lua_pushnil(L);
    return -1;
}

bool CLua::ModuleExists(lua_State* L, const char* moduleName, const char* templates)
{
    ScriptFileData file;
    return SearchModule(L, moduleName, templates, file);
}

}  // namespace XK

std::string xk_Lua_ModuleNameToPath(const char* name)
{
    std::string path(name ? name : "");
    for (char& c : path)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::size_t end = path.size();
    if (end >= 4 && (path.ends_with(".lua") || path.ends_with(".lol")))
        end -= 4;
    // A leading dot, or one right after a backslash, stays, so ".\menu" keeps its prefix. The
    // extension's dot lies beyond end.
    for (std::size_t i = 1; i < end; ++i)
        if (path[i] == '.' && path[i - 1] != '\\')
            path[i] = '\\';
    return path;
}

int xk_Lua_ModuleLoader(lua_State* L)
{
    const char* name = luaL_checkstring(L, 1);
    XK::CLua* host = XK::xk_Lua_HostOf(L);
    lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
    lua_getfield(L, -1, LUA_LOADLIBNAME);
    lua_getfield(L, -1, "path");
    const std::string templates = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
    lua_pop(L, 3);
    if (host && host->LoadModule(L, name, templates.c_str()) == 0)
        return 1;
    // Drops the nil that a failed LoadModule left. A loader answers with a text when it finds
    // nothing, and require adds that text to its error message.
    if (host)
        lua_pop(L, 1);
    lua_pushfstring(L, "\n\tno script '%s' in the script data paths", name);
    return 1;
}
