/*
 * Tests how an object's motion state is packed into bytes, kept in a per-tick history, sent
 * through a bit stream and applied to another object. A shared scene steps a small sandbox and
 * records a tick every 40 ms, and the tests then pack, unpack, correct or reapply those ticks and
 * compare stored bytes or resulting poses. Packing is lossy, so exact comparisons are made between
 * packed states or between objects that applied the same state. Ids link a run to its target, so
 * they have to be reassigned between packing and unpacking for the receiver to take the sender's
 * run.
 */
#include "engine/physics/dynamics/objects/dyn_net_states.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/foundation/bits/bit_stream.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/objects/sandbox.h"

namespace XK {
namespace {

struct StreamDeleter {
  void operator()(BitStream* s) const { xk_BitStream_Destroy(s); }
};
using Stream = std::unique_ptr<BitStream, StreamDeleter>;

Stream Writer() { return Stream(xk_BitStream_CreateWriter(nullptr, 0, 256)); }
// The bit count is passed separately from the data so that a test can offer fewer bits than were
// written, as the truncated cases do.
Stream ReaderOf(const BitStream* writer, uint32_t bits) { return Stream(xk_BitStream_CreateReader(writer->data, bits)); }

std::vector<uint8_t> Packed(const xkDynObject* object) {
  std::vector<uint8_t> state(XK_NET_STATE_BYTES);
  xk_NetStates_PackState(object, state.data());
  return state;
}

// Every machine that applies a state holds exactly the same pose and velocities.
bool SamePose(const xkDynObject& a, const xkDynObject& b) {
  // A bytewise comparison has no tolerance: two poses that differ in the last bit of one float
  // count as different.
  return std::memcmp(&a.dynamicsMatrix, &b.dynamicsMatrix, sizeof(xkM34)) == 0 &&
         std::memcmp(&a.linearVelocity, &b.linearVelocity, sizeof(xkV3)) == 0 &&
         std::memcmp(&a.angularVelocity, &b.angularVelocity, sizeof(xkV3)) == 0;
}

// A sandbox with two networked boxes in free flight and a history that has recorded ticks.
struct Scene {
  // The constructor uses EXPECT because the fatal ASSERT macros of GoogleTest cannot be used in a
  // constructor.
  Scene() {
    EXPECT_TRUE(sandbox.ok());
    sender = sandbox.AddBox({0.5f, 0.5f, 0.5f}, 2.0f, xk_Sandbox_Pose(1, 5, 0, 30));
    receiver = sandbox.AddBox({0.5f, 0.5f, 0.5f}, 2.0f, xk_Sandbox_Pose(-3, 5, 0));
    sandbox.Place(sender, xk_Sandbox_Pose(1, 5, 0, 30), {1.5f, 2.0f, -0.25f}, {0.3f, -1.2f, 2.5f});
    for (xkDynObject* o : {sender, receiver}) xk_DynObject_SetMechanicsFlags(o->lump, o->mechanicsFlags | XK_MECH_NET_HISTORY);
    // Driven marks the receiver as an object whose state comes from elsewhere: packing a run
    // refuses it, and unpacking accepts a run only for such an object.
    receiver->physicsFlags |= XK_PHYS_NET_DRIVEN;
    xk_NetStates_Reset(&history);
    xk_NetStates_SetId(sender, 1);
    xk_NetStates_SetId(receiver, 2);
  }
  // A copy would hold sender and receiver pointers into the sandbox of the scene it was copied
  // from.
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;
  void Record(int32_t from, int32_t to) {
    // Both ends are included, so Record(40, 1000) makes 25 ticks. The step comes first, so each
    // entry holds the state after that tick's movement.
    for (int32_t t = from; t <= to; t += 40) {
      sandbox.Step(1);
      xk_NetStates_RecordTick(&history, t);
    }
  }
  // Packs the sender's run and unpacks it as the receiver's (the receiver takes the sender's id).
  int Relay(int32_t from, int32_t to, bool* gap) {
    Stream out = Writer();
    EXPECT_TRUE(xk_NetStates_PackRun(&history, sender, from, to, to, out.get()));
    *gap = (out->data[0] >> 3) == 0;
    // The sender gives up id 1 before the receiver takes it, so the id names one object when the
    // run is unpacked. Entries recorded earlier are still found through the object pointer.
    xk_NetStates_SetId(sender, 3);
    xk_NetStates_SetId(receiver, 1);
    Stream in = ReaderOf(out.get(), xk_BitStream_LengthBits(out.get()));
    return xk_NetStates_UnpackRun(&history, in.get(), to);
  }

  PhysSandbox sandbox;
  xkDynObject* sender = nullptr;
  xkDynObject* receiver = nullptr;
  xkNetHistory history{};
};

TEST(NetStates, PackedStateAppliesExactlyAndCarriesFlags) {
  Scene s;
  xkDynObject* sender = s.sender;
  xkDynObject* receiver = s.receiver;
  const std::vector<uint8_t> state = Packed(sender);
  xk_NetStates_ApplyState(receiver, state.data());
  EXPECT_NEAR(receiver->dynamicsMatrix.t.x, 1.0f, 0.001f);
  EXPECT_NEAR(receiver->linearVelocity.y, 2.0f, 0.011f);
  EXPECT_NEAR(receiver->angularVelocity.z, 2.5f, 0.001f);
  EXPECT_NEAR(receiver->dynamicsMatrix.m[0][1], sender->dynamicsMatrix.m[0][1], 1e-3f);
  EXPECT_FLOAT_EQ(receiver->lump->local.t.x, receiver->dynamicsMatrix.t.x);
  // The sender's own pose was never rounded, so it has to apply the packed state too before the
  // two can match bit for bit.
  xk_NetStates_ApplyState(sender, state.data());
  EXPECT_TRUE(SamePose(*sender, *receiver));
  // No spin is marked, not quantised; rest and the unresolved flag travel in the position words.
  sender->angularVelocity = {0, 0, 0};
  sender->atRest = 1;
  sender->physicsFlags |= XK_PHYS_UNRESOLVED;
  const std::vector<uint8_t> still = Packed(sender);
  // The AND of four bytes is 0xFF only if each of them is 0xFF, so this checks the whole first
  // word.
  EXPECT_EQ(still[0] & still[1] & still[2] & still[3], 0xFF);
  // A spin other than zero makes sure that the zero found below was written by the applied state.
  receiver->angularVelocity = {1, 1, 1};
  xk_NetStates_ApplyState(receiver, still.data());
  EXPECT_EQ(receiver->angularVelocity.x, 0.0f);
  EXPECT_EQ(receiver->atRest, 1);
  EXPECT_TRUE(receiver->physicsFlags & XK_PHYS_UNRESOLVED);
}

TEST(NetStates, HistoryKeepsTheLast25Ticks) {
  Scene s;
  xkDynObject* sender = s.sender;
  xkNetHistory& history = s.history;
  // Thirty ticks go into 25 places, so 40 to 200 are overwritten and the oldest kept is 1200 - 24
  // * 40 = 240.
  s.Record(40, 40 * 30);
  EXPECT_EQ(xk_NetStates_NewestTime(&history), 1200);
  // Time 0 asks for the oldest kept entry instead of an exact tick.
  EXPECT_EQ(xk_NetStates_FindEntry(&history, sender, 0)->time, 240);  // the oldest kept
  EXPECT_EQ(xk_NetStates_FindEntry(&history, sender, 200), nullptr);
  EXPECT_FALSE(xk_NetStates_ApplyTick(&history, 200));
  // Going back to a kept tick puts the object where it was then.
  const std::vector<uint8_t> then(xk_NetStates_StateOf(xk_NetStates_FindEntry(&history, sender, 800)),
                                  xk_NetStates_StateOf(xk_NetStates_FindEntry(&history, sender, 800)) + XK_NET_STATE_BYTES);
  ASSERT_TRUE(xk_NetStates_ApplyTick(&history, 800));
  xk_NetStates_ApplyState(s.receiver, then.data());
  EXPECT_TRUE(SamePose(*sender, *s.receiver));
  EXPECT_TRUE(xk_NetStates_FindEntry(&history, sender, 800)->flags & XK_NET_ENTRY_APPLIED);
  // Going back to 800 does not drop the later ticks.
  EXPECT_EQ(xk_NetStates_LatestTime(sender), 1200);
  // Emptying (unbinding) forgets every state.
  xk_NetStates_Empty(sender);
  EXPECT_EQ(xk_NetStates_FindEntry(&history, sender, 0), nullptr);
}

TEST(NetStates, RunsReachTheReceiversHistory) {
  struct Case {
    const char* name;
    int32_t from;
    int32_t hole;  // a tick the sender lost, 0: none
    bool gap;
    int32_t first;  // the oldest tick the receiver gets
  };
  // With the newest tick at 1000, a run reaches back at least 280 ms, to 720, even when asked from
  // 800. An earlier start is honoured down to 1000 - 600 = 400. A hole at 840 cuts off what lies
  // before it, so that run starts at 880 and is marked as a gap.
  const Case cases[] = {
      {"last 280 ms", 800, 0, false, 720},
      {"from further back", 400, 0, true, 400},
      {"never beyond 600 ms", 40, 0, true, 400},
      {"restarted after a hole", 800, 840, true, 880},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene s;
    xkDynObject* sender = s.sender;
    xkDynObject* receiver = s.receiver;
    xkNetHistory& history = s.history;
    s.Record(40, 1000);
    // Only the sender's entry is lost; the receiver keeps its own entry for 840, which is read
    // below as the tick before the first one sent.
    if (c.hole) xk_NetStates_FindEntry(&history, sender, c.hole)->time = -1;
    bool gap = false;
    ASSERT_EQ(s.Relay(c.from, 1000, &gap), 0);
    EXPECT_EQ(gap, c.gap);
    // The tick just before the run must be untouched, which shows that nothing older than the
    // expected start was written.
    EXPECT_EQ(xk_NetStates_FindEntry(&history, receiver, c.first - 40)->flags & XK_NET_ENTRY_CORRECTED, 0);
    for (int32_t t = c.first; t <= 1000; t += 40) {
      const xkNetStateEntry* got = xk_NetStates_FindEntry(&history, receiver, t);
      ASSERT_NE(got, nullptr);
      EXPECT_TRUE(got->flags & XK_NET_ENTRY_CORRECTED);
      EXPECT_EQ(std::memcmp(xk_NetStates_StateOf(got), xk_NetStates_StateOf(xk_NetStates_FindEntry(&history, sender, t)),
                            XK_NET_STATE_BYTES),
                0);
    }
    EXPECT_EQ(history.earliestChanged, c.first);
    // The states stand when the tick is recorded again (a rollback) and are applied.
    xk_NetStates_RecordTick(&history, 1000);
    ASSERT_TRUE(xk_NetStates_ApplyTick(&history, 1000));
    EXPECT_TRUE(SamePose(*receiver, *sender));
  }
}

TEST(NetStates, BadRunsWriteNothing) {
  Scene s;
  xkDynObject* sender = s.sender;
  xkDynObject* receiver = s.receiver;
  xkNetHistory& history = s.history;
  s.Record(40, 1000);
  Stream out = Writer();
  ASSERT_TRUE(xk_NetStates_PackRun(&history, sender, 720, 1000, 1000, out.get()));
  const uint32_t bits = xk_BitStream_LengthBits(out.get());
  // Driven objects are never packed.
  EXPECT_FALSE(xk_NetStates_PackRun(&history, receiver, 720, 1000, 1000, Writer().get()));
  struct Case {
    const char* name;
    uint32_t bits;
    uint8_t receiverId;
    bool receiverDriven;
    int expected;
  };
  // Result 1 means the run ends before it can be read whole; result 2 means its id names no driven
  // object here.
  const Case cases[] = {
      {"truncated", bits - 9, 1, true, 1},
      {"header only", 12, 1, true, 1},
      {"unknown id", bits, 7, true, 2},
      {"an object of our own", bits, 1, false, 2},
  };
  // With the sender moved to id 3, the run's id 1 can only find the receiver, or nobody when the
  // receiver has id 7.
  xk_NetStates_SetId(sender, 3);
  const std::vector<uint8_t> before(xk_NetStates_StateOf(xk_NetStates_FindEntry(&history, receiver, 1000)),
                                    xk_NetStates_StateOf(xk_NetStates_FindEntry(&history, receiver, 1000)) + XK_NET_STATE_BYTES);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    xk_NetStates_SetId(receiver, c.receiverId);
    // The flag is set or cleared for every case because the cases share one scene.
    if (c.receiverDriven) receiver->physicsFlags |= XK_PHYS_NET_DRIVEN;
    else receiver->physicsFlags &= ~XK_PHYS_NET_DRIVEN;
    Stream in = ReaderOf(out.get(), c.bits);
    EXPECT_EQ(xk_NetStates_UnpackRun(&history, in.get(), 1000), c.expected);
    EXPECT_EQ(history.earliestChanged, XK_NET_NO_CHANGE);
    const xkNetStateEntry* entry = xk_NetStates_FindEntry(&history, receiver, 1000);
    EXPECT_EQ(std::memcmp(xk_NetStates_StateOf(entry), before.data(), XK_NET_STATE_BYTES), 0);
  }
}

TEST(NetStates, FixesOverwriteKeptTicksOnly) {
  Scene s;
  xkDynObject* sender = s.sender;
  xkDynObject* receiver = s.receiver;
  xkNetHistory& history = s.history;
  s.Record(40, 1200);
  const std::vector<uint8_t> state = Packed(sender);
  EXPECT_FALSE(xk_NetStates_FixEntry(&history, receiver, 40, state.data(), XK_NET_STATE_BYTES));   // too old
  EXPECT_FALSE(xk_NetStates_FixEntry(&history, receiver, 1120, state.data(), XK_NET_STATE_BYTES - 4));  // bad size
  EXPECT_EQ(history.earliestChanged, XK_NET_NO_CHANGE);
  ASSERT_TRUE(xk_NetStates_FixEntry(&history, receiver, 1120, state.data(), XK_NET_STATE_BYTES));
  EXPECT_EQ(history.earliestChanged, 1120);
  // Equality instead of a bit test: the fix leaves no other flag on the entry.
  EXPECT_EQ(xk_NetStates_FindEntry(&history, receiver, 1120)->flags, XK_NET_ENTRY_CORRECTED);
  // A fix for the next tick waits for it and lowers nothing.
  ASSERT_TRUE(xk_NetStates_FixEntry(&history, receiver, 1240, state.data(), XK_NET_STATE_BYTES));
  EXPECT_EQ(history.earliestChanged, 1120);
  // No step is taken first; recording must keep the waiting fix and not replace it with the
  // receiver's live state.
  xk_NetStates_RecordTick(&history, 1240);
  EXPECT_EQ(std::memcmp(xk_NetStates_StateOf(xk_NetStates_FindEntry(&history, receiver, 1240)), state.data(), XK_NET_STATE_BYTES), 0);
}

TEST(NetStates, CheckRecordHoldsEachNetworkedState) {
  Scene s;
  xkDynObject* sender = s.sender;
  xkDynObject* receiver = s.receiver;
  xkNetHistory& history = s.history;
  s.Record(40, 400);
  int calls = 0;
  xkNetGlobalObject global{};
  // The counter travels through the user pointer as the lambda captures nothing. The first call
  // returns 3 and a second would return 6, so reading 3 below also shows that one call was made.
  global.hash = [](int32_t, void* user) { return static_cast<uint32_t>(++*static_cast<int*>(user)) * 3u; };
  global.hashBits = 6;
  global.user = &calls;
  ASSERT_TRUE(xk_NetStates_AddGlobal(&history, global));
  Stream out = Writer();
  xk_NetStates_WriteCheck(&history, 400, out.get());
  ASSERT_EQ(xk_BitStream_LengthBits(out.get()), 32u + 6u + 2u * 16u);
  Stream in = ReaderOf(out.get(), xk_BitStream_LengthBits(out.get()));
  uint8_t bytes[4];
  ASSERT_TRUE(xk_BitStream_ReadBits(in.get(), bytes, 32));
  // The time's low 16 bits are in the last two bytes, high byte first: 400 is 1 * 256 + 144.
  EXPECT_EQ(bytes[2] << 8 | bytes[3], 400);
  ASSERT_TRUE(xk_BitStream_ReadBits(in.get(), bytes, 6));
  // Six bits are read into the top of the byte, so the shift by two brings the value down.
  EXPECT_EQ(bytes[0] >> 2, 3);
  uint32_t hashes[3] = {};
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(xk_BitStream_ReadBits(in.get(), bytes, 16));
    // The order of the objects is left open. The check also keeps the id within the three slots of
    // hashes before it is used as an index.
    ASSERT_TRUE((bytes[0] >> 3) == 1 || (bytes[0] >> 3) == 2);
    // Each 16-bit item is a five-bit id followed by an 11-bit hash, whose upper three bits share
    // the first byte with the id.
    hashes[bytes[0] >> 3] = (bytes[0] & 7u) << 8 | bytes[1];
  }
  EXPECT_EQ(hashes[1], xk_NetStates_StateHash(xk_NetStates_StateOf(xk_NetStates_FindEntry(&history, sender, 400))));
  EXPECT_EQ(hashes[2], xk_NetStates_StateHash(xk_NetStates_StateOf(xk_NetStates_FindEntry(&history, receiver, 400))));
}

TEST(NetStates, BufferForms) {
  Scene s;
  xkDynObject* sender = s.sender;
  xkDynObject* receiver = s.receiver;
  EXPECT_EQ(GetBufferSize(sender, 0), XK_NET_STATE_BYTES);
  EXPECT_EQ(GetBufferSize(sender, 1), XK_NET_TREE_STATE_BYTES);
  EXPECT_EQ(GetBufferSize(sender, 2), 0);
  EXPECT_EQ(GetBufferSize(sender, 3), 0);  // not built
  uint8_t buffer[XK_NET_TREE_STATE_BYTES];
  ASSERT_EQ(HierarchyToBuffer(sender, buffer, sizeof(buffer), 1), XK_NET_TREE_STATE_BYTES);
  // A buffer one byte short is refused with -1, whereas a successful call returns the number of
  // bytes used.
  EXPECT_EQ(BufferToHierarchy(receiver, buffer, sizeof(buffer) - 1, 1), -1);
  EXPECT_EQ(BufferToHierarchy(receiver, buffer, sizeof(buffer), 3), -1);
  ASSERT_EQ(BufferToHierarchy(receiver, buffer, sizeof(buffer), 1), XK_NET_TREE_STATE_BYTES);
  EXPECT_NEAR(receiver->dynamicsMatrix.t.x, 1.0f, 0.001f);
  EXPECT_NEAR(receiver->linearVelocity.x, 1.5f, 0.011f);
  buffer[0] = 0x40;  // says a sibling follows, which this object has not
  EXPECT_EQ(BufferToHierarchy(receiver, buffer, sizeof(buffer), 1), -1);
}

}  // namespace
}  // namespace XK
