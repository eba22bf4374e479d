#pragma once
// Object attributes: numbered fields of an engine object's own record that the dynamics layer
// and its behaviours read and write without knowing the record's layout. An object carries one
// element, reached through a handle (the address of the object's element pointer field); its
// class describes each attribute (row 0 to 31) by its value size and a chain of up to six
// offsets from the handle (every offset but the last leads through a pointer). A row with an
// on-set callback is controllable: its writes keep a value record (control mode, source,
// controller), may be locked, and release their controller when control ends; any other row is
// a plain copy.
//
// Every change of rows is reported to the change subscriptions of the element and then of its
// class: each live subscription whose source rows meet the change touches its target rows (on
// the element itself or on the element of the handle it names). An attribute with replay info
// is recorded into the action replay while its element records, and played back through the
// same write.
//
// Bounds: XK_ATTR_ROWS rows per class tree, XK_ATTR_CHAIN offsets, XK_ATTR_SLOTS handles in the
// slot table (a full table makes no reference: XK_ATTR_NO_REF), XK_ATTR_SUBSCRIPTION_SETS sets.
// Main thread.

#include <cstdint>

struct xkARType;

namespace XK {

class Lump;

inline constexpr int XK_ATTR_ROWS = 32;
inline constexpr int XK_ATTR_CHAIN = 6;
inline constexpr int XK_ATTR_SLOTS = 8192;
inline constexpr uint32_t XK_ATTR_NO_REF = 0xFFFFFFFFu;
inline constexpr int XK_ATTR_METAS = 4;
inline constexpr int XK_ATTR_SUBSCRIPTION_SETS = 9;
// The encoded size of a recorded value.
inline constexpr int XK_ATTR_REPLAY_BYTES = 16;

enum : int {
  DYN_ERR_HAS_ELEMENT = 201,
  DYN_ERR_ELEMENT_MEMORY = 204,
  DYN_ERR_CHAIN = 205,
  DYN_ERR_WRITE = 207,
  DYN_ERR_WATCHER = 209,
  DYN_ERR_DEAD = 211,
  DYN_ERR_LOCKED = 217,
  DYN_ERR_REPLAY_INFO = 227,
};

// Element flags.
inline constexpr uint8_t XK_ELEMENT_DEAD = 0x1;
inline constexpr uint8_t XK_ELEMENT_RECORDING = 0x2;

using xkDynHandle = void**;
struct xkDynClass;
struct xkDynWatcher;
struct xkDynController;

using xkDynClassHook = void (*)(xkDynHandle handle, xkDynClass* cls);
using xkDynElementHook = void (*)(xkDynHandle handle);
using xkDynOnSet = void (*)(xkDynClass* cls, int row, xkDynHandle handle, int size, void* value, int unused);
using xkDynWatcherCallback = void (*)(xkDynHandle handle, xkDynWatcher* watcher, uint32_t bits, uint32_t controlBits,
                                     xkDynController* controller);
using xkDynControllerRelease = void (*)(xkDynHandle handle, int row, xkDynHandle source, uint32_t value,
                                        xkDynController* controller);
// Replay callbacks: encode a value into `data` (capacity bytes), decode `data` into a value, and
// apply a played-back value (`other` the neighbouring value or null) before it is written.
using xkDynReplayEncode = void (*)(xkDynHandle handle, void* data, const void* value, int capacity, int size);
using xkDynReplayDecode = void (*)(xkDynHandle handle, void* value, const void* data, int size, int capacity);
using xkDynReplayApply = void (*)(xkDynHandle handle, int row, const void* other, const void* value);

// Replay info flags.
inline constexpr uint32_t XK_REPLAY_APPLY = 0x1;  // the apply callbacks are in use

struct xkDynReplayInfo {
  uint16_t encodedSize;
  ::xkARType* type;
  xkDynReplayEncode encode;
  xkDynReplayDecode decode;
  xkDynReplayApply forward;
  xkDynReplayApply backward;
  uint32_t flags;
  uint8_t* scratch;  // twice the value size, in the same block as the info
};

struct xkDynClassMeta {
  xkDynClassHook create;
  xkDynClassHook destroy;
  xkDynClassMeta* next;
};

struct xkDynAttribute {
  uint16_t type;
  uint16_t chainLength;
  uint32_t size;
  int16_t offsets[XK_ATTR_CHAIN];
  xkDynOnSet onSet;
  xkDynReplayInfo* replay;  // null unless the attribute is recorded
};

// A change subscription: a change of any of sourceMask's rows touches the rows of targetMask on
// the target (null: the element that changed). It sits in the list of its source (an element or
// a class) and, with a target, in the target element's list of subscriptions naming it.
struct xkDynSubscription {
  xkDynHandle target;
  uint32_t sourceMask;
  uint32_t targetMask;
  uint32_t value;
  uint8_t disabled;
  xkDynSubscription* next;
  xkDynSubscription** previous;
  xkDynSubscription* nextOfTarget;
  xkDynSubscription** previousOfTarget;
};

// A subscription set: entries naming a class and a subscription of it.
struct xkDynSubscriptionSetEntry {
  struct xkDynClass* cls;
  xkDynSubscription* subscription;
  xkDynSubscriptionSetEntry* next;
};
struct xkDynSubscriptionSet {
  xkDynSubscriptionSetEntry* entries;
};

struct xkDynWatcher {
  uint32_t mask;
  xkDynWatcherCallback callback;
  xkDynWatcher* next;
  xkDynClass* cls;
};

struct xkDynController {
  xkDynControllerRelease release;
};

struct xkDynAttrValue {
  uint8_t controlMode;
  xkDynHandle source;
  uint32_t value;
  xkDynController* controller;
};

struct xkDynElement;

struct xkDynClass {
  xkDynClassMeta* meta;
  xkDynElementHook init;
  xkDynElementHook release;
  xkDynClass* root;
  xkDynClass* parent;
  xkDynClass* firstChild;
  xkDynClass* next;
  xkDynClass** previous;
  int16_t firstRow, lastRow;  // -1 without attributes
  xkDynWatcher* watchers;
  uint32_t rowMask;
  uint32_t controllableMask;
  xkDynAttribute* attributes[XK_ATTR_ROWS];  // the root's table serves its whole tree
  xkDynElement* elements;
  xkDynSubscription* subscriptions;
};

struct xkDynElement {
  xkDynHandle handle;
  xkDynClass* cls;
  uint8_t flags;
  uint32_t setMask;
  uint32_t controlMask;
  uint32_t controllableMask;
  xkDynAttrValue* values[XK_ATTR_ROWS];
  xkDynElement* next;
  xkDynElement** previous;
  uint32_t lockMask;
  void* links;
  xkDynSubscription* subscriptions;  // walked on every change of the element
  xkDynSubscription* targetedBy;     // subscriptions elsewhere that name this element
};

// The element, value, subscription, subscription set and set entry pools; 14 when one cannot be
// made.
int xk_DynAttr_InitPools();
// Four class metas, four root classes (the first is the lump class) and the subscription sets;
// 14 without memory.
int xk_DynAttr_Initialise();
// Destroys every element still alive (its links and subscriptions with it, its owner's pointer
// cleared), so that no owner is left holding an element when the pools go.
void xk_DynAttr_DestroyElements();
// Frees the subscription sets, every class (with its descendants) and meta made, then the pools.
void xk_DynAttr_Shutdown();
// The lump class (the first root class), null before xk_DynAttr_Initialise.
xkDynClass* xk_DynAttr_LumpClass();
xkDynClassMeta* xk_DynAttr_Meta(int index);
xkDynSubscriptionSet* xk_DynAttr_SubscriptionSet(int index);

xkDynClassMeta* xk_DynClassMeta_Create();
// A class below `parent` (null: a new root class, linked into the list of roots).
xkDynClass* xk_DynClass_Create(xkDynClassMeta* meta, xkDynClass* parent);
xkDynClass* xk_DynClass_CreateRoot(xkDynClassMeta* meta);
// Registers an attribute: its row, -1 when all rows are taken or memory fails, DYN_ERR_CHAIN
// beyond XK_ATTR_CHAIN offsets. typeAndSize is type << 24 | size in bytes.
int xk_DynAttr_Register(xkDynClass* cls, uint32_t typeAndSize, xkDynOnSet onSet, int chainLength,
                        const int16_t* offsets);

int xk_DynElement_Create(xkDynClass* cls, xkDynHandle handle);
void xk_DynElement_Destroy(xkDynHandle handle);
xkDynElement* xk_DynElement_Of(xkDynHandle handle);
// 0 no element, 1 alive, 2 dead.
int xk_DynElement_State(xkDynHandle handle);
xkDynClass* xk_DynElement_Class(xkDynHandle handle);
xkDynClassMeta* xk_DynElement_Meta(xkDynHandle handle);
void** xk_DynElement_Links(xkDynHandle handle);
inline uint32_t xk_DynAttr_Mask(int row) { return 1u << row; }

void* xk_DynAttr_Find(const xkDynClass* cls, xkDynHandle handle, int row);
void* xk_DynAttr_Address(xkDynHandle handle, int* size, int row);
void xk_DynAttr_Read(xkDynHandle handle, int row, void* buffer);
void xk_DynAttr_Write(xkDynHandle handle, int row, const void* buffer);
float xk_DynAttr_GetFloat(int row, xkDynHandle handle);
// A write (see the header's note); 0, DYN_ERR_LOCKED or DYN_ERR_DEAD.
int xk_DynAttr_Set(xkDynHandle handle, int row, const void* source, bool controlMode, uint32_t value,
                   xkDynController* controller);
// Writes the row of `source` with its present value; DYN_ERR_WRITE when the write fails.
int xk_DynAttr_SetChecked(xkDynHandle source, int row);
// Marks a controlled row written without copying its value.
int xk_DynAttr_Touch(xkDynHandle handle, int row, uint32_t value, xkDynController* controller);
// Ends the control of the rows of `mask`: controllers' releases, then the class tree's
// watchers; 0 or DYN_ERR_DEAD.
int xk_DynAttr_Release(xkDynHandle handle, uint32_t mask);
// slot << 8 | row; XK_ATTR_NO_REF when the slot table is full.
uint32_t xk_DynAttr_MakeRef(xkDynHandle handle, int row);
// True when the reference's slot is empty.
bool xk_DynAttr_DecodeRef(uint32_t reference, int* row, xkDynHandle* handle);
// False when the slot is empty or its handle's element has been destroyed since (the holder may
// be gone: its handle must not be followed).
bool xk_DynAttr_RefLive(uint32_t reference);
// Every live element of the class and its descendants reports a change of the row.
void xk_DynClass_NotifyRow(xkDynClass* cls, int row);
xkDynWatcher* xk_DynClass_AddWatcher(xkDynClass* cls, uint32_t mask, xkDynWatcherCallback callback);
int xk_DynClass_RemoveWatcher(xkDynWatcher* watcher);

// ---- Change subscriptions (attr_subscriptions.cpp)

// A subscription from the pool on the element of `source` (target null: the element itself);
// null without memory or element.
xkDynSubscription* xk_DynElement_Subscribe(xkDynHandle source, xkDynHandle target, uint32_t sourceMask,
                                           uint32_t targetMask, uint32_t value);
// The same on a class: every element of the class reports its changes to it.
xkDynSubscription* xk_DynClass_Subscribe(xkDynClass* cls, xkDynHandle target, uint32_t sourceMask,
                                         uint32_t targetMask, uint32_t value);
void xk_DynSubscription_Free(xkDynSubscription* subscription);
// Reports a change of `rows` of the element: the element's subscriptions, then its class's.
void xk_DynElement_ReportChange(xkDynElement* element, uint32_t rows);
// An entry naming (class, subscription) at the head of set `index`; null without memory or for a
// bad index.
xkDynSubscriptionSetEntry* xk_DynSubscriptionSet_Add(int index, xkDynClass* cls, xkDynSubscription* subscription);
// Frees the element's subscriptions on both of its lists.
void xk_DynElement_FreeSubscriptions(xkDynElement* element);
// Frees the class's subscriptions and the set entries that name it.
void xk_DynClass_FreeSubscriptions(xkDynClass* cls);
int xk_DynSubscription_InitPools();
void xk_DynSubscription_Shutdown();

// ---- Recording and playback through the action replay (attr_replay.cpp)

// Registers an "XKD" replay event type for the descriptor and gives it the pose record's replay
// info (encoder, decoder, velocity-from-poses apply callbacks); DYN_ERR_REPLAY_INFO when the
// replay is off or memory runs out.
int xk_DynAttr_CreateReplayInfo(xkDynAttribute* descriptor);
void xk_DynAttr_FreeReplayInfo(xkDynAttribute* descriptor);
// Records one write of the row's value (nothing while playing back or without replay info).
void xk_DynAttr_RecordWrite(xkDynElement* element, int row, const void* value);
// Takes a snapshot when the element was not recording, then sets its recording flag.
void xk_DynElement_StartRecording(xkDynHandle handle);
void xk_DynElement_StopRecording(xkDynHandle handle);
// A snapshot when the element records.
void xk_DynElement_RecordIfRecording(xkDynHandle handle);
// A snapshot: every recorded row of the element's class (nothing while playing back).
void xk_DynElement_RecordAll(xkDynHandle handle);
// The playback callbacks of the "XKD" types: one event forwards; backwards the earlier event and
// the one before it (or null).
void xk_DynAttr_PlayForward(::xkARType* type, const void* data, const void* earlier, Lump* reference,
                            int direction);
void xk_DynAttr_PlayBackward(::xkARType* type, const void* data, const void* earlier, const void* evenEarlier,
                             Lump* reference, int direction);

}  // namespace XK
