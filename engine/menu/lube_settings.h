// CLubeSettings: the one settings record every menu system shares (canvas size, real screen
// size, centre, language code, platform name). Each menu system root acquires it when it is
// built and releases it when it dies; the last release destroys it. Acquire and release are
// safe from any thread (the loading-screen menu system is built on the data thread); the
// fields are written by the application's configuration before the menus run.
#pragma once

#include <string>

namespace XK {

struct CLubeSettings {
    float width = 1280.0f;
    float height = 720.0f;
    float realWidth = 1280.0f;
    float realHeight = 720.0f;
    float centreX = 640.0f;
    float centreY = 360.0f;
    std::string language = "en";
    std::string platform = "PC";
};

// Creates the record on first use and adds a reference; answers it.
CLubeSettings& xk_LubeSettings_Acquire();
void xk_LubeSettings_Release();
// The record, or null while no menu system holds it.
CLubeSettings* xk_LubeSettings_Get();
// The virtual canvas size: the settings' or 1280 x 720 without them.
void xk_LubeSettings_GetSize(float* width, float* height);

}  // namespace XK
