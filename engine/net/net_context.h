#pragma once
// XK::NetContext: all the state the network layers keep for one machine.
//
// A program makes one context; a test may make several and connect them through an in-process
// provider, so that whole sessions run in one process. Every xk_Winsock_*, xk_Net_*, xk_Nal_*
// and xk_DD_* operation takes the context it acts on. The clock and the random numbers the
// layers draw (loss simulation, recording, sync-dump numbers) are injected through the
// description, so a test fixes both.
//
// Threads: a context is used from one thread (its "main thread"), except for the receive ring,
// which its receive thread fills (receive_ring.h). Contexts share nothing, so different threads may
// each drive their own.

#include "engine/foundation/random/random.h"
#include "engine/net/guarantee.h"
#include "engine/net/migration.h"
#include "engine/net/net_types.h"
#include "engine/net/receive_ring.h"
#include "engine/net/session.h"
#include "engine/net/transport.h"

#include <atomic>
#include <cstdint>

namespace XK {

// Where the layer reads time. EngineMs is the engine clock (received clocks, ageing, outages),
// RealMs real milliseconds since the engine timer started (send times; 0 while it does not run),
// FrameMs the duration of the last frame (member silence). Called from the context's main thread;
// the receive thread calls EngineMs and RealMs too, so an implementation must allow that.
class INetClock {
 public:
  virtual ~INetClock() = default;
  virtual uint32_t EngineMs() = 0;
  virtual uint32_t RealMs() = 0;
  virtual uint32_t FrameMs() = 0;
};

// The engine's clock (engine/foundation/time). A process-wide object.
INetClock* xk_Net_EngineClock();

// What the layer shows and writes for the debugging aids; any hook may be null.
struct NetDebugHooks {
  // A line on the debug-print panel: slot, seconds to show (0 until replaced), text.
  void (*print)(int slot, float seconds, const char* text);
  // Writes the log ring into the named file.
  void (*writeLogRing)(const char* fileName);
  // Flushes the log ring (default: the log file).
  void (*flushLogRing)();
  // This machine's name for sync-dump files (default: the host name).
  const char* computerName;
  // One finished line for the developer console (default: the log).
  void (*console)(const char* text);
};

struct NetContextDesc {
  INetClock* clock;       // null: the engine clock
  uint32_t randomSeed;    // 0: seeded from the clock
  ISockets* sockets;      // null: the POSIX backend
  NetDebugHooks debug;
};

struct NetCounters {
  uint32_t messagesSent;
  uint32_t bundlesSent;
  uint32_t messagesReceived;
  uint32_t datagramsReceived;
  uint32_t unknownMessages;
  uint32_t unhandledMessages;
  // Datagrams dropped whole by the receive walk's checks (not one of the layer's six status
  // counters; kept for tests and Net_DumpState).
  uint32_t datagramsRejected;
};

struct NetStatus {
  uint8_t runLevel;
  uint16_t sessionFlags;
  NetworkSession* session;
  uint32_t counters[6];
};

struct NetBandwidth {
  uint32_t receivedPayload, receivedWire, sentPayload, sentWire;
  float rates[4];  // smoothed bytes per second, in the order of the counts
  uint32_t lastFigure;
  bool hasFigure;
};

// Hooks of the guaranteed-delivery layer (installed by it; without them guaranteed classes cannot
// be sent and received guaranteed messages are delivered without acknowledgement).
struct NetGuaranteeHooks {
  int (*queue)(NetContext*, NetMessage*, const NetMessageClass*);
  void (*acknowledge)(NetContext*, const NetReceivedMessage*, uint16_t number);
  NetNumberCheck (*checkNumber)(NetContext*, const NetReceivedMessage*, uint16_t number, bool relaxed);
  int (*deliverOrdered)(NetContext*, NetReceivedMessage*, NetMessageClass*);
  void (*resendStep)(NetContext*);
};

enum NetDisplayMode : uint8_t { NET_SHOW_OFF = 0, NET_SHOW_PACKETS = 1, NET_SHOW_DELAY = 2, NET_SHOW_BANDWIDTH = 3 };

struct NetContext {
  // Injected services.
  INetClock* clock;
  RandomState random;
  NetDebugHooks debug;

  // Run level and session.
  uint8_t runLevel;
  uint16_t sessionFlags;
  NetworkSession* session;
  std::atomic<uint32_t> gameId;

  // The network memory block: every allocation of the layers hangs under it.
  void* memory;

  // Providers and the operations of the started connection.
  NetProvider* providers;
  NetProvider* provider;  // the provider whose operations are current
  NetProviderOps ops;
  bool (*addressHook)(NetContext*, const NetAddress&, uint32_t);

  NetTransport transport;
  NetReceiveThread receiver;

  // Provider state shared by every provider's send and receive rules.
  NetBundle* loopbackQueue;
  uint32_t outageLength;
  uint32_t outageEnd;
  bool outageRunning;
  bool sessionOpen;

  // Message classes.
  NetMessageClass* classes;
  uint32_t classCount;
  uint32_t classCapacity;
  uint16_t notificationClass[0x13];  // class id of notification 0x8000 + n, 0xFFFF when none

  // Bundles.
  uint32_t bundleLimit;   // the limit for pools made from now on
  uint32_t receiveLimit;  // the limit of the current pool
  NetBundle* bundlePool;  // free bundles
  NetBundle* bundleBlocks;  // every bundle made (allLink chain), for freeing
  NetAddressEntry* entryPool;
  NetBundle* broadcastBundle;
  NetBundle* allBundle;
  NetBundle* hostBundle;
  NetBundle* addressBundle;
  NetBundle* loopbackBundle;
  NetBundle* memberSetBundle;
  NetAddress allMembersAddress;
  NetAddress memberSetAddress;
  NetAddress broadcastAddress;
  NetAddress loopbackAddress;
  NetAddress hostAddress;

  // Members.
  NetMember* members;
  NetMember* hostMember;
  NetMember* localMember;
  uint32_t memberCount;
  uint32_t nextMemberHandle;
  uint8_t routingMode;
  uint8_t routingTable[20];

  // Options and diagnostics.
  int lossOut, lossIn, option3, option4;
  int traceLevel;
  bool stopReceiving;
  bool recording;
  uint32_t recordNumber;
  bool handOverPlayers;
  // The last debug break or sync dump taken from another machine (engine ms), for the rate limit.
  uint32_t lastDebugBreak;
  bool debugBreakTaken;
  uint8_t displayMode;
  uint32_t packetLine;
  NetBandwidth bandwidth;
  NetCounters counters;
  NetUpdateOptions updateOptions;
  NetGuaranteeHooks guarantee;

  // Guaranteed delivery (guarantee.h).
  uint16_t guaranteeCounter;
  NetGuaranteeQueue queue;
  NetAddressRecord addressTable[NET_ADDRESS_TABLE_SIZE];
  NetGuaranteeTest guaranteeTest;
  NetDataBlock dataBlock;

  // Players (newest first) and the used ids.
  NetPlayer* players;
  uint32_t playerIds;
  uint32_t playerCount;
  uint32_t nextPlayerHandle;

  // The session layer (session.h).
  NetSessionLayer nal;
  // Host migration (migration.h), and the session provider's lobby hook, null when it has none.
  NetMigration migration;
  NetMigrationLobbyHook migrationLobbyHook;
  void* user;  // the owner's pointer: handlers reach their object through it
};

}  // namespace XK

// Makes a context in state 0 (free it with xk_DD_DestroyContext, which stops what still runs).
XK::NetContext* xk_DD_CreateContext(const XK::NetContextDesc& desc);
void xk_DD_DestroyContext(XK::NetContext* ctx);
