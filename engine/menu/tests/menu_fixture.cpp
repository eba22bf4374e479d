/*
 * Gives CountingPart its Lua class name and the table of methods scripts can call on it, ended by
 * a null row.
 */
#include "engine/menu/tests/menu_fixture.h"

namespace XK::Test {

const char* const CountingPart::kLuaTypeName = "XK_TestCountingPart";
const LuaMethodRow<CountingPart> CountingPart::kLuaMethods[] = {
    {"set_text", &CountingPart::ScriptSetText},
    {"set_position", &CountingPart::ScriptSetPosition},
    {"get_part_id", &CountingPart::ScriptGetPartId},
    {"set_alpha", &CountingPart::ScriptSetAlpha},
    {nullptr, nullptr},
};

}  // namespace XK::Test
