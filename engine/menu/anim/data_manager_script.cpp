// The script face of the menu data manager: the methods of "XK_LubeMIPDataManager".
#include "engine/menu/anim/data_manager.h"

namespace XK {

const char* const CLubeMIPDataManager::kLuaTypeName = "XK_LubeMIPDataManager";

// The row of nulls marks the end, so new methods go above it.
const LuaMethodRow<CLubeMIPDataManager> CLubeMIPDataManager::kLuaMethods[] = {
    {"preload_animation", &CLubeMIPDataManager::LuaPreloadAnimation},
    {"preload_image", &CLubeMIPDataManager::LuaPreloadImage},
    {"require", &CLubeMIPDataManager::LuaRequire},
    {"load", &CLubeMIPDataManager::LuaLoad},
    {"is_loading", &CLubeMIPDataManager::LuaIsLoading},
    {nullptr, nullptr},
};

int CLubeMIPDataManager::LuaPreloadAnimation(IStack& stream)
{
    // Stays null until PopCString sets it. PreloadAnimation answers false for null, since Find
    // matches nothing and Acquire refuses it.
    const char* name = nullptr;
    stream.PopCString(name);
    stream.PushBool(PreloadAnimation(name));
    // The return value counts the results pushed: 1 here, 0 in the methods that push nothing.
    return 1;
}

int CLubeMIPDataManager::LuaPreloadImage(IStack& stream)
{
    const char* name = nullptr;
    stream.PopCString(name);
    PreloadImage(name);
    return 0;
}

int CLubeMIPDataManager::LuaRequire(IStack& stream)
{
    // Require does nothing for a name still null, because Find does not match one.
    const char* name = nullptr;
    stream.PopCString(name);
    Require(name);
    return 0;
}

int CLubeMIPDataManager::LuaLoad(IStack&)
{
    Load();
    return 0;
}

int CLubeMIPDataManager::LuaIsLoading(IStack& stream)
{
    stream.PushBool(IsLoading());
    return 1;
}

}  // namespace XK
