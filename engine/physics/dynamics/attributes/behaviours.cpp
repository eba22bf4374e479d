/*
 * Builds the tables of trigger types, behaviour types and ready-made pairings, and polls the
 * triggers. Initialise makes the types first and the pairings last, because pairings point into
 * both other tables. Polling a trigger updates the links on its list and then those of its twin,
 * if it has one. Trigger tests decide whether a link is due, from a stored value, the holder's
 * visibility or a period. Shutdown destroys the links before the types they use and leaves the
 * tables empty.
 */
#include "engine/physics/dynamics/attributes/behaviours.h"

#include <cstring>

#include "engine/foundation/core/error.h"
#include "engine/foundation/core/memory.h"
#include "engine/physics/dynamics/attributes/behaviours_local.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/attributes/lump_attrs.h"
#include "engine/scene/lump.h"

namespace XK {

namespace {

// Maps a trigger index to a second one polled right after it, or -1 for none: 0 leads to 9 and 4
// to 12, while 3 has no twin.
constexpr int kTwinOf[XK_TRIGGER_TYPE_COUNT] = {9, 10, 11, -1, 12, 13, 14, 15, 16, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
// The most periods of backlog a periodic trigger keeps after a long gap.
constexpr float kCatchUpPeriods = 5.0f;

xkAttrTriggerType* g_triggers[XK_TRIGGER_TYPE_COUNT] = {};
xkAttrBehaviourType* g_behaviours[XK_BEHAVIOUR_TYPE_COUNT] = {};
xkAttrSetEntry g_pairings[XK_BEHAVIOUR_PAIRINGS] = {};

// The lump flags that make a lump active for the triggers: inside or crossing the view.
constexpr uint32_t kActiveLumpFlags = XK_LUMP_FLAG_INSIDE | XK_LUMP_FLAG_CROSSING;

// The activity test beyond a trigger's value: an element of the lump class's kind counts only
// while its lump is in view; any other holder always.
bool HolderActive(xkDynHandle holder) {
  const xkDynClass* cls = xk_DynElement_Class(holder);
  const xkDynClass* lumps = xk_DynAttr_LumpClass();
  // Lacking either class, or with a different meta, the holder is not treated as a lump element
  // and counts as active.
  if (!cls || !lumps || cls->meta != lumps->meta) return true;
  return (xk_Lump_OfElementHandle(holder)->flags & kActiveLumpFlags) != 0;
}

// During enter, data points to the link's storage; in PlainTest the stored word itself arrives in
// place of the pointer.
void PlainEnter(xkDynHandle, xkAttrBehaviourType*, xkAttrTriggerType*, int first, void* data) {
  *static_cast<uint32_t*>(data) = static_cast<uint32_t>(first);
}
// A nonzero value passes at once; only a zero value makes the result depend on the holder being
// active.
bool PlainTest(xkDynHandle holder, xkAttrBehaviourType*, xkAttrTriggerType*, void* data) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(data)) != 0 || HolderActive(holder);
}
// Activity is worked out before the timing test and passed in, so the period keeps advancing while
// the holder is out of view.
bool PeriodicTest(xkDynHandle holder, xkAttrBehaviourType*, xkAttrTriggerType*, void* data) {
  return xk_Behaviours_PeriodicDue(static_cast<xkPeriodicTrigger*>(data), xk_Waveform_Now(), HolderActive(holder));
}

// The contact-summary trigger turns its lump's contact summaries on for as long as the link
// lives, and gives back whatever flags were set when it began.
struct SummaryTrigger {
  uint32_t value;
  uint32_t savedFlags;
};
void SummaryEnter(xkDynHandle holder, xkAttrBehaviourType*, xkAttrTriggerType*, int first, void* data) {
  auto* d = static_cast<SummaryTrigger*>(data);
  d->value = static_cast<uint32_t>(first);
  // A holder without an object still gets its value stored, so the trigger's test works without
  // any flags to change.
  const xkDynObject* body = xk_Behaviours_HolderObject(holder);
  if (!body) return;
  d->savedFlags = body->mechanicsFlags;
  xk_DynObject_SetMechanicsFlags(xk_Lump_OfElementHandle(holder), body->mechanicsFlags | XK_MECH_SUMMARISE);
}
void SummaryLeave(xkDynHandle holder, xkAttrBehaviourType*, xkAttrTriggerType*, void* data) {
  const auto* d = static_cast<const SummaryTrigger*>(data);
  if (const xkDynObject* body = xk_Behaviours_HolderObject(holder))
    xk_DynObject_SetMechanicsFlags(xk_Lump_OfElementHandle(holder),
                                   (body->mechanicsFlags | d->savedFlags) & ~XK_MECH_SUMMARISE);
}
bool SummaryTest(xkDynHandle holder, xkAttrBehaviourType*, xkAttrTriggerType*, void* data) {
  return static_cast<const SummaryTrigger*>(data)->value != 0 || HolderActive(holder);
}

void CallEnter(xkDynHandle, xkAttrBehaviourType*, xkAttrTriggerType*, const void* parameters, void* data) {
  std::memcpy(data, &parameters, sizeof parameters);
}
bool CallUpdate(xkDynHandle holder, xkAttrBehaviourType*, xkAttrTriggerType* trigger, void* data) {
  return reinterpret_cast<xkDeferredCall>(data)(holder, trigger);
}

// Fills the table from index 0 upwards and stops at the first failure. Shutdown relies on that
// order: an empty slot 0 means no type was made.
int MakeTriggers() {
  const xkAttrTriggerCallbacks plain = {PlainEnter, nullptr, PlainTest};
  const xkAttrTriggerCallbacks periodic = {nullptr, nullptr, PeriodicTest};
  const xkAttrTriggerCallbacks summary = {SummaryEnter, SummaryLeave, SummaryTest};
  for (int i = 0; i < XK_TRIGGER_TYPE_COUNT; ++i) {
    if (i == XK_TRIGGER_CONTACT_SUMMARY)
      g_triggers[i] = xk_AttrLink_MakeTriggerType(&summary, sizeof(SummaryTrigger));
    else if (i >= XK_TRIGGER_PERIODIC_FIRST && i < XK_TRIGGER_CONTACT_SUMMARY)
      g_triggers[i] = xk_AttrLink_MakeTriggerType(&periodic, sizeof(xkPeriodicTrigger));
    else
      g_triggers[i] = xk_AttrLink_MakeTriggerType(&plain, sizeof(uint32_t));
    if (!g_triggers[i]) return ERR_OUT_OF_MEMORY;
  }
  return 0;
}

// The deferred call belongs to no group, so it is made separately. The rest are stored by their
// own kind, which makes the order of groups and rows irrelevant.
int MakeBehaviours() {
  const xkAttrBehaviourCallbacks call = {CallEnter, nullptr, CallUpdate};
  g_behaviours[XK_BEHAVIOUR_DEFERRED_CALL] = xk_AttrLink_MakeBehaviourType(&call, sizeof(uint32_t));
  if (!g_behaviours[XK_BEHAVIOUR_DEFERRED_CALL]) return ERR_OUT_OF_MEMORY;
  using Group = std::span<const xkBehaviourSpec> (*)();
  for (Group group : {xk_Behaviours_MotionGroup, xk_Behaviours_LumpGroup, xk_Behaviours_AttributeGroup,
                      xk_Behaviours_TextureGroup, xk_Behaviours_2DGroup, xk_Behaviours_VectorGroup,
                      xk_Behaviours_2DVectorGroup, xk_Behaviours_ScalarGroup}) {
    for (const xkBehaviourSpec& spec : group()) {
      g_behaviours[spec.kind] = xk_AttrLink_MakeBehaviourType(&spec.callbacks, spec.dataSize);
      if (!g_behaviours[spec.kind]) return ERR_OUT_OF_MEMORY;
    }
  }
  return 0;
}

bool CopiesRows(int kind) { return kind == XK_BEHAVIOUR_LUMP_COPY_ROWS || kind == XK_BEHAVIOUR_ATTR_COPY_ROWS; }

// Writes two entries per kind, flag 0 then flag 1, so a kind's entry sits at 2 * (kind -
// XK_BEHAVIOUR_PAIRED_FIRST) + flag. Row copies are paired with the pre-update trigger, all others
// with the frame tick. Both type tables must be full by now, and XK_BEHAVIOUR_PAIRINGS must cover
// two entries for each paired kind.
void MakePairings() {
  int n = 0;
  for (int kind = XK_BEHAVIOUR_PAIRED_FIRST; kind < XK_BEHAVIOUR_TYPE_COUNT; ++kind) {
    xkAttrTriggerType* trigger = g_triggers[CopiesRows(kind) ? XK_TRIGGER_FRAME_PRE_UPDATE : XK_TRIGGER_FRAME_TICK];
    for (uint8_t flag : {0, 1}) g_pairings[n++] = xk_AttrLink_MakeSetEntry(g_behaviours[kind], trigger, flag);
  }
}

}  // namespace

bool xk_Behaviours_PeriodicDue(xkPeriodicTrigger* data, float t, bool active) {
  const float period = data->period;
  if (period > 0.0f) {
    // A next of 0 means the timer has not started. That first call sets it and is due at once,
    // subject to the activity test below.
    if (data->next == 0.0f) {
      data->next = t + period;
    } else {
      const float late = t - data->next;
      if (late < period) return false;
      // Normally moves on by one period, so small delays do not shift the schedule. After a long
      // gap the backlog is cut: with period 1, next 10 and t 20, the lateness of 10 exceeds 5, so
      // next becomes 15 rather than 11.
      data->next = late / period > kCatchUpPeriods ? t - kCatchUpPeriods * period : data->next + period;
    }
  }
  return data->always || active;
}

// A nonzero code is returned as soon as a step fails, with the types made so far left in the
// tables for Shutdown to release.
int xk_Behaviours_Initialise() {
  if (int code = MakeTriggers()) return code;
  if (int code = MakeBehaviours()) return code;
  MakePairings();
  return 0;
}

// Also handles a partly built set of types, and a second call returns at once because slot 0 is
// empty by then. Links go first, while the behaviour types still exist, since leave callbacks are
// handed their behaviour type. The link loop ends only because destroying a link takes it off the
// trigger's list.
void xk_Behaviours_Shutdown() {
  if (!g_triggers[0]) return;
  for (xkAttrTriggerType*& t : g_triggers) {
    if (!t) continue;
    while (t->links) xk_AttrLink_Destroy(t->links->link);
    if (t->pool) xk_Pool_Destroy(t->pool);
    xk_Mem_Free(t);
    t = nullptr;
  }
  for (xkAttrBehaviourType*& b : g_behaviours) {
    if (!b) continue;
    if (b->pool) xk_Pool_Destroy(b->pool);
    xk_Mem_Free(b);
    b = nullptr;
  }
  // The entries point to types that were just freed. Clearing them makes Pairing answer null.
  for (xkAttrSetEntry& entry : g_pairings) entry = {};
}

xkAttrTriggerType* xk_Behaviours_Trigger(int index) {
  return index >= 0 && index < XK_TRIGGER_TYPE_COUNT ? g_triggers[index] : nullptr;
}
xkAttrBehaviourType* xk_Behaviours_Type(int kind) {
  return kind >= 0 && kind < XK_BEHAVIOUR_TYPE_COUNT ? g_behaviours[kind] : nullptr;
}
// Answers null for an index out of range and also for an entry that is still empty, as before
// Initialise or after Shutdown.
const xkAttrSetEntry* xk_Behaviours_Pairing(int index) {
  return index >= 0 && index < XK_BEHAVIOUR_PAIRINGS && g_pairings[index].behaviour ? &g_pairings[index] : nullptr;
}

void xk_Behaviours_Poll(int trigger) {
  if (xkAttrTriggerType* t = xk_Behaviours_Trigger(trigger)) xk_AttrLink_UpdateList(t);
  // The range is tested again because kTwinOf is indexed directly; the lookup above guards only
  // its own table.
  if (trigger >= 0 && trigger < XK_TRIGGER_TYPE_COUNT && kTwinOf[trigger] >= 0)
    if (xkAttrTriggerType* twin = xk_Behaviours_Trigger(kTwinOf[trigger])) xk_AttrLink_UpdateList(twin);
}

}  // namespace XK
