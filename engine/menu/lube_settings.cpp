/*
 * Keeps one shared settings record alive by counting its users, under a lock that covers the
 * pointer and the count but not the record's fields.
 */
#include "engine/menu/lube_settings.h"

#include <memory>
#include <mutex>

namespace XK {

namespace {

std::mutex g_settingsLock;
std::unique_ptr<CLubeSettings> g_settings;
int g_settingsUsers = 0;

}  // namespace

CLubeSettings& xk_LubeSettings_Acquire()
{
    std::lock_guard lock(g_settingsLock);
    if (!g_settings)
        g_settings = std::make_unique<CLubeSettings>();
    ++g_settingsUsers;
    return *g_settings;
}

void xk_LubeSettings_Release()
{
    std::lock_guard lock(g_settingsLock);
    // A release with no user left changes nothing, so the count cannot go below zero.
    if (g_settingsUsers > 0 && --g_settingsUsers == 0)
        g_settings.reset();
}

CLubeSettings* xk_LubeSettings_Get()
{
    std::lock_guard lock(g_settingsLock);
    // The pointer is good only while some user holds the record.
    return g_settings.get();
}

void xk_LubeSettings_GetSize(float* width, float* height)
{
    const CLubeSettings* settings = xk_LubeSettings_Get();
    *width = settings ? settings->width : 1280.0f;
    *height = settings ? settings->height : 720.0f;
}

}  // namespace XK
