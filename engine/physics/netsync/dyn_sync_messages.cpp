/*
 * Builds, sends and receives the messages that keep networked objects and clocks alike. A received
 * message arrives with only its network context, so a small table leads from the context to the
 * machine; each handler then checks length and sender before it touches any state, and counts what
 * it refuses. Outgoing messages reserve space first and write their payload straight into it.
 * SendDue drives the regular traffic: time messages, runs of owned objects and check records. A
 * check that finds a differing state sends a request to the owner, which answers with a fix.
 */
#include <cstdio>
#include <cstring>
#include <utility>

#include "engine/foundation/bits/bit_stream.h"
#include "engine/foundation/core/error.h"
#include "engine/foundation/log/log.h"
#include "engine/net/data_dist.h"
#include "engine/physics/dynamics/objects/mechanics.h"
#include "engine/physics/netsync/dyn_sync_local.h"

namespace XK {

namespace {

constexpr int kMostMachines = 8;
// Ties a network context to its machine, because the handlers are plain functions that receive no
// machine pointer. A null ctx marks a free entry.
struct Binding {
  const NetContext* ctx;
  xkDynSync* sync;
};
Binding g_bindings[kMostMachines];

constexpr const char* kClassNames[XK_NM_CLASS_COUNT] = {
    "xkNmDynbase",        "xkNmTimesync",          "xkNmTimesyncWithGameStart", "xkNmTimesyncGameStartReply",
    "xkNmTimeadjustment", "xkNmRemoteTimeadjustment", "xkNmDynfix",             "xkNmGlobalObjectfix"};
// Time-sync body: kind-free, the sender's clock, its game start and its round trip to us.
constexpr int kTimeSyncBody = 10;
constexpr int kAdjustBody = 12;
constexpr int kDynbaseHead = 5;  // kind and tick
constexpr int kTimeSyncPeriod = 1000;

xkDynSync* SyncOf(const NetContext* ctx) {
  for (const Binding& b : g_bindings) {
    if (b.ctx == ctx) return b.sync;
  }
  return nullptr;
}

// Puts the first two bytes together, low byte first. The word holds flag bits beside the class id,
// so mask it with NET_WORD_ID_MASK before comparing it with classIds.
uint16_t ClassWord(const NetReceivedMessage* m) { return static_cast<uint16_t>(m->message[0] | m->message[1] << 8); }

// The -1 for a missing member matches no owner, since owners are stored unsigned.
int SenderIndex(const NetReceivedMessage* m) { return m->member ? m->member->index : -1; }

// The payload of a received message: after the class word and its one- or two-byte length.
const uint8_t* Payload(const NetReceivedMessage* m, int* length) {
  // The length can come out too small or negative for a short message, so callers must test it
  // before they read the payload.
  const int head = (ClassWord(m) & NET_WORD_LONG_LENGTH) ? 4 : 3;
  *length = static_cast<int>(m->length) - head;
  return m->message + head;
}

// Counts the message and answers 0, so a bad message is dropped without being reported as an error
// to the network layer.
int Reject(xkDynSync* sync) {
  ++sync->counters.rejected;
  return 0;
}

// Reserves a message of the class with `payload` bytes for the destination; the payload pointer,
// or null with *error set.
uint8_t* Reserve(xkDynSync* sync, int cls, uint8_t destination, NetMember* member, uint32_t payload, int* error) {
  NetMessage m{};
  m.classWord = sync->classIds[cls];
  m.destination = destination;
  m.member = member;
  m.options = NET_SEND_LENGTH;
  // The head is the two-byte class word plus one length byte, or two when the total passes 255. A
  // payload of 252 gives 255 with a 3-byte head; 253 gives 257 with a 4-byte head. The total is
  // never 256, so the test on the return line picks the same head.
  m.length = payload + 3 > 255 ? payload + 4 : payload + 3;
  *error = xk_DD_SendMessage(sync->ctx, &m);
  // A send that reports success but yields no buffer must become an error, because callers write
  // through the pointer at once.
  if (*error == 0 && !m.message) *error = ERR_NAL_STATE;
  return *error ? nullptr : m.message + (m.length > 255 ? 4 : 3);
}

int SendStream(xkDynSync* sync, uint8_t kind, int32_t time, BitStream* stream, uint8_t destination, NetMember* member) {
  // Bits are rounded up to whole bytes, so 13 bits take 2. The receiver sees only the byte count
  // and may find padding bits at the end.
  const uint32_t bytes = (xk_BitStream_LengthBits(stream) + 7) / 8;
  int error = 0;
  uint8_t* out = Reserve(sync, XK_NM_DYNBASE, destination, member, kDynbaseHead + bytes, &error);
  if (!out) return error;
  out[0] = kind;
  xk_DynSync_Put32(out + 1, static_cast<uint32_t>(time));
  if (bytes) std::memcpy(out + kDynbaseHead, stream->data, bytes);
  return 0;
}

int SendFixTo(xkDynSync* sync, xkDynObject* object, int32_t time, uint8_t destination, NetMember* member) {
  uint8_t body[XK_SYNC_FIX_BODY];
  // The body is built before space is reserved, so a tick missing from the history leaves no empty
  // message behind.
  if (xk_DynSync_WriteObjectFix(sync, object, time, body, sizeof(body)) < 0) return ERR_INVALID_PARAMETER;
  int error = 0;
  uint8_t* out = Reserve(sync, XK_NM_DYNFIX, destination, member, sizeof(body), &error);
  if (!out) return error;
  std::memcpy(out, body, sizeof(body));
  if (xkDynSyncObject* record = xk_DynSync_ObjectRecord(sync, object)) record->messageTimes[1] = xk_Mechanics_ClockMs();
  ++sync->counters.fixesSent;
  return 0;
}

// Callback for unpacking a run: it limits the run to objects that the sender owns. The user
// pointer is the machine and sender pair that ReceiveRun keeps on its stack, valid only during
// that call.
bool IsOwnedBySender(const xkDynObject* object, void* user) {
  const auto* context = static_cast<const std::pair<xkDynSync*, int>*>(user);
  const xkDynSyncObject* record = xk_DynSync_ObjectRecord(context->first, object);
  return record && record->owner == context->second;
}

void ReceiveRun(xkDynSync* sync, int32_t time, BitStream* stream, int sender) {
  std::pair<xkDynSync*, int> context{sync, sender};
  if (xk_NetStates_UnpackRun(&sync->history, stream, time, IsOwnedBySender, &context) != 0) {
    ++sync->counters.rejected;
    return;
  }
  ++sync->counters.runsReceived;
}

// Compares a check record with this machine's states; a broken object is asked of its owner.
void ReceiveCheck(xkDynSync* sync, BitStream* stream, NetMember* sender) {
  uint8_t timeBytes[4];
  if (!xk_BitStream_ReadBits(stream, timeBytes, 32)) return;
  // The tick inside the bit stream is put together high byte first, unlike the fields written with
  // Put32.
  const auto time = static_cast<int32_t>(static_cast<uint32_t>(timeBytes[0]) << 24 | static_cast<uint32_t>(timeBytes[1]) << 16 |
                                         static_cast<uint32_t>(timeBytes[2]) << 8 | timeBytes[3]);
  // A machine that is behind the sender has nothing to compare yet; later checks will cover it.
  if (time > xk_NetStates_NewestTime(&sync->history)) return;  // not simulated here yet
  // These hashes are read only to move the position on to the object entries. Both sides must
  // therefore hold the same global objects with the same hash sizes.
  for (int i = 0; i < sync->history.globalCount; ++i) {
    const xkNetGlobalObject& global = sync->history.globals[i];
    uint8_t bytes[4] = {};
    if (!xk_BitStream_ReadBits(stream, bytes, static_cast<uint32_t>(global.hashBits))) return;
  }
  while (xk_BitStream_LengthBits(stream) - xk_BitStream_ReadPosition(stream) >= XK_NET_ID_BITS + XK_NET_STATE_HASH_BITS) {
    uint8_t bytes[2] = {};
    xk_BitStream_ReadBits(stream, bytes, XK_NET_ID_BITS + XK_NET_STATE_HASH_BITS);
    const uint32_t word = static_cast<uint32_t>(bytes[0]) << 8 | bytes[1];
    // The upper 5 bits are the id and the lower 11 the hash: bytes 0x19 and 0x23 form 0x1923,
    // which is id 3 and hash 0x123.
    const auto id = static_cast<uint8_t>(word >> 11);
    const uint32_t hash = (word >> 0) & 0x7FF;
    if (id == 0) break;  // padding
    xkDynSyncObject& record = sync->objects[id];
    // Only the owner's word counts, so entries for objects that belong to another member are
    // passed over and the rest of the record is still read.
    if (!record.object || record.owner != sender->index) continue;
    record.messageTimes[2] = xk_Mechanics_ClockMs();
    char name[8];
    std::snprintf(name, sizeof(name), "id%d", id);
    const xkNetStateEntry* entry = xk_NetStates_FindEntry(&sync->history, record.object, time);
    if (!entry) {
      xk_Log_Printf("No state %s st=%d dt=%d", name, time, record.dynTime);
      continue;
    }
    if (xk_NetStates_StateHash(xk_NetStates_StateOf(entry)) == hash) continue;
    xk_Log_Printf("Broken %s, ldt=%d statetime=%d", name, record.dynTime, time);
    ++sync->counters.broken;
    record.collTime = time;
    // The request carries the id as one whole byte, which is why ReceiveDynbase can take it
    // straight from the body without the bit reader. Its tick is the one that differed.
    BitStream* request = xk_BitStream_CreateWriter(&id, 8, 32);
    if (request) {
      SendStream(sync, XK_DYNBASE_FIX_REQUEST, time, request, NET_TO_MEMBER, sender);
      xk_BitStream_Destroy(request);
    }
  }
}

int ReceiveDynbase(NetContext* ctx, NetReceivedMessage* m) {
  xkDynSync* sync = SyncOf(ctx);
  if (!sync) return 0;
  int length = 0;
  const uint8_t* body = Payload(m, &length);
  // The length test protects the read of the tick below, and the member is needed because the
  // handlers use it without testing it.
  if (length < kDynbaseHead || !m->member) return Reject(sync);
  const auto time = static_cast<int32_t>(xk_DynSync_Get32(body + 1));
  BitStream* stream = xk_BitStream_CreateReader(body + kDynbaseHead, static_cast<uint32_t>(length - kDynbaseHead) * 8);
  if (!stream) return 0;
  switch (body[0]) {
    case XK_DYNBASE_RUN: ReceiveRun(sync, time, stream, SenderIndex(m)); break;
    case XK_DYNBASE_CHECK: ReceiveCheck(sync, stream, m->member); break;
    case XK_DYNBASE_FIX_REQUEST: {
      const uint8_t id = length > kDynbaseHead ? body[kDynbaseHead] : 0;
      xkDynSyncObject* record = id && id <= XK_NET_MAX_OBJECTS ? &sync->objects[id] : nullptr;
      const NetMember* local = xk_DD_LocalMember(ctx);
      // Only the owner answers a request. If the history no longer holds the asked tick, SendFixTo
      // fails and the request counts as rejected.
      if (!record || !record->object || !local || record->owner != local->index ||
          SendFixTo(sync, record->object, time, NET_TO_MEMBER, m->member) != 0) {
        Reject(sync);
      }
      break;
    }
    default: Reject(sync); break;
  }
  // Reached by each kind of message, so the helpers may return early without releasing the stream.
  xk_BitStream_Destroy(stream);
  return 0;
}

int ReceiveDynfix(NetContext* ctx, NetReceivedMessage* m) {
  xkDynSync* sync = SyncOf(ctx);
  if (!sync) return 0;
  int length = 0;
  const uint8_t* body = Payload(m, &length);
  // Stores the fix in a buffer only; the history changes when the fixes are next put into it.
  if (xk_DynSync_ReadObjectFix(sync, body, length, SenderIndex(m)) != 0) Reject(sync);
  return 0;
}

int ReceiveGlobalFix(NetContext* ctx, NetReceivedMessage* m) {
  xkDynSync* sync = SyncOf(ctx);
  if (!sync) return 0;
  int length = 0;
  const uint8_t* body = Payload(m, &length);
  // The host is recognised by its member record, not by anything the message says about itself.
  const bool fromHost = m->member && m->member == xk_DD_HostMember(ctx);
  if (xk_DynSync_ReadGlobalFix(sync, body, length, fromHost) != 0) Reject(sync);
  return 0;
}

void SendTimeSync(xkDynSync* sync, int cls, NetMember* member) {
  int error = 0;
  uint8_t* out = Reserve(sync, cls, NET_TO_MEMBER, member, kTimeSyncBody, &error);
  if (!out) return;
  xk_DynSync_Put32(out, static_cast<uint32_t>(xk_Mechanics_ClockMs()));
  xk_DynSync_Put32(out + 4, static_cast<uint32_t>(sync->time.gameStart));
  // The round trip is quantised to fit the 16 bits that the body has for it.
  const uint16_t roundTrip = xk_TimeSync_QuantiseRoundTrip(sync->time.members[member->index].roundTrip);
  out[8] = static_cast<uint8_t>(roundTrip);
  out[9] = static_cast<uint8_t>(roundTrip >> 8);
}

int ReceiveTimeSync(NetContext* ctx, NetReceivedMessage* m) {
  xkDynSync* sync = SyncOf(ctx);
  if (!sync) return 0;
  int length = 0;
  const uint8_t* body = Payload(m, &length);
  if (length != kTimeSyncBody || !m->member) return Reject(sync);
  const auto clock = static_cast<int32_t>(xk_DynSync_Get32(body));
  const auto gameStart = static_cast<int32_t>(xk_DynSync_Get32(body + 4));
  // This runs before the game-start test below, which therefore compares the report with the start
  // time as it stands after the update.
  const bool restarted = xk_TimeSync_Receive(&sync->time, m->member->index, clock, gameStart, xk_Mechanics_ClockMs());
  // Three classes share this handler, and only the id part of the word tells them apart. A reply
  // has its own class, so it does not set off another reply.
  const uint16_t word = ClassWord(m) & NET_WORD_ID_MASK;
  xkTimeSyncMember& member = sync->time.members[m->member->index];
  // The host answers a client's game-start report with its own when they disagree.
  if (xk_DD_IsHost(ctx) && word == sync->classIds[XK_NM_TIMESYNC_WITH_GAME_START] &&
      (restarted || gameStart != sync->time.gameStart) && !member.replySent) {
    xk_Log_Printf("Send game start %d (%d)", sync->time.gameStart, gameStart);
    SendTimeSync(sync, XK_NM_TIMESYNC_GAME_START_REPLY, m->member);
    // Allows one answer while the flag stays set; otherwise each further report that disagrees
    // would bring another.
    member.replySent = true;
  }
  return 0;
}

void ApplyAdjustment(xkDynSync* sync, const uint8_t* body, bool fromHost) {
  const auto minimum = static_cast<int32_t>(xk_DynSync_Get32(body));
  const auto maximum = static_cast<int32_t>(xk_DynSync_Get32(body + 4));
  const auto gameStart = static_cast<int32_t>(xk_DynSync_Get32(body + 8));
  const xkTimeAdjustment result = xk_TimeSync_Adjust(&sync->time, minimum, maximum, gameStart, xk_Mechanics_ClockMs());
  // Going back by 80 takes a last tick of 2000 to 1920. The mechanics clock is shared by the
  // machines of the process, so it moves only when this machine is current.
  if (result.clockBack) {
    sync->lastTick -= result.clockBack;
    if (xk_DynSync_Current() == sync) xk_Mechanics_SetClock(sync->lastTick);
  }
  // The host passes the same 12 bytes on under the remote class. An adjustment that came in under
  // that class is not passed on, which prevents a loop.
  if (result.tellClients && !fromHost && xk_DD_IsHost(sync->ctx)) {
    int error = 0;
    if (uint8_t* out = Reserve(sync, XK_NM_REMOTE_TIMEADJUSTMENT, NET_TO_ALL, nullptr, kAdjustBody, &error)) {
      std::memcpy(out, body, kAdjustBody);
    }
  }
}

int ReceiveAdjustment(NetContext* ctx, NetReceivedMessage* m) {
  xkDynSync* sync = SyncOf(ctx);
  if (!sync) return 0;
  int length = 0;
  const uint8_t* body = Payload(m, &length);
  if (length != kAdjustBody || !m->member) return Reject(sync);
  // The class decides how the adjustment is treated: the remote one is an order from the host, the
  // other a request.
  const uint16_t word = ClassWord(m) & NET_WORD_ID_MASK;
  const bool fromHost = word == sync->classIds[XK_NM_REMOTE_TIMEADJUSTMENT];
  // Only the host tells the clients how to move their clocks.
  if (fromHost && m->member != xk_DD_HostMember(ctx)) return Reject(sync);
  ApplyAdjustment(sync, body, fromHost);
  return 0;
}

// The handlers, flags, lengths and names are indexed by xkDynSyncClass, so a new class needs an
// entry at the same place in all four tables.
constexpr NetMessageHandler kHandlers[XK_NM_CLASS_COUNT] = {ReceiveDynbase,    ReceiveTimeSync,   ReceiveTimeSync,
                                                            ReceiveTimeSync,   ReceiveAdjustment, ReceiveAdjustment,
                                                            ReceiveDynfix,     ReceiveGlobalFix};
// Runs, checks, requests and time messages go out without a guarantee, since they are sent again
// regularly. Adjustments and fixes are sent once and need it.
constexpr uint16_t kFlags[XK_NM_CLASS_COUNT] = {0, 0, 0, 0, NET_CLASS_GUARANTEED, NET_CLASS_GUARANTEED,
                                                NET_CLASS_GUARANTEED, NET_CLASS_GUARANTEED};
// The 3 covers the class word and a one-byte length. The global fix can only promise its 4-byte
// tick, because its size depends on the recorded objects.
constexpr uint16_t kMinimumLengths[XK_NM_CLASS_COUNT] = {3 + kDynbaseHead, 3 + kTimeSyncBody, 3 + kTimeSyncBody,
                                                         3 + kTimeSyncBody, 3 + kAdjustBody, 3 + kAdjustBody,
                                                         3 + XK_SYNC_FIX_BODY, 3 + 4};

}  // namespace

int xk_DynSync_RegisterClasses(xkDynSync* sync) {
  for (int i = 0; i < XK_NM_CLASS_COUNT; ++i) {
    NetMessageClass c{};
    c.flags = kFlags[i];
    c.length = kMinimumLengths[i];
    c.minimumLength = kMinimumLengths[i];
    c.receive = kHandlers[i];
    c.name = kClassNames[i];
    // An error stops here before the context is bound, so no machine can be found for a
    // half-registered context.
    if (int r = xk_DD_RegisterMessageClass(sync->ctx, &c)) return r;
    sync->classIds[i] = c.id;
  }
  for (Binding& b : g_bindings) {
    // Registering again on a context replaces its machine if that entry comes first. When all
    // eight entries belong to other contexts, the call fails.
    if (b.ctx == sync->ctx || !b.ctx) {
      b = {sync->ctx, sync};
      return 0;
    }
  }
  return xk_SetLastError(ERR_OUT_OF_MEMORY);
}

void xk_DynSync_ForgetContext(const xkDynSync* sync) {
  for (Binding& b : g_bindings) {
    // Matches by machine, not by context, and clears the whole entry so that it can be used again.
    if (b.sync == sync) b = {};
  }
}

int xk_DynSync_SendFix(xkDynSync* sync, xkDynObject* object) {
  const NetMember* local = xk_DD_LocalMember(sync->ctx);
  const xkDynSyncObject* record = xk_DynSync_ObjectRecord(sync, object);
  // A fix from a machine that does not own the object would be refused by the receivers, so it is
  // stopped here.
  if (!record || !local || record->owner != local->index) return xk_SetLastError(ERR_INVALID_PARAMETER);
  return SendFixTo(sync, object, xk_NetStates_LatestTime(object), NET_TO_ALL, nullptr);
}

// A recorded-objects fix: the tick, then for each recorded object its index byte and its fix data.
int xk_DynSync_WriteGlobalFix(const xkDynSync* sync, int32_t time, uint8_t* out, int capacity) {
  int at = 4;
  // The full size is known before the first byte is written: fix sizes 6 and 10 need 4 + 7 + 11 =
  // 22 bytes. When that does not fit, the buffer stays untouched.
  for (int i = 0; i < sync->history.globalCount; ++i) at += 1 + sync->history.globals[i].fixSize;
  if (at > capacity) return -1;
  xk_DynSync_Put32(out, static_cast<uint32_t>(time));
  at = 4;
  for (int i = 0; i < sync->history.globalCount; ++i) {
    const xkNetGlobalObject& global = sync->history.globals[i];
    out[at] = static_cast<uint8_t>(i);
    if (global.writeFix) global.writeFix(time, out + at + 1, global.user);
    else std::memset(out + at + 1, 0, static_cast<size_t>(global.fixSize));
    at += 1 + global.fixSize;
  }
  return at;
}

int xk_DynSync_ReadGlobalFix(xkDynSync* sync, const uint8_t* body, int length, bool fromHost) {
  if (!fromHost) return 2;
  if (length < 4) return 1;
  // The whole record is checked before any reader runs, so a bad one changes nothing.
  int at = 4;
  for (int i = 0; i < sync->history.globalCount; ++i) {
    const int size = sync->history.globals[i].fixSize;
    // The index byte must match the position in the list and the data must fit, which exposes a
    // sender with a different set of recorded objects.
    if (at >= length || body[at] != i || at + 1 + size > length) return 1;
    at += 1 + size;
  }
  // Bytes left over mean that the two sides disagree about the sizes, so the record is refused as
  // a whole.
  if (at != length) return 1;
  const auto time = static_cast<int32_t>(xk_DynSync_Get32(body));
  xk_Log_Printf("Fixing RecordedObjects %d", time);
  at = 4;
  for (int i = 0; i < sync->history.globalCount; ++i) {
    const xkNetGlobalObject& global = sync->history.globals[i];
    if (global.readFix) global.readFix(time, body + at + 1, global.user);
    at += 1 + global.fixSize;
  }
  // Marks the tick only after the readers have run, so that the next rerun starts from the
  // corrected objects.
  xk_NetStates_MarkChanged(&sync->history, time);
  return 0;
}

int xk_DynSync_SendGlobalFix(xkDynSync* sync, int32_t time) {
  if (!xk_DD_IsHost(sync->ctx)) return xk_SetLastError(ERR_INVALID_PARAMETER);
  // At most 250 bytes of body keep the message at 253 or less, within a one-byte length. Recorded
  // objects that need more make the call fail.
  uint8_t body[250];
  const int length = xk_DynSync_WriteGlobalFix(sync, time, body, sizeof(body));
  if (length < 0) return xk_SetLastError(ERR_INVALID_PARAMETER);
  int error = 0;
  uint8_t* out = Reserve(sync, XK_NM_GLOBAL_OBJECTFIX, NET_TO_ALL, nullptr, static_cast<uint32_t>(length), &error);
  if (!out) return error;
  std::memcpy(out, body, static_cast<size_t>(length));
  return 0;
}

int xk_DynSync_SendTimeAdjustment(xkDynSync* sync, int32_t minimum, int32_t maximum, int32_t gameStart) {
  int error = 0;
  uint8_t* out = Reserve(sync, XK_NM_TIMEADJUSTMENT, NET_TO_HOST, nullptr, kAdjustBody, &error);
  if (!out) return error;
  // The order of minimum, maximum and game start must match what ApplyAdjustment reads at offsets
  // 0, 4 and 8.
  xk_DynSync_Put32(out, static_cast<uint32_t>(minimum));
  xk_DynSync_Put32(out + 4, static_cast<uint32_t>(maximum));
  xk_DynSync_Put32(out + 8, static_cast<uint32_t>(gameStart));
  return 0;
}

bool xk_DynSync_SendDue(xkDynSync* sync) {
  bool sent = false;
  bool serve[NET_MAX_MEMBERS];
  if (xk_TimeSync_Step(&sync->time, xk_Mechanics_ClockMs(), serve) > 0) {
    const bool host = xk_DD_IsHost(sync->ctx);
    for (NetMember* member = xk_DD_FirstMember(sync->ctx); member; member = xk_DD_NextMember(member)) {
      if (!serve[member->index] || (member->flags & NET_MEMBER_LOCAL)) continue;
      // Clients include their game start under a class of its own, so that the host can compare it
      // and answer.
      SendTimeSync(sync, host ? XK_NM_TIMESYNC : XK_NM_TIMESYNC_WITH_GAME_START, member);
      sent = true;
    }
  }
  const int32_t newest = xk_NetStates_NewestTime(&sync->history);
  // Runs and checks go out once per new tick, however often this is called within it. A negative
  // time means that nothing has been recorded yet.
  if (newest < 0 || newest <= sync->lastSent) return sent;
  // Set before sending, so a failed run is not repeated for this tick; the next run covers the
  // recent ticks again.
  sync->lastSent = newest;
  for (int id = 1; id <= XK_NET_MAX_OBJECTS; ++id) {
    xkDynSyncObject& record = sync->objects[id];
    // Objects driven by another machine are left out, since their states come from their owner.
    if (!record.object || (record.object->physicsFlags & XK_PHYS_NET_DRIVEN)) continue;
    BitStream* stream = xk_BitStream_CreateWriter(nullptr, 0, 512);
    if (!stream) continue;
    // The order of the conditions matters: a run that cannot be packed is not sent, and the
    // counters move only after a successful send.
    if (xk_NetStates_PackRun(&sync->history, record.object, newest - XK_NET_RUN_MS, newest, newest, stream) &&
        SendStream(sync, XK_DYNBASE_RUN, newest, stream, NET_TO_ALL, nullptr) == 0) {
      ++sync->counters.runsSent;
      record.dynTime = newest;
      record.messageTimes[0] = newest;
      sent = true;
    }
    xk_BitStream_Destroy(stream);
  }
  // With the 40 ms tick a check falls due every 400 ms: 1200 is tick 30 and sends one, 1240 is
  // tick 31 and does not.
  if ((newest / XK_MECHANICS_PERIOD_MS) % XK_SYNC_CHECK_TICKS == 0) {
    if (BitStream* check = xk_BitStream_CreateWriter(nullptr, 0, 64)) {
      xk_NetStates_WriteCheck(&sync->history, newest, check);
      if (SendStream(sync, XK_DYNBASE_CHECK, newest, check, NET_TO_ALL, nullptr) == 0) {
        ++sync->counters.checksSent;
        sent = true;
      }
      xk_BitStream_Destroy(check);
    }
  }
  return sent;
}

void xk_DynSync_StartTimeSync(xkDynSync* sync, int32_t gameStart) {
  sync->time.gameStart = gameStart;
  for (NetMember* member = xk_DD_FirstMember(sync->ctx); member; member = xk_DD_NextMember(member)) {
    // A machine needs no clock exchange with itself. Members that join after this call get no
    // period from it.
    if (member->flags & NET_MEMBER_LOCAL) continue;
    sync->time.members[member->index].period = kTimeSyncPeriod;
    // The last tick serves as the starting point of the period for each member.
    sync->time.members[member->index].phase = sync->lastTick;
  }
}

}  // namespace XK
