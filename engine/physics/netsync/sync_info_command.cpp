/*
 * Adds the console command Net_SyncInfo, which looks up the current machine's sync object, picks
 * the first networked object on the side its one argument asks for, and prints that record's times
 * and priorities.
 */
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "engine/console/console.h"
#include "engine/net/data_dist.h"
#include "engine/physics/netsync/dyn_sync.h"

namespace XK {

namespace {

constexpr const char* kSyncInfoHelp = "Net_SyncInfo <(bool)Local> \nShow sync info.";

bool ParseBool(const char* text) {
  // Numbers count as true when nonzero, so "2" is true; other words, such as "yes", give 0 from
  // atoi and so mean false.
  return strcasecmp(text, "true") == 0 || strcasecmp(text, "on") == 0 || std::atoi(text) != 0;
}

// The first networked object of the current machine whose ownership agrees with `local`.
const xkDynSyncObject* FirstObject(xkDynSync* sync, bool local) {
  const NetMember* self = xk_DD_LocalMember(sync->ctx);
  for (const xkDynSyncObject& record : sync->objects) {
    if (!record.object) continue;
    // Without a local member nothing counts as mine, so asking for local finds nothing and asking
    // for the host's side returns the first occupied record.
    const bool mine = self && record.owner == self->index;
    if (mine == local) return &record;
  }
  return nullptr;
}

int SyncInfo(int argc, char** argv) {
  // The command name is not counted: in "Net_SyncInfo 1" argc is 1 and argv[0] is "1".
  if (argc != 1) {
    xk_Console_Print("%s", kSyncInfoHelp);
    return 0;
  }
  xkDynSync* sync = xk_DynSync_Current();
  const bool local = ParseBool(argv[0]);
  const xkDynSyncObject* record = sync ? FirstObject(sync, local) : nullptr;
  if (!record) {
    xk_Console_Print("No dynamics object");
    return 0;
  }
  xk_Console_PrintNoNewline(local ? "Local\n" : "Host\n");
  xk_Console_PrintNoNewline("DynTime = %d\n", record->dynTime);
  xk_Console_PrintNoNewline("Message Times = %d,%d,%d\n", record->messageTimes[0], record->messageTimes[1],
                            record->messageTimes[2]);
  xk_Console_PrintNoNewline("Priorities = %d,%d,%d\n", record->priorities[0], record->priorities[1],
                            record->priorities[2]);
  xk_Console_PrintNoNewline("Coll Time = %d,\n", record->collTime);
  return 0;
}

}  // namespace

int xk_DynSync_RegisterCommands() { return xk_Console_AddCommand("Net_SyncInfo", 0, kSyncInfoHelp, SyncInfo); }

}  // namespace XK
