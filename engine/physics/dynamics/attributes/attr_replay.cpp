/*
 * Records attribute values as action replay events and puts them back when the replay plays
 * forwards or backwards. A row takes part once xk_DynAttr_CreateReplayInfo has given its
 * descriptor a replay info; other rows are passed over. Recording encodes the value and names its
 * object and row by a 32-bit reference, which playback resolves again before it decodes and
 * writes. Recording does nothing during playback, so restored values do not become new events.
 */
#include <cstring>

#include "engine/foundation/core/memory.h"
#include "engine/physics/action_replay.h"
#include "engine/physics/dynamics/attributes/attributes.h"
#include "engine/physics/dynamics/attributes/pose_record.h"

namespace XK {

namespace {

// The options and kind of an "XKD" event type: playing backwards hands the earlier event and
// the one before it to the second callback.
constexpr uint32_t kReplayOptions = 4;
constexpr int kReplayKind = 6;

// The pointer only carries the number through the event's lump parameter and must never be
// dereferenced; Resolve turns it back.
Lump* AsLumpWord(uint32_t reference) { return reinterpret_cast<Lump*>(static_cast<uintptr_t>(reference)); }

// The element, descriptor and replay info an event's reference names; false when the slot is
// empty, its holder's element was destroyed (the holder itself may be gone), or the row is not
// recorded.
struct Target {
  xkDynHandle handle;
  int row;
  xkDynElement* element;
  const xkDynAttribute* descriptor;
  const xkDynReplayInfo* info;
};

// The slot and its liveness are tested before the handle is used to reach the element. The row has
// 8 bits in a reference but the table has 32 rows, hence the range test.
bool Resolve(Lump* reference, Target* t) {
  const uint32_t word = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(reference));
  if (xk_DynAttr_DecodeRef(word, &t->row, &t->handle) || !xk_DynAttr_RefLive(word)) return false;
  t->element = xk_DynElement_Of(t->handle);
  if (!t->element || t->row < 0 || t->row >= XK_ATTR_ROWS) return false;
  t->descriptor = t->element->cls->root->attributes[t->row];
  t->info = t->descriptor ? t->descriptor->replay : nullptr;
  return t->info != nullptr;
}

// Plays one event back: `data` the value to restore, `other` the neighbouring event's data
// (null: forwards the current value, backwards none).
void Play(Lump* reference, const void* data, const void* other, bool forwards) {
  Target t;
  if (!Resolve(reference, &t)) return;
  const xkDynReplayInfo& info = *t.info;
  const int size = static_cast<int>(t.descriptor->size);
  void* current = xk_DynAttr_Find(t.element->cls, t.handle, t.row);
  if (!current) return;
  const bool applying = info.flags & XK_REPLAY_APPLY;
  const xkDynReplayApply apply = forwards ? info.forward : info.backward;
  // Without a decoder the event holds the plain value. The hook runs before the write so that it
  // can still compare the current value with the new one.
  if (!info.decode) {
    if (applying && apply) apply(t.handle, t.row, current, data);
    xk_DynAttr_Set(t.handle, t.row, data, false, 0, nullptr);
    return;
  }
  if (!applying || !apply) {
    // Decoding goes straight into the object's record, so the row only has to be marked as
    // written.
    info.decode(t.handle, current, data, size, info.encodedSize);
    xk_DynAttr_Touch(t.handle, t.row, 0, nullptr);
    return;
  }
  // The scratch block is two values long: for a size of 64, the value to restore takes bytes 0 to
  // 63 and the neighbouring event's takes 64 to 127.
  uint8_t* first = info.scratch;
  uint8_t* second = info.scratch + size;
  info.decode(t.handle, first, data, size, info.encodedSize);
  if (other) info.decode(t.handle, second, other, size, info.encodedSize);
  // Must come before the write below, because `current` points at the live value that the write
  // replaces.
  apply(t.handle, t.row, other ? second : (forwards ? current : nullptr), first);
  xk_DynAttr_Set(t.handle, t.row, first, false, 0, nullptr);
}

}  // namespace

int xk_DynAttr_CreateReplayInfo(xkDynAttribute* descriptor) {
  if (!descriptor) return DYN_ERR_REPLAY_INFO;
  xkARType* type = xk_ActionReplay_RegisterEventType("XKD", XK_ATTR_REPLAY_BYTES, nullptr, xk_DynAttr_PlayForward,
                                                     kReplayOptions, kReplayKind, xk_DynAttr_PlayBackward);
  if (!type) return DYN_ERR_REPLAY_INFO;
  // Info and scratch share one block, so a single free returns both. The encoder also writes to
  // the scratch, so XK_ATTR_REPLAY_BYTES must not exceed twice the row's size.
  auto* info = static_cast<xkDynReplayInfo*>(xk_Mem_Alloc(sizeof(xkDynReplayInfo) + 2 * descriptor->size, MEM_ZERO));
  if (!info) return DYN_ERR_REPLAY_INFO;
  info->encodedSize = XK_ATTR_REPLAY_BYTES;
  info->type = type;
  info->encode = xk_DynPose_Encode;
  info->decode = xk_DynPose_Decode;
  info->forward = xk_DynPose_ApplyVelocities;
  info->backward = xk_DynPose_ApplyVelocities;
  info->flags = XK_REPLAY_APPLY;
  info->scratch = reinterpret_cast<uint8_t*>(info + 1);
  // The old info is dropped only once the new one is complete, so a failure above leaves the
  // descriptor as it was.
  xk_DynAttr_FreeReplayInfo(descriptor);
  descriptor->replay = info;
  return 0;
}

void xk_DynAttr_FreeReplayInfo(xkDynAttribute* descriptor) {
  xk_Mem_FreeIfSet(descriptor->replay);
  descriptor->replay = nullptr;
}

// `element` must not be null and `row` must lie within the table. The write goes unrecorded,
// without an error, when the row has no replay info, a replay is playing or the slot table is
// full.
void xk_DynAttr_RecordWrite(xkDynElement* element, int row, const void* value) {
  const xkDynAttribute* d = element->cls->root->attributes[row];
  const xkDynReplayInfo* info = d ? d->replay : nullptr;
  if (!info || xk_ActionReplay_IsPlaying()) return;
  const uint32_t reference = xk_DynAttr_MakeRef(element->handle, row);
  if (reference == XK_ATTR_NO_REF) return;
  const void* data = value;
  if (info->encode) {
    // The destination's size comes first, so the two sizes stand in the opposite order to the
    // decode calls.
    info->encode(element->handle, info->scratch, value, info->encodedSize, static_cast<int>(d->size));
    data = info->scratch;
  }
  xk_ActionReplay_RecordEvent(info->type, AsLumpWord(reference), data);
}

void xk_DynElement_RecordAll(xkDynHandle handle) {
  xkDynElement* e = xk_DynElement_Of(handle);
  if (!e || xk_ActionReplay_IsPlaying()) return;
  // A class without attributes has firstRow -1, which ends the loop at once.
  for (int row = e->cls->firstRow; row >= 0 && row <= e->cls->lastRow; ++row) {
    if (void* value = xk_DynAttr_Find(e->cls, handle, row)) xk_DynAttr_RecordWrite(e, row, value);
  }
}

void xk_DynElement_StartRecording(xkDynHandle handle) {
  xkDynElement* e = xk_DynElement_Of(handle);
  if (!e) return;
  // The first start records every row, giving playback a value to begin from; a repeated start
  // records nothing more. During playback the flag is set without that snapshot.
  if (!(e->flags & XK_ELEMENT_RECORDING)) xk_DynElement_RecordAll(handle);
  e->flags |= XK_ELEMENT_RECORDING;
}

void xk_DynElement_StopRecording(xkDynHandle handle) {
  if (xkDynElement* e = xk_DynElement_Of(handle)) e->flags &= static_cast<uint8_t>(~XK_ELEMENT_RECORDING);
}

// Takes a full snapshot, not just the rows that changed, and only between start and stop.
void xk_DynElement_RecordIfRecording(xkDynHandle handle) {
  const xkDynElement* e = xk_DynElement_Of(handle);
  if (e && (e->flags & XK_ELEMENT_RECORDING)) xk_DynElement_RecordAll(handle);
}

// No neighbouring event is passed on, so the apply hook gets the row's current value to compare
// with.
void xk_DynAttr_PlayForward(xkARType*, const void* data, const void*, Lump* reference, int) {
  Play(reference, data, nullptr, true);
}

// `earlier` may be null, in which case the apply hook gets null as well when the row has a
// decoder.
void xk_DynAttr_PlayBackward(xkARType*, const void* data, const void* earlier, const void*, Lump* reference, int) {
  Play(reference, data, earlier, false);
}

}  // namespace XK
