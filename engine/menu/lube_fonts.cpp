/*
 * Keeps one shared, use-counted list of named fonts and turns each record's current colour, alpha
 * and scale into settings on the underlying font. The list exists between the first AddRef and the
 * matching last Release; outside that span adding does nothing and lookups return null. The font
 * folder must be set before fonts are added, because the path is built at that moment. Setters
 * only change the record, and xk_LubeFont_Apply passes the values on before drawing.
 */
#include "engine/menu/lube_fonts.h"

#include "engine/foundation/log/log.h"
#include "engine/render/text/font.h"

#include <memory>
#include <mutex>
#include <vector>

namespace XK {

namespace {

// The record is held through a pointer so that its address survives growth of the vector; lookups
// hand that address out to callers.
struct FontEntry {
    std::unique_ptr<LubeFont> record;
    std::string name;
};

struct FontRegistry {
    std::vector<FontEntry> entries;
    int users = 0;
    // Source of the slot numbers. Clearing the entries does not reset it, so numbers are not
    // reused while the registry lives.
    std::int32_t registrations = 0;
};

// Guards the registry and the folder string. The record functions further down do not take it.
std::mutex g_fontLock;
std::unique_ptr<FontRegistry> g_fonts;
std::string g_fontFolder;

// A file name that stays inside the font folder: no parent steps, no drive or root.
bool StaysInFolder(const std::string& name)
{
    if (name.empty() || name[0] == '\\' || name[0] == '/' || name.find(':') != std::string::npos)
        return false;
    return name.find("..") == std::string::npos;
}

// The font is a raw pointer that the record does not release on destruction, so it has to be
// released here first.
void DeleteEntry(FontEntry& entry)
{
    if (entry.record && entry.record->font)
        xk_Font_Release(entry.record->font);
    entry.record.reset();
}

// The caller must hold g_fontLock. Locking again here would be undefined, as std::mutex is not
// recursive.
void ClearLocked()
{
    if (!g_fonts)
        return;
    for (FontEntry& entry : g_fonts->entries)
        DeleteEntry(entry);
    g_fonts->entries.clear();
}

}  // namespace

void xk_Lube_FontRegistryAddRef()
{
    std::lock_guard lock(g_fontLock);
    if (!g_fonts)
        g_fonts = std::make_unique<FontRegistry>();
    ++g_fonts->users;
}

void xk_Lube_FontRegistryRelease()
{
    std::lock_guard lock(g_fontLock);
    if (g_fonts && --g_fonts->users <= 0) {
        // Must precede the reset: destroying the registry alone would free the records but not
        // their fonts.
        ClearLocked();
        g_fonts.reset();
    }
}

void xk_Lube_AddFont(const char* name, const char* fileName, float scaleX, float scaleY)
{
    std::lock_guard lock(g_fontLock);
    if (!g_fonts || !name || !fileName)
        return;
    auto record = std::make_unique<LubeFont>();
    record->fileName = fileName;
    record->defaultScaleX = scaleX;
    record->defaultScaleY = scaleY;
    // The number is taken before the checks, so a refused or unloadable file uses one up and gaps
    // are normal.
    record->slot = g_fonts->registrations++;
    const std::string path = g_fontFolder + "\\" + record->fileName;
    // The limit counts the separator: a 250 character folder with an 8 character file makes 259
    // and passes, while 9 characters are refused.
    if (!StaysInFolder(record->fileName) || path.size() > kLubeFontPathMax) {
        xk_Log_Printf("MENU: [font] refused font file \"%s\"", fileName);
        return;
    }
    // Runs under the lock, so lookups from other threads wait until the load ends.
    record->font = xk_Font_Load(path.c_str(), record->slot);
    if (!record->font)
        return;
    // Copies the defaults into the current values; without it a font registered at scale 0.5 would
    // first draw at 1.
    xk_LubeFont_Reset(record.get());
    g_fonts->entries.push_back({std::move(record), name});
}

LubeFont* xk_Lube_FindFont(const char* name)
{
    std::lock_guard lock(g_fontLock);
    if (!g_fonts || !name)
        return nullptr;
    for (FontEntry& entry : g_fonts->entries) {
        if (entry.name == name)
            return entry.record.get();
    }
    return nullptr;
}

LubeFont* xk_Lube_GetDefaultFont()
{
    std::lock_guard lock(g_fontLock);
    return g_fonts && !g_fonts->entries.empty() ? g_fonts->entries.front().record.get() : nullptr;
}

void xk_Lube_ClearFontEntries()
{
    std::lock_guard lock(g_fontLock);
    ClearLocked();
}

void xk_Lube_SetFontPath(const char* folder)
{
    std::lock_guard lock(g_fontLock);
    g_fontFolder = folder ? std::string(folder).substr(0, kLubeFontPathMax) : std::string();
}

std::string xk_Lube_GetFontFolder()
{
    std::lock_guard lock(g_fontLock);
    return g_fontFolder;
}

void xk_LubeFont_Apply(LubeFont* record)
{
    if (!record || !record->font)
        return;
    xk_Font_SetColourAlpha(record->colour, record->font, record->alpha);
    xk_Font_SetScale(record->font, record->scaleX, record->scaleY);
}

void xk_LubeFont_SetScaleY(LubeFont* record, float y)
{
    record->scaleY = y;
}

void xk_LubeFont_SetScaleX(LubeFont* record, float x)
{
    record->scaleX = x;
}

void xk_LubeFont_SetColour(LubeFont* record, std::uint32_t rgb)
{
    record->colour = rgb;
}

void xk_LubeFont_SetAlpha(LubeFont* record, float alpha)
{
    record->alpha = alpha;
}

void xk_LubeFont_SetColourAlpha(LubeFont* record, std::uint32_t rgb, float alpha)
{
    record->colour = rgb;
    record->alpha = alpha;
}

void xk_LubeFont_ResetScale(LubeFont* record)
{
    record->scaleX = record->defaultScaleX;
    record->scaleY = record->defaultScaleY;
}

void xk_LubeFont_ResetColour(LubeFont* record)
{
    record->colour = record->defaultColour;
    record->alpha = record->defaultAlpha;
}

void xk_LubeFont_Reset(LubeFont* record)
{
    xk_LubeFont_ResetScale(record);
    xk_LubeFont_ResetColour(record);
}

}  // namespace XK
