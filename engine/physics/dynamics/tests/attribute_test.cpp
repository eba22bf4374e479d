/*
 * Tests attribute rows: registering them on a class, writing them through an element, controlling
 * and locking them, and encoding a row and its handle into one integer. A row finds its field by
 * following a chain of byte offsets from the handle. The row with a set callback keeps a value
 * record and mask bits, while the plain row only copies into the field.
 */
#include "engine/physics/dynamics/attributes/attributes.h"

#include <gtest/gtest.h>

#include <cstddef>

#include "engine/physics/dynamics/objects/sandbox.h"

namespace XK {
namespace {

// An object with an element field and two fields reached through it: a float of its own and
// one of a record it points at.
struct Record {
  float inner;
};
struct Thing {
  // The handle is the address of this member, which sits at offset 0, so offsets measured from the
  // start of Thing also hold from the handle.
  void* element = nullptr;
  float own = 0.0f;
  Record* record = nullptr;
};

constexpr int16_t kOwn = offsetof(Thing, own);
constexpr int16_t kRecord = offsetof(Thing, record);
constexpr int16_t kInner = offsetof(Record, inner);

struct Classes {
  PhysSandbox sandbox;  // the memory and the dynamics layer
  xkDynClass* root = nullptr;
  int plain = -1, controlled = -1;
  static inline int sets = 0;
  Classes() {
    EXPECT_EQ(xk_DynAttr_InitPools(), 0);
    root = xk_DynClass_CreateRoot(xk_DynClassMeta_Create());
    plain = xk_DynAttr_Register(root, 4u << 24 | 4, nullptr, 1, &kOwn);
    // The first offset reaches the record pointer, which is followed before the second is added to
    // reach inner.
    const int16_t chain[2] = {kRecord, kInner};
    controlled = xk_DynAttr_Register(root, 4u << 24 | 4, [](xkDynClass*, int, xkDynHandle, int, void*, int) { ++sets; },
                                     2, chain);
  }
  // Runs before the sandbox member is destroyed, so the attribute pools shut down while the memory
  // system is still there.
  ~Classes() { xk_DynAttr_Shutdown(); }
};

struct Released {
  static inline int count = 0;
  static void Release(xkDynHandle, int, xkDynHandle, uint32_t, xkDynController*) { ++count; }
};

TEST(Attributes, PlainRowsCopyAndControlledRowsKeepTheirControl) {
  Classes c;
  ASSERT_EQ(c.plain, 0);
  ASSERT_EQ(c.controlled, 1);
  Record record{};
  Thing thing;
  thing.record = &record;
  xkDynHandle handle = &thing.element;
  ASSERT_EQ(xk_DynElement_Create(c.root, handle), 0);
  EXPECT_EQ(xk_DynElement_Create(c.root, handle), DYN_ERR_HAS_ELEMENT);
  xkDynElement* e = xk_DynElement_Of(handle);

  const float two = 2.0f, three = 3.0f;
  EXPECT_EQ(xk_DynAttr_Set(handle, c.plain, &two, true, 0, nullptr), 0);
  EXPECT_EQ(thing.own, 2.0f);
  EXPECT_EQ(e->values[c.plain], nullptr);
  EXPECT_EQ(e->setMask, 0u);

  Classes::sets = 0;
  EXPECT_EQ(xk_DynAttr_Set(handle, c.controlled, &three, true, 0, nullptr), 0);
  EXPECT_EQ(record.inner, 3.0f);
  EXPECT_EQ(xk_DynAttr_GetFloat(c.controlled, handle), 3.0f);
  EXPECT_EQ(Classes::sets, 1);
  // The masks have one bit per row: row 1 gives 1 << 1 = 2.
  EXPECT_EQ(e->setMask, 2u);
  EXPECT_EQ(e->controlMask, 2u);

  xkDynController controller = {Released::Release};
  EXPECT_EQ(xk_DynAttr_Touch(handle, c.controlled, 7, &controller), 0);
  EXPECT_EQ(e->controlMask, 0u);
  EXPECT_EQ(xk_DynAttr_Release(handle, 2u), 0);
  EXPECT_EQ(Released::count, 1);
  EXPECT_EQ(e->setMask, 0u);

  // A control-mode write to a row set outside control mode releases the control first, once.
  EXPECT_EQ(xk_DynAttr_Touch(handle, c.controlled, 8, &controller), 0);
  EXPECT_EQ(xk_DynAttr_Set(handle, c.controlled, &two, true, 0, nullptr), 0);
  EXPECT_EQ(Released::count, 2);
  EXPECT_EQ(record.inner, 2.0f);
  EXPECT_EQ(e->controlMask, 2u);
  EXPECT_EQ(e->values[c.controlled]->controller, nullptr);

  e->lockMask = 2u;
  // The lock turns this write down before it reaches the field, which keeps 2.0.
  EXPECT_EQ(xk_DynAttr_Set(handle, c.controlled, &three, false, 0, nullptr), DYN_ERR_LOCKED);
  EXPECT_EQ(record.inner, 2.0f);
  xk_DynElement_Destroy(handle);
  EXPECT_EQ(thing.element, nullptr);
}

TEST(Attributes, RegistrationBoundsAndReferences) {
  Classes c;
  const int16_t seven[7] = {};
  EXPECT_EQ(xk_DynAttr_Register(c.root, 4, nullptr, 7, seven), DYN_ERR_CHAIN);
  // Classes already took rows 0 and 1. Once the loop has filled the rest, the next registration
  // returns -1.
  for (int row = 2; row < XK_ATTR_ROWS; ++row) EXPECT_EQ(xk_DynAttr_Register(c.root, 4, nullptr, 1, &kOwn), row);
  EXPECT_EQ(xk_DynAttr_Register(c.root, 4, nullptr, 1, &kOwn), -1);
  // A class made below the root sees every row; later ones reach it too.
  xkDynClass* child = xk_DynClass_Create(nullptr, c.root);
  EXPECT_EQ(child->rowMask, 0xFFFFFFFFu);

  // Handles hashing to the same slot take the next free one and keep it.
  void* a[1];
  void* b[1 + XK_ATTR_SLOTS];
  // Steps from b by fewer than XK_ATTR_SLOTS four-byte units so that the two addresses differ by a
  // multiple of XK_ATTR_SLOTS * 4. If (a - b) / 4 is XK_ATTR_SLOTS + 3, the mask leaves 3 and
  // second lies 12 bytes into b.
  xkDynHandle first = a, second = reinterpret_cast<xkDynHandle>(reinterpret_cast<char*>(b) +
                                                                (((reinterpret_cast<uintptr_t>(a) - reinterpret_cast<uintptr_t>(b)) >> 2) & (XK_ATTR_SLOTS - 1)) * 4);
  const uint32_t ra = xk_DynAttr_MakeRef(first, 1);
  const uint32_t rb = xk_DynAttr_MakeRef(second, 1);
  EXPECT_NE(ra >> 8, rb >> 8);
  EXPECT_EQ(xk_DynAttr_MakeRef(first, 1), ra);
  int row = 0;
  xkDynHandle decoded = nullptr;
  // False is the expected result here even though the row and handle are both filled in.
  EXPECT_FALSE(xk_DynAttr_DecodeRef(ra, &row, &decoded));
  EXPECT_EQ(decoded, first);
  EXPECT_EQ(row, 1);
}

}  // namespace
}  // namespace XK
