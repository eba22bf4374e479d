/*
 * Connects one network machine to the mechanics layer through a table of callbacks that act on the
 * current machine. Received fixes wait in a few buffers per object until ApplyFixes moves them
 * into the state history, which notes the earliest tick that changed. TicksToRerun turns that tick
 * into a number of ticks to simulate again, while StoreState and SelectState record and restore
 * single ticks. Create must come before MakeCurrent, and the callbacks other than InSession use
 * the current machine without checking for null.
 */
#include "engine/physics/netsync/dyn_sync.h"

#include <algorithm>
#include <cstring>

#include "engine/foundation/core/error.h"
#include "engine/foundation/core/hash.h"
#include "engine/foundation/log/log.h"
#include "engine/net/data_dist.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/objects/mechanics.h"
#include "engine/physics/dynamics/objects/mechanics_sync.h"
#include "engine/physics/netsync/dyn_sync_local.h"

namespace XK {

namespace {

xkDynSync* g_current = nullptr;

bool InSession() { return g_current && xk_DD_GetState(g_current->ctx) == 3; }

void SetTickTime(int32_t) {}

bool ApplyFixes() {
  xkDynSync* sync = g_current;
  // Fixes go in before anything is sent, so the runs and checks sent below already carry the
  // corrected states.
  xk_DynSync_PutFixesIntoHistory(sync);
  if (xk_DynSync_SendDue(sync)) xk_DD_Flush(sync->ctx, NET_FLUSH_EVERYTHING);
  return sync->history.earliestChanged != XK_NET_NO_CHANGE;
}

void StoreState(int32_t time) {
  xkDynSync* sync = g_current;
  xk_NetStates_RecordTick(&sync->history, time);
  // Recording an older tick again must not move the newest tick back.
  sync->lastTick = std::max(sync->lastTick, time);
}

bool SelectState(int32_t time) { return xk_NetStates_ApplyTick(&g_current->history, time); }

int TicksToRerun() {
  xkDynSync* sync = g_current;
  const int32_t earliest = sync->history.earliestChanged;
  // Reading the mark also clears it, so one correction leads to one rerun and a second call
  // answers 0.
  sync->history.earliestChanged = XK_NET_NO_CHANGE;
  sync->lastRerun = 0;
  if (earliest == XK_NET_NO_CHANGE) return 0;
  // With the 40 ms tick, a clock at 1000 and a change at 800 give 5 ticks. The cap bounds the work
  // of a single rollback.
  const int n = std::min((xk_Mechanics_ClockMs() - earliest) / XK_MECHANICS_PERIOD_MS, XK_SYNC_MOST_RERUN);
  if (n <= 0) return 0;
  sync->lastRerun = n;
  ++sync->counters.rollbacks;
  sync->counters.ticksRerun += static_cast<uint32_t>(n);
  return n;
}

uint32_t Options() { return 0; }

constexpr xkMechanicsSync kHooks = {InSession, SetTickTime, ApplyFixes, StoreState, SelectState, TicksToRerun, Options};

}  // namespace

int xk_DynSync_Create(xkDynSync* sync, NetContext* ctx, xkDynWorld* world) {
  *sync = {};
  sync->ctx = ctx;
  sync->world = world;
  xk_NetStates_Reset(&sync->history);
  xk_TimeSync_Reset(&sync->time);
  // With -1 the first recorded tick counts as unsent even when it is tick 0.
  sync->lastSent = -1;
  for (xkDynSyncObject& record : sync->objects) {
    // A zeroed time would pass for a buffer holding tick 0; the search for a free buffer looks for
    // a negative time.
    for (xkDynFix& fix : record.fixes) fix.time = -1;
  }
  return xk_DynSync_RegisterClasses(sync);
}

void xk_DynSync_Destroy(xkDynSync* sync) {
  xk_DynSync_ForgetContext(sync);
  // A machine that is not current must leave the hooks alone, since they serve another one.
  if (g_current != sync) return;
  g_current = nullptr;
  xk_Mechanics_SetSync(nullptr);
  xk_NetStates_SetCurrent(nullptr);
}

void xk_DynSync_MakeCurrent(xkDynSync* sync) {
  g_current = sync;
  xk_Mechanics_SetSync(&kHooks);
  xk_NetStates_SetCurrent(&sync->history);
  if (sync->world) {
    for (xkDynWorld* world = xk_DynWorld_First(); world; world = world->next) world->enabled = world == sync->world;
  }
  xk_Mechanics_SetClock(sync->lastTick);
}

xkDynSync* xk_DynSync_Current() { return g_current; }

int xk_DynSync_AddObject(xkDynSync* sync, xkDynObject* object, uint8_t id, uint8_t owner) {
  // The range test on the id stands before the table lookup, which would otherwise read past the
  // end of the records.
  if (!object || id == 0 || id > XK_NET_MAX_OBJECTS || sync->objects[id].object || owner >= NET_MAX_MEMBERS) {
    return xk_SetLastError(ERR_INVALID_PARAMETER);
  }
  xkDynSyncObject& record = sync->objects[id];
  record.object = object;
  record.owner = owner;
  xk_NetStates_SetId(object, id);
  const NetMember* local = xk_DD_LocalMember(sync->ctx);
  object->physicsFlags |= XK_PHYS_NETWORK_RESTORED;
  // Without a local member the owner cannot be this machine, so the object is treated as driven
  // from the network.
  if (!local || local->index != owner) object->physicsFlags |= XK_PHYS_NET_DRIVEN;
  if (object->lump) xk_DynObject_SetMechanicsFlags(object->lump, object->mechanicsFlags | XK_MECH_NET_HISTORY);
  xk_NetStates_Fill(&sync->history, object);  // this machine's history, current or not
  return 0;
}

xkDynSyncObject* xk_DynSync_ObjectRecord(xkDynSync* sync, const xkDynObject* object) {
  const uint8_t id = object ? xk_NetStates_Id(object) : 0;
  // Comparing the pointer keeps an object whose id belongs to a different object in this machine
  // from getting that record.
  return id && sync->objects[id].object == object ? &sync->objects[id] : nullptr;
}

int xk_DynSync_WriteObjectFix(xkDynSync* sync, const xkDynObject* object, int32_t time, uint8_t* out, int capacity) {
  const uint8_t id = xk_NetStates_Id(object);
  const xkNetStateEntry* entry =
      id ? xk_NetStates_FindEntry(&sync->history, const_cast<xkDynObject*>(object), time) : nullptr;
  if (!entry || capacity < XK_SYNC_FIX_BODY) return -1;
  out[0] = id;
  out[1] = 0;
  std::memcpy(out + 2, xk_NetStates_StateOf(entry), XK_NET_STATE_BYTES);
  xk_DynSync_Put32(out + 2 + XK_NET_STATE_BYTES, static_cast<uint32_t>(time));
  return XK_SYNC_FIX_BODY;
}

int xk_DynSync_ReadObjectFix(xkDynSync* sync, const uint8_t* body, int length, int senderIndex) {
  // The state runs from byte 5 of the message to its last four bytes, which hold the tick.
  if (length != XK_SYNC_FIX_BODY) return 1;
  const uint8_t id = body[0];
  xkDynSyncObject* record = id && id <= XK_NET_MAX_OBJECTS ? &sync->objects[id] : nullptr;
  if (!record || !record->object || record->owner != senderIndex) return 2;
  const auto time = static_cast<int32_t>(xk_DynSync_Get32(body + length - 4));
  // A free buffer is taken first, otherwise the one with the earliest arrival: arrivals 400, 360
  // and 440 replace the second. Applying a fix does not free its buffer, so after three fixes the
  // arrival decides.
  xkDynFix* slot = &record->fixes[0];
  for (xkDynFix& fix : record->fixes) {
    if (fix.time < 0) {
      slot = &fix;
      break;
    }
    if (fix.arrival < slot->arrival) slot = &fix;
  }
  slot->time = time;
  slot->arrival = xk_Mechanics_ClockMs();
  std::memcpy(slot->state, body + 2, XK_NET_STATE_BYTES);
  slot->pending = true;
  record->messageTimes[1] = slot->arrival;
  ++sync->counters.fixesReceived;
  return 0;
}

void xk_DynSync_PutFixesIntoHistory(xkDynSync* sync) {
  for (int id = 1; id <= XK_NET_MAX_OBJECTS; ++id) {
    xkDynSyncObject& record = sync->objects[id];
    if (!record.object) continue;
    for (xkDynFix& fix : record.fixes) {
      if (!fix.pending) continue;
      // Cleared before the attempt, so a fix that the history refuses is logged once and not tried
      // again.
      fix.pending = false;
      if (!xk_NetStates_FixEntry(&sync->history, record.object, fix.time, fix.state, XK_NET_STATE_BYTES)) {
        xk_Log_Printf("Fix too old id=%d, %d, %d", id, fix.time, xk_Mechanics_ClockMs());
        ++sync->counters.fixesTooOld;
        continue;
      }
      record.dynTime = std::max(record.dynTime, fix.time);
    }
  }
}

uint32_t xk_DynSync_StateHash(xkDynSync* sync, int32_t time) {
  uint8_t states[(XK_NET_MAX_OBJECTS + 1) * XK_NET_STATE_BYTES];
  size_t used = 0;
  // Going up by id gives the same byte order on machines that use the same ids, whatever order the
  // objects were added in.
  for (int id = 1; id <= XK_NET_MAX_OBJECTS; ++id) {
    xkDynObject* object = sync->objects[id].object;
    if (!object) continue;
    const xkNetStateEntry* entry = xk_NetStates_FindEntry(&sync->history, object, time);
    if (!entry) return 0;
    std::memcpy(states + used, xk_NetStates_StateOf(entry), XK_NET_STATE_BYTES);
    used += XK_NET_STATE_BYTES;
  }
  return xk_Hash_Buffer(used, states);
}

}  // namespace XK
