/*
 * Builds the trigger and behaviour types into two tables indexed by enum value, and polls links
 * through them. A poll runs a type's links: the trigger's test decides whether a link fires, and
 * the behaviour's update then makes a deferred call or writes a waveform value into an attribute.
 * Start-up must succeed before the types are used, and shut-down destroys the links along with the
 * types.
 */
#include "engine/physics/dynamics/behaviours.h"

#include <cstring>
#include <type_traits>

#include "engine/foundation/core/error.h"
#include "engine/foundation/core/memory.h"
#include "engine/foundation/time/clock.h"
#include "engine/physics/dynamics/lump_attrs.h"
#include "engine/scene/lump.h"

namespace XK {

namespace {

// The type without a twin, 3, shifts the numbering: 0 to 2 map to index + 9, 4 to 8 to index + 8.
// A -1 means no twin.
constexpr int kTwinOf[XK_TRIGGER_TYPE_COUNT] = {9, 10, 11, -1, 12, 13, 14, 15, 16, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
constexpr float kCatchUpPeriods = 5.0f;

xkAttrTriggerType* g_triggers[XK_TRIGGER_TYPE_COUNT] = {};
xkAttrBehaviourType* g_behaviours[XK_BEHAVIOUR_TYPE_COUNT] = {};

// The activity test beyond a plain trigger's value: an element of the lump class counts only
// while its lump is shown; any other holder always.
bool HolderActive(xkDynHandle holder) {
  const xkDynClass* cls = xk_DynElement_Class(holder);
  if (!cls || cls != xk_DynAttr_LumpClass()) return true;
  return (xk_Lump_OfElementHandle(holder)->flags & XK_LUMP_FLAG_ACTIVE) != 0;
}

void PlainEnter(xkDynHandle, xkAttrBehaviourType*, xkAttrTriggerType*, int first, void* data) {
  *static_cast<uint32_t*>(data) = static_cast<uint32_t>(first);
}
bool PlainTest(xkDynHandle holder, xkAttrBehaviourType*, xkAttrTriggerType*, void* data) {
  // Data of four bytes arrives as the word itself in place of a pointer, so it is converted and
  // must not be dereferenced. A non-zero word fires whatever the holder's state.
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(data)) != 0 || HolderActive(holder);
}
bool PeriodicTest(xkDynHandle holder, xkAttrBehaviourType*, xkAttrTriggerType*, void* data) {
  // This data is larger than four bytes, so here the argument is a real pointer and the next time
  // can be updated through it.
  auto* p = static_cast<xkPeriodicTrigger*>(data);
  return xk_Behaviours_PeriodicDue(p, static_cast<float>(xk_Time_GameMs()) * 0.001f, HolderActive(holder));
}

struct RowWave {
  int32_t row;
  xkWaveform wave;
  float previous;
  uint8_t first;
};

void RowWaveEnter(xkDynHandle, xkAttrBehaviourType*, xkAttrTriggerType*, const void* parameters, void* data) {
  const auto* p = static_cast<const xkRowWaveParameters*>(parameters);
  auto* d = static_cast<RowWave*>(data);
  d->row = p->row;
  // The description is converted once, when the link is made; it must not be null.
  d->wave = xk_Waveform_FromDesc(*p->wave);
  d->first = 1;
}

// Writes the waveform's value into the holder's attribute as T (integers truncated toward zero).
template <typename T>
bool SetScalar(xkDynHandle holder, xkAttrBehaviourType*, xkAttrTriggerType*, void* data) {
  auto* d = static_cast<RowWave*>(data);
  const xkDynElement* e = xk_DynElement_Of(holder);
  void* address = e ? xk_DynAttr_Find(e->cls, holder, d->row) : nullptr;
  // Without an element or such a row nothing is written, and the link stays for later polls.
  if (!address) return false;
  const float value = xk_Waveform_EvaluateNow(d->wave);
  T stored;
  if constexpr (std::is_floating_point_v<T>) stored = value;
  else stored = static_cast<T>(static_cast<int32_t>(value));
  std::memcpy(address, &stored, sizeof stored);
  // The value is already in place; this call with the attribute's own address is what lets
  // recording and notification happen.
  xk_DynAttr_Set(holder, d->row, address, false, 0, nullptr);
  return false;
}

void CallEnter(xkDynHandle, xkAttrBehaviourType*, xkAttrTriggerType*, const void* parameters, void* data) {
  std::memcpy(data, &parameters, sizeof parameters);
}
bool CallUpdate(xkDynHandle holder, xkAttrBehaviourType*, xkAttrTriggerType* trigger, void* data) {
  // The data word is the function pointer; the call's own result decides whether the link ends.
  return reinterpret_cast<xkDeferredCall>(data)(holder, trigger);
}

}  // namespace

bool xk_Behaviours_PeriodicDue(xkPeriodicTrigger* data, float t, bool active) {
  const float period = data->period;
  // A zero period skips the timing, leaving only the activity test.
  if (period > 0.0f) {
    if (data->next == 0.0f) {
      data->next = t + period;
    } else {
      const float late = t - data->next;
      if (late < period) return false;
      // Normally advances by one period, so missed firings are made up on later polls. With period
      // 1 and next 10, t = 12.5 gives next 11, and the following poll is due at once; t = 20 is 10
      // periods late, so next becomes 15 and the older backlog is dropped.
      data->next = late / period > kCatchUpPeriods ? t - kCatchUpPeriods * period : data->next + period;
    }
  }
  // The time has already advanced, so a firing that falls due while the holder is inactive is used
  // up, not postponed.
  return data->always || active;
}

int xk_Behaviours_Initialise() {
  const xkAttrTriggerCallbacks plain = {PlainEnter, nullptr, PlainTest};
  const xkAttrTriggerCallbacks periodic = {nullptr, nullptr, PeriodicTest};
  for (int i = 0; i < XK_TRIGGER_TYPE_COUNT; ++i) {
    const bool isPeriodic = i >= XK_TRIGGER_PERIODIC_FIRST && i < XK_TRIGGER_CONTACT_SUMMARY;
    g_triggers[i] = isPeriodic ? xk_AttrLink_MakeTriggerType(&periodic, sizeof(xkPeriodicTrigger))
                               : xk_AttrLink_MakeTriggerType(&plain, sizeof(uint32_t));
    // Types made so far stay in the tables after a failure; shut-down skips null entries and can
    // release them.
    if (!g_triggers[i]) return ERR_OUT_OF_MEMORY;
  }
  const xkAttrBehaviourCallbacks call = {CallEnter, nullptr, CallUpdate};
  g_behaviours[XK_BEHAVIOUR_DEFERRED_CALL] = xk_AttrLink_MakeBehaviourType(&call, 4);
  // Position is the behaviour kind, so the order must follow the enum; the deferred call at 0 is
  // built separately above.
  const xkAttrRun updates[XK_BEHAVIOUR_TYPE_COUNT] = {nullptr,         SetScalar<float>,   SetScalar<int32_t>,
                                                      SetScalar<int32_t>, SetScalar<int32_t>, SetScalar<int16_t>,
                                                      SetScalar<int16_t>, SetScalar<int8_t>,  SetScalar<int8_t>};
  for (int kind = XK_BEHAVIOUR_SET_FLOAT; kind < XK_BEHAVIOUR_TYPE_COUNT; ++kind) {
    const xkAttrBehaviourCallbacks scalar = {RowWaveEnter, nullptr, updates[kind]};
    g_behaviours[kind] = xk_AttrLink_MakeBehaviourType(&scalar, sizeof(RowWave));
  }
  for (const xkAttrBehaviourType* b : g_behaviours)
    if (!b) return ERR_OUT_OF_MEMORY;
  return 0;
}

void xk_Behaviours_Shutdown() {
  // Triggers go first: their lists lead to the links, which are destroyed while the behaviour
  // types they use still exist. The list head is read again each time, so destroying a link must
  // take it off the list.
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
}

xkAttrTriggerType* xk_Behaviours_Trigger(int index) {
  return index >= 0 && index < XK_TRIGGER_TYPE_COUNT ? g_triggers[index] : nullptr;
}
xkAttrBehaviourType* xk_Behaviours_Type(int kind) {
  return kind >= 0 && kind < XK_BEHAVIOUR_TYPE_COUNT ? g_behaviours[kind] : nullptr;
}

void xk_Behaviours_Poll(int trigger) {
  if (xkAttrTriggerType* t = xk_Behaviours_Trigger(trigger)) xk_AttrLink_UpdateList(t);
  // Polling 4 runs type 4 and then 12; polling 12 itself runs only 12. An index outside the table
  // does nothing.
  if (trigger >= 0 && trigger < XK_TRIGGER_TYPE_COUNT && kTwinOf[trigger] >= 0)
    if (xkAttrTriggerType* twin = xk_Behaviours_Trigger(kTwinOf[trigger])) xk_AttrLink_UpdateList(twin);
}

}  // namespace XK
