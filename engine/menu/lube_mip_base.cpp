/*
 * Supplies the plain part kind's script type name and empty method table.
 */
#include "engine/menu/lube_mip_base.h"

namespace XK {

const char* const CLubeMIPBase::kLuaTypeName = "XK_LuaMIPBase";
const LuaMethodRow<CLubeMIPBase> CLubeMIPBase::kLuaMethods[] = {
    {nullptr, nullptr},
};

}  // namespace XK
