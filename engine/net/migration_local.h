#pragma once
// Helpers shared by the host migration's sources.

#include "engine/net/migration.h"
#include "engine/net/net_local.h"

namespace XK {

// Sends a migration message (length 0: the class's own) to a destination; *out gets the reserved
// message (null on failure) when given. The send's error.
int MigSend(NetContext* ctx, NetMigClass cls, uint8_t destination, const NetAddress* address, uint32_t length,
            uint8_t** out);
// Posts migration ended (0x8010) here; with pump, flushes and updates so that it is delivered
// now (never from inside a receive handler).
void MigPostEnded(NetContext* ctx, bool pump);
// Every player without a (live) member goes to the host member; the host's players are flagged
// as owned by the host.
void MigGivePlayersToHost(NetContext* ctx);

}  // namespace XK
