// CLubeMIPBase: the script type of a part with no methods of its own ("XK_LuaMIPBase"). The type
// is registered with an empty method table; no part of this kind is made by the menus.
#pragma once

#include "engine/menu/menu_item_part.h"
#include "engine/script/lua_class.h"

namespace XK {

class CLubeMIPBase final : public CLuaClass<CLubeMIPBase>, public CLubeMenuItemPart {
public:
    static const char* const kLuaTypeName;
    static const LuaMethodRow<CLubeMIPBase> kLuaMethods[];

    void PushScriptObject(IStack& stream) override { PushObject(stream, this); }
};

}  // namespace XK
