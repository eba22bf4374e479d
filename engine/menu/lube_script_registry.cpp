/*
 * Turns script names into row numbers, and a row number with a column into a handler reference, so
 * that handlers are looked up by name only once. Rows are listed per universe, so one number can
 * mean different scripts in two universes. xk_LubeScript_Acquire has to come before registration,
 * which otherwise answers -1. The registry and its rows are touched only under g_registryLock.
 */
#include "engine/menu/lube_script_registry.h"

#include "engine/script/stack.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace XK {

namespace {

struct LubeScriptRow {
    // Item scripts fill all 17 columns; menu scripts fill the first 11 and leave the rest 0, which
    // reads as no handler.
    std::int32_t handlers[kLubeHandlerColumns] = {};
    std::string name;
};

using RowList = std::vector<std::unique_ptr<LubeScriptRow>>;

struct LubeScriptRegistry {
    std::map<const lua_State*, RowList> universes;
    int references = 0;
};

// The order must match MenuHandler, because the index is the column: "on_update" at 7 is
// kMenuOnUpdate. The item names below follow ItemHandler in the same way.
constexpr const char* kMenuHandlerNames[kMenuHandlerCount] = {
    "initialise",         "on_dialog", "on_push",  "on_pop",    "on_mouse_over_item", "on_mouse",
    "on_input",           "on_update", "on_refresh", "on_message", "on_item_event",
};

constexpr const char* kItemHandlerNames[kItemHandlerCount] = {
    "initialise", "on_push",    "on_pop",    "on_select", "on_deselect", "on_activate",
    "on_deactivate", "on_mouse", "on_mouse_over", "on_input", "on_enable", "on_disable",
    "on_size",    "on_update",  "on_refresh", "on_message", "on_event",
};

std::mutex g_registryLock;
std::unique_ptr<LubeScriptRegistry> g_registry;

// The row of a number in the stream's universe, or null. Lock held.
const LubeScriptRow* FindRowLocked(IStack& stream, std::int32_t row)
{
    if (!g_registry || row < 0)
        return nullptr;
    // Whatever its name says, the call supplies the lua_State pointer that serves as the
    // universe's key.
    const auto list = g_registry->universes.find(stream.GetGCThreshold());
    if (list == g_registry->universes.end() || row >= static_cast<std::int32_t>(list->second.size()))
        return nullptr;
    return list->second[row].get();
}

}  // namespace

void xk_LubeScript_Acquire()
{
    std::lock_guard lock(g_registryLock);
    if (!g_registry)
        g_registry = std::make_unique<LubeScriptRegistry>();
    ++g_registry->references;
}

void xk_LubeScript_Release()
{
    std::lock_guard lock(g_registryLock);
    if (g_registry && --g_registry->references <= 0)
        g_registry.reset();
}

std::int32_t xk_LubeScript_Register(IStack& stream, const char* name, int kind)
{
    if (!name)
        return -1;
    std::lock_guard lock(g_registryLock);
    if (!g_registry)
        return -1;
    RowList& rows = g_registry->universes[stream.GetGCThreshold()];
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // A known name gets its old number back, and its handlers are not looked up again.
        if (rows[i]->name == name)
            return static_cast<std::int32_t>(i);
    }
    auto row = std::make_unique<LubeScriptRow>();
    row->name = name;
    const bool menu = kind == kLubeScriptMenu;
    const int columns = menu ? int{kMenuHandlerCount} : int{kItemHandlerCount};
    for (int column = 0; column < columns; ++column)
        row->handlers[column] = stream.ReferenceTableFunction(name, menu ? kMenuHandlerNames[column] : kItemHandlerNames[column]);
    rows.push_back(std::move(row));
    return static_cast<std::int32_t>(rows.size() - 1);
}

std::int32_t xk_LubeScript_GetHandler(IStack& stream, std::int32_t row, int column)
{
    if (column < 0 || column >= kLubeHandlerColumns)
        return 0;
    std::lock_guard lock(g_registryLock);
    const LubeScriptRow* found = FindRowLocked(stream, row);
    return found ? found->handlers[column] : 0;
}

const char* xk_LubeScript_GetName(IStack& stream, std::int32_t row)
{
    std::lock_guard lock(g_registryLock);
    const LubeScriptRow* found = FindRowLocked(stream, row);
    // The text belongs to the row, which has its own allocation, so the pointer survives growth of
    // the list and ends with the registry.
    return found ? found->name.c_str() : "undefined";
}

}  // namespace XK
