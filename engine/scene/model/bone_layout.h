#pragma once
// Bone layouts: bone names interned once, each distinct named bone list registered once as a
// layout, and on demand the table that maps a bone of one layout to the matching bone of another,
// falling back to the nearest ancestor the other layout has. The model loader registers layouts
// when it reads skinned models and asks for remap tables when it binds an animation or a mesh to
// a skeleton.
//
// Process-wide tables; main thread (or the one loading thread while no frame draws).
#include <cstdint>

namespace XK {

inline constexpr int XK_BONE_NAME_COUNT = 256;
inline constexpr int XK_BONE_NAME_LENGTH = 32;
inline constexpr int XK_BONE_LAYOUT_COUNT = 100;
// A bone name index or parent byte that means "none".
inline constexpr uint8_t XK_BONE_NONE = 255;

// The index of an equal name (any case, 32 characters), else a copy in the first free entry,
// else -1. Index 255 is never handed out: it means "no name".
int xk_BoneName_Intern(const char* name);
// The interned name, or null.
const char* xk_BoneName_Get(int index);

// bones points at the first bone's name, the next bone's name lies stride bytes further; parents,
// when not null, at the first bone's parent byte with the same stride (255 = no parent). The
// index of an equal layout (same names in the same order; parents not compared), else of a new
// one; -1 for an empty name, more than 255 bones or a full layout table.
int xk_BoneLayout_Register(const char* bones, int count, int stride, const uint8_t* parents);
// One byte per bone of `from`: the matching bone of `to`, its nearest ancestor's match, or 0.
// Built once per pair and kept with `to`. Null when either layout does not exist.
const uint8_t* xk_BoneLayout_GetRemap(int from, int to);
int xk_BoneLayout_BoneCount(int layout);
// The layout bone's name: null for a missing layout, a bone out of range or a bone without name.
const char* xk_BoneLayout_GetBoneName(int layout, int bone);
// How many bones fit in a vertex constant window of that many registers (2 a bone after c76).
int xk_BoneLayout_MaxBones(int windowCount);
// Frees every name and layout (engine shutdown, tests).
void xk_BoneLayouts_Reset();

} // namespace XK
