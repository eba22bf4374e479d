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
// Sends "NotifyClient" (its payload zeroed) to the member's address; the send's error.
int MigNotify(NetContext* ctx, NetMember* member);
// The member a choice takes: the smallest index that is neither `replaced`, the old host nor
// given up; null when none is left.
NetMember* MigCandidate(NetContext* ctx, const NetMember* replaced);
// A live member other than the one this machine expects claimed the new host's part
// ("NotifyClient"). The survivors must end with one host whatever order their migrations ran in:
// a claim at least as good as this machine's own choice (the claimant's index is not above the
// index this machine would choose or waits on, itself included when it hosts) is followed, the
// host this machine expected given up; false, with nothing changed, for a worse claim (that
// claimant hears the better one's notice and follows it in turn), the old host's, or one given up.
bool MigFollowClaim(NetContext* ctx, NetMember* claimant);
// Every player without a (live) member goes to the host member; the host's players are flagged
// as owned by the host.
void MigGivePlayersToHost(NetContext* ctx);

}  // namespace XK
