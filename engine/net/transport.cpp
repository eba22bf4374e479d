/*
 * Lists the network interfaces as connections, opens one UDP socket on the chosen one, and passes
 * datagrams and address text through it. The open connection lives in ctx->transport:
 * xk_Winsock_StartConnection fills in the socket, local address and receive buffer, and
 * xk_Winsock_StopConnection closes the socket and frees the buffer. Between those two calls
 * xk_Winsock_Send numbers and sends a bundle once per address, and xk_Winsock_Receive hands out a
 * pointer into the shared buffer. With no socket open, both fail with ERR_NAL_STATE.
 */
#include "engine/net/transport.h"

#include "engine/foundation/core/error.h"
#include "engine/net/data_dist.h"
#include "engine/net/net_local.h"

#include <chrono>
#include <cstdio>
#include <thread>
#include <cstring>

using namespace XK;

namespace {

const uint8_t kLoopbackIp[4] = {127, 0, 0, 1};

// Every failure reported here gets the same error code, so the text on stderr is what tells the
// failed steps apart.
int TransportFail(const char* what) {
  std::fprintf(stderr, "NET: [transport] %s failed\n", what);
  return xk_SetLastError(ERR_NAL_GENERIC);
}

// The caller's tail points at the link to fill next, first the list head and then the last
// record's next. It is passed by pointer so that it can be moved on here, which keeps the records
// in the order they were added.
int AppendConnection(NetContext* ctx, NetConnection*** tail, const char* name, uint8_t kind, uint8_t transport,
                     const NetAddress& address) {
  auto* c = static_cast<NetConnection*>(NetAlloc(ctx, sizeof(NetConnection)));
  if (!c) return xk_SetLastError(ERR_OUT_OF_MEMORY);
  std::snprintf(c->name, sizeof c->name, "%s", name);
  c->kind = kind;
  c->transport = transport;
  c->address = address;
  c->provider = ctx->provider;
  **tail = c;
  *tail = &c->next;
  return 0;
}

bool IsLoopbackConnection(const NetAddress& a) {
  uint8_t ip[4];
  uint16_t port;
  return xk_Net_InetParts(a, ip, &port) && ip[0] == 127;
}

}  // namespace

// Numbers run separately for each member: a member whose counter stands at 7 gets 7, and the
// counter moves to 8. An address that belongs to no member gets 0.
void XK::NetStampDatagramNumber(NetContext* ctx, NetBundle* bundle, const NetAddress& to) {
  NetMember* member = xk_DD_FindMemberByAddress(ctx, to);
  NetWrite16(bundle->data + NET_OFFSET_NUMBER, member ? member->datagramCounter++ : 0);
}

int xk_Winsock_Startup(NetContext*) { return 0; }

void xk_Winsock_Cleanup(NetContext* ctx) { xk_Winsock_StopConnection(ctx); }

int xk_Winsock_EnumConnections(NetContext* ctx, NetConnection** out, uint32_t flags) {
  *out = nullptr;
  NetConnection** tail = out;
  if (flags & NET_CONNECT_IPX) {
    // IPX is never offered on this platform: "no IPX connection".
    if (ctx->transport.sockets->OpenIpx() == SOCKETS_OK) {
      NetAddress none{};
      if (int e = AppendConnection(ctx, &tail, "WinSock: IPX: Local Area Network", NET_CONNECTION_LAN,
                                   NET_TRANSPORT_IPX, none))
        return e;
    }
  }
  // The loopback connection is a UDP one too, so it is also left out when UDP was not asked for.
  if (!(flags & NET_CONNECT_UDP)) return 0;
  std::vector<SocketInterface> interfaces;
  if (ctx->transport.sockets->ListInterfaces(&interfaces) != SOCKETS_OK) return 0;
  for (const SocketInterface& i : interfaces) {
    // Interfaces that are down or have an address starting with 0 cannot be used. Loopback is
    // skipped because offerLoopback decides about it below, which also keeps it from being listed
    // twice.
    if (!i.up || i.loopback || i.ip[0] == 0) continue;
    bool dialUp = i.pointToPoint;
    if (int e = AppendConnection(ctx, &tail, dialUp ? "WinSock: UDP/IP: Dial-up" : "WinSock: UDP/IP: Local Area Network",
                                 dialUp ? NET_CONNECTION_DIAL_UP : NET_CONNECTION_LAN, NET_TRANSPORT_UDP,
                                 xk_Net_InetAddress(i.ip, 0)))
      return e;
  }
  if (ctx->transport.offerLoopback) {
    if (int e = AppendConnection(ctx, &tail, "WinSock: UDP/IP: Loopback", NET_CONNECTION_LAN, NET_TRANSPORT_UDP,
                                 xk_Net_InetAddress(kLoopbackIp, 0)))
      return e;
  }
  return 0;
}

void xk_Winsock_FreeConnections(NetContext* ctx, NetConnection* list) {
  while (list) {
    // The link must be read before the record that holds it is freed.
    NetConnection* next = list->next;
    NetFree(ctx, list);
    list = next;
  }
}

int xk_Winsock_StartConnection(NetContext* ctx, const NetConnection* connection) {
  NetTransport& t = ctx->transport;
  // Both transport checks come before the stop below, so a refused transport leaves the current
  // connection running. Failures after the stop leave the transport closed.
  if (connection->transport == NET_TRANSPORT_IPX) return TransportFail("IPX socket");
  if (connection->transport != NET_TRANSPORT_UDP) return xk_SetLastError(ERR_NAL_SERVICE);
  xk_Winsock_StopConnection(ctx);

  SocketEndpoint bind{};
  uint16_t unusedPort;
  if (!xk_Net_InetParts(connection->address, bind.ip, &unusedPort)) return xk_SetLastError(ERR_NAL_ADDRESS);
  // Listed connections carry port 0; the configured port is the one bound, and the address
  // supplies the interface.
  bind.port = t.port;
  int error = 0;
  // The new socket stays in this local pointer until everything else has succeeded. An early
  // return therefore closes it and leaves t.socket null.
  std::unique_ptr<IUdpSocket> socket = t.sockets->OpenUdp(bind, &error);
  if (!socket) return TransportFail("socket or bind");
  t.localAddress = connection->address;
  if (t.broadcast.kind == NET_ADDRESS_NONE) {
    static const uint8_t kAllOnes[4] = {255, 255, 255, 255};
    // A loopback connection never broadcasts off the machine.
    t.broadcast = xk_Net_InetAddress(IsLoopbackConnection(connection->address) ? kLoopbackIp : kAllOnes, t.port);
  }
  SocketEndpoint local{};
  uint32_t receiveSize = 0;
  if (socket->SetBroadcast(true) != SOCKETS_OK || socket->LocalEndpoint(&local) != SOCKETS_OK ||
      socket->BufferSize(SocketBuffer::Receive, &receiveSize) != SOCKETS_OK)
    return TransportFail("socket set-up");
  // The address the socket reports after binding replaces the requested one, so the identity
  // written below holds the port really in use.
  t.localAddress = xk_Net_InetAddress(local.ip, local.port);
  std::memset(t.localIdentity, 0, sizeof t.localIdentity);
  xk_Net_WriteAddress(t.localIdentity, t.localAddress);
  // Room for the largest accepted datagram and one byte more, so a longer one is told apart.
  if (receiveSize < NET_MAX_DATAGRAM + 1) receiveSize = NET_MAX_DATAGRAM + 1;
  t.receiveBuffer = static_cast<uint8_t*>(NetAlloc(ctx, receiveSize));
  if (!t.receiveBuffer) return xk_SetLastError(ERR_OUT_OF_MEMORY);
  t.receiveBufferSize = receiveSize;
  t.connectionKind = connection->kind;
  t.connectionTransport = connection->transport;
  t.socket = std::move(socket);
  return 0;
}

int xk_Winsock_StopConnection(NetContext* ctx) {
  NetTransport& t = ctx->transport;
  // The broadcast address is left as it is, and the next start does not choose a new one while it
  // is set.
  t.socket.reset();
  NetFree(ctx, t.receiveBuffer);
  t.receiveBuffer = nullptr;
  t.receiveBufferSize = 0;
  return 0;
}

int xk_Winsock_Send(NetContext* ctx, NetBundle* bundle) {
  NetTransport& t = ctx->transport;
  if (!t.socket) return xk_SetLastError(ERR_NAL_STATE);
  // The first failure ends the loop, so addresses earlier in the list have already been sent their
  // datagram when an error is returned.
  for (NetAddressEntry* e = bundle->addressList; e; e = e->next) {
    const NetAddress* to;
    if (e->address.kind == NET_ADDRESS_TRANSPORT)
      to = &e->address;
    else if (e->address.kind == NET_ADDRESS_BROADCAST)
      to = &t.broadcast;
    else
      return xk_SetLastError(ERR_NAL_ADDRESS);
    SocketEndpoint endpoint{};
    if (!xk_Net_InetParts(*to, endpoint.ip, &endpoint.port)) return xk_SetLastError(ERR_NAL_ADDRESS);
    // All recipients share one data buffer, so the number is overwritten just before each send.
    // Stamping once before the loop would give every member the same number.
    NetStampDatagramNumber(ctx, bundle, *to);
    if (t.socket->SendTo(endpoint, bundle->data, bundle->usedBytes) != SOCKETS_OK) return TransportFail("send");
  }
  return 0;
}

int xk_Winsock_Receive(NetContext* ctx, NetPacket* packet) {
  NetTransport& t = ctx->transport;
  packet->data = nullptr;
  packet->size = 0;
  if (!t.socket) return xk_SetLastError(ERR_NAL_STATE);
  size_t size = 0;
  SocketEndpoint from{};
  int r = t.socket->ReceiveFrom(t.receiveBuffer, t.receiveBufferSize, &size, &from);
  // Having nothing to read counts as success, so callers must test packet->data and not just the
  // return value.
  if (r == SOCKETS_WOULD_BLOCK) return 0;
  if (r != SOCKETS_OK) return TransportFail("receive");
  // Nothing is copied: the next receive overwrites these bytes and xk_Winsock_StopConnection frees
  // them, so the packet must be used up before either.
  packet->data = t.receiveBuffer;
  packet->size = static_cast<uint32_t>(size);
  packet->source = xk_Net_InetAddress(from.ip, from.port);
  return 0;
}

void xk_Winsock_WaitForData(NetContext* ctx, int ms) {
  if (ctx->transport.socket)
    ctx->transport.socket->WaitReadable(ms);
  else
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

int xk_Winsock_Query(NetContext* ctx, NetQuery* request) {
  if (request->code != 11 && request->code != 12) return xk_SetLastError(ERR_UNSUPPORTED);
  // Cleared before the socket is checked, so an accepted code that fails reads as size 0. An
  // unsupported code leaves result untouched.
  request->result = 0;
  if (!ctx->transport.socket) return xk_SetLastError(ERR_NAL_GENERIC);
  SocketBuffer which = request->code == 11 ? SocketBuffer::Send : SocketBuffer::Receive;
  if (ctx->transport.socket->BufferSize(which, &request->result) != SOCKETS_OK) {
    request->result = 0;
    return xk_SetLastError(ERR_NAL_GENERIC);
  }
  return 0;
}

int xk_Net_TextToAddress(NetContext* ctx, NetAddress* out, const char* text) {
  NetTransport& t = ctx->transport;
  if (t.broadcast.kind != NET_ADDRESS_NONE && !t.broadcastIsInet) return xk_SetLastError(ERR_NAL_ADDRESS);
  if (int e = xk_Net_ParseAddress(out, text)) return e;
  // Reached only after a successful parse, so text that cannot be parsed does not set the flag.
  t.broadcastIsInet = true;
  return 0;
}
