// LubeScriptRegistry: script names resolved once, per script universe, into rows of handler
// references. Menus and items keep only the row number (-1: no script).
//
// One registry serves the process; each menu system root holds a reference. Rows are never
// removed before the registry dies, so numbers stay valid. The registry is shared by menu
// systems that may run on different threads (the loading screen's is built on the data
// thread), so every operation takes the registry's lock; the reference calls themselves run on
// the caller's script thread.
#pragma once

#include <cstdint>

class IStack;

namespace XK {

enum LubeScriptKind : int { kLubeScriptItem = 0, kLubeScriptMenu = 1 };

inline constexpr int kLubeHandlerColumns = 17;

// Menu handler columns.
enum MenuHandler : int {
    kMenuInitialise = 0,
    kMenuOnDialog,
    kMenuOnPush,
    kMenuOnPop,
    kMenuOnMouseOverItem,
    kMenuOnMouse,
    kMenuOnInput,
    kMenuOnUpdate,
    kMenuOnRefresh,
    kMenuOnMessage,
    kMenuOnItemEvent,
    kMenuHandlerCount
};

// Item handler columns.
enum ItemHandler : int {
    kItemInitialise = 0,
    kItemOnPush,
    kItemOnPop,
    kItemOnSelect,
    kItemOnDeselect,
    kItemOnActivate,
    kItemOnDeactivate,
    kItemOnMouse,
    kItemOnMouseOver,
    kItemOnInput,
    kItemOnEnable,
    kItemOnDisable,
    kItemOnSize,
    kItemOnUpdate,
    kItemOnRefresh,
    kItemOnMessage,
    kItemOnEvent,
    kItemHandlerCount
};

// Creates the registry when there is none and adds one reference.
void xk_LubeScript_Acquire();
// Removes one reference; the last destroys the registry and every row.
void xk_LubeScript_Release();
// The row of the script name in the stream's universe, made (and its handlers looked up) when
// new; -1 when there is no registry. The kind is not compared with an existing row.
std::int32_t xk_LubeScript_Register(IStack& stream, const char* name, int kind);
// The reference of a column of a row; 0 for row -1, an unknown row or a missing handler.
std::int32_t xk_LubeScript_GetHandler(IStack& stream, std::int32_t row, int column);
// The row's name; "undefined" for a number that is no row of the stream's universe.
const char* xk_LubeScript_GetName(IStack& stream, std::int32_t row);

}  // namespace XK
