/*
 * Gives scripts the one method of the position reporter, in a table closed by a null row, and
 * makes the part.
 */
#include "engine/menu/parts/position_reporter.h"

namespace XK {

const char* const CLubeMIPPosition::kLuaTypeName = "XK_LubeMIPPositionReporter";

const LuaMethodRow<CLubeMIPPosition> CLubeMIPPosition::kLuaMethods[] = {
    {"get_screen_position", &CLubeMIPPosition::ScriptGetScreenPosition},
    {nullptr, nullptr},
};

CLubeMenuItemPart* xk_Lube_CreatePositionReporter(CLubeMenuItem&) { return new CLubeMIPPosition; }

}  // namespace XK
