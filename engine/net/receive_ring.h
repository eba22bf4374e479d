#pragma once
// The receive thread and its datagram ring.
//
// The thread takes datagrams off the socket into a 24 KB ring so that bursts are not lost while a
// frame is drawn; the main thread's receive takes them out in arrival order. An entry is a packet
// record followed by the datagram; entries never wrap. Datagrams of another game, datagrams over
// 6400 bytes and datagrams the filter hook rejects never reach the ring.
//
// The ring has no lock: the thread alone moves the write and committed positions, the main thread
// alone the read and release positions. An entry is published by a release store of the committed
// position after it is complete, and handed back by a release store of the release position; each
// side reads the other's position with an acquire load.
//
// Threads: start and stop from the context's main thread; xk_Net_ReceivePacket from the main
// thread; xk_Net_ReceivePass from the receive thread (or, in tests, a thread standing in for it).

#include "engine/net/net_types.h"

#include <atomic>
#include <cstdint>
#include <thread>

namespace XK {

inline constexpr uint32_t NET_RING_SIZE = 0x6000;

struct NetReceiveRing {
  uint8_t* block;
  uint32_t write;                    // receive thread only
  std::atomic<uint32_t> committed;   // written by the receive thread
  uint32_t read;                     // main thread only
  std::atomic<uint32_t> release;     // written by the main thread
};

struct NetReceiveThread {
  std::thread thread;
  std::atomic<bool> stop;
  std::atomic<bool> running;
  bool (*filter)(NetPacket*);  // true rejects; set before the thread starts
  void (*idle)();
  NetReceiveRing ring;
};

}  // namespace XK

int xk_Net_StartReceiveThread(XK::NetContext* ctx);
int xk_Net_StopReceiveThread(XK::NetContext* ctx);
int xk_Net_ReceivePacket(XK::NetContext* ctx, XK::NetPacket* packet);

// The ring itself, for the thread and for tests that drive it without a thread.
int xk_Net_CreateRing(XK::NetReceiveRing* ring);
void xk_Net_DestroyRing(XK::NetReceiveRing* ring);
// One pass of the receive thread: when there is room, take one datagram from the transport and
// commit it. Returns true when a datagram was put in the ring.
bool xk_Net_ReceivePass(XK::NetContext* ctx);
// Takes the next committed entry into packet (data null when none waits), releasing the last one.
void xk_Net_TakeFromRing(XK::NetReceiveRing* ring, XK::NetPacket* packet);
// Free bytes as the receive thread counts them.
uint32_t xk_Net_RingFree(const XK::NetReceiveRing* ring);
