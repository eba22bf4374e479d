#pragma once
// The datagram transport: one connectionless UDP socket (platform/sockets) through which whole
// datagrams go to one or more addresses and come from anyone; the list of usable connections
// (network interfaces); address text. IPX is part of the protocol but not of this platform: asking
// for it yields no connection, and starting an IPX connection fails with 122.
//
// Results are engine error codes: 0, 14 out of memory, 122 transport failure, 125 unknown
// transport, 127 an address kind that cannot be sent to, 69 an unsupported query.
//
// Threads: the context's main thread, except xk_Winsock_Receive, which the receive thread alone
// calls while it runs.

#include "engine/net/net_types.h"
#include "platform/sockets/sockets.h"

#include <cstdint>
#include <memory>

namespace XK {

inline constexpr uint16_t NET_DEFAULT_PORT = 50000;
inline constexpr uint16_t NET_IPX_SOCKET = 12286;

// Connection request flags.
inline constexpr uint32_t NET_CONNECT_UDP = 0x01;
inline constexpr uint32_t NET_CONNECT_IPX = 0x02;

struct NetTransport {
  ISockets* sockets;
  std::unique_ptr<IUdpSocket> socket;  // null when closed
  uint16_t port;                       // configured port, host order
  // Offer the machine's loopback interface as a connection too (tests, single-machine play).
  // On a loopback connection broadcasts go to 127.0.0.1 on the configured port, never out.
  bool offerLoopback;
  NetAddress broadcast;       // kind 3; kind 0 while unset
  bool broadcastIsInet;       // set by the first parse
  NetAddress localAddress;    // kind 3
  uint8_t localIdentity[NET_IDENTITY_SIZE];
  uint8_t* receiveBuffer;
  uint32_t receiveBufferSize;
  uint8_t connectionKind;
  uint8_t connectionTransport;
};

}  // namespace XK

int xk_Winsock_Startup(XK::NetContext* ctx);
void xk_Winsock_Cleanup(XK::NetContext* ctx);
// Builds the connection list (records from the network memory block, chained; free with
// xk_Winsock_FreeConnections). 0 with an empty list when nothing is available.
int xk_Winsock_EnumConnections(XK::NetContext* ctx, XK::NetConnection** out, uint32_t flags);
void xk_Winsock_FreeConnections(XK::NetContext* ctx, XK::NetConnection* list);
int xk_Winsock_StartConnection(XK::NetContext* ctx, const XK::NetConnection* connection);
int xk_Winsock_StopConnection(XK::NetContext* ctx);
// Sends the bundle's datagram to each address of its address list.
int xk_Winsock_Send(XK::NetContext* ctx, XK::NetBundle* bundle);
// One waiting datagram into the transport's receive buffer; a null data pointer when none waits.
// A datagram longer than the buffer comes back with size NET_MAX_DATAGRAM + 1 or more, so that the
// callers' size filter drops it.
int xk_Winsock_Receive(XK::NetContext* ctx, XK::NetPacket* packet);
// Waits at most ms for a datagram on the socket (the receive thread's poll); returns at once when
// one waits. A closed socket sleeps the time out.
void xk_Winsock_WaitForData(XK::NetContext* ctx, int ms);
// Code 11 the socket's send buffer size, 12 its receive buffer size; 69 for others.
int xk_Winsock_Query(XK::NetContext* ctx, XK::NetQuery* request);
// Parses "a.b.c.d:port" while the broadcast address is unset or IPv4 (the first parse marks it
// IPv4); 127 otherwise.
int xk_Net_TextToAddress(XK::NetContext* ctx, XK::NetAddress* out, const char* text);
