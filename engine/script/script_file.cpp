#include "engine/script/script_file.h"

bool xk_Lua_LoadScriptFile(const char*, XK::ScriptFileData&)
{
    return false;
}
