/*
 * Finds, writes and releases an object's fields by row number. Registering a field stores its
 * descriptor in the root class's table and widens the row masks of the class and its descendants;
 * creating an element ties an object to a class. A write through xk_DynAttr_Set or
 * xk_DynAttr_Touch finds the address, records the value if the element is recording, and for a
 * controllable row goes through ControlledWrite, which keeps the value record and masks and
 * reports the change. xk_DynAttr_Release undoes that bookkeeping. Pools come first, then the
 * start-up classes, then elements.
 */
#include "engine/physics/dynamics/attributes/attributes.h"

#include <cstring>
#include <initializer_list>

#include "engine/foundation/core/error.h"
#include "engine/foundation/core/memory.h"
#include "engine/physics/dynamics/attributes/attr_links.h"
#include "engine/physics/substance.h"

namespace XK {

namespace {

constexpr unsigned kElementsPerBunch = 32, kElementBunches = 20;
constexpr unsigned kValuesPerBunch = 16, kValueBunches = 12;
constexpr unsigned kPairRecordsPerBunch = 32, kPairRecordBunches = 8;

int g_elementPool = 0;
int g_valuePool = 0;
// Kept ready for the substances' pair records, which nothing makes yet.
int g_pairRecordPool = 0;
// Open-addressed table of handles that were given a reference. A dying element does not empty its
// slot, so probe chains stay whole.
xkDynHandle g_slots[XK_ATTR_SLOTS] = {};
// Whether the handle of a slot has an element: a slot outlives its holder, whose memory may be
// gone, so a destroyed element marks its slot and a reference to it is never followed.
bool g_slotLive[XK_ATTR_SLOTS] = {};
xkDynClassMeta* g_metas = nullptr;
xkDynClass* g_roots = nullptr;
// The metas and root classes start-up makes; the first root is the lump class.
xkDynClassMeta* g_startMetas[XK_ATTR_METAS] = {};
xkDynClass* g_startRoots[XK_ATTR_METAS] = {};

template <typename T>
T* Zeroed() {
  return static_cast<T*>(xk_Mem_Alloc(sizeof(T), MEM_ZERO));
}

xkDynElement* ElementOf(xkDynHandle handle) { return handle ? static_cast<xkDynElement*>(*handle) : nullptr; }

const xkDynAttribute* Descriptor(const xkDynClass* cls, int row) {
  return cls && row >= 0 && row < XK_ATTR_ROWS ? cls->root->attributes[row] : nullptr;
}

bool Controllable(const xkDynElement& e, int row) {
  return ((e.cls->controllableMask | e.controllableMask) >> row) & 1u;
}

// The caller must have unlinked `cls` first, as nothing here does so. Descendants go before their
// parent, and only a root frees descriptors, because the whole tree shares its table.
void FreeClass(xkDynClass* cls) {
  while (cls->firstChild) {
    xkDynClass* child = cls->firstChild;
    cls->firstChild = child->next;
    FreeClass(child);
  }
  xk_DynClass_FreeSubscriptions(cls);
  while (cls->watchers) {
    xkDynWatcher* w = cls->watchers;
    cls->watchers = w->next;
    xk_Mem_Free(w);
  }
  if (!cls->parent) {
    for (xkDynAttribute*& a : cls->attributes) {
      if (a) xk_DynAttr_FreeReplayInfo(a);
      xk_Mem_FreeIfSet(a);
      a = nullptr;
    }
  }
  xk_Mem_Free(cls);
}

// Marks the row written on a controlled element: value record, masks and the report.
int ControlledWrite(xkDynElement& e, int row, const void* source, void* address, bool controlMode, uint32_t value,
                    xkDynController* controller) {
  if ((e.lockMask >> row) & 1u) return DYN_ERR_LOCKED;
  xkDynAttrValue*& record = e.values[row];
  if (!record) {
    record = static_cast<xkDynAttrValue*>(xk_Pool_Alloc(g_valuePool, MEM_ZERO));
    if (!record) return ERR_OUT_OF_MEMORY;
  }
  // A control-mode write over a row set by a plain write must first end the earlier state. The
  // release frees the record that `record` refers to, so -1 asks xk_DynAttr_Set to start over.
  // With row 2 set, setMask 4 becomes 0, and the second pass makes a new record and sets 4 in both
  // masks.
  if (controlMode && !record->controlMode && ((e.setMask >> row) & 1u)) {
    xk_DynAttr_Release(e.handle, 1u << row);
    return -1;
  }
  const xkDynAttribute* d = Descriptor(e.cls, row);
  // The callback runs before the copy, so with a separate source it still finds the old value at
  // `address`. The test is needed because an element's own controllableMask can open a row that
  // has no callback.
  if (d->onSet) d->onSet(e.cls, row, e.handle, static_cast<int>(d->size), address, 0);
  if (source && source != address) {
    std::memcpy(address, source, d->size);
  } else if (!source && controller) {
    // Only a write with a null source and a controller changes these fields; a write that copies a
    // value leaves them alone.
    record->source = e.handle;
    record->value = value;
    record->controller = controller;
  }
  record->controlMode = controlMode ? 1 : 0;
  e.setMask |= 1u << row;
  if (controlMode) e.controlMask |= 1u << row;
  else e.controlMask &= ~(1u << row);
  xk_DynElement_ReportChange(&e, 1u << row);
  return 0;
}

// The handle's slot, taking the first free one of its probe chain when `insert` is set; -1 when
// it has none (or the table is full).
int FindSlot(xkDynHandle handle, bool insert) {
  // Drops the low two bits and wraps the rest, which needs XK_ATTR_SLOTS to be a power of two:
  // handle 0x10008 gives 0x4002, then slot 2. A slot taken by another handle sends the probe to
  // the next one, and 8191 is followed by 0.
  uint32_t slot = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handle) >> 2) & (XK_ATTR_SLOTS - 1);
  for (int probes = 0; probes < XK_ATTR_SLOTS; ++probes, slot = (slot + 1) & (XK_ATTR_SLOTS - 1)) {
    if (g_slots[slot] == handle) return static_cast<int>(slot);
    if (!g_slots[slot]) {
      if (!insert) return -1;
      g_slots[slot] = handle;
      return static_cast<int>(slot);
    }
  }
  return -1;
}

void MarkSlot(xkDynHandle handle, bool live) {
  if (const int slot = FindSlot(handle, false); slot >= 0) g_slotLive[slot] = live;
}

void DestroyElementsOf(xkDynClass* cls) {
  while (cls->elements) xk_DynElement_Destroy(cls->elements->handle);
  for (xkDynClass* child = cls->firstChild; child; child = child->next) DestroyElementsOf(child);
}

}  // namespace

int xk_DynAttr_InitPools() {
  if (!g_elementPool) g_elementPool = xk_Pool_Create(sizeof(xkDynElement), kElementsPerBunch, kElementBunches);
  if (!g_valuePool) g_valuePool = xk_Pool_Create(sizeof(xkDynAttrValue), kValuesPerBunch, kValueBunches);
  if (!g_elementPool || !g_valuePool) return ERR_OUT_OF_MEMORY;
  if (int code = xk_DynSubscription_InitPools()) return code;
  if (!g_pairRecordPool) g_pairRecordPool = xk_Pool_Create(sizeof(xkSubstancePair), kPairRecordsPerBunch, kPairRecordBunches);
  return g_pairRecordPool ? 0 : ERR_OUT_OF_MEMORY;
}

int xk_DynAttr_Initialise() {
  for (int i = 0; i < XK_ATTR_METAS; ++i) {
    if (!g_startMetas[i]) g_startMetas[i] = xk_DynClassMeta_Create();
    if (g_startMetas[i] && !g_startRoots[i]) g_startRoots[i] = xk_DynClass_CreateRoot(g_startMetas[i]);
    if (!g_startRoots[i]) return ERR_OUT_OF_MEMORY;
  }
  return 0;
}

void xk_DynAttr_DestroyElements() {
  for (xkDynClass* root = g_roots; root; root = root->next) DestroyElementsOf(root);
}

// Taken from the start-up array and not from g_roots, where new roots are pushed at the front and
// the head is the newest.
xkDynClass* xk_DynAttr_LumpClass() { return g_startRoots[0]; }

xkDynClassMeta* xk_DynAttr_Meta(int index) { return index >= 0 && index < XK_ATTR_METAS ? g_startMetas[index] : nullptr; }

// Elements go first, because destroying them runs class hooks and unlinks them from class lists.
// Freeing a class still searches the subscription sets, so these go after the classes, and the
// pools go last.
void xk_DynAttr_Shutdown() {
  xk_DynAttr_DestroyElements();
  for (int i = 0; i < XK_ATTR_METAS; ++i) {
    g_startMetas[i] = nullptr;
    g_startRoots[i] = nullptr;
  }
  while (g_roots) {
    xkDynClass* root = g_roots;
    g_roots = root->next;
    FreeClass(root);
  }
  xk_DynSubscription_Shutdown();
  while (g_metas) {
    xkDynClassMeta* meta = g_metas;
    g_metas = meta->next;
    xk_Mem_Free(meta);
  }
  for (int* pool : {&g_elementPool, &g_valuePool, &g_pairRecordPool}) {
    if (*pool) xk_Pool_Destroy(*pool);
    *pool = 0;
  }
}

xkDynClassMeta* xk_DynClassMeta_Create() {
  xkDynClassMeta* meta = Zeroed<xkDynClassMeta>();
  if (meta) {
    meta->next = g_metas;
    g_metas = meta;
  }
  return meta;
}

xkDynClass* xk_DynClass_Create(xkDynClassMeta* meta, xkDynClass* parent) {
  xkDynClass* cls = Zeroed<xkDynClass>();
  if (!cls) return nullptr;
  cls->meta = meta;
  cls->firstRow = cls->lastRow = -1;
  cls->parent = parent;
  if (parent) {
    cls->root = parent->root;
    // These are copies of the parent's state now; rows the parent gains later arrive through
    // xk_DynAttr_Register.
    cls->rowMask = parent->rowMask;
    cls->controllableMask = parent->controllableMask;
    cls->firstRow = parent->firstRow;
    cls->lastRow = parent->lastRow;
    cls->next = parent->firstChild;
    parent->firstChild = cls;
  } else {
    cls->root = cls;
    cls->next = g_roots;
    if (g_roots) g_roots->previous = &cls->next;
    cls->previous = &g_roots;
    g_roots = cls;
  }
  return cls;
}

xkDynClass* xk_DynClass_CreateRoot(xkDynClassMeta* meta) { return xk_DynClass_Create(meta, nullptr); }

// The row is the first free one in the root's table, so row numbers are unique across the tree. If
// a parent takes row 0, its child row 1 and the parent then row 2, the parent's rowMask is 0b101
// and the child's 0b111. firstRow and lastRow are therefore only bounds and may enclose rows of
// other classes.
int xk_DynAttr_Register(xkDynClass* cls, uint32_t typeAndSize, xkDynOnSet onSet, int chainLength,
                        const int16_t* offsets) {
  if (chainLength > XK_ATTR_CHAIN) return DYN_ERR_CHAIN;
  xkDynAttribute** table = cls->root->attributes;
  int row = 0;
  while (row < XK_ATTR_ROWS && table[row]) ++row;
  if (row == XK_ATTR_ROWS) return -1;
  xkDynAttribute* d = Zeroed<xkDynAttribute>();
  if (!d) return -1;
  // For example, 0x0200000C splits into type 2 and size 12.
  d->type = static_cast<uint16_t>(typeAndSize >> 24);
  d->size = typeAndSize & 0xFFFFFFu;
  d->chainLength = static_cast<uint16_t>(chainLength);
  for (int i = 0; i < chainLength; ++i) d->offsets[i] = offsets[i];
  d->onSet = onSet;
  table[row] = d;
  auto widen = [row, onSet](xkDynClass* c, auto& self) -> void {
    c->rowMask |= 1u << row;
    if (onSet) c->controllableMask |= 1u << row;
    if (c->firstRow < 0 || row < c->firstRow) c->firstRow = static_cast<int16_t>(row);
    if (row > c->lastRow) c->lastRow = static_cast<int16_t>(row);
    for (xkDynClass* child = c->firstChild; child; child = child->next) self(child, self);
  };
  widen(cls, widen);
  return row;
}

// `handle` must point at a pointer field that holds null. The element is linked and stored there
// before the hooks run, so they can already reach it through the handle; they run from the class
// itself up to the root.
int xk_DynElement_Create(xkDynClass* cls, xkDynHandle handle) {
  if (*handle) return DYN_ERR_HAS_ELEMENT;
  xkDynElement* e = g_elementPool ? static_cast<xkDynElement*>(xk_Pool_Alloc(g_elementPool, MEM_ZERO)) : nullptr;
  if (!e) return DYN_ERR_ELEMENT_MEMORY;
  e->handle = handle;
  e->cls = cls;
  e->next = cls->elements;
  if (cls->elements) cls->elements->previous = &e->next;
  e->previous = &cls->elements;
  cls->elements = e;
  *handle = e;
  MarkSlot(handle, true);
  for (xkDynClass* c = cls; c; c = c->parent) {
    if (c->meta && c->meta->create) c->meta->create(handle, c);
    if (c->init) c->init(handle);
  }
  return 0;
}

void xk_DynElement_Destroy(xkDynHandle handle) {
  xkDynElement* e = ElementOf(handle);
  if (!e) return;
  // With setMask empty, a release asked for during the teardown finds no rows and calls no
  // controller or watcher.
  e->setMask = e->controlMask = 0;
  // Done while the handle still leads to the element; after the next line, lookups through it
  // return null, also in the hooks below.
  xk_AttrLink_DestroyAll(handle);
  *handle = nullptr;
  MarkSlot(handle, false);
  for (xkDynClass* c = e->cls; c; c = c->parent) {
    if (c->release) c->release(handle);
    if (c->meta && c->meta->destroy) c->meta->destroy(handle, c);
  }
  xk_DynElement_FreeSubscriptions(e);
  *e->previous = e->next;
  if (e->next) e->next->previous = e->previous;
  for (xkDynAttrValue* v : e->values) xk_Mem_FreeIfSet(v);
  xk_Mem_Free(e);
}

xkDynElement* xk_DynElement_Of(xkDynHandle handle) { return ElementOf(handle); }

xkDynClass* xk_DynElement_Class(xkDynHandle handle) {
  const xkDynElement* e = ElementOf(handle);
  return e ? e->cls : nullptr;
}

xkDynClassMeta* xk_DynElement_Meta(xkDynHandle handle) {
  const xkDynClass* cls = xk_DynElement_Class(handle);
  return cls ? cls->meta : nullptr;
}

void** xk_DynElement_Links(xkDynHandle handle) {
  xkDynElement* e = ElementOf(handle);
  return e ? &e->links : nullptr;
}

int xk_DynElement_State(xkDynHandle handle) {
  const xkDynElement* e = ElementOf(handle);
  if (!e) return 0;
  return (e->flags & XK_ELEMENT_DEAD) ? 2 : 1;
}

// Offsets {16, 8} read the pointer stored at handle + 16 and return it plus 8, while a single
// offset {16} returns handle + 16 without following a pointer. A null pointer on the way gives
// null, so a registered attribute can still lack an address.
void* xk_DynAttr_Find(const xkDynClass* cls, xkDynHandle handle, int row) {
  const xkDynAttribute* d = Descriptor(cls, row);
  if (!d || d->chainLength == 0) return nullptr;
  char* p = reinterpret_cast<char*>(handle);
  for (int i = 0; i + 1 < d->chainLength; ++i) {
    p = *reinterpret_cast<char**>(p + d->offsets[i]);
    if (!p) return nullptr;
  }
  return p + d->offsets[d->chainLength - 1];
}

void* xk_DynAttr_Address(xkDynHandle handle, int* size, int row) {
  const xkDynElement* e = ElementOf(handle);
  const xkDynAttribute* d = e ? Descriptor(e->cls, row) : nullptr;
  if (!d) return nullptr;
  // Filled in even when the chain breaks and null is returned, so callers must test the address,
  // not the size.
  if (size) *size = static_cast<int>(d->size);
  return xk_DynAttr_Find(e->cls, handle, row);
}

void xk_DynAttr_Read(xkDynHandle handle, int row, void* buffer) {
  int size = 0;
  if (const void* value = xk_DynAttr_Address(handle, &size, row)) std::memcpy(buffer, value, size);
}

// A raw copy: locks, masks, on-set callbacks, recording and subscriptions are all passed by.
// Nothing is copied when the row has no address.
void xk_DynAttr_Write(xkDynHandle handle, int row, const void* buffer) {
  int size = 0;
  if (void* value = xk_DynAttr_Address(handle, &size, row)) std::memcpy(value, buffer, size);
}

float xk_DynAttr_GetFloat(int row, xkDynHandle handle) {
  float f = 0.0f;
  if (const void* value = xk_DynAttr_Address(handle, nullptr, row)) std::memcpy(&f, value, sizeof f);
  return f;
}

int xk_DynAttr_Set(xkDynHandle handle, int row, const void* source, bool controlMode, uint32_t value,
                   xkDynController* controller) {
  xkDynElement* e = ElementOf(handle);
  int size = 0;
  void* address = xk_DynAttr_Address(handle, &size, row);
  if (!e || !address) return DYN_ERR_WRITE;
  // With a null source the field's present bytes are the value written, so those are recorded.
  if (e->flags & XK_ELEMENT_RECORDING) xk_DynAttr_RecordWrite(e, row, source ? source : address);
  if (!Controllable(*e, row)) {
    if (source && source != address) std::memcpy(address, source, size);
    return 0;
  }
  int code = ControlledWrite(*e, row, source, address, controlMode, value, controller);
  // One retry only, after the release made by the first pass; it needs the row's set bit cleared
  // to go through.
  if (code == -1) code = ControlledWrite(*e, row, source, address, controlMode, value, controller);
  return code;
}

int xk_DynAttr_SetChecked(xkDynHandle source, int row) {
  return xk_DynAttr_Set(source, row, nullptr, false, 0, nullptr) == 0 ? 0 : DYN_ERR_WRITE;
}

int xk_DynAttr_Touch(xkDynHandle handle, int row, uint32_t value, xkDynController* controller) {
  xkDynElement* e = ElementOf(handle);
  void* address = xk_DynAttr_Address(handle, nullptr, row);
  if (!e || !address) return DYN_ERR_WRITE;
  if (e->flags & XK_ELEMENT_RECORDING) xk_DynAttr_RecordWrite(e, row, address);
  if (!Controllable(*e, row)) return 0;
  // Control mode is off here, so the restart code -1 cannot arise, and a successful touch clears
  // the row's controlMask bit.
  return ControlledWrite(*e, row, nullptr, address, false, value, controller);
}

int xk_DynAttr_Release(xkDynHandle handle, uint32_t mask) {
  xkDynElement* e = ElementOf(handle);
  if (!e) return 0;
  if (e->flags & XK_ELEMENT_DEAD) return DYN_ERR_DEAD;
  // Only rows both controllable and set count: mask 0b1110 with controllable 0b0110 and set 0b0100
  // leaves 0b0100.
  const uint32_t rows = mask & (e->cls->controllableMask | e->controllableMask) & e->setMask;
  if (!rows) return 0;
  xkDynController* last = nullptr;
  for (int row = e->cls->firstRow; row >= 0 && row <= e->cls->lastRow; ++row) {
    const xkDynAttrValue* v = e->values[row];
    if (!((rows >> row) & 1u) || !v || !v->controller || !v->controller->release) continue;
    // Runs while the records still exist, as the callback is handed their fields. `last` ends up
    // as the controller of the highest row released this way and goes to the watchers.
    v->controller->release(handle, row, v->source, v->value, v->controller);
    last = v->controller;
  }
  // Unlike subscriptions, watchers on parent classes are called too. A watcher gets all the
  // released rows, not just those in its mask.
  for (xkDynClass* c = e->cls; c; c = c->parent) {
    for (xkDynWatcher* w = c->watchers; w; w = w->next)
      if (w->mask & rows) w->callback(handle, w, rows, e->controlMask & rows, last);
  }
  for (int row = 0; row < XK_ATTR_ROWS; ++row) {
    if (!((rows >> row) & 1u)) continue;
    xk_Mem_FreeIfSet(e->values[row]);
    e->values[row] = nullptr;
  }
  // A released row is no longer set: a control-mode write that finds its row set outside control
  // mode releases it and starts again, and would release it without end if the row stayed set.
  e->setMask &= ~rows;
  e->controlMask &= ~rows;
  return 0;
}

uint32_t xk_DynAttr_MakeRef(xkDynHandle handle, int row) {
  const int slot = FindSlot(handle, true);
  if (slot < 0) return XK_ATTR_NO_REF;
  g_slotLive[slot] = true;
  // Slot 5 and row 3 give 1283. Even slot 8191 keeps the result far below XK_ATTR_NO_REF, so the
  // two cannot be confused.
  return static_cast<uint32_t>(slot) << 8 | static_cast<uint32_t>(row & 0xFF);
}

bool xk_DynAttr_RefLive(uint32_t reference) {
  const uint32_t slot = reference >> 8;
  return slot < XK_ATTR_SLOTS && g_slots[slot] && g_slotLive[slot];
}

// XK_ATTR_NO_REF decodes to slot 0xFFFFFF, beyond the table, and so gives a null handle and true.
// The live flag is not tested here; ask xk_DynAttr_RefLive before following the handle.
bool xk_DynAttr_DecodeRef(uint32_t reference, int* row, xkDynHandle* handle) {
  *row = static_cast<int>(reference & 0xFF);
  const uint32_t slot = reference >> 8;
  *handle = slot < XK_ATTR_SLOTS ? g_slots[slot] : nullptr;
  return *handle == nullptr;
}

// Each element reports through its own class's subscriptions, wherever in the tree the call began;
// row 3 is sent as mask 8.
void xk_DynClass_NotifyRow(xkDynClass* cls, int row) {
  for (xkDynElement* e = cls->elements; e; e = e->next)
    if (!(e->flags & XK_ELEMENT_DEAD)) xk_DynElement_ReportChange(e, 1u << row);
  for (xkDynClass* child = cls->firstChild; child; child = child->next) xk_DynClass_NotifyRow(child, row);
}

xkDynWatcher* xk_DynClass_AddWatcher(xkDynClass* cls, uint32_t mask, xkDynWatcherCallback callback) {
  xkDynWatcher* w = Zeroed<xkDynWatcher>();
  if (!w) return nullptr;
  *w = {mask, callback, cls->watchers, cls};
  cls->watchers = w;
  return w;
}

// The watcher names the class whose list is searched, so it must still be allocated when passed
// in.
int xk_DynClass_RemoveWatcher(xkDynWatcher* watcher) {
  for (xkDynWatcher** link = &watcher->cls->watchers; *link; link = &(*link)->next) {
    if (*link != watcher) continue;
    *link = watcher->next;
    xk_Mem_Free(watcher);
    return 0;
  }
  return DYN_ERR_WATCHER;
}

}  // namespace XK
