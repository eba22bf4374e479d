// Argument readers that the part kinds' script methods share.
#pragma once

#include <cstdint>

class IStack;

namespace XK {

class CLubeMenuItemPart;

// The values of the script table "blend_mode": normal, additive, modulate, subtractive.
inline constexpr std::int32_t kLubeBlendModeCount = 4;

// Reads a blend mode into mode; a value outside the table raises "Invalid blend mode" and leaves
// mode as it was.
void xk_LubePart_PopBlendMode(IStack& stream, std::int32_t& mode);

// Reads count numbers (1 to 4) into target, all or none.
void xk_LubePart_PopFloats(IStack& stream, float* target, int count);

// Reads a bool and sets or clears bit in flags.
void xk_LubePart_PopFlag(IStack& stream, std::uint8_t& flags, std::uint8_t bit);

// Reads count values (1 to 4), then the optional "seconds [, transition]", and sets or transitions the
// count floats from target on the part.
void xk_LubePart_PopTransitioned(CLubeMenuItemPart& part, IStack& stream, float* target, int count = 1);

}  // namespace XK
