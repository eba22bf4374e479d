// The menu font registry: fonts registered by name with a default scale, asked for by the text
// and text-entry parts before they draw. One registry serves every menu system; it lives while
// its use count is above 0. Registration and lookup take the registry's lock (the loading-screen
// menu system registers its fonts on the data thread); a record found stays valid until the
// registry is emptied at menu-system shut-down.
#pragma once

#include <cstdint>
#include <string>

namespace XK {

struct Font;

struct LubeFont {
    float scaleY = 1.0f;
    float scaleX = 1.0f;
    std::uint32_t colour = 0xFFFFFFFF;  // packed RGB
    float alpha = 1.0f;
    std::string fileName;
    float defaultScaleX = 1.0f;
    float defaultScaleY = 1.0f;
    std::uint32_t defaultColour = 0xFFFFFFFF;
    float defaultAlpha = 1.0f;
    std::int32_t slot = 0;
    Font* font = nullptr;
};

// Longest font path, folder and file name with the separator.
inline constexpr std::size_t kLubeFontPathMax = 259;

void xk_Lube_FontRegistryAddRef();
void xk_Lube_FontRegistryRelease();
// Loads the file from the font folder and registers it under the name (nothing when the
// registry does not exist, the file does not load, or the file name leaves the font folder).
void xk_Lube_AddFont(const char* name, const char* fileName, float scaleX, float scaleY);
// The first record of the name (case-sensitive), or null.
LubeFont* xk_Lube_FindFont(const char* name);
// The first record, or null.
LubeFont* xk_Lube_GetDefaultFont();
// Deletes every entry.
void xk_Lube_ClearFontEntries();
void xk_Lube_SetFontPath(const char* folder);
std::string xk_Lube_GetFontFolder();

// Gives the record's font its current colour, alpha and scale before a part draws.
void xk_LubeFont_Apply(LubeFont* record);
void xk_LubeFont_SetScaleY(LubeFont* record, float y);
void xk_LubeFont_SetScaleX(LubeFont* record, float x);
void xk_LubeFont_SetColour(LubeFont* record, std::uint32_t rgb);
void xk_LubeFont_SetAlpha(LubeFont* record, float alpha);
void xk_LubeFont_SetColourAlpha(LubeFont* record, std::uint32_t rgb, float alpha);
void xk_LubeFont_ResetScale(LubeFont* record);
void xk_LubeFont_ResetColour(LubeFont* record);
void xk_LubeFont_Reset(LubeFont* record);

}  // namespace XK
