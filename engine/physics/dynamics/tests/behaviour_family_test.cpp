/*
 * Runs the behaviours that drive attributes, body motion and texture layers, and checks what they
 * leave behind. A test links a behaviour to a holder with its parameters, polls a trigger, and
 * then reads the holder's field, the body's matrix or flags, or the material's layer. Time comes
 * from a replay clock set by GameTime, values from waveforms, and writes are counted by a callback
 * on the rows of FamilyHolder's class. The sandbox has to exist before a link is made, since the
 * behaviour types live only as long as it does.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "engine/foundation/time/clock.h"
#include "engine/materials/material.h"
#include "engine/maths/matrix.h"
#include "engine/maths/matrix23.h"
#include "engine/physics/dynamics/attributes/behaviours.h"
#include "engine/physics/dynamics/attributes/behaviours_local.h"
#include "engine/physics/dynamics/step/contact_summary.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/attributes/lump_attrs.h"
#include "engine/physics/dynamics/solver/phys_solver.h"
#include "engine/physics/dynamics/objects/sandbox.h"
#include "engine/scene/lump.h"

namespace XK {
namespace {

constexpr float kTolerance = 1e-5f;

// A holder with one attribute of every shape the families drive.
struct FamilyHolder {
  void* element = nullptr;
  xkM34 matrix = {{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {1, 2, 3}};
  xkM23 texture = {1, 0, 0, 1, 0.1f, 0.2f};
  xkV3 vector = {0, 3, 4};
  xkV2 flat = {3, 4};
  float real = 0.0f;
  int32_t wide = 0;
  int16_t half = 0;
  int8_t small = 0;
};
// The enumerators are row numbers, so their order must match the registration order in
// HolderClass, where the first row gets 0.
enum : int { kMatrix, kTexture, kVector, kFlat, kReal, kWide, kHalf, kSmall };

// Every row is controllable, so each write through xk_DynAttr_Set is counted.
struct Writes {
  static inline int count = 0;
  static void OnSet(xkDynClass*, int, xkDynHandle, int, void*, int) { ++count; }
};

// The byte offset of a FamilyHolder member. Measured on an instance: offsetof is only conditionally
// supported here, as xkM34 (a matrix row block plus its translation) is not standard layout.
template <class T>
int16_t OffsetOf(T FamilyHolder::*member) {
  static const FamilyHolder probe;
  return static_cast<int16_t>(reinterpret_cast<const char*>(&(probe.*member)) - reinterpret_cast<const char*>(&probe));
}

xkDynClass* HolderClass() {
  xkDynClass* cls = xk_DynClass_CreateRoot(xk_DynClassMeta_Create());
  const struct {
    int16_t offset;
    uint32_t size;
  } rows[] = {{OffsetOf(&FamilyHolder::matrix), sizeof(xkM34)}, {OffsetOf(&FamilyHolder::texture), sizeof(xkM23)},
              {OffsetOf(&FamilyHolder::vector), sizeof(xkV3)},  {OffsetOf(&FamilyHolder::flat), sizeof(xkV2)},
              {OffsetOf(&FamilyHolder::real), 4},               {OffsetOf(&FamilyHolder::wide), 4},
              {OffsetOf(&FamilyHolder::half), 2},               {OffsetOf(&FamilyHolder::small), 1}};
  for (const auto& row : rows) xk_DynAttr_Register(cls, 4u << 24 | row.size, Writes::OnSet, 1, &row.offset);
  return cls;
}

// Sets the game time the behaviours read (the replay clock stands in for the frame clock).
class GameTime {
public:
  // The global clock is handed a pointer to the member, so the object must stay alive, and at the
  // same address, while behaviours are polled.
  explicit GameTime(float seconds) {
    clock_.playingBack = true;
    clock_.values[0] = seconds;
    xk_Time_SetReplayClock(&clock_);
  }
  ~GameTime() { xk_Time_SetReplayClock(nullptr); }

private:
  ReplayClock clock_;
};

xkWaveformDesc Constant(float value) { return {WAVE_CONSTANT, 1.0f, 0.0f, value, value, 0.0f, 0.0f, nullptr}; }

void ExpectNear(const xkV3& got, const xkV3& want) {
  EXPECT_NEAR(got.x, want.x, kTolerance);
  EXPECT_NEAR(got.y, want.y, kTolerance);
  EXPECT_NEAR(got.z, want.z, kTolerance);
}

// The parameters travel as an untyped pointer, so nothing checks that their struct matches the
// behaviour kind; the caller has to pair them correctly.
xkAttrLink* Link(xkDynHandle holder, int kind, const void* parameters, int trigger = XK_TRIGGER_FRAME_TICK) {
  return xk_AttrLink_Create(holder, xk_Behaviours_Trigger(trigger), xk_Behaviours_Type(kind), parameters);
}

TEST(BehaviourFamilies, EachFamilyDrivesItsAttributeAndWritesItBack) {
  PhysSandbox sandbox;
  ASSERT_TRUE(sandbox.ok());
  const GameTime time(10.25f);  // a quarter turn into a one-turn-a-second spin
  Lump source;
  xk_M34_SetRotationY(&source.local, 90.0f);

  // The last three values test conversion to integers: -7.9 is cut toward zero to -7, -300.7 to
  // -300, and 200.5 to 200, whose low 8 bits read as signed give 200 - 256 = -56.
  const xkWaveformDesc ninety = Constant(90.0f), thirty = Constant(30.0f), half = Constant(0.5f),
                       five = Constant(5.0f), ten = Constant(10.0f), wide = Constant(-7.9f),
                       narrow = Constant(-300.7f), byte = Constant(200.5f);
  const xkRateParameters spin0 = {1.0f, kMatrix}, spin1 = {1.0f, kTexture};
  const xkRowWaveParameters turnMatrix = {kMatrix, &ninety}, placeMatrix = {kMatrix, &five},
                            turnTexture = {kTexture, &thirty}, placeTexture = {kTexture, &half},
                            lengthVector = {kVector, &ten}, lengthFlat = {kFlat, &ten}, setReal = {kReal, &five},
                            setWide = {kWide, &wide}, setHalf = {kHalf, &narrow}, setSmall = {kSmall, &byte};
  // Halfway from (0, 0, 0) to (2, 4, 6) is (1, 2, 3), which is also the holder's starting
  // translation; the write count after the poll is what shows that the move ran.
  const xkMoveParameters move = {&half, {0, 0, 0}, {2, 4, 6}, kMatrix};
  const xkMove2Parameters move2 = {&half, {0, 0}, {1, 2}, kTexture};
  // The source's rotation about Y leaves its row Y at (0, 1, 0), as in the holder's identity
  // matrix. Copying just rows X and Z therefore makes all three rows equal the source.
  const xkRowCopyParameters copy = {kMatrix, &source, XK_COPY_ROW_X | XK_COPY_ROW_Z};

  struct Case {
    const char* name;
    int kind;
    const void* parameters;
    // A function object rather than a plain pointer, because the copy check captures source by
    // reference; source must outlive the cases.
    std::function<void(const FamilyHolder&)> check;
  };
  const std::vector<Case> cases = {
      {"attribute spin Z", XK_BEHAVIOUR_ATTR_SPIN_Z, &spin0,
       [](const FamilyHolder& h) {
         ExpectNear({h.matrix.m[0][0], h.matrix.m[0][1], h.matrix.m[0][2]}, {0, 1, 0});
         ExpectNear(h.matrix.t, {1, 2, 3});
       }},
      {"attribute turn X", XK_BEHAVIOUR_ATTR_TURN_X, &turnMatrix,
       [](const FamilyHolder& h) { ExpectNear({h.matrix.m[1][0], h.matrix.m[1][1], h.matrix.m[1][2]}, {0, 0, 1}); }},
      {"attribute position Y", XK_BEHAVIOUR_ATTR_POSITION_Y, &placeMatrix,
       [](const FamilyHolder& h) { ExpectNear(h.matrix.t, {1, 5, 3}); }},
      {"attribute move", XK_BEHAVIOUR_ATTR_MOVE, &move, [](const FamilyHolder& h) { ExpectNear(h.matrix.t, {1, 2, 3}); }},
      {"attribute copy rows", XK_BEHAVIOUR_ATTR_COPY_ROWS, &copy,
       [&](const FamilyHolder& h) {
         for (int axis = 0; axis < 3; ++axis)
           ExpectNear({h.matrix.m[axis][0], h.matrix.m[axis][1], h.matrix.m[axis][2]},
                      {source.local.m[axis][0], source.local.m[axis][1], source.local.m[axis][2]});
       }},
      {"2D spin", XK_BEHAVIOUR_2D_SPIN, &spin1,
       [](const FamilyHolder& h) {
         // The spin keeps the texture's centre (0.5, 0.5) fixed, replacing the old translation. A
         // quarter turn takes the offset (0.5, 0) from it to (0, 0.5), so (1, 0.5) lands on (0.5,
         // 1).
         xkV2 p;
         xk_M23_TransformPoint(&p, {0.5f, 0.5f}, h.texture);
         EXPECT_NEAR(p.x, 0.5f, kTolerance);
         EXPECT_NEAR(p.y, 0.5f, kTolerance);
         xk_M23_TransformPoint(&p, {1.0f, 0.5f}, h.texture);
         EXPECT_NEAR(p.x, 0.5f, kTolerance);
         EXPECT_NEAR(p.y, 1.0f, kTolerance);
       }},
      {"2D turn", XK_BEHAVIOUR_2D_TURN, &turnTexture,
       [](const FamilyHolder& h) {
         // Unlike the spin, a turn leaves the translation alone and sets the 2x2 part: cos 30 =
         // 0.866 and sin 30 = 0.5.
         EXPECT_NEAR(h.texture.m00, std::sqrt(3.0f) / 2, kTolerance);
         EXPECT_NEAR(h.texture.m01, 0.5f, kTolerance);
         EXPECT_NEAR(h.texture.m10, -0.5f, kTolerance);
         EXPECT_FLOAT_EQ(h.texture.tx, 0.1f);
       }},
      {"2D position Y", XK_BEHAVIOUR_2D_POSITION_Y, &placeTexture,
       [](const FamilyHolder& h) {
         EXPECT_FLOAT_EQ(h.texture.tx, 0.1f);
         EXPECT_FLOAT_EQ(h.texture.ty, 0.5f);
       }},
      {"2D move", XK_BEHAVIOUR_2D_MOVE, &move2,
       [](const FamilyHolder& h) {
         EXPECT_FLOAT_EQ(h.texture.tx, 0.5f);
         EXPECT_FLOAT_EQ(h.texture.ty, 1.0f);
       }},
      {"vector length", XK_BEHAVIOUR_VECTOR_LENGTH, &lengthVector,
       [](const FamilyHolder& h) { ExpectNear(h.vector, {0, 6, 8}); }},
      {"2D vector length", XK_BEHAVIOUR_2D_VECTOR_LENGTH, &lengthFlat,
       [](const FamilyHolder& h) {
         // Length 5 becomes 10, so both components double and the direction stays.
         EXPECT_NEAR(h.flat.x, 6.0f, kTolerance);
         EXPECT_NEAR(h.flat.y, 8.0f, kTolerance);
       }},
      {"set float", XK_BEHAVIOUR_SET_FLOAT, &setReal, [](const FamilyHolder& h) { EXPECT_EQ(h.real, 5.0f); }},
      {"set 32-bit C", XK_BEHAVIOUR_SET_32_C, &setWide, [](const FamilyHolder& h) { EXPECT_EQ(h.wide, -7); }},
      {"set 16-bit B", XK_BEHAVIOUR_SET_16_B, &setHalf, [](const FamilyHolder& h) { EXPECT_EQ(h.half, -300); }},
      {"set 8-bit B keeps the low 8 bits", XK_BEHAVIOUR_SET_8_B, &setSmall,
       [](const FamilyHolder& h) { EXPECT_EQ(h.small, static_cast<int8_t>(200 - 256)); }},
  };

  xkDynClass* cls = HolderClass();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FamilyHolder holder;
    ASSERT_EQ(xk_DynElement_Create(cls, &holder.element), 0);
    // Cleared after the element is created, so the count covers only what linking and polling
    // write.
    Writes::count = 0;
    Link(&holder.element, c.kind, c.parameters);
    xk_Behaviours_Poll(XK_TRIGGER_FRAME_TICK);
    c.check(holder);
    EXPECT_EQ(Writes::count, 1);
    // Takes the link with it; otherwise the next poll would run this case's behaviour too.
    xk_DynElement_Destroy(&holder.element);
  }
}

TEST(BehaviourFamilies, AnAttributeTooSmallOrMissingIsLeftAlone) {
  PhysSandbox sandbox;
  ASSERT_TRUE(sandbox.ok());
  xkDynClass* cls = HolderClass();
  FamilyHolder holder;
  ASSERT_EQ(xk_DynElement_Create(cls, &holder.element), 0);
  const xkWaveformDesc five = Constant(5.0f);
  Writes::count = 0;
  // A position needs a whole matrix: the float row is too small, 40 is beyond the registered rows,
  // and -1 is no row. Writing int{kReal} gives the list a single element type.
  for (int row : {int{kReal}, 40, -1}) {
    const xkRowWaveParameters place = {row, &five};
    Link(&holder.element, XK_BEHAVIOUR_ATTR_POSITION_X, &place);
  }
  xk_Behaviours_Poll(XK_TRIGGER_FRAME_TICK);
  EXPECT_EQ(holder.real, 0.0f);  // a matrix behaviour aimed at a float row writes nothing over it
  EXPECT_EQ(Writes::count, 0);
  xk_DynElement_Destroy(&holder.element);
}

TEST(BehaviourFamilies, VectorTurnsFollowTheChangeOfTheirValueAfterTheFirstUpdate) {
  PhysSandbox sandbox;
  ASSERT_TRUE(sandbox.ok());
  xkDynClass* cls = HolderClass();
  FamilyHolder holder;
  holder.vector = {1, 0, 0};
  holder.flat = {1, 0};
  ASSERT_EQ(xk_DynElement_Create(cls, &holder.element), 0);
  float fed = 0.5f;
  const xkWaveformDesc wave = {WAVE_POINTER, 1.0f, 0.0f, 0.0f, 180.0f, 0.0f, 0.0f, &fed};  // 180 x fed degrees
  const xkRowWaveParameters vector = {kVector, &wave}, flat = {kFlat, &wave};
  Link(&holder.element, XK_BEHAVIOUR_VECTOR_TURN_Z, &vector);
  Link(&holder.element, XK_BEHAVIOUR_2D_VECTOR_TURN, &flat);
  xk_Behaviours_Poll(XK_TRIGGER_FRAME_TICK);  // 90 degrees taken as the starting value
  ExpectNear(holder.vector, {1, 0, 0});
  EXPECT_EQ(holder.flat.x, 1.0f);
  // The wave reads fed through its pointer, so this moves the value from 90 to 180 without a new
  // link.
  fed = 1.0f;
  xk_Behaviours_Poll(XK_TRIGGER_FRAME_TICK);  // turned by the 90 degrees since
  xkM34 reference;
  // The expected vector comes from the library's own rotation, so the test fixes no sign
  // convention of its own for the 3D turn.
  xk_M34_SetRotationZ(&reference, 90.0f);
  xkV3 want;
  xk_M34_RotateVector(&want, {1, 0, 0}, reference);
  ExpectNear(holder.vector, want);
  EXPECT_NEAR(holder.flat.x, 0.0f, kTolerance);
  EXPECT_NEAR(holder.flat.y, 1.0f, kTolerance);
  Writes::count = 0;
  xk_Behaviours_Poll(XK_TRIGGER_FRAME_TICK);  // no change, no turn
  EXPECT_EQ(Writes::count, 0);
  // Written straight into the field, outside the counted path. The two turn links are still alive
  // in the next poll, but their value hasn't changed, so the length behaviour is the one under
  // test.
  holder.vector = {0, 0, 0};
  const xkWaveformDesc three = Constant(3.0f);
  const xkRowWaveParameters length = {kVector, &three};
  Link(&holder.element, XK_BEHAVIOUR_VECTOR_LENGTH, &length);
  xk_Behaviours_Poll(XK_TRIGGER_FRAME_TICK);
  ExpectNear(holder.vector, {0, 0, 0});  // a zero vector has no direction to lengthen
  xk_DynElement_Destroy(&holder.element);
}

xkV3 Row(const xkM34& m, int axis) { return {m.m[axis][0], m.m[axis][1], m.m[axis][2]}; }

TEST(BehaviourFamilies, LumpBehavioursDriveTheBodysMatrixAndMotion) {
  PhysSandbox sandbox;
  ASSERT_TRUE(sandbox.ok());
  xkDynObject* body = sandbox.AddBox({0.5f, 0.5f, 0.5f}, 1.0f, xk_Sandbox_Pose(1, 2, 3));
  ASSERT_TRUE(xk_DynElement_IsLumpClass(body->lump));
  // Lump behaviours are linked to the element of the body's lump, not to the body, and still have
  // to change the body's own matrix.
  xkDynHandle holder = &body->lump->element;
  const GameTime time(10.25f);
  Lump source;
  xk_M34_SetRotationX(&source.local, 90.0f);
  xkM34 aboutX, aboutY;
  xk_M34_SetRotationX(&aboutX, 90.0f);
  xk_M34_SetRotationY(&aboutY, 90.0f);

  const xkWaveformDesc ninety = Constant(90.0f), five = Constant(5.0f), half = Constant(0.5f);
  const xkRateParameters spin = {1.0f, 0};
  const xkMoveParameters move = {&half, {0, 0, 0}, {2, 4, 6}, 0};
  const xkRowCopyParameters copy = {0, &source, XK_COPY_ROW_Y};
  struct Case {
    const char* name;
    int kind;
    const void* parameters;
    std::function<void(const xkM34&)> check;
  };
  const std::vector<Case> cases = {
      {"spin X", XK_BEHAVIOUR_LUMP_SPIN_X, &spin,
       [&](const xkM34& m) {
         ExpectNear(Row(m, 1), Row(aboutX, 1));
         ExpectNear(m.t, {1, 2, 3});
       }},
      {"turn Y", XK_BEHAVIOUR_LUMP_TURN_Y, &ninety, [&](const xkM34& m) { ExpectNear(Row(m, 0), Row(aboutY, 0)); }},
      {"position Z", XK_BEHAVIOUR_LUMP_POSITION_Z, &five, [](const xkM34& m) { ExpectNear(m.t, {1, 2, 5}); }},
      {"move", XK_BEHAVIOUR_LUMP_MOVE, &move, [](const xkM34& m) { ExpectNear(m.t, {1, 2, 3}); }},
      {"copy rows", XK_BEHAVIOUR_LUMP_COPY_ROWS, &copy,
       [](const xkM34& m) {
         // The source's row Y is (0, 0, 1), the same as the body's old row Z. Had Z been kept, two
         // equal rows would give determinant 0; a determinant of 1 shows that it was rebuilt.
         ExpectNear(Row(m, 0), {1, 0, 0});
         ExpectNear(Row(m, 1), {0, 0, 1});
         EXPECT_NEAR(xk_M34_Determinant(m), 1.0f, kTolerance);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one body, so its pose, velocities and change bits are reset each time and
    // the link is destroyed at the end of the case.
    sandbox.Place(body, xk_Sandbox_Pose(1, 2, 3), {0, 0, 0}, {0, 0, 0});
    body->changedAttributes = 0;
    xkAttrLink* link = Link(holder, c.kind, c.parameters);
    xk_Behaviours_Poll(XK_TRIGGER_FRAME_TICK);
    c.check(body->dynamicsMatrix);
    // Copying rows is left out of this check; the other kinds must mark bit 1 and no other as
    // changed. For the move, whose target equals the starting position, this is what shows that it
    // ran.
    if (c.kind != XK_BEHAVIOUR_LUMP_COPY_ROWS) {
      EXPECT_EQ(body->changedAttributes, 1u << 1);
    }
    xk_AttrLink_Destroy(link);
  }

  constexpr uint32_t kMotion = 0x16e07;
  xkAttrLink* on = Link(holder, XK_BEHAVIOUR_MOTION_ON, nullptr);
  xk_Behaviours_Poll(XK_TRIGGER_FRAME_TICK);
  EXPECT_EQ(body->mechanicsFlags & kMotion, kMotion);
  // The on and off behaviours share a trigger, so the first link has to go before the second is
  // polled.
  xk_AttrLink_Destroy(on);
  xkAttrLink* off = Link(holder, XK_BEHAVIOUR_MOTION_OFF, nullptr);
  xk_Behaviours_Poll(XK_TRIGGER_FRAME_TICK);
  EXPECT_EQ(body->mechanicsFlags & kMotion, 0u);
  xk_AttrLink_Destroy(off);
  // The off behaviour's effect outlasts its link, so the bits are put back before the body is
  // stepped.
  xk_DynObject_SetMechanicsFlags(body->lump, body->mechanicsFlags | kMotion);

  sandbox.Place(body, xk_Sandbox_Pose(0, 5, 0), {3, 0, 0}, {0, 2, 0});
  Link(holder, XK_BEHAVIOUR_STOP, nullptr, XK_TRIGGER_TICK_START);
  sandbox.Step(2);
  ExpectNear(body->linearVelocity, {0, 0, 0});
  ExpectNear(body->angularVelocity, {0, 0, 0});
}

struct Heard {
  static inline int count = 0;
  // Counting from zero up, ++count is never 0, so this returns false, which keeps the link alive
  // for later polls.
  static bool Count(xkDynHandle, xkAttrTriggerType*) { return ++count == 0; }
};

TEST(BehaviourFamilies, ContactSummaryLinksSummariseTheirLumpWhileTheyLive) {
  PhysSandbox sandbox;
  ASSERT_TRUE(sandbox.ok());
  xkDynObject* a = sandbox.AddBox({0.5f, 0.5f, 0.5f}, 1.0f, xk_Sandbox_Pose(0, 0, 0));
  xkDynObject* b = sandbox.AddBox({0.5f, 0.5f, 0.5f}, 1.0f, xk_Sandbox_Pose(0, 1, 0));
  ASSERT_TRUE(xk_DynElement_IsLumpClass(a->lump));
  const uint32_t before = a->mechanicsFlags & ~XK_MECH_SUMMARISE;
  a->mechanicsFlags = before;

  xkDeferredCall call = Heard::Count;
  xkAttrLink* link = Link(&a->lump->element, XK_BEHAVIOUR_DEFERRED_CALL, reinterpret_cast<const void*>(call),
                          XK_TRIGGER_CONTACT_SUMMARY);
  EXPECT_EQ(a->mechanicsFlags, before | XK_MECH_SUMMARISE);

  xkConstraintRow row = {};
  row.lumpA = a->lump;
  row.lumpB = b->lump;
  row.kind = 5;
  row.depth = 1.0f;
  row.directionA = {0, 1, 0};
  row.directionB = {0, 1, 0};
  // The row has to be gathered before the summaries are finished. One contact on one linked lump
  // gives one call.
  xk_Mechanics_GatherContacts(&row, 1);
  xk_Mechanics_FinishSummaries();
  EXPECT_EQ(Heard::count, 1);

  // Destroying the link must clear just the summarise bit. Restoring a copy of the flags from when
  // the link was made would lose this one.
  xk_DynObject_SetMechanicsFlags(a->lump, a->mechanicsFlags | XK_MECH_NOTIFY);  // set meanwhile: kept
  xk_AttrLink_Destroy(link);
  EXPECT_EQ(a->mechanicsFlags, before | XK_MECH_NOTIFY);
}

TEST(BehaviourFamilies, StartUpPairsEveryFamilyTypeTwiceAndShutDownReleasesThem) {
  {
    // The inner block ends the sandbox's life, so the checks after it see the state left by
    // shut-down.
    PhysSandbox sandbox;
    ASSERT_TRUE(sandbox.ok());
    for (int i = 0; i < XK_BEHAVIOUR_PAIRINGS; ++i) {
      // Each kind takes two consecutive entries, first with flag 0 and then 1: entry 5 is kind
      // XK_BEHAVIOUR_PAIRED_FIRST + 2 with flag 1.
      const int kind = XK_BEHAVIOUR_PAIRED_FIRST + i / 2;
      SCOPED_TRACE(kind);
      const xkAttrSetEntry* entry = xk_Behaviours_Pairing(i);
      ASSERT_NE(entry, nullptr);
      EXPECT_EQ(entry->behaviour, xk_Behaviours_Type(kind));
      EXPECT_EQ(entry->flag, i % 2);
      // Row copies are paired with the pre-update trigger, and the other paired kinds with the
      // tick.
      const bool copies = kind == XK_BEHAVIOUR_LUMP_COPY_ROWS || kind == XK_BEHAVIOUR_ATTR_COPY_ROWS;
      EXPECT_EQ(entry->trigger, xk_Behaviours_Trigger(copies ? XK_TRIGGER_FRAME_PRE_UPDATE : XK_TRIGGER_FRAME_TICK));
    }
    EXPECT_EQ(xk_Behaviours_Pairing(XK_BEHAVIOUR_PAIRINGS), nullptr);
  }
  EXPECT_EQ(xk_Behaviours_Pairing(0), nullptr);
  EXPECT_EQ(xk_Behaviours_Type(XK_BEHAVIOUR_SET_8_B), nullptr);
}

TEST(BehaviourFamilies, TextureBehavioursGiveTheMaterialsLayerATransformAndResetItWhenTheyEnd) {
  PhysSandbox sandbox;
  ASSERT_TRUE(sandbox.ok());
  Material material("behaviour");
  xkDynClass* cls = xk_DynClass_CreateRoot(xk_DynClassMeta_Create());
  xkDynHandle holder = &material.element;
  ASSERT_EQ(xk_DynElement_Create(cls, holder), 0);

  const xkRateParameters transform = {1.0f, 2};
  xkAttrLink* attach = Link(holder, XK_BEHAVIOUR_TEXTURE_TRANSFORM, &transform);
  // Asking for layer 2 makes the material grow to at least three layers. The test stops here if it
  // didn't, since layers[2] is read next.
  ASSERT_GE(material.layers.size(), 3u);
  ASSERT_NE(material.layers[2].transform, nullptr);
  EXPECT_TRUE(std::memcmp(material.layers[2].transform, xk_M23_GetIdentity(), sizeof(xkM23)) == 0);
  material.layers[2].transform->tx = 0.25f;  // as a draw would leave it

  const xkWaveformDesc wave = Constant(1.0f);
  const xkRowWaveParameters data = {2, &wave};
  const uint32_t values[3] = {7, 8, 9};
  const xkListParameters list = {&wave, 0.5f, 3, values};
  xkAttrLink* carried = Link(holder, XK_BEHAVIOUR_TEXTURE_DATA_3, &data);
  xkAttrLink* listed = Link(holder, XK_BEHAVIOUR_TEXTURE_LIST_2, &list);
  const auto* kept = static_cast<const xkBehaviourList*>(listed->behaviourData);
  ASSERT_EQ(kept->count, 3);
  // The link holds its own copy of the list, so the caller's array need not outlive it.
  EXPECT_NE(kept->values, values);
  EXPECT_EQ(kept->values[2], 9u);
  xk_Behaviours_Poll(XK_TRIGGER_FRAME_TICK);
  EXPECT_EQ(material.layers[2].transform->tx, 0.25f);  // their updates do nothing
  // Ending the data behaviour resets the layer even though the transform behaviour is still
  // linked.
  xk_AttrLink_Destroy(carried);
  EXPECT_TRUE(std::memcmp(material.layers[2].transform, xk_M23_GetIdentity(), sizeof(xkM23)) == 0);
  xk_AttrLink_Destroy(listed);  // frees its copy of the list (the sanitizer build sees a leak)
  xk_AttrLink_Destroy(attach);
  xk_DynElement_Destroy(holder);
}

TEST(BehaviourFamilies, ALumpPassesTheActivityTestOnlyWhileInViewAndOtherHoldersAlways) {
  PhysSandbox sandbox;
  ASSERT_TRUE(sandbox.ok());
  xkDynObject* body = sandbox.AddBox({0.5f, 0.5f, 0.5f}, 1.0f, xk_Sandbox_Pose(0, 0, 0));
  FamilyHolder holder;
  ASSERT_EQ(xk_DynElement_Create(HolderClass(), &holder.element), 0);
  // A periodic trigger made by a plain link creation has no flag and no period: it fires on
  // every poll that its holder passes the activity test.
  constexpr int kPeriodicFrameTick = XK_TRIGGER_PERIODIC_FIRST + 3;
  xkDeferredCall call = Heard::Count;
  for (xkDynHandle h : {&body->lump->element, &holder.element})
    Link(h, XK_BEHAVIOUR_DEFERRED_CALL, reinterpret_cast<const void*>(call), kPeriodicFrameTick);
  struct Case {
    uint32_t lumpFlags;
    // The count is 1 when just the plain holder's link fires and 2 when the lump's fires as well.
    // XK_LUMP_FLAG_ACTIVE alone doesn't count as being in view.
    int heard;
  };
  for (const Case& c : {Case{0, 1}, Case{XK_LUMP_FLAG_INSIDE, 2}, Case{XK_LUMP_FLAG_CROSSING, 2},
                        Case{XK_LUMP_FLAG_ACTIVE, 1}}) {
    SCOPED_TRACE(c.lumpFlags);
    body->lump->flags = (body->lump->flags & ~(XK_LUMP_FLAG_ACTIVE | XK_LUMP_FLAG_INSIDE | XK_LUMP_FLAG_CROSSING)) |
                        c.lumpFlags;
    Heard::count = 0;
    xk_Behaviours_Poll(XK_TRIGGER_FRAME_TICK);
    EXPECT_EQ(Heard::count, c.heard);
  }
  xk_DynElement_Destroy(&holder.element);
}

}  // namespace
}  // namespace XK
