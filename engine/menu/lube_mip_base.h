// CLubeMIPBase: the plain part kind, which draws nothing and has no methods of its own
// ("XK_LuaMIPBase", type name "base"). The type is registered with an empty method table; no
// part of this kind is made by the menus.
#pragma once

#include "engine/menu/menu_item_part.h"
#include "engine/script/lua_class.h"

namespace XK {

class CLubeMIPBase final : public CLuaClass<CLubeMIPBase>, public CLubeMenuItemPart {
public:
    static const char* const kLuaTypeName;
    static const LuaMethodRow<CLubeMIPBase> kLuaMethods[];

    void GetTypeInfo(PartTypeInfo& info) override { info.typeName = "base"; }
    void PushScriptObject(IStack& stream) override { PushObject(stream, this); }
};

}  // namespace XK
