#pragma once
// What the synchronisation's files share: the message layouts and the send and receive paths.

#include <cstdint>

#include "engine/physics/netsync/dyn_sync.h"

namespace XK {

// "xkNmDynfix" after the class word and length byte: id, a reserved byte, the state, the tick.
inline constexpr int XK_SYNC_FIX_BODY = 2 + XK_NET_STATE_BYTES + 4;

// "xkNmDynbase" kinds (the first payload byte, before the 32-bit tick and the bit stream).
enum : uint8_t { XK_DYNBASE_RUN = 0, XK_DYNBASE_CHECK = 1, XK_DYNBASE_FIX_REQUEST = 2 };

inline void xk_DynSync_Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline uint32_t xk_DynSync_Get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// Registers the classes and remembers which machine ctx belongs to.
int xk_DynSync_RegisterClasses(xkDynSync* sync);
void xk_DynSync_ForgetContext(const xkDynSync* sync);
// Received fixes go into the history (a fix for a tick it no longer holds is dropped and logged).
void xk_DynSync_PutFixesIntoHistory(xkDynSync* sync);
// Sends what is due this frame: the time-synchronisation messages, the runs of the newest tick,
// a check record every XK_SYNC_CHECK_TICKS ticks. True when anything went out.
bool xk_DynSync_SendDue(xkDynSync* sync);

}  // namespace XK
