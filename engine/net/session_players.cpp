// Players through the host: requests, announcements and destruction.
#include "engine/net/data_dist.h"
#include "engine/net/session_local.h"

#include <cstring>

using namespace XK;

namespace {

constexpr uint8_t kCarried = 0x20;  // carried into the player; such players do not count as full
constexpr uint8_t kRefusedId = 255;
// Routing bits of a NAL_CREATE_PLAYER message: they tell the receiver whether the player is its
// own or the host's. With neither set, the owner is looked up by the identity in the message.
constexpr uint8_t kForReceiver = 0x01, kForHost = 0x04;
constexpr uint8_t kOwnerTimedOut = 0x01, kLeavesWithMachine = 0x04;

// Messages have room for 32 bits of the game's pointer. The full pointer stays in nal.pending and
// is found again by this value when the host answers.
uint32_t LinkValue(const void* link) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(link)); }

// An entry that already has this value is reused, else the first free one (value 0), else entry 0
// is overwritten. A null link is not stored, because 0 marks a free entry.
void RememberLink(NetContext* ctx, void* link) {
  const uint32_t value = LinkValue(link);
  if (!value) return;
  NetPendingPlayer* slot = nullptr;
  for (NetPendingPlayer& p : ctx->nal.pending)
    if (p.value == value || (!slot && p.value == 0)) slot = &p;
  if (!slot) slot = &ctx->nal.pending[0];
  slot->value = value;
  slot->gameLink = link;
}

// The game's link of a value this machine sent earlier (null when it sent none such).
void* TakeLink(NetContext* ctx, uint32_t value) {
  if (!value) return nullptr;
  for (NetPendingPlayer& p : ctx->nal.pending)
    if (p.value == value) {
      // Frees the entry, so each remembered link is handed out once.
      p.value = 0;
      return p.gameLink;
    }
  return nullptr;
}

// Copies the whole fixed-size field, so in must have NET_PLAYER_NAME_SIZE readable bytes. The last
// byte is forced to 0 because a name from a message may lack a terminator.
void CopyName(char* out, const char* in) {
  std::memcpy(out, in, NET_PLAYER_NAME_SIZE);
  out[NET_PLAYER_NAME_SIZE - 1] = 0;
}

// Only a player in slot 0 keeps a voice; in other slots the requested voice is dropped and noVoice
// set.
void SetVoice(NetPlayer* p, uint8_t voice) {
  if (p->slot) {
    p->voice[0] = p->voice[1] = 0;
    p->noVoice = 1;
  } else {
    p->voice[0] = voice;
    p->noVoice = voice == 0 ? 1 : 0;
  }
}

// One announcement of player p (or a refusal, id 255) to a member.
int Announce(NetContext* ctx, const NetPlayer& p, NetMember* to, uint8_t flags, uint32_t link) {
  int error = 0;
  uint8_t* out = NalReserve(ctx, NAL_CREATE_PLAYER, NET_TO_MEMBER, nullptr, to, 0, &error);
  if (!out) return error;
  // The routing bits share this byte with kCarried, the one player flag that is passed on. The
  // offsets from here on must match the reads in NalOnCreatePlayer.
  out[4] = static_cast<uint8_t>(flags | (p.flags & kCarried));
  std::memcpy(out + 5, p.name, NET_PLAYER_NAME_SIZE);
  out[5 + NET_PLAYER_NAME_SIZE - 1] = 0;
  if (p.member) std::memcpy(out + 133, p.member->identity, NET_IDENTITY_SIZE);
  out[169] = p.id;
  out[170] = p.slot;
  NetWrite32(out + 172, p.gameValue);
  NetWrite32(out + 176, link);
  std::memcpy(out + 180, p.gameBlock, sizeof p.gameBlock);
  out[196] = p.voice[0];
  return 0;
}

bool Remote(const NetMember* m) { return !(m->flags & (NET_MEMBER_LOCAL | NET_MEMBER_GONE)); }

// Tells the local game and the remote members that p is going; it does not remove the record
// itself. Everything needed from p is read before the notification is posted, and p is not touched
// afterwards.
int HostDestroy(NetContext* ctx, NetPlayer* p) {
  const uint8_t id = p->id;
  uint8_t flags = 0;
  if (p->member && (p->member->flags & NET_MEMBER_TIMED_OUT)) flags |= kOwnerTimedOut;
  if (p->flags & NET_PLAYER_MACHINE_LEFT) flags |= kLeavesWithMachine;
  xk_DD_PostNotification(ctx, NET_NOTIFY_PLAYER_DESTROYED, p->handle, 0);
  for (NetMember* m = xk_DD_FirstMember(ctx); m; m = xk_DD_NextMember(m)) {
    if (!Remote(m)) continue;
    int error = 0;
    uint8_t* out = NalReserve(ctx, NAL_DESTROY_PLAYER, NET_TO_MEMBER, nullptr, m, 0, &error);
    if (!out) return error;
    out[4] = id;
    out[5] = flags;
  }
  return xk_DD_Flush(ctx, NET_FLUSH_EVERYTHING);
}

// Only reserves the message. The caller must fill *out and then flush; on failure *out must not be
// used.
int SendToHost(NetContext* ctx, uint16_t cls, uint8_t** out) {
  NetMember* host = xk_DD_HostMember(ctx);
  if (!host) return xk_SetLastError(ERR_DD_GENERIC);
  int error = 0;
  *out = NalReserve(ctx, cls, NET_TO_MEMBER, nullptr, host, 0, &error);
  return error;
}

}  // namespace

uint32_t XK::NalCountedPlayers(NetContext* ctx) {
  uint32_t n = 0;
  for (NetPlayer* p = ctx->players; p; p = p->next)
    if (!(p->flags & (NET_PLAYER_GONE | kCarried))) ++n;
  return n;
}

// Tells member about the players that owner has here. The link is 0 because these announcements
// answer no request.
int xk_Nal_SendPlayersTo(NetContext* ctx, NetMember* owner, NetMember* member) {
  for (NetPlayer* p = ctx->players; p; p = p->next) {
    if (p->member != owner || (p->flags & NET_PLAYER_GONE)) continue;
    if (int e = Announce(ctx, *p, member, (p->flags & NET_PLAYER_LOCAL) ? kForHost : 0, 0)) return e;
  }
  return 0;
}

// On the host the player is made at once and returned in *out. Elsewhere only a request goes out
// and *out stays null even on success; the player appears later, when NalOnCreatePlayer handles
// the host's answer.
int xk_Nal_CreatePlayer(NetContext* ctx, NetPlayer* request, NetPlayer** out) {
  *out = nullptr;
  if (!ctx->nal.hosting) {
    uint8_t* m = nullptr;
    if (int e = SendToHost(ctx, NAL_REQ_CREATE_PLAYER, &m)) return e;
    NetWrite32(m + 4, request->gameValue);
    m[8] = request->slot;
    m[9] = request->flags;
    std::memcpy(m + 10, request->name, NET_PLAYER_NAME_SIZE);
    m[10 + NET_PLAYER_NAME_SIZE - 1] = 0;
    NetWrite32(m + 140, LinkValue(request->gameLink));
    std::memcpy(m + 144, request->gameBlock, sizeof request->gameBlock);
    m[160] = request->voice[0];
    // Stored before the flush, so the link is already there when the host's answer is handled.
    RememberLink(ctx, request->gameLink);
    return xk_DD_Flush(ctx, NET_FLUSH_EVERYTHING);
  }
  NetPlayer* p = nullptr;
  if (int e = xk_DD_CreatePlayer(ctx, -1, &p)) return e;
  p->flags = static_cast<uint8_t>(NET_PLAYER_LOCAL | (request->flags & kCarried));
  p->member = xk_DD_LocalMember(ctx);
  p->memberIndex = p->member ? p->member->index : 0;
  CopyName(p->name, request->name);
  p->gameLink = request->gameLink;
  p->gameValue = request->gameValue;
  std::memcpy(p->gameBlock, request->gameBlock, sizeof p->gameBlock);
  p->slot = request->slot;
  SetVoice(p, request->voice[0]);
  xk_DD_PostNotification(ctx, NET_NOTIFY_PLAYER_CREATED, p->handle, 0);
  for (NetMember* m = xk_DD_FirstMember(ctx); m; m = xk_DD_NextMember(m))
    if (Remote(m))
      if (int e = Announce(ctx, *p, m, kForHost, 0)) return e;
  *out = p;
  return xk_DD_Flush(ctx, NET_FLUSH_EVERYTHING);
}

// The host may destroy any player. Another machine may only ask for its own, and the player stays
// until the host's NAL_DESTROY_PLAYER arrives.
int xk_Nal_DestroyPlayer(NetContext* ctx, NetPlayer* player) {
  if (ctx->nal.hosting) return HostDestroy(ctx, player);
  if (!(player->flags & NET_PLAYER_LOCAL)) return xk_SetLastError(ERR_DD_PLAYER);
  uint8_t* m = nullptr;
  if (int e = SendToHost(ctx, NAL_REQ_DESTROY_PLAYER, &m)) return e;
  m[4] = player->id;
  return xk_DD_Flush(ctx, NET_FLUSH_EVERYTHING);
}

int XK::NalOnReqCreatePlayer(NetContext* ctx, NetReceivedMessage* m) {
  if (!ctx->nal.hosting || !ctx->session) return xk_SetLastError(ERR_DD_GENERIC);
  NetMember* requester = m->member;
  const uint8_t* q = m->message;
  const uint8_t flags = q[9];
  const NetworkSession& s = *ctx->session;
  // Counted before the new player is made, so it does not count itself: with 16 places and 2
  // reserved, 13 players leave room and 14 are full. The signed casts matter when more is reserved
  // than the maximum: 4 - 6 gives -2, which is full, where unsigned arithmetic would wrap to a
  // huge limit.
  const bool full = !(flags & kCarried) &&
                    static_cast<int>(NalCountedPlayers(ctx)) >= static_cast<int>(s.maxPlayers) - static_cast<int>(s.reservedSlots);
  NetPlayer* p = nullptr;
  if (int e = xk_DD_CreatePlayer(ctx, -1, &p)) return e;
  p->flags = flags & kCarried;
  p->member = requester;
  p->memberIndex = requester->index;
  CopyName(p->name, reinterpret_cast<const char*>(q + 10));
  p->gameValue = NetRead32(q + 4);
  std::memcpy(p->gameBlock, q + 144, sizeof p->gameBlock);
  p->slot = q[8];
  SetVoice(p, q[160]);
  const uint32_t link = NetRead32(q + 140);
  if (full) {
    // The refusal is built from a copy because the record is removed before it is announced. The
    // copy's id becomes 255, while the removal still uses the real id in p.
    NetPlayer refused = *p;
    refused.id = kRefusedId;
    xk_DD_RemovePlayer(ctx, p->id);
    if (int e = Announce(ctx, refused, requester, kForReceiver, link)) return e;
    return xk_DD_Flush(ctx, NET_FLUSH_EVERYTHING);
  }
  const uint32_t bit = NetMemberBit(requester->index);
  for (NetMember* x = xk_DD_FirstMember(ctx); x; x = xk_DD_NextMember(x)) {
    // Besides the requester, only members that know the requester are told; one that does not
    // would find no owner for the identity and ignore the message.
    if (!Remote(x) || !(x == requester || (x->knownMembers & bit))) continue;
    // The link means something only on the machine that sent it, so the others get 0.
    if (int e = Announce(ctx, *p, x, x == requester ? kForReceiver : 0, x == requester ? link : 0)) return e;
  }
  xk_DD_PostNotification(ctx, NET_NOTIFY_PLAYER_CREATED, p->handle, 0);
  return xk_DD_Flush(ctx, NET_FLUSH_EVERYTHING);
}

// Handles both answers to this machine's own request and announcements of other machines' players.
// The host chose the id, and it is used as given so that the player has the same id everywhere.
int XK::NalOnCreatePlayer(NetContext* ctx, NetReceivedMessage* m) {
  const uint8_t* a = m->message;
  const uint8_t flags = a[4];
  const uint32_t link = NetRead32(a + 176);
  if (a[169] == kRefusedId) {
    // Only a refusal of a request this machine made is reported.
    if (!TakeLink(ctx, link)) return 0;
    NetMessage n{};
    n.classWord = NET_NOTIFY_PLAYER_CREATE_FAILED;
    if (int e = xk_DD_SendMessage(ctx, &n)) return e;
    // The game gets its 32-bit link value and its game block back, so it can tell which request
    // failed.
    NetWrite32(n.message + 4, link);
    std::memcpy(n.message + 8, a + 180, 16);
    return 0;
  }
  // kForReceiver is tested first: 0x01 gives the local member, 0x04 the host, and 0 a search by
  // identity.
  NetMember* owner = (flags & kForReceiver) ? xk_DD_LocalMember(ctx)
                     : (flags & kForHost)   ? xk_DD_HostMember(ctx)
                                            : xk_DD_FindMemberByIdentity(ctx, a + 133);
  // An announcement whose owner is not known here is ignored without an error.
  if (!owner) return 0;
  NetPlayer* p = nullptr;
  if (int e = xk_DD_CreatePlayer(ctx, a[169], &p)) return e;
  p->flags = static_cast<uint8_t>(((flags & kForReceiver) ? NET_PLAYER_LOCAL : 0) |
                                  ((flags & kForHost) ? NET_PLAYER_HOST_OWNED : 0) | (flags & kCarried));
  p->member = owner;
  p->memberIndex = owner->index;
  CopyName(p->name, reinterpret_cast<const char*>(a + 5));
  p->gameLink = (flags & kForReceiver) ? TakeLink(ctx, link) : nullptr;
  p->slot = a[170];
  p->gameValue = NetRead32(a + 172);
  std::memcpy(p->gameBlock, a + 180, sizeof p->gameBlock);
  SetVoice(p, a[196]);
  xk_DD_PostNotification(ctx, NET_NOTIFY_PLAYER_CREATED, p->handle, 0);
  return xk_DD_Flush(ctx, NET_FLUSH_EVERYTHING);
}

int XK::NalOnReqDestroyPlayer(NetContext* ctx, NetReceivedMessage* m) {
  if (!ctx->nal.hosting) return xk_SetLastError(ERR_DD_GENERIC);
  NetPlayer* p = nullptr;
  if (xk_DD_FindPlayer(ctx, m->message[4], &p) != 0) return xk_SetLastError(ERR_DD_PLAYER);
  if (!m->member) return xk_SetLastError(ERR_DD_MEMBER);
  // A member may destroy only its own players.
  if (p->member != m->member) return xk_SetLastError(ERR_DD_PLAYER);
  return HostDestroy(ctx, p);
}

int XK::NalOnDestroyPlayer(NetContext* ctx, NetReceivedMessage* m) {
  NetPlayer* p = nullptr;
  // An unknown id counts as success, as there is nothing left to destroy.
  if (xk_DD_FindPlayer(ctx, m->message[4], &p) != 0) return 0;
  // Both reasons are recorded before the notification is posted, so whoever handles it can see why
  // the player left.
  if ((m->message[5] & kOwnerTimedOut) && p->member) p->member->flags |= NET_MEMBER_TIMED_OUT;
  if (m->message[5] & kLeavesWithMachine) p->flags |= NET_PLAYER_MACHINE_LEFT;
  xk_DD_PostNotification(ctx, NET_NOTIFY_PLAYER_DESTROYED, p->handle, 0);
  return xk_DD_Flush(ctx, NET_FLUSH_EVERYTHING);
}
