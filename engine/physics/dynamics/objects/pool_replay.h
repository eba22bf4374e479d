#pragma once
// The action replay's record of pool binding: a bind or unbind of a pool record, played forwards
// or backwards, links the record to its lump again or takes it off; and a lump's linear velocity
// quantised to three 16-bit steps over -500 to +500. Main thread.

#include <cstdint>

#include "engine/maths/types.h"

struct xkARType;

namespace XK {

class Lump;
struct xkDynObject;

inline constexpr uint32_t XK_DYN_VELOCITY_RECORD_BYTES = 6;

// Registers "POOL_(UN)BIND_OBJECT" and "Dyn Object Velocity" (nothing is registered, and nothing
// recorded, while the action replay is off).
void xk_DynPool_RegisterReplayTypes();
// Drops the registered types (the replay frees them).
void xk_DynPool_ForgetReplayTypes();
// Records a bind (with whether the lump was in parent space) or an unbind of the record.
void xk_DynPool_RecordBinding(Lump* lump, xkDynObject* record, bool bind);
// The velocity type (null while the replay is off); nothing in the game records it.
xkARType* xk_DynPool_VelocityType();

void xk_DynVelocity_Encode(const xkV3& velocity, uint16_t out[3]);
xkV3 xk_DynVelocity_Decode(const uint16_t in[3]);

}  // namespace XK
