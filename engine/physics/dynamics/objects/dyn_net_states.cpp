/*
 * Keeps a ring of past ticks and, for objects with network history, one packed state per ring
 * slot. Recording captures the live objects into a tick's slot, and applying puts a slot back onto
 * them. Runs and single fixes from the network overwrite entries and lower earliestChanged, which
 * tells how far back the history was altered. An entry counts for a tick only when its own time
 * matches, as a slot may hold an older or an early state. Replaceable hooks capture, apply and
 * code the states. The tree buffers carry a whole hierarchy's states apart from the ring.
 */
#include "engine/physics/dynamics/objects/dyn_net_states.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "engine/foundation/bits/bit_stream.h"
#include "engine/foundation/bits/quantise.h"
#include "engine/foundation/core/hash.h"
#include "engine/foundation/core/memory.h"
#include "engine/foundation/log/log.h"
#include "engine/physics/dynamics/attributes/lump_attrs.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/objects/mechanics.h"

namespace XK {

namespace {

// Ranges of the packed rigid-body state.
constexpr float kSpinLimit = 19.634954f;
constexpr float kSpeedLimit = 350.0f;
constexpr float kPositionLimit = 1073741.5f;          // units per 2^30
constexpr float kTreePositionLimit = 2147483.0f;       // units per 2^31, the tree form
constexpr uint32_t kAtRestBit = 0x80000000u;           // top bit of position word 0
constexpr uint32_t kUnresolvedBit = 0x80000000u;       // top bit of position word 1
constexpr uint32_t kNoSpin = 0xFFFFFFFFu;
constexpr int32_t kPeriod = XK_MECHANICS_PERIOD_MS;
// A future tick gets the ring position it will have when it is at most this many ticks ahead.
constexpr int32_t kMostTicksAhead = 8;
// The step count of a run travels in 4 bits, so the longest run must stay within 15 periods, 16
// states.
constexpr int kMostRunStates = XK_NET_RUN_LONGEST_MS / XK_MECHANICS_PERIOD_MS + 1;
// Tree record kind byte: another state follows, child states follow.
constexpr uint8_t kTreeNext = 0x40;
constexpr uint8_t kTreeChildren = 0x80;

// The block on an object's network state buffer; the entries follow it.
struct Block {
  // The newest tick with a state recorded, applied or received; -1 while there is none.
  // RaiseLatest only moves it up, and xk_NetStates_Empty and xk_NetStates_Fill set it afresh.
  int32_t latest;
  int32_t entrySize;
  uint8_t id;
  uint8_t reserved[7];
};
// The entries start right behind the block, so its size sets their offset: 4 + 4 + 1 + 7 = 16
// bytes.
static_assert(sizeof(Block) == 16);

// Held while a tick is applied or a run is packed. It is not recursive, and the apply,
// visitAttachments and packStates hooks run under it there, so they must not call back into either
// function.
std::mutex g_lock;
xkNetHistory* g_current = nullptr;

void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t Get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// Signed 31-bit fields in the low bits of a word.
uint32_t To31(int32_t v) { return static_cast<uint32_t>(v) & 0x7FFFFFFFu; }
// Drops the flag in bit 31, then copies the sign from bit 30 into it. So -1, stored as 0x7FFFFFFF,
// comes back as 0xFFFFFFFF, while 5 stays 5.
int32_t From31(uint32_t w) {
  w &= 0x7FFFFFFFu;
  return static_cast<int32_t>(w & 0x40000000u ? w | 0x80000000u : w);
}

// Moves the value to the top of the word so that its highest bit leaves first: 5 in 4 bits becomes
// 0x50000000, first byte 0x50. `bits` must be 1 to 32, as a shift by 32 is undefined; value bits
// above that width are lost.
void WriteUint(BitStream* stream, uint32_t value, int bits) {
  uint8_t bytes[4];
  const uint32_t shifted = value << (32 - bits);
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(shifted >> (24 - 8 * i));
  xk_BitStream_WriteBits(stream, bytes, static_cast<uint32_t>(bits));
}

bool ReadUint(BitStream* stream, int bits, uint32_t* value) {
  // Zeroed so that the bits beyond those read are defined. The value arrives at the top of the
  // word and is shifted down: 0x50 read as 4 bits gives 0x50000000 >> 28 = 5.
  uint8_t bytes[4] = {};
  if (!xk_BitStream_ReadBits(stream, bytes, static_cast<uint32_t>(bits))) return false;
  const uint32_t v = static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
                     static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
  *value = v >> (32 - bits);
  return true;
}

bool DefaultPackStates(const uint8_t* states, int count, int stateBytes, BitStream* stream) {
  return xk_BitStream_WriteBits(stream, states, static_cast<uint32_t>(count * stateBytes * 8));
}

bool DefaultUnpackStates(BitStream* stream, int count, int stateBytes, uint8_t* out) {
  return xk_BitStream_ReadBits(stream, out, static_cast<uint32_t>(count * stateBytes * 8));
}

void DefaultCapture(const xkDynObject* object, uint8_t* state) { xk_NetStates_PackState(object, state); }

constexpr xkNetStateHooks kDefaultHooks = {xk_NetStates_ApplyState, DefaultCapture, DefaultPackStates,
                                           DefaultUnpackStates, nullptr, nullptr, nullptr};
xkNetStateHooks g_hooks = kDefaultHooks;

// An object without a size of its own gets the rigid-body state. Sizes round up to a multiple of
// 4, which keeps the entries behind one another aligned: 33 becomes 36.
int StateBytes(const xkDynObject* object) {
  const int size = object->networkStateSize > 0 ? object->networkStateSize : XK_NET_STATE_BYTES;
  return (size + 3) & ~3;
}

Block* BlockOf(const xkDynObject* object) { return static_cast<Block*>(object->networkState); }

// Makes the block on first use. The entry size is fixed here while StateBytes reads the object
// again on later calls, so networkStateSize must not change as long as the block exists.
Block* EnsureBlock(xkDynObject* object) {
  if (object->networkState) return BlockOf(object);
  const int entrySize = XK_NET_ENTRY_HEADER + StateBytes(object);
  auto* block = static_cast<Block*>(xk_Mem_Alloc(sizeof(Block) + static_cast<size_t>(entrySize) * XK_NET_HISTORY_LENGTH, MEM_ZERO));
  if (!block) return nullptr;
  block->latest = -1;
  block->entrySize = entrySize;
  object->networkState = block;
  // Needs networkState already set, since it finds the block through the object. Without it the
  // zeroed entries would pass for states of tick 0.
  xk_NetStates_Empty(object);
  return block;
}

xkNetStateEntry* EntryAt(const Block* block, int slot) {
  auto* base = reinterpret_cast<uint8_t*>(const_cast<Block*>(block) + 1);
  return reinterpret_cast<xkNetStateEntry*>(base + static_cast<size_t>(slot) * static_cast<size_t>(block->entrySize));
}

// Unused ring slots hold -1, so a negative time is refused first; otherwise it would match one of
// them.
int SlotOf(const xkNetHistory* history, int32_t time) {
  if (time < 0) return -1;
  for (int i = 0; i < XK_NET_HISTORY_LENGTH; ++i) {
    if (history->times[i] == time) return i;
  }
  return -1;
}

// Hands the callable through the visitor's user pointer, as a plain function pointer cannot carry
// captures. Pass a temporary lambda: for a named one F would be a reference type, and the cast to
// F* would not compile.
template <typename F>
void EachHistoryObject(F&& f) {
  xk_Mechanics_VisitWorlds([](xkDynObject* object, void* user) { (*static_cast<F*>(user))(object); }, &f,
                           XK_MECH_NET_HISTORY);
}

void RaiseLatest(xkDynObject* object, int32_t time) {
  Block* block = BlockOf(object);
  if (block && time > block->latest) block->latest = time;
}

}  // namespace

// Empties the ring and drops the global objects, which must then be added again. The objects' own
// blocks are left as they are.
void xk_NetStates_Reset(xkNetHistory* history) {
  std::fill(std::begin(history->times), std::end(history->times), -1);
  history->newest = -1;
  history->earliestChanged = XK_NET_NO_CHANGE;
  history->globalCount = 0;
}

void xk_NetStates_SetCurrent(xkNetHistory* history) { g_current = history; }
xkNetHistory* xk_NetStates_Current() { return g_current; }

// Copies the table, so the caller's need not outlive the call; null brings back the defaults.
// apply, capture, packStates and unpackStates are called unchecked and must be set, while the
// other three may be null.
void xk_NetStates_SetHooks(const xkNetStateHooks* hooks) { g_hooks = hooks ? *hooks : kDefaultHooks; }
const xkNetStateHooks& xk_NetStates_Hooks() { return g_hooks; }

bool xk_NetStates_AddGlobal(xkNetHistory* history, const xkNetGlobalObject& global) {
  // The width limits are those of WriteUint. A hash function is required, but tick may be null.
  if (history->globalCount >= XK_NET_MAX_GLOBAL_OBJECTS || !global.hash || global.hashBits < 1 || global.hashBits > 32) {
    return false;
  }
  history->globals[history->globalCount++] = global;
  return true;
}

int32_t xk_NetStates_NewestTime(const xkNetHistory* history) {
  return history->newest < 0 ? -1 : history->times[history->newest];
}

// Keeps the earliest altered tick: with the newest tick at 100, marks at 80, 60 and 90 leave 60.
// Ticks beyond the newest are ignored, as the history has not reached them.
void xk_NetStates_MarkChanged(xkNetHistory* history, int32_t time) {
  if (time <= xk_NetStates_NewestTime(history) && time < history->earliestChanged) history->earliestChanged = time;
}

// Recording a tick already in the ring reuses its slot; a new one takes the slot after the newest
// and so overwrites the oldest tick once the ring is full. xk_NetStates_EntryFor places early
// states on the assumption that each period is recorded in turn.
void xk_NetStates_RecordTick(xkNetHistory* history, int32_t time) {
  for (int i = 0; i < history->globalCount; ++i) {
    if (history->globals[i].tick) history->globals[i].tick(time, history->globals[i].user);
  }
  int slot = SlotOf(history, time);
  if (slot < 0) {
    // With an empty ring newest is -1, so the first tick lands in slot 0.
    slot = (history->newest + 1) % XK_NET_HISTORY_LENGTH;
    history->times[slot] = time;
  }
  // Recording an older tick again must not move the newest slot back.
  if (time >= xk_NetStates_NewestTime(history)) history->newest = slot;
  EachHistoryObject([&](xkDynObject* object) {
    Block* block = EnsureBlock(object);
    if (!block) return;
    xkNetStateEntry* entry = EntryAt(block, slot);
    // A state received for this tick stands: it is what the owner simulated.
    if (entry->time == time && (entry->flags & (XK_NET_ENTRY_CORRECTED | XK_NET_ENTRY_AHEAD))) return;
    g_hooks.capture(object, xk_NetStates_StateOf(entry));
    entry->time = time;
    entry->flags = 0;
    RaiseLatest(object, time);
  });
}

// False means the tick is not in the ring. True does not promise that any object changed, since
// objects without an entry for that tick are passed over.
bool xk_NetStates_ApplyTick(xkNetHistory* history, int32_t time) {
  const int slot = SlotOf(history, time);
  if (slot < 0) return false;
  std::lock_guard<std::mutex> lock(g_lock);
  EachHistoryObject([&](xkDynObject* object) {
    Block* block = BlockOf(object);
    if (!block) return;
    xkNetStateEntry* entry = EntryAt(block, slot);
    // The slot may hold another tick for this object, for example when it joined later or an early
    // state has already claimed the slot.
    if (entry->time != time) return;
    g_hooks.apply(object, xk_NetStates_StateOf(entry));
    // Marks the stored state as the one put on the object; xk_NetStates_UnpackRun clears this when
    // a different state arrives.
    entry->flags |= XK_NET_ENTRY_APPLIED;
    RaiseLatest(object, time);
  });
  return true;
}

// Time 0 is a special request for the oldest entry the object holds. Any other time must be both
// in the ring and on the entry itself, so a state received early is not found by its time until
// its tick is recorded.
xkNetStateEntry* xk_NetStates_FindEntry(const xkNetHistory* history, xkDynObject* object, int32_t time) {
  const Block* block = BlockOf(object);
  if (!block) return nullptr;
  if (time == 0) {
    xkNetStateEntry* oldest = nullptr;
    for (int i = 0; i < XK_NET_HISTORY_LENGTH; ++i) {
      xkNetStateEntry* entry = EntryAt(block, i);
      if (entry->time >= 0 && (!oldest || entry->time < oldest->time)) oldest = entry;
    }
    return oldest;
  }
  const int slot = SlotOf(history, time);
  if (slot < 0) return nullptr;
  xkNetStateEntry* entry = EntryAt(block, slot);
  return entry->time == time ? entry : nullptr;
}

// Finds or claims the object's entry for a tick without changing the ring's own times. Returns
// null for times of 0 or less, ticks no longer in the ring, and future ticks too far ahead or off
// the period.
xkNetStateEntry* xk_NetStates_EntryFor(xkNetHistory* history, xkDynObject* object, int32_t time) {
  if (time <= 0) return nullptr;
  int slot = SlotOf(history, time);
  uint8_t flags = 0;
  if (slot < 0) {
    const int32_t newest = xk_NetStates_NewestTime(history);
    const int32_t ahead = time - newest;
    if (newest < 0 || ahead <= 0 || ahead % kPeriod != 0 || ahead / kPeriod > kMostTicksAhead) return nullptr;
    // Counts on from the newest slot: three periods ahead of slot 5 is slot 8, wrapped at the
    // ring's length. RecordTick later gives that tick the same slot, finds the entry flagged as
    // ahead and keeps it.
    slot = (history->newest + ahead / kPeriod) % XK_NET_HISTORY_LENGTH;
    flags = XK_NET_ENTRY_AHEAD;
  }
  Block* block = EnsureBlock(object);
  if (!block) return nullptr;
  xkNetStateEntry* entry = EntryAt(block, slot);
  // A claimed entry loses the old tick's state and starts zeroed; one already holding this tick
  // keeps its state and flags.
  if (entry->time != time) {
    entry->time = time;
    entry->flags = flags;
    std::memset(xk_NetStates_StateOf(entry), 0, static_cast<size_t>(block->entrySize - XK_NET_ENTRY_HEADER));
  }
  return entry;
}

// Id 0 means no id, and on the wire it is the gap marker, so an id out of range is stored as 0.
// Uniqueness is not checked here.
void xk_NetStates_SetId(xkDynObject* object, uint8_t id) {
  if (Block* block = EnsureBlock(object)) block->id = id <= XK_NET_MAX_OBJECTS ? id : 0;
}

uint8_t xk_NetStates_Id(const xkDynObject* object) {
  const Block* block = BlockOf(object);
  return block ? block->id : 0;
}

int32_t xk_NetStates_LatestTime(const xkDynObject* object) {
  const Block* block = BlockOf(object);
  return block ? block->latest : -1;
}

xkDynObject* xk_NetStates_ObjectById(uint8_t id) {
  xkDynObject* found = nullptr;
  if (id == 0) return nullptr;
  EachHistoryObject([&](xkDynObject* object) {
    // The visit runs on over the remaining objects, so the first match is kept explicitly.
    if (!found && xk_NetStates_Id(object) == id) found = object;
  });
  return found;
}

// Gives the object a full history by writing its present state under every tick in the ring. Slots
// of an unused ring position take time -1 and stay empty.
void xk_NetStates_Fill(xkNetHistory* history, xkDynObject* object) {
  Block* block = EnsureBlock(object);
  if (!block) return;
  for (int i = 0; i < XK_NET_HISTORY_LENGTH; ++i) {
    xkNetStateEntry* entry = EntryAt(block, i);
    entry->time = history->times[i];
    entry->flags = 0;
    if (entry->time >= 0) g_hooks.capture(object, xk_NetStates_StateOf(entry));
  }
  block->latest = xk_NetStates_NewestTime(history);
}

void xk_NetStates_Empty(xkDynObject* object) {
  Block* block = BlockOf(object);
  if (!block) return;
  for (int i = 0; i < XK_NET_HISTORY_LENGTH; ++i) {
    EntryAt(block, i)->time = -1;
    EntryAt(block, i)->flags = 0;
  }
  block->latest = -1;
}

// The id and latest time live in the block and go with it; a block made later starts without an
// id.
void xk_NetStates_Free(xkDynObject* object) {
  xk_Mem_Free(object->networkState);
  object->networkState = nullptr;
}

// A run on the wire, most significant bit first: optionally a 5-bit 0 (gap marker: the run does
// not continue the receiver's history), the 5-bit network id, a 4-bit age (ticks between the
// newest state and the send time), with the gap marker a 4-bit step count, then the states,
// oldest first. Without the marker a run holds 8 states.
bool xk_NetStates_PackRun(const xkNetHistory* history, xkDynObject* object, int32_t from, int32_t to,
                          int32_t sendTime, BitStream* stream) {
  const Block* block = BlockOf(object);
  // Runs go out only for objects with an id that this machine simulates itself.
  if (!block || !block->id || (object->physicsFlags & XK_PHYS_NET_DRIVEN)) return false;
  const int32_t age = (sendTime - to) / kPeriod;
  // The age must fit 4 bits. A `to` less than one period after sendTime divides to age 0, and only
  // the remainder test catches it.
  if (age < 0 || age > 15 || (sendTime - to) % kPeriod != 0) return false;
  const int32_t runStart = to - XK_NET_RUN_MS;
  // A recent `from` still yields the standard run. An earlier one stretches the run back, up to
  // the longest allowed. `from` must lie a whole number of periods before `to`, or the lookups
  // miss.
  int32_t start = from >= runStart ? runStart : std::max(from, to - XK_NET_RUN_LONGEST_MS);
  std::lock_guard<std::mutex> lock(g_lock);
  for (int32_t t = start; t <= to; t += kPeriod) {
    // Leaves an unbroken tail: of eight ticks with the fifth missing, start moves to the sixth and
    // three states are sent, with the gap marker.
    if (!xk_NetStates_FindEntry(history, object, t)) start = t + kPeriod;  // the run restarts after a hole
  }
  if (start > to) return false;
  const bool gap = start != runStart;
  const int steps = (to - start) / kPeriod;
  const int stateBytes = block->entrySize - XK_NET_ENTRY_HEADER;
  uint8_t states[kMostRunStates * 64];
  // The buffer allows 64 bytes per state in the longest run; larger states pass only in shorter
  // runs. The checks up to here come before the first write, so a refused run adds nothing to the
  // stream.
  if (stateBytes * (steps + 1) > static_cast<int>(sizeof(states))) return false;
  for (int k = 0; k <= steps; ++k) {
    xkNetStateEntry* entry = xk_NetStates_FindEntry(history, object, start + k * kPeriod);
    std::memcpy(states + k * stateBytes, xk_NetStates_StateOf(entry), static_cast<size_t>(stateBytes));
    if (g_hooks.visitAttachments) g_hooks.visitAttachments(entry);
    entry->flags |= XK_NET_ENTRY_PACKED;
  }
  if (gap) WriteUint(stream, 0, XK_NET_ID_BITS);
  WriteUint(stream, block->id, XK_NET_ID_BITS);
  WriteUint(stream, static_cast<uint32_t>(age), 4);
  if (gap) WriteUint(stream, static_cast<uint32_t>(steps), 4);
  return g_hooks.packStates(states, steps + 1, stateBytes, stream);
}

// Returns 0 when the run was processed, 1 when it could not be read, and 2 when it was read
// through but is not for an object that may take it. After 2 the stream stands behind the run, so
// reading can go on.
int xk_NetStates_UnpackRun(xkNetHistory* history, BitStream* stream, int32_t sendTime,
                           bool (*accept)(const xkDynObject* object, void* user), void* user) {
  // Steps start at the standard count, which holds unless a gap marker brings its own.
  uint32_t id = 0, age = 0, steps = XK_NET_RUN_MS / kPeriod;
  if (!ReadUint(stream, XK_NET_ID_BITS, &id)) return 1;
  const bool gap = id == 0;
  if (gap && !ReadUint(stream, XK_NET_ID_BITS, &id)) return 1;
  if (!ReadUint(stream, 4, &age) || (gap && !ReadUint(stream, 4, &steps))) return 1;
  xkDynObject* object = xk_NetStates_ObjectById(static_cast<uint8_t>(id));
  // The states must be read even for an unknown id, to get past them; their size is then taken to
  // be the default.
  const int stateBytes = object ? StateBytes(object) : XK_NET_STATE_BYTES;
  const int count = static_cast<int>(steps) + 1;
  uint8_t states[kMostRunStates * 64];
  // The step count comes from the stream and can reach 15, so the size is checked before anything
  // is unpacked into the buffer.
  if (count * stateBytes > static_cast<int>(sizeof(states))) return 1;
  if (!g_hooks.unpackStates(stream, count, stateBytes, states)) return 1;
  // Only objects this machine takes from the network accept states; its own are its to say.
  if (!object || !(object->physicsFlags & XK_PHYS_NET_DRIVEN) || (accept && !accept(object, user))) return 2;
  const int32_t newest = sendTime - static_cast<int32_t>(age) * kPeriod;
  // Ages count back from the send time: with age 2 and 7 steps, the newest state is 2 periods old
  // and the oldest 9.
  const int32_t start = newest - static_cast<int32_t>(steps) * kPeriod;
  for (int k = 0; k < count; ++k) {
    const int32_t time = start + k * kPeriod;
    xkNetStateEntry* entry = xk_NetStates_EntryFor(history, object, time);
    // A tick that has left the ring or lies too far ahead is dropped alone; the rest of the run is
    // still taken.
    if (!entry) continue;
    uint8_t* state = xk_NetStates_StateOf(entry);
    const uint8_t* received = states + k * stateBytes;
    // Runs overlap, so many states arrive again. An identical one keeps its applied flag and marks
    // no change, but still counts as corrected, which stops RecordTick from overwriting it.
    const bool changed = std::memcmp(state, received, static_cast<size_t>(stateBytes)) != 0;
    if (changed) {
      std::memcpy(state, received, static_cast<size_t>(stateBytes));
      entry->flags &= static_cast<uint8_t>(~XK_NET_ENTRY_APPLIED);
      xk_NetStates_MarkChanged(history, time);
    }
    entry->flags |= XK_NET_ENTRY_CORRECTED;
    RaiseLatest(object, time);
  }
  return 0;
}

// Replaces one state outright. The length must match the object's state size exactly, and unlike a
// run the fix marks a change even when the bytes are the same.
bool xk_NetStates_FixEntry(xkNetHistory* history, xkDynObject* object, int32_t time, const uint8_t* state, int length) {
  if (length != StateBytes(object)) return false;
  // When objectFix returns true it has dealt with the fix itself: no entry is written here, yet
  // the tick still counts as changed.
  if (g_hooks.objectFix && g_hooks.objectFix(object, time, state, length)) {
    xk_NetStates_MarkChanged(history, time);
    return true;
  }
  if (g_hooks.preFix) g_hooks.preFix(object, time);
  xkNetStateEntry* entry = xk_NetStates_EntryFor(history, object, time);
  if (!entry) return false;
  std::memcpy(xk_NetStates_StateOf(entry), state, static_cast<size_t>(length));
  // Assigned, not or-ed, so an applied or ahead flag from the former state does not survive.
  entry->flags = XK_NET_ENTRY_CORRECTED;
  RaiseLatest(object, time);
  xk_NetStates_MarkChanged(history, time);
  return true;
}

// Folds the high bits into the low ones before cutting to the hash width. Only the first
// XK_NET_STATE_BYTES count, so differences further on in a longer state do not show.
uint32_t xk_NetStates_StateHash(const uint8_t* state) {
  const uint32_t h = xk_Hash_Buffer(XK_NET_STATE_BYTES, state);
  return (h ^ (h >> 11) ^ (h >> 22)) & ((1u << XK_NET_STATE_HASH_BITS) - 1);
}

void xk_NetStates_WriteCheck(const xkNetHistory* history, int32_t time, BitStream* stream) {
  WriteUint(stream, static_cast<uint32_t>(time), 32);
  // Global hashes go out without ids or a count, so the reader needs the same globals in the same
  // order and widths. The object pairs of id and hash that follow have no count either.
  for (int i = 0; i < history->globalCount; ++i) {
    const xkNetGlobalObject& global = history->globals[i];
    const uint32_t hash = global.hash(time, global.user);
    if (hash == 0) xk_Log_Printf("Zero hash found");
    WriteUint(stream, hash, global.hashBits);
  }
  EachHistoryObject([&](xkDynObject* object) {
    const uint8_t id = xk_NetStates_Id(object);
    if (!id) return;
    // An object simulated here is left out until it has a state as recent as the checked tick.
    if (!(object->physicsFlags & XK_PHYS_NET_DRIVEN) && xk_NetStates_LatestTime(object) < time) return;
    const xkNetStateEntry* entry = xk_NetStates_FindEntry(history, object, time);
    if (!entry) return;
    WriteUint(stream, id, XK_NET_ID_BITS);
    WriteUint(stream, xk_NetStates_StateHash(xk_NetStates_StateOf(entry)), XK_NET_STATE_HASH_BITS);
  });
}

// Layout, low byte first: spin in bytes 0 to 5, velocity in 6 to 11, rotation in 12 to 19 and
// position in 20 to 31. Positions use 31 bits, which frees the top bits of x and y for the two
// flags.
void xk_NetStates_PackState(const xkDynObject* object, uint8_t out[XK_NET_STATE_BYTES]) {
  const xkV3& w = object->angularVelocity;
  // No spin gets a marker so that it comes back as exactly zero. The remaining two bytes are set
  // as well, because states are compared and hashed byte by byte.
  if (w.x == 0.0f && w.y == 0.0f && w.z == 0.0f) {
    Put32(out, kNoSpin);
    Put16(out + 4, 0);
  } else {
    Put16(out, xk_Quant_Range16(w.x, -kSpinLimit, kSpinLimit));
    Put16(out + 2, xk_Quant_Range16(w.y, -kSpinLimit, kSpinLimit));
    Put16(out + 4, xk_Quant_Range16(w.z, -kSpinLimit, kSpinLimit));
  }
  const xkV3& v = object->linearVelocity;
  Put16(out + 6, xk_Quant_Range16(v.x, -kSpeedLimit, kSpeedLimit));
  Put16(out + 8, xk_Quant_Range16(v.y, -kSpeedLimit, kSpeedLimit));
  Put16(out + 10, xk_Quant_Range16(v.z, -kSpeedLimit, kSpeedLimit));
  uint16_t rotation[4];
  xk_Quant_PackRotation(object->dynamicsMatrix, rotation);
  for (int i = 0; i < 4; ++i) Put16(out + 12 + 2 * i, rotation[i]);
  const xkV3& p = object->dynamicsMatrix.t;
  Put32(out + 20, To31(xk_Quant_Signed30(p.x, kPositionLimit)) | (object->atRest ? kAtRestBit : 0));
  Put32(out + 24, To31(xk_Quant_Signed30(p.y, kPositionLimit)) |
                      (object->physicsFlags & XK_PHYS_UNRESOLVED ? kUnresolvedBit : 0));
  Put32(out + 28, To31(xk_Quant_Signed30(p.z, kPositionLimit)));
}

void xk_NetStates_ApplyState(xkDynObject* object, const uint8_t state[XK_NET_STATE_BYTES]) {
  uint16_t packed[3];
  if (Get32(state) == kNoSpin) {
    object->angularVelocity = {0, 0, 0};
  } else {
    for (int i = 0; i < 3; ++i) packed[i] = Get16(state + 2 * i);
    xk_Quant_UnpackVector16Range(packed, -kSpinLimit, kSpinLimit, &object->angularVelocity);
  }
  for (int i = 0; i < 3; ++i) packed[i] = Get16(state + 6 + 2 * i);
  xk_Quant_UnpackVector16Range(packed, -kSpeedLimit, kSpeedLimit, &object->linearVelocity);
  uint16_t rotation[4];
  for (int i = 0; i < 4; ++i) rotation[i] = Get16(state + 12 + 2 * i);
  xkM34 pose;
  xk_Quant_UnpackRotation(rotation, &pose);
  // One step is about 0.001 units, so a stored 5000 reads back as about 5.
  const float unit = kPositionLimit / 1073741824.0f;
  pose.t = {static_cast<float>(From31(Get32(state + 20))) * unit, static_cast<float>(From31(Get32(state + 24))) * unit,
            static_cast<float>(From31(Get32(state + 28))) * unit};
  object->dynamicsMatrix = pose;
  // The working matrix and previous spin follow too, or they would still hold values from before
  // this state.
  object->step.workingMatrix = pose;
  object->previousAngularVelocity = object->angularVelocity;
  object->atRest = (Get32(state + 20) & kAtRestBit) ? 1 : 0;
  if (Get32(state + 24) & kUnresolvedBit) object->physicsFlags |= XK_PHYS_UNRESOLVED;
  else object->physicsFlags &= ~XK_PHYS_UNRESOLVED;
  if (object->lump) xk_DynObject_WriteAttr(object, XK_LUMP_ATTR_LOCAL_MATRIX, &pose);
}

// --- Tree buffers ---------------------------------------------------------------------------------
// A tree record, 36 bytes: kind (bit 6 another state follows at this level, bit 7 child states
// follow), the id byte, two bytes reserved, then the state with 32-bit positions.

namespace {

// Counts all descendants but not the object itself: two children, one with a child of its own,
// give 3.
int TreeCount(const xkDynObject* object) {
  int n = 0;
  for (const xkDynObject* child = object->firstChild; child; child = child->next) n += 1 + TreeCount(child);
  return n;
}

void WriteTreeRecord(const xkDynObject* object, uint8_t kind, uint8_t* out) {
  uint8_t state[XK_NET_STATE_BYTES];
  xk_NetStates_PackState(object, state);
  out[0] = kind;
  out[1] = xk_NetStates_Id(object);
  out[2] = out[3] = 0;
  // Takes spin, velocity and rotation only. The position words are replaced by 32-bit ones with no
  // spare bit, so the at-rest and unresolved flags are not carried.
  std::memcpy(out + 4, state, 20);
  const xkV3& p = object->dynamicsMatrix.t;
  Put32(out + 24, static_cast<uint32_t>(xk_Quant_Signed31(p.x, kTreePositionLimit)));
  Put32(out + 28, static_cast<uint32_t>(xk_Quant_Signed31(p.y, kTreePositionLimit)));
  Put32(out + 32, static_cast<uint32_t>(xk_Quant_Signed31(p.z, kTreePositionLimit)));
}

// The zeroed position words make ApplyState clear the at-rest and unresolved flags and put the
// object at the origin; the real position is then set from the record's own words. The id byte is
// not read.
void ReadTreeRecord(xkDynObject* object, const uint8_t* in) {
  uint8_t state[XK_NET_STATE_BYTES] = {};
  std::memcpy(state, in + 4, 20);
  xk_NetStates_ApplyState(object, state);
  const float unit = kTreePositionLimit / 2147483648.0f;
  xkM34 pose = object->dynamicsMatrix;
  pose.t = {static_cast<float>(static_cast<int32_t>(Get32(in + 24))) * unit,
            static_cast<float>(static_cast<int32_t>(Get32(in + 28))) * unit,
            static_cast<float>(static_cast<int32_t>(Get32(in + 32))) * unit};
  object->dynamicsMatrix = pose;
  object->step.workingMatrix = pose;
  if (object->lump) xk_DynObject_WriteAttr(object, XK_LUMP_ATTR_LOCAL_MATRIX, &pose);
}

// Writes the records of the objects from `first` along their siblings, each followed by its
// children. The bytes written, or -1 when the capacity runs out.
int WriteLevel(const xkDynObject* first, uint8_t* out, int capacity) {
  int used = 0;
  for (const xkDynObject* object = first; object; object = object->next) {
    if (used + XK_NET_TREE_STATE_BYTES > capacity) return -1;
    // For A with child B and sibling C the order is A, B, C, with kinds 0xC0, 0 and 0.
    const uint8_t kind = static_cast<uint8_t>((object->next ? kTreeNext : 0) | (object->firstChild ? kTreeChildren : 0));
    WriteTreeRecord(object, kind, out + used);
    used += XK_NET_TREE_STATE_BYTES;
    if (object->firstChild) {
      const int n = WriteLevel(object->firstChild, out + used, capacity - used);
      if (n < 0) return -1;
      used += n;
    }
  }
  return used;
}

// Reads records onto the objects from `first` along their siblings; the record's flags must
// match the tree's shape. The bytes read, or -1.
int ReadLevel(xkDynObject* first, const uint8_t* in, int length) {
  int used = 0;
  for (xkDynObject* object = first; object; object = object->next) {
    if (used + XK_NET_TREE_STATE_BYTES > length) return -1;
    const uint8_t kind = in[used];
    const bool next = kind & kTreeNext, children = kind & kTreeChildren;
    // The shape is checked record by record, so on a mismatch the objects before it have already
    // taken their states.
    if ((kind & 0x3F) != 0 || next != (object->next != nullptr) || children != (object->firstChild != nullptr)) return -1;
    ReadTreeRecord(object, in + used);
    used += XK_NET_TREE_STATE_BYTES;
    if (object->firstChild) {
      const int n = ReadLevel(object->firstChild, in + used, length - used);
      if (n < 0) return -1;
      used += n;
    }
  }
  return used;
}

void WarnToDo() { xk_Log_Printf("xk_DynNetStates %d: to do", __LINE__); }

}  // namespace

// Mode 0 is the object's single state, mode 1 a tree record for it and all its descendants, mode 2
// the descendants alone. With three descendants, modes 1 and 2 need 4 * 36 = 144 and 3 * 36 = 108
// bytes.
int GetBufferSize(const xkDynObject* object, int mode) {
  switch (mode) {
    case 0: return StateBytes(object);
    case 1: return XK_NET_TREE_STATE_BYTES * (1 + TreeCount(object));
    case 2: return XK_NET_TREE_STATE_BYTES * TreeCount(object);
    default: WarnToDo(); return 0;
  }
}

// Returns the bytes written or -1. In mode 2 an object without children gives 0, which is not a
// failure. After -1 in the tree modes, part of the buffer may already be written.
int HierarchyToBuffer(const xkDynObject* object, uint8_t* buffer, int capacity, int mode) {
  switch (mode) {
    case 0:
      if (capacity < XK_NET_STATE_BYTES) return -1;
      g_hooks.capture(object, buffer);
      return XK_NET_STATE_BYTES;
    case 1: {
      if (capacity < XK_NET_TREE_STATE_BYTES) return -1;
      // The object's own siblings are not part of the buffer, so its record never carries the next
      // flag.
      WriteTreeRecord(object, object->firstChild ? kTreeChildren : 0, buffer);
      const int n = object->firstChild ? WriteLevel(object->firstChild, buffer + XK_NET_TREE_STATE_BYTES,
                                                    capacity - XK_NET_TREE_STATE_BYTES)
                                       : 0;
      return n < 0 ? -1 : XK_NET_TREE_STATE_BYTES + n;
    }
    case 2: return object->firstChild ? WriteLevel(object->firstChild, buffer, capacity) : 0;
    default: WarnToDo(); return -1;
  }
}

// Mirrors HierarchyToBuffer and returns the bytes read or -1; the mode must be the one the buffer
// was written with.
int BufferToHierarchy(xkDynObject* object, const uint8_t* buffer, int length, int mode) {
  switch (mode) {
    case 0:
      if (length < XK_NET_STATE_BYTES) return -1;
      g_hooks.apply(object, buffer);
      return XK_NET_STATE_BYTES;
    case 1: {
      // The first record must agree on whether there are children before the object is touched.
      if (length < XK_NET_TREE_STATE_BYTES || buffer[0] != (object->firstChild ? kTreeChildren : 0)) return -1;
      ReadTreeRecord(object, buffer);
      const int n = object->firstChild ? ReadLevel(object->firstChild, buffer + XK_NET_TREE_STATE_BYTES,
                                                   length - XK_NET_TREE_STATE_BYTES)
                                       : 0;
      return n < 0 ? -1 : XK_NET_TREE_STATE_BYTES + n;
    }
    case 2: return object->firstChild ? ReadLevel(object->firstChild, buffer, length) : 0;
    default: WarnToDo(); return -1;
  }
}

}  // namespace XK
