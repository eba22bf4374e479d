/*
 * Pops script arguments off a stream in the order the script passed them and writes them to a
 * part's fields. Numbers go through a local buffer before the target changes. Transitioned values
 * share one time and kind, which follow them on the stream.
 */
#include "engine/menu/parts/part_script_args.h"

#include "engine/menu/menu_item_part.h"
#include "engine/script/stack.h"

#include <algorithm>

namespace XK {

void xk_LubePart_PopBlendMode(IStack& stream, std::int32_t& mode)
{
    std::int32_t value = 0;
    stream.PopS32(value);
    if (value < 0 || value >= kLubeBlendModeCount)
        stream.Error("Invalid blend mode");
    mode = value;
}

void xk_LubePart_PopFloats(IStack& stream, float* target, int count)
{
    count = std::clamp(count, 0, 4);
    // Sized for the clamp above: a count of 6 reads 4 numbers, and 0 or less reads none and leaves
    // target alone.
    float values[4] = {};
    for (int i = 0; i < count; ++i)
        stream.PopScalar(values[i]);
    std::copy(values, values + count, target);
}

void xk_LubePart_PopFlag(IStack& stream, std::uint8_t& flags, std::uint8_t bit)
{
    bool on = false;
    stream.PopBool(on);
    flags = on ? std::uint8_t(flags | bit) : std::uint8_t(flags & ~bit);
}

void xk_LubePart_PopTransitioned(CLubeMenuItemPart& part, IStack& stream, float* target, int count)
{
    count = std::clamp(count, 0, 4);
    float values[4] = {};
    xk_LubePart_PopFloats(stream, values, count);
    std::int32_t kind = kTransitionNone, duration = 0;
    CTransitionManager::ReadTransitionArgs(stream, kind, duration);
    for (int i = 0; i < count; ++i)
        part.SetOrTransition(duration, target + i, values[i], kind);
}

}  // namespace XK
