#include "engine/script/script_lock.h"

namespace XK {

std::recursive_mutex& xk_Lua_ScriptMutex()
{
    static std::recursive_mutex mutex;
    return mutex;
}

}  // namespace XK
