// Peer-to-peer traffic: one datagram per packet, at most 1200 bytes, addressed by user id.
#include "engine/net/online/steam_local.h"

#include "engine/foundation/core/error.h"
#include "engine/net/data_dist.h"
#include "engine/net/net_local.h"
#include "engine/net/provider.h"

using namespace XK;

namespace {

// Packets one receive call may pass over (voice, other games) before it answers "none yet".
constexpr int kSkippedPerCall = 256;

int SendEach(NetContext* ctx, NetBundle* b) {
  SteamProviderState& s = *SteamStateOf(ctx);
  IOnlineNetworking* net = s.Networking();
  if (!net) return xk_SetLastError(ERR_NAL_STATE);
  for (NetAddressEntry* e = b->addressList; e; e = e->next) {
    if (e->address.kind != NET_ADDRESS_TRANSPORT && e->address.kind != NET_ADDRESS_BROADCAST)
      return xk_SetLastError(ERR_NAL_ADDRESS);
    NetStampDatagramNumber(ctx, b, e->address);
    const uint64_t to = xk_Steam_UserIdOf(e->address);
    if (!xk_Online_IsValidId(to)) continue;  // no user behind the address: skipped
    net->SendP2PPacket(to, b->data, b->usedBytes, OnlineP2PSend::Unreliable, 0);
  }
  return 0;
}

// The next game datagram into the receive buffer; voice packets go to the voice receiver and
// packets of another game are dropped on the way.
int ReadPacket(NetContext* ctx, NetPacket* p) {
  p->data = nullptr;
  p->size = 0;
  SteamProviderState& s = *SteamStateOf(ctx);
  IOnlineNetworking* net = s.Networking();
  if (!net) return 0;
  const uint32_t gameId = ctx->gameId.load(std::memory_order_relaxed);
  for (int skipped = 0; skipped < kSkippedPerCall; ++skipped) {
    uint32_t size = 0;
    uint64_t from = 0;
    if (!net->IsP2PPacketAvailable(&size, 0)) return 0;
    if (!net->ReadP2PPacket(s.receiveBuffer, sizeof s.receiveBuffer, &size, &from, 0)) return 0;
    if (size < NET_OFFSET_SENT_TIME || NetRead32(s.receiveBuffer + NET_OFFSET_GAME_ID) != gameId) continue;
    if (NetRead16(s.receiveBuffer + NET_OFFSET_LENGTH) == 0) {
      if (size > NET_OFFSET_SENT_TIME && s.receiveBuffer[NET_OFFSET_SENT_TIME] == 0 && s.voiceReceiver)
        s.voiceReceiver(s.receiveBuffer, size, from);
      continue;
    }
    p->data = s.receiveBuffer;
    p->size = size;
    p->source = xk_Steam_AddressOf(from);
    p->receivedClock = ctx->clock->EngineMs();
    p->receivedTime = ctx->clock->RealMs();
    return 0;
  }
  return 0;
}

}  // namespace

int XK::SteamSend(NetContext* ctx, NetBundle* bundle) { return xk_Nal_SendBundle(ctx, bundle, SendEach); }

int XK::SteamReceive(NetContext* ctx, NetPacket* packet) { return xk_Nal_ReceivePacket(ctx, packet, ReadPacket); }

int xk_Steam_SendRawPacket(NetContext* ctx, uint64_t to, const void* data, uint32_t size) {
  SteamProviderState* s = SteamStateOf(ctx);
  IOnlineNetworking* net = s ? s->Networking() : nullptr;
  if (!net) return xk_SetLastError(ERR_NAL_GENERIC);
  if (!data || size == 0 || size > kOnlineMaxPacket) return xk_SetLastError(ERR_PARAMETER_RANGE);
  if (!xk_Online_IsValidId(to)) return xk_SetLastError(ERR_NAL_ADDRESS);
  if (!net->SendP2PPacket(to, data, size, OnlineP2PSend::Unreliable, 0)) return xk_SetLastError(ERR_NAL_GENERIC);
  return 0;
}

int xk_Steam_SendRawTo(void* provider, const NetAddress& to, const uint8_t* data, uint32_t size) {
  return xk_Steam_SendRawPacket(static_cast<NetContext*>(provider), xk_Steam_UserIdOf(to), data, size);
}
