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
// Bounds: XK_ATTR_ROWS rows per class tree, XK_ATTR_CHAIN offsets, XK_ATTR_SLOTS handles in the
// slot table (a full table makes no reference: XK_ATTR_NO_REF). Main thread.

#include <cstdint>

namespace XK {

inline constexpr int XK_ATTR_ROWS = 32;
inline constexpr int XK_ATTR_CHAIN = 6;
inline constexpr int XK_ATTR_SLOTS = 8192;
inline constexpr uint32_t XK_ATTR_NO_REF = 0xFFFFFFFFu;

enum : int {
  DYN_ERR_HAS_ELEMENT = 201,
  DYN_ERR_ELEMENT_MEMORY = 204,
  DYN_ERR_CHAIN = 205,
  DYN_ERR_WRITE = 207,
  DYN_ERR_WATCHER = 209,
  DYN_ERR_DEAD = 211,
  DYN_ERR_LOCKED = 217,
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
};

// The element and value pools; 14 when one cannot be made. The shut-down frees every class and
// meta made, then the pools.
int xk_DynAttr_InitPools();
void xk_DynAttr_Shutdown();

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

void* xk_DynAttr_Find(const xkDynClass* cls, xkDynHandle handle, int row);
void* xk_DynAttr_Address(xkDynHandle handle, int* size, int row);
void xk_DynAttr_Read(xkDynHandle handle, int row, void* buffer);
void xk_DynAttr_Write(xkDynHandle handle, int row, const void* buffer);
float xk_DynAttr_GetFloat(int row, xkDynHandle handle);
// A write (see the header's note); 0, DYN_ERR_LOCKED or DYN_ERR_DEAD.
int xk_DynAttr_Set(xkDynHandle handle, int row, const void* source, bool controlMode, uint32_t value,
                   xkDynController* controller);
// Marks a controlled row written without copying its value.
int xk_DynAttr_Touch(xkDynHandle handle, int row, uint32_t value, xkDynController* controller);
// Ends the control of the rows of `mask`: controllers' releases, then the class tree's
// watchers; 0 or DYN_ERR_DEAD.
int xk_DynAttr_Release(xkDynHandle handle, uint32_t mask);
// slot << 8 | row; XK_ATTR_NO_REF when the slot table is full.
uint32_t xk_DynAttr_MakeRef(xkDynHandle handle, int row);
// True when the reference's slot is empty.
bool xk_DynAttr_DecodeRef(uint32_t reference, int* row, xkDynHandle* handle);
// Every live element of the class and its descendants reports a change of the row to the
// class's watchers.
void xk_DynClass_NotifyRow(xkDynClass* cls, int row);
xkDynWatcher* xk_DynClass_AddWatcher(xkDynClass* cls, uint32_t mask, xkDynWatcherCallback callback);
int xk_DynClass_RemoveWatcher(xkDynWatcher* watcher);

}  // namespace XK
