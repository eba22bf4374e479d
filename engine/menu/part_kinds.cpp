// The part-kind and script-type lists. A kind joins by filling its row here.
#include "engine/menu/part_kinds.h"

#include "engine/menu/anim/data_manager.h"
#include "engine/menu/lube.h"
#include "engine/menu/lube_cmd.h"
#include "engine/menu/lube_input.h"
#include "engine/menu/lube_mip_base.h"
#include "engine/menu/menu.h"
#include "engine/menu/menu_item.h"
#include "engine/menu/menu_stack.h"
#include "engine/menu/properties.h"
#include "engine/menu/sound/sound_interface.h"

#include <cstring>

namespace XK {

namespace {

// Indexed by the value of LubePartKind, so the rows must keep the order of the enum: Text is 4 and
// uses the fifth row. A kind inserted in the middle of the enum needs its row at the same place.
// Every entry starts null and is filled through xk_Lube_SetPartFactory.
LubePartFactory g_factories[static_cast<int>(LubePartKind::Count)] = {
    nullptr,  // Particles
    nullptr,  // Animation
    nullptr,  // Graphic
    nullptr,  // Model
    nullptr,  // Text
    nullptr,  // Frame
    nullptr,  // Tile
    nullptr,  // Data
    nullptr,  // Audio
    nullptr,  // PositionReporter
    nullptr,  // MenuPane
    nullptr,  // Bar
    nullptr,  // Poly
    nullptr,  // PolyShape
    nullptr,  // LineEdit
    nullptr,  // LubeAnimationPlayer
    nullptr,  // CustomContainer
};

// Row order is registration order. A null function marks a type that is passed over until
// xk_Lube_SetScriptType fills its row; the row with the null name ends every walk and must stay
// last.
LubeScriptType g_scriptTypes[] = {
    {"XK_LuaBaseUI", &CLubeCmd::Register},
    {"XK_LubeInput", &CLubeInput::Register},
    {"__UISoundManager", &CLubeSoundInterface::Register},
    {"XK_CLubePropertyManager", &CLubeProperties::Register},
    {"XK_LubeMenuStack", &CLubeMenuStack::Register},
    {"XK_LubeMenu", &CLubeMenu::Register},
    {"XK_LubeMenuItem", &CLubeMenuItem::Register},
    {"XK_LuaMIPBase", &CLubeMIPBase::Register},
    {"XK_LubeMIPText", nullptr},
    {"XK_LubeMIPFrame", nullptr},
    {"XK_LubeMIPTile", nullptr},
    {"XK_LubeMIPGraphic", nullptr},
    {"XK_LubeMIPModel", nullptr},
    {"XK_LubeMIPAnimation", nullptr},
    {"XK_LubeMIPParticles", nullptr},
    {"XK_LubeMIPData", nullptr},
    {"XK_LubeMIPDataManager", &CLubeMIPDataManager::Register},
    {"XK_LubeMIPAudio", nullptr},
    {"XK_LubeMIPPositionReporter", nullptr},
    {"XK_LubeMIPMenuContainer", nullptr},
    {"XK_LubeMIPBar", nullptr},
    {"XK_LubeMIPPoly", nullptr},
    {"XK_LubeMIPPolyShape", nullptr},
    {"XK_LubeMIPLineEdit", nullptr},
    {"XK_LubeMIPLubeAnimationPlayer", nullptr},
    {"XK_LubeMIPCustomContainer", nullptr},
    {nullptr, nullptr},
};

}  // namespace

// Count itself (17) and values outside the enum answer null, just like a kind with no factory, so
// callers need one test only.
LubePartFactory xk_Lube_PartFactory(LubePartKind kind)
{
    const int at = static_cast<int>(kind);
    return at >= 0 && at < static_cast<int>(LubePartKind::Count) ? g_factories[at] : nullptr;
}

// An out-of-range kind is ignored without a report. Passing a null factory takes the kind away
// again.
void xk_Lube_SetPartFactory(LubePartKind kind, LubePartFactory factory)
{
    const int at = static_cast<int>(kind);
    if (at >= 0 && at < static_cast<int>(LubePartKind::Count))
        g_factories[at] = factory;
}

CLubeMenuItemPart* xk_Lube_CreatePart(LubePartKind kind, CLubeMenuItem& item)
{
    const LubePartFactory factory = xk_Lube_PartFactory(kind);
    return factory ? factory(item) : nullptr;
}

const LubeScriptType* xk_Lube_ScriptTypes()
{
    return g_scriptTypes;
}

// Compares the text of the names, not the pointers, and overwrites whatever registration the row
// had. It can fill a row but never add one, so a new type needs its row in the list first.
bool xk_Lube_SetScriptType(const char* typeName, void (*registerType)(lua_State* L))
{
    for (LubeScriptType* type = g_scriptTypes; type->typeName; ++type) {
        if (std::strcmp(type->typeName, typeName) == 0) {
            type->registerType = registerType;
            return true;
        }
    }
    return false;
}

void xk_Lube_RegisterScriptTypes(lua_State* L)
{
    for (const LubeScriptType* type = g_scriptTypes; type->typeName; ++type) {
        // Without this test the rows that are still empty would be called through a null pointer.
        if (type->registerType)
            type->registerType(L);
    }
}

}  // namespace XK
