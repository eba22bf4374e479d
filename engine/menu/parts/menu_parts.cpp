#include "engine/menu/parts/menu_parts.h"

#include "engine/menu/part_kinds.h"
#include "engine/menu/parts/animation_part.h"
#include "engine/menu/parts/data_player.h"

namespace XK {

void xk_MenuParts_Install()
{
    xk_Lube_SetPartFactory(LubePartKind::Data, &xk_Lube_CreateDataPlayer);
    xk_Lube_SetScriptType(CLubeMIPDataPlayer::kLuaTypeName, &CLubeMIPDataPlayer::Register);
    xk_Lube_SetPartFactory(LubePartKind::Animation, &xk_Lube_CreateAnimation);
    xk_Lube_SetScriptType(CLubeMIPAnimation::kLuaTypeName, &CLubeMIPAnimation::Register);
}

}  // namespace XK
