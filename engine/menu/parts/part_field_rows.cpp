/*
 * Holds the shared bodies of script methods that work on a single field of a part. Each receives
 * the field by reference, so one body serves many kinds; the setters let a pop helper write the
 * field and answer 0, while the blend mode getter pushes one value and answers 1.
 */
#include "engine/menu/parts/part_field_rows.h"

#include "engine/menu/parts/part_script_args.h"
#include "engine/script/stack.h"

namespace XK {

int xk_LubePart_ScriptSetBlendMode(CLubeMenuItemPart&, std::int32_t& mode, IStack& stream)
{
    xk_LubePart_PopBlendMode(stream, mode);
    return 0;
}

int xk_LubePart_ScriptGetBlendMode(CLubeMenuItemPart&, std::int32_t& mode, IStack& stream)
{
    stream.PushS32(mode);
    return 1;
}

int xk_LubePart_ScriptSetTransitioned(CLubeMenuItemPart& part, float& value, IStack& stream)
{
    xk_LubePart_PopTransitioned(part, stream, &value);
    return 0;
}

int xk_LubePart_ScriptSetFlag(std::uint8_t& flags, std::uint8_t bit, IStack& stream)
{
    xk_LubePart_PopFlag(stream, flags, bit);
    return 0;
}

}  // namespace XK
