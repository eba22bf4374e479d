/*
 * Runs two machines in one process, each with its own dynamics world and sync object, over a
 * simulated link, and checks that the client's world ends up equal to the host's. TwoMachines
 * builds the same scene twice and steps it: Begin makes a machine current, receives, and opens the
 * mechanics frame, in which pending fixes are put in and old ticks run again; Tick then simulates
 * the next tick. The tests throw a die on the host alone or deliver bad messages, then compare
 * hashes and counters. Both machines share the current sync pointer and the mechanics clock, so
 * they take strict turns.
 */
#include "engine/physics/netsync/dyn_sync.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/console/console.h"
#include "engine/foundation/bits/bit_stream.h"
#include "engine/maths/matrix.h"
#include "engine/maths/vector.h"
#include "engine/net/tests/net_test_support.h"
#include "engine/physics/dynamics/joints/joints.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/objects/mechanics.h"
#include "engine/physics/dynamics/objects/mechanics_sync.h"
#include "engine/physics/dynamics/objects/sandbox.h"
#include "engine/physics/netsync/dyn_sync_local.h"

namespace XK {
namespace {

using nettest::SimNet;

// The scene both machines simulate: two dice thrown onto the ground and a bar swinging on a
// hinge to the world.
std::vector<xkDynObject*> BuildScene(PhysSandbox& sandbox) {
  sandbox.AddGround(0.0f);
  std::vector<xkDynObject*> bodies;
  xkDynObject* die1 = sandbox.AddRoundedCube(0.25f, 0.05f, 1.0f, xk_Sandbox_Pose(0, 1.5f, 0, 20));
  xkDynObject* die2 = sandbox.AddRoundedCube(0.25f, 0.05f, 1.0f, xk_Sandbox_Pose(1.5f, 2.5f, 0.5f, -35));
  // The spins and speeds are fixed numbers, so both worlds start from the same state and their
  // hashes can be compared.
  sandbox.Place(die1, die1->dynamicsMatrix, {0.8f, 1.0f, 0.2f}, {2.0f, 5.0f, -1.0f});
  sandbox.Place(die2, die2->dynamicsMatrix, {-0.6f, 0.0f, 0.4f}, {-3.0f, 1.0f, 4.0f});
  const xkV3 half = {0.05f, 0.5f, 0.05f}, pivot = {-3, 2, 0}, anchor = {0, 0.5f, 0};
  xkM34 pose;
  xk_M34_SetRotationZ(&pose, 30.0f);
  xkV3 turned;
  xk_M34_RotateVector(&turned, anchor, pose);
  // Places the bar so that its anchor, the middle of its top end, lands on the pivot once turned
  // by 30 degrees: position = pivot - rotated anchor. Otherwise the joint would start out pulled
  // apart.
  xk_V3_SubtractInto(&pose.t, pivot, turned);
  xkDynObject* bar = sandbox.AddBox(half, 1.0f, pose);
  bar->physicsFlags |= XK_PHYS_NEVER_REST;
  xk_Joint_SetTranslationalKind(bar->lump, nullptr, 3);
  xk_Joint_SetAnchors(&anchor, bar->lump, nullptr, &pivot);
  xk_Joint_DefineByPoints({1, 0, 0}, bar->lump, nullptr);
  xk_Joint_DefineByPoints({0, 1, 0}, bar->lump, nullptr);
  // The order die1, die2, bar decides the network ids given later, so it must be the same on both
  // machines.
  for (xkDynObject* body : {die1, die2, bar}) {
    sandbox.SetGravity(body, {0, -9.81f, 0});
    bodies.push_back(body);
  }
  return bodies;
}

// A second dynamics world, emptied and freed before the sandbox shuts the layer down.
struct ExtraWorld {
  ExtraWorld() : world(xk_DynWorld_Create()) { world->enabled = 1; }
  ~ExtraWorld() {
    xk_DynObject_RemoveTree(world->firstObject);
    xk_DynWorld_Free(world);
  }
  xkDynWorld* world;
};

// Two machines on the simulated link (machine 0 hosts and owns every networked object), each
// simulating the scene in a world of its own.
class TwoMachines {
 public:
  // As the tests use them, the second setting is the percentage of datagrams lost and the fifth is
  // the delay in milliseconds; the default has neither.
  explicit TwoMachines(NetSimSettings settings = {1, 0, 0, 0, 0, 0}) : net(2, settings) {
    xkDynWorld* worlds[2] = {xk_Mechanics_DefaultWorld(), extra.world};
    for (int i = 0; i < 2; ++i) {
      sandbox.SetWorld(worlds[i]);
      bodies[i] = BuildScene(sandbox);
      EXPECT_EQ(xk_DynSync_Create(&sync[i], net[static_cast<size_t>(i)], worlds[i]), 0);
      for (size_t k = 0; k < bodies[i].size(); ++k) {
        // Ids start at 1 and follow the body order, so bodies[0][k] and bodies[1][k] share id k +
        // 1. The last argument makes machine 0 the owner on both sides.
        EXPECT_EQ(xk_DynSync_AddObject(&sync[i], bodies[i][k], static_cast<uint8_t>(k + 1), 0), 0);
      }
    }
  }
  ~TwoMachines() {
    // This runs before the members are destroyed, while the worlds, bodies and net contexts that
    // the syncs were created with still exist.
    for (xkDynSync& s : sync) xk_DynSync_Destroy(&s);
  }

  // The start of a machine's frame: what arrived is received, then the mechanics frame begins.
  void Begin(int i, bool receive = true) {
    // The mechanics calls take no sync argument, so the machine has to be current before its frame
    // begins.
    xk_DynSync_MakeCurrent(&sync[i]);
    if (receive) xk_DD_Update(net[static_cast<size_t>(i)], nullptr);
    xk_Mechanics_FrameBegin(XK_MECHANICS_PERIOD_MS, sync[i].lastTick, true);
  }
  void Tick(int i) { xk_Mechanics_TickCallback(XK_MECHANICS_PERIOD_MS, sync[i].lastTick + XK_MECHANICS_PERIOD_MS); }
  void Frames(int n, bool receive = true) {
    for (int k = 0; k < n; ++k) {
      for (int i = 0; i < 2; ++i) {
        Begin(i, receive);
        Tick(i);
      }
      // The clock moves once for both machines, so they run each frame at the same network time.
      net.clock.now += XK_MECHANICS_PERIOD_MS;
    }
  }
  // A throw of the host's first die, between its frame's start and its tick.
  void HostFrameWithThrow(int which, bool sendFix) {
    Begin(0);
    // Index 0 is the die with id 1 and index 1 the die with id 2. Only the host's copy is moved;
    // the client has to learn of it over the link or from an injected fix.
    xkDynObject* die = bodies[0][static_cast<size_t>(which)];
    sandbox.Place(die, die->dynamicsMatrix, {1.0f, 4.0f, -0.5f}, {6.0f, -2.0f, 3.0f});
    Tick(0);
    if (sendFix) {
      EXPECT_EQ(xk_DynSync_SendFix(&sync[0], die), 0);
    }
    Begin(1);
    Tick(1);
    net.clock.now += XK_MECHANICS_PERIOD_MS;
  }
  uint32_t Hash(int i) { return xk_DynSync_StateHash(&sync[i], sync[i].lastTick); }

  // Members are destroyed in reverse order, so the sandbox must stay ahead of the extra world,
  // which needs the dynamics layer to free itself.
  PhysSandbox sandbox;
  ExtraWorld extra;
  SimNet net;
  xkDynSync sync[2];
  std::vector<xkDynObject*> bodies[2];
};

TEST(DynSync, AFixThreeTicksBackRollsBackThreeTicks) {
  TwoMachines m;
  m.Frames(20, false);
  ASSERT_EQ(m.sync[0].lastTick, m.sync[1].lastTick);
  ASSERT_EQ(m.Hash(0), m.Hash(1));  // the two worlds simulate alike
  m.HostFrameWithThrow(0, false);
  const int32_t fixed = m.sync[0].lastTick;
  // These frames skip receiving, so the client simulates three ticks past the throw without
  // knowing of it.
  m.Frames(3, false);
  const int32_t now = m.sync[0].lastTick;
  ASSERT_EQ(now - fixed, 3 * XK_MECHANICS_PERIOD_MS);
  ASSERT_NE(m.Hash(0), m.Hash(1));
  // The host's fix of the thrown die reaches the client (its message body, injected).
  uint8_t body[XK_SYNC_FIX_BODY];
  ASSERT_EQ(xk_DynSync_WriteObjectFix(&m.sync[0], m.bodies[0][0], fixed, body, sizeof(body)), XK_SYNC_FIX_BODY);
  ASSERT_EQ(xk_DynSync_ReadObjectFix(&m.sync[1], body, sizeof(body), 0), 0);
  int ticks = 0;
  // The hook is a lambda without captures and cannot reach the local count, so it goes through a
  // static pointer.
  static int* counter = nullptr;
  counter = &ticks;
  xk_Mechanics_SetTickHook([] { ++*counter; });
  // Only Begin is called, so the hook counts nothing but repeated ticks: the fix restores the
  // state at `fixed`, and the three ticks after it bring the world back to `now`.
  m.Begin(1, false);
  xk_Mechanics_SetTickHook(nullptr);
  EXPECT_EQ(ticks, 3);
  EXPECT_EQ(m.sync[1].lastRerun, 3);
  EXPECT_EQ(xk_Mechanics_ClockMs(), now);
  EXPECT_EQ(m.Hash(0), m.Hash(1));
  // Both keep simulating alike.
  m.Frames(30, false);
  EXPECT_EQ(m.Hash(0), m.Hash(1));
}

TEST(DynSync, FixesFromOtherMachinesOrOfOtherSizesAreRefused) {
  TwoMachines m;
  m.Frames(3, false);
  // The spare byte keeps the "too long" case inside the buffer.
  uint8_t body[XK_SYNC_FIX_BODY + 1] = {};
  ASSERT_EQ(xk_DynSync_WriteObjectFix(&m.sync[0], m.bodies[0][1], m.sync[0].lastTick, body, XK_SYNC_FIX_BODY),
            XK_SYNC_FIX_BODY);
  EXPECT_EQ(xk_DynSync_WriteObjectFix(&m.sync[0], m.bodies[0][1], 4000, body, XK_SYNC_FIX_BODY), -1);  // no such tick
  struct Case {
    const char* name;
    int length, sender;
    uint8_t id;
    int expected;
  };
  // The reader returns 0 for an accepted fix, 1 for a wrong length and 2 for an id or sender that
  // does not fit. Id 2 is the second die, which machine 0 owns.
  const Case cases[] = {
      {"from a machine that does not own it", XK_SYNC_FIX_BODY, 1, 2, 2},
      {"of no object", XK_SYNC_FIX_BODY, 0, 9, 2},
      {"of id 0", XK_SYNC_FIX_BODY, 0, 0, 2},
      {"too long", XK_SYNC_FIX_BODY + 1, 0, 2, 1},
      {"too short", 6, 0, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    body[0] = c.id;
    EXPECT_EQ(xk_DynSync_ReadObjectFix(&m.sync[1], body, c.length, c.sender), c.expected);
  }
  EXPECT_EQ(m.sync[1].counters.fixesReceived, 0u);
  // A fix for a tick the history no longer holds is dropped when the frame puts it in.
  body[0] = 2;
  // The last four bytes of the body hold the tick time. Reading still accepts the old fix, since
  // its age is only checked when the next frame begins.
  xk_DynSync_Put32(body + XK_SYNC_FIX_BODY - 4, 40);
  m.Frames(30, false);
  ASSERT_EQ(xk_DynSync_ReadObjectFix(&m.sync[1], body, XK_SYNC_FIX_BODY, 0), 0);
  m.Frames(1, false);
  EXPECT_EQ(m.sync[1].counters.fixesTooOld, 1u);
  EXPECT_EQ(m.sync[1].counters.rollbacks, 0u);
}

// The client learns of the throw from the host's state runs alone, which arrive 100 ms late:
// it goes back to the throw's tick and simulates forward again.
TEST(DynSync, LateRunsRollTheClientBack) {
  TwoMachines m({1, 0, 0, 0, 100, 0});
  m.Frames(10);
  m.HostFrameWithThrow(1, false);
  // Ten more frames give the delayed runs time to arrive and the client time to simulate forward
  // again.
  m.Frames(10);
  EXPECT_GE(m.sync[1].counters.rollbacks, 1u);
  EXPECT_GT(m.sync[1].counters.runsReceived, 0u);
  EXPECT_EQ(m.sync[1].counters.rejected, 0u);
  EXPECT_EQ(m.sync[1].counters.broken, 0u);
  EXPECT_EQ(m.Hash(0), m.Hash(1));
  EXPECT_EQ(m.sync[0].counters.rejected, 0u);
}

// What a machine sends of objects it does not own, or cannot be read, changes nothing.
TEST(DynSync, BadStateMessagesAreDropped) {
  TwoMachines m;
  m.Frames(12);
  auto send = [&](std::vector<uint8_t> payload) {
    NetMessage msg{};
    msg.classWord = m.sync[1].classIds[XK_NM_DYNBASE];
    msg.destination = NET_TO_MEMBER;
    msg.member = m.net.Member(1, 0);
    msg.options = NET_SEND_LENGTH;
    // The header takes 3 bytes, or 4 when the total would pass 255: 252 payload bytes make 255,
    // but 253 make 257. The copy below has to pick the same offset.
    msg.length = static_cast<uint32_t>(payload.size() + (payload.size() + 3 > 255 ? 4 : 3));
    ASSERT_EQ(xk_DD_SendMessage(m.net[1], &msg), 0);
    // The payload is copied after the send because msg.message is still null before it; the flush
    // further down sends the messages out.
    std::memcpy(msg.message + (msg.length > 255 ? 4 : 3), payload.data(), payload.size());
  };
  std::vector<uint8_t> run(5 + 2 + 8 * XK_NET_STATE_BYTES, 0x55);
  // This run names the first die, which the host owns, so it must be refused because the client
  // sent it.
  run[0] = XK_DYNBASE_RUN;
  xk_DynSync_Put32(run.data() + 1, static_cast<uint32_t>(m.sync[1].lastTick));
  run[5] = 1 << 3;  // id 1, age 0
  run[6] = 0;
  std::vector<uint8_t> shortRun(run.begin(), run.begin() + 40);
  std::vector<uint8_t> unknownKind = {9, 0, 0, 0, 0};
  std::vector<uint8_t> requestOfNothing = {XK_DYNBASE_FIX_REQUEST, 0, 0, 0, 0, 30};
  for (const auto& payload : {run, shortRun, unknownKind, requestOfNothing}) send(payload);
  xk_DD_Flush(m.net[1], NET_FLUSH_EVERYTHING);
  m.Frames(1);
  // One rejection for each of the four payloads.
  EXPECT_EQ(m.sync[0].counters.rejected, 4u);
  EXPECT_EQ(m.sync[0].counters.rollbacks, 0u);
  EXPECT_EQ(m.Hash(0), m.Hash(1));
}

TEST(DynSync, RecordedObjectFixesAreReadWholeOrNotAtAll) {
  TwoMachines m;
  m.Frames(5, false);
  struct Recorded {
    uint8_t bytes[2];
    int reads;
  } host{{0xAB, 0xCD}, 0}, client{{0, 0}, 0};
  for (int i = 0; i < 2; ++i) {
    xkNetGlobalObject global{};
    // Both sides return the same hash, so the hashes cannot reveal that the recorded bytes differ.
    global.hash = [](int32_t, void*) { return 1u; };
    global.hashBits = 4;
    global.fixSize = 2;
    global.writeFix = [](int32_t, uint8_t* out, void* user) { std::memcpy(out, static_cast<Recorded*>(user)->bytes, 2); };
    global.readFix = [](int32_t, const uint8_t* in, void* user) {
      auto* r = static_cast<Recorded*>(user);
      std::memcpy(r->bytes, in, 2);
      ++r->reads;
    };
    global.user = i == 0 ? &host : &client;
    ASSERT_TRUE(xk_NetStates_AddGlobal(&m.sync[i].history, global));
  }
  const int32_t time = m.sync[0].lastTick - 80;
  uint8_t body[16];
  const int length = xk_DynSync_WriteGlobalFix(&m.sync[0], time, body, sizeof(body));
  // Five bytes precede the two bytes of data, 5 + 2 = 7, and byte 4 is the index of the recorded
  // object. A buffer of 6 is therefore refused.
  ASSERT_EQ(length, 7);
  EXPECT_EQ(xk_DynSync_WriteGlobalFix(&m.sync[0], time, body, 6), -1);
  uint8_t wrongIndex[7];
  std::memcpy(wrongIndex, body, 7);
  wrongIndex[4] = 1;
  struct Case {
    const char* name;
    const uint8_t* bytes;
    int length;
    bool fromHost;
    int expected;
  };
  // The whole fix must stay last: reads is never reset, so a refused case after it would find 1
  // where 0 is expected.
  const Case cases[] = {
      {"not from the host", body, length, false, 2},
      {"truncated", body, length - 1, true, 1},
      {"with a byte too many", body, length + 1, true, 1},
      {"of another recorded object", wrongIndex, length, true, 1},
      {"whole", body, length, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(xk_DynSync_ReadGlobalFix(&m.sync[1], c.bytes, c.length, c.fromHost), c.expected);
    EXPECT_EQ(client.reads, c.expected == 0 ? 1 : 0);
  }
  EXPECT_EQ(client.bytes[1], 0xCD);
  // An accepted fix marks its tick as the earliest changed one in the history.
  EXPECT_EQ(m.sync[1].history.earliestChanged, time);
}

TEST(DynSync, TheHostAnswersAClientsGameStart) {
  TwoMachines m;
  xk_DynSync_StartTimeSync(&m.sync[0], 500);
  xk_DynSync_StartTimeSync(&m.sync[1], 700);
  m.Frames(2);
  // The host served the client and answered its differing game start once.
  EXPECT_EQ(m.sync[1].time.members[0].lastGameStart, 500);
  EXPECT_EQ(m.sync[0].time.members[1].lastGameStart, 700);
  EXPECT_TRUE(m.sync[0].time.members[1].replySent);
  EXPECT_EQ(m.sync[0].counters.rejected + m.sync[1].counters.rejected, 0u);
}

// 1,000 ticks with 20 % of the datagrams lost: the host throws a die every 100 ticks (and, with
// `fixes`, sends guaranteed fixes of it); before each throw the client holds the host's states.
void RunWithLoss(TwoMachines& m, bool fixes) {
  for (int block = 0; block < 10; ++block) {
    m.HostFrameWithThrow(block % 2, fixes);
    // The throw frame and these 99 make a block of 100 ticks, so lost messages have to be made up
    // for within the block.
    m.Frames(99);
    EXPECT_EQ(m.Hash(0), m.Hash(1)) << "tick " << m.sync[0].lastTick;
  }
  EXPECT_GT(m.sync[1].counters.rollbacks, 0u);
}

TEST(DynSync, MachinesStayAlikeWithLostStateRuns) {
  TwoMachines m({3, 20, 0, 0, 0, 0});
  RunWithLoss(m, false);
}

TEST(DynSync, MachinesStayAlikeWithLossOnTheGuaranteedChannel) {
  TwoMachines m({5, 20, 0, 0, 0, 0});
  // Without this queue the test would not exercise the guaranteed channel that the fixes travel
  // on.
  ASSERT_NE(m.net[0]->guarantee.queue, nullptr);
  RunWithLoss(m, true);
  EXPECT_GT(m.sync[1].counters.fixesReceived, 0u);
  EXPECT_EQ(m.sync[0].counters.rejected + m.sync[1].counters.rejected, 0u);
}

TEST(DynSync, SyncInfoShowsTheFirstObjectOfEachSide) {
  ASSERT_EQ(xk_Console_Initialise(), 0);
  ASSERT_EQ(xk_DynSync_RegisterCommands(), 0);
  TwoMachines m;
  m.Frames(2, false);
  // Records are indexed by id, so slot 1 is the first die and the first occupied record. The mark
  // shows that the command read the client's record.
  m.sync[1].objects[1].collTime = 40;
  struct Case {
    int machine;
    const char* line;
    const char* shown;
  };
  // The host owns every object, so asking it for the other side finds none. The client's times
  // stay 0 because its frames did not receive.
  const Case cases[] = {
      {0, "Net_SyncInfo 1", "Local\nDynTime = 40\nMessage Times = 40,0,0\nPriorities = 0,0,0\nColl Time = 0,\n"},
      {0, "Net_SyncInfo 0", "No dynamics object"},
      {1, "Net_SyncInfo 0", "Host\nDynTime = 0\nMessage Times = 0,0,0\nPriorities = 0,0,0\nColl Time = 40,\n"},
      {1, "Net_SyncInfo", "Net_SyncInfo <(bool)Local>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    xk_DynSync_MakeCurrent(&m.sync[c.machine]);
    // Text left from an earlier case could otherwise satisfy the search below.
    xk_Console_ClearText();
    xk_Console_Execute(c.line);
    EXPECT_NE(xk_Console_GetText().find(c.shown), std::string::npos) << xk_Console_GetText();
  }
  xk_Console_Shutdown();
}

}  // namespace
}  // namespace XK
