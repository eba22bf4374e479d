// The search, hosting, the join handshake on both sides, and leaving.
#include "engine/foundation/core/text.h"
#include "engine/foundation/files/sha256.h"
#include "engine/net/data_dist.h"
#include "engine/net/migration_local.h"
#include "engine/net/provider.h"
#include "engine/net/session_local.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

using namespace XK;

namespace {

// Both limits count milliseconds from the first broadcast: polls up to 1000 ms return pending, and
// the first poll at 333 ms or later repeats the request.
constexpr uint32_t kSearchLength = 1001;
constexpr uint32_t kSecondRequest = 333;
constexpr uint32_t kPrejoinTimeout = 5000;
constexpr uint32_t kJoinTimeout = 10000;
constexpr uint16_t kPrejoinFlags = 0x85;
constexpr uint16_t kPrejoinMaxAhead = 8000;
// An index offered in a join reply is not offered again for this long unless no other is free.
constexpr uint32_t kOfferHoldMs = kJoinTimeout;

// Keeps one finished result list alive beyond its own search. The entries one search handed out
// move to `previous` when the next begins and are freed at the retirement after that, so a caller
// may hold them across one new search but not two. The old `previous` has to be freed before the
// pointer is overwritten, or its entries would be lost.
void RetireFound(NetContext* ctx) {
  xk_Nal_FreeSessions(ctx, ctx->nal.previous);
  ctx->nal.previous = ctx->nal.found;
  ctx->nal.found = nullptr;
}

// The request goes out unguaranteed: a broadcast has no one to acknowledge it.
int BroadcastRequest(NetContext* ctx) {
  NetMessage m{};
  m.classWord = NAL_SESSION_REQUEST;
  m.destination = NET_TO_BROADCAST;
  m.options = NET_SEND_FLAGS;
  m.classFlags = 0;
  if (int e = xk_DD_SendMessage(ctx, &m)) return e;
  return xk_DD_Flush(ctx, NET_FLUSH_EVERYTHING);
}

// The largest value, 4294967295, takes ten digits and a terminator, so 16 bytes are enough.
bool AddNumber(NetPropertyBlock* block, const char* key, uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%u", value);
  return xk_Nal_BuildPropertyBlock(block, key, text);
}

// Compares the second half of the identity, which on the host holds the address a joiner's
// datagrams came from, not the one the joiner reported about itself.
bool IdentityEndsWith(const NetMember* m, const NetAddress& address) {
  uint8_t wire[NET_ADDRESS_WIRE_SIZE];
  xk_Net_WriteAddress(wire, address);
  return std::memcmp(m->identity + NET_ADDRESS_WIRE_SIZE, wire, NET_ADDRESS_WIRE_SIZE) == 0;
}

// Every joiner takes a public slot: the invitation byte of a join is the joiner's own word, so it
// never lets anyone into the reserved slots.
uint8_t JoinStatus(NetContext* ctx, const NetworkSession& s, const NetAddress& joiner) {
  // The counts are made signed so the subtractions below cannot wrap: no players gives reserved -
  // 1, and more reserved slots than maxPlayers gives a negative limit, which reads as full.
  const int players = static_cast<int>(xk_DD_PlayerCount(ctx));
  const int limit = static_cast<int>(s.maxMembers), reserved = static_cast<int>(s.reservedSlots);
  uint8_t status = NET_JOIN_ACCEPTED;
  // With 8 members at most and 2 reserved slots, 7 players give 2 + 7 - 1 = 8 and the join is
  // refused as full; 6 players give 7 and go on to the next tests.
  if (static_cast<int>(ctx->memberCount) >= limit || reserved + players - 1 >= limit)
    status = NET_JOIN_FULL;
  else if (xk_DD_SessionClosed(ctx) || !ctx->sessionOpen)
    status = NET_JOIN_NOT_ACCEPTING;
  else if (static_cast<int>(NalCountedPlayers(ctx)) >= static_cast<int>(s.maxPlayers) - reserved)
    status = NET_JOIN_FULL;
  // Runs last and overrides the result above, so an address that is already a member gets that
  // answer even from a full session. Members marked gone are passed over, which lets a machine
  // come back from the same address.
  for (NetMember* m = xk_DD_FirstMember(ctx); m; m = xk_DD_NextMember(m))
    if (!(m->flags & NET_MEMBER_GONE) && IdentityEndsWith(m, joiner)) status = NET_JOIN_ALREADY_MEMBER;
  return status;
}

// Ties the later member information to a join reply sent to the same address with the same index.
// NalOnJoin sends the value and NalAdmitJoiner computes it again from the source address, so the
// host stores nothing per joiner except the time an index was offered.
uint32_t JoinCookie(NetContext* ctx, const NetAddress& joiner, uint8_t index) {
  NetSessionLayer& nal = ctx->nal;
  // The key is drawn once and then kept. Drawing it again would make the cookies of joins still
  // under way stop matching.
  if (!nal.joinKeyReady) {
    std::random_device random;
    for (uint8_t& byte : nal.joinKey) byte = static_cast<uint8_t>(random());
    nal.joinKeyReady = true;
  }
  // Hashing the wire form instead of the structure keeps padding bytes out of the result, so equal
  // addresses give equal cookies.
  uint8_t wire[NET_ADDRESS_WIRE_SIZE];
  xk_Net_WriteAddress(wire, joiner);
  Sha256 hash;
  xk_Sha256_Init(&hash);
  xk_Sha256_Update(&hash, nal.joinKey, sizeof nal.joinKey);
  xk_Sha256_Update(&hash, wire, sizeof wire);
  xk_Sha256_Update(&hash, &index, 1);
  uint8_t digest[32];
  xk_Sha256_Final(&hash, digest);
  return NetRead32(digest);
}

// The free member index to offer a joiner: the lowest not offered lately, else the one offered
// longest ago (so unfinished joins never use the indices up); -1 when every index is a member's.
int OfferIndex(NetContext* ctx) {
  // Members marked gone still hold their index here while they are in the list, so no index is
  // offered that a listed member carries.
  bool used[NET_MAX_MEMBERS] = {};
  for (NetMember* m = xk_DD_FirstMember(ctx); m; m = xk_DD_NextMember(m))
    if (m->index < NET_MAX_MEMBERS) used[m->index] = true;
  const uint32_t now = ctx->clock->RealMs();
  int best = -1;
  uint32_t bestAge = 0;
  for (int i = 0; i < NET_MAX_MEMBERS; ++i) {
    if (used[i]) continue;
    const uint32_t offered = ctx->nal.offeredAt[i];
    // Zero means never offered and counts as the greatest age. The unsigned difference stays right
    // when the clock wraps: offered at 0xFFFFFFF0 and asked at 0x10 gives an age of 32 ms.
    const uint32_t age = offered == 0 ? UINT32_MAX : now - offered;
    if (age >= kOfferHoldMs) {
      best = i;
      break;
    }
    // Reached while an index is still held. If the free ones were offered 3000 and 7000 ms ago,
    // the second is taken; equal ages keep the lower index.
    if (best < 0 || age > bestAge) {
      best = i;
      bestAge = age;
    }
  }
  // A clock reading of 0 is stored as 1, because 0 would mark the index as never offered.
  if (best >= 0) ctx->nal.offeredAt[best] = now ? now : 1;
  return best;
}

// Last step of the joiner: turns a refusal into an error code, or answers an acceptance with the
// member information and creates the local member. Success means the request was flushed; it does
// not wait for the host to admit this machine, which NalAdmitJoiner decides later.
int FinishJoin(NetContext* ctx, NetworkSession* s) {
  NetSessionLayer& nal = ctx->nal;
  const uint8_t status = nal.joinReply[0];
  // Byte 0 of the stored reply is the status and byte 2 the offered index. An already-a-member
  // answer has no case of its own and ends as the generic error.
  if (status != NET_JOIN_ACCEPTED) {
    switch (status) {
      case NET_JOIN_FULL: return xk_SetLastError(ERR_DD_SESSION_FULL);
      case NET_JOIN_CLOSED: return xk_SetLastError(ERR_DD_SESSION_CLOSED);
      case NET_JOIN_NOT_ACCEPTING: return xk_SetLastError(NET_ERR_NOT_ACCEPTING);
      default: return xk_SetLastError(ERR_DD_GENERIC);
    }
  }
  int error = 0;
  uint8_t* out = NalReserve(ctx, NAL_REQ_MEMBER_INFO, NET_TO_ADDRESS, &s->hostAddress, nullptr, 0, &error);
  if (!out) return error;
  // The offsets must agree with the host's side: OnReqMemberInfo copies the address from 4, and
  // NalAdmitJoiner reads the index at 22 and the cookie at 24.
  xk_Net_WriteAddress(out + 4, ctx->transport.localAddress);
  out[22] = nal.joinReply[2];
  NetWrite32(out + 24, nal.joinCookie);
  NetMember* self = nullptr;
  // The local member takes the index the host offered, so both machines use the same bit for it in
  // knownMembers.
  if (int e = xk_DD_CreateMember(ctx, &self, ctx->transport.localIdentity, NET_MEMBER_LOCAL, nal.joinReply[2]))
    return e;
  self->knownMembers |= NetMemberBit(self->index);
  if (int e = xk_DD_Flush(ctx, NET_FLUSH_ADDRESS)) return e;
  // Must be set before the host introduces itself: Admitted takes a member-joined message while
  // the host member is still unknown only on a connected machine.
  nal.connected = true;
  nal.hosting = false;
  nal.sessionLost = false;
  nal.removed = false;
  return 0;
}

// The post, flush and update sequence that ends a leave.
void CloseLocally(NetContext* ctx) {
  xk_DD_PostNotification(ctx, NET_NOTIFY_SESSION_CLOSED, 0, 0);
  // Flushing before updating sends what the leave has queued, including messages its branch did
  // not flush itself. The connection counts as up until both passes are done.
  for (int i = 0; i < 2; ++i) {
    xk_DD_Flush(ctx, NET_FLUSH_EVERYTHING);
    xk_DD_Update(ctx, nullptr);
  }
  ctx->nal.connected = false;
}

}  // namespace

// Reads the link before freeing its entry and accepts an empty list. The caller's pointer is left
// as it was, so callers must overwrite it afterwards.
void xk_Nal_FreeSessions(NetContext* ctx, NetworkSession* list) {
  while (list) {
    NetworkSession* next = list->next;
    NetFree(ctx, list);
    list = next;
  }
}

// Meant to be polled: the first call broadcasts, later calls return pending while answers are
// gathered, and the call that ends the search hands out the list. `*out` stays null until then.
// The entries remain owned by the session layer and must not be freed by the caller.
int xk_Nal_SearchSessions(NetContext* ctx, NetworkSession** out, uint32_t flags) {
  NetSessionLayer& nal = ctx->nal;
  *out = nullptr;
  // This flag abandons the search and reports an error, while 0x20 below drops the results but
  // leaves a running search running.
  if (flags & 0x10) {
    RetireFound(ctx);
    nal.searching = false;
    return xk_SetLastError(ERR_NAL_GENERIC);
  }
  if (flags & 0x20) {
    RetireFound(ctx);
    return 0;
  }
  const uint32_t now = ctx->clock->RealMs();
  // The old results are retired first so that answers collect in an empty list. `searching` is set
  // after the broadcast succeeds, so a failed start is tried afresh by the next call.
  if (!nal.searching) {
    RetireFound(ctx);
    nal.searchStart = now;
    nal.secondRequestSent = false;
    if (int e = BroadcastRequest(ctx)) return e;
    nal.searching = true;
    return NET_ERR_ENUM_PENDING;
  }
  const uint32_t elapsed = now - nal.searchStart;
  if (elapsed < kSearchLength) {
    // The repeat is marked as sent before it goes out and its result is not checked, so a failure
    // is not retried and does not end the search. Polls at 0, 400 and 1001 ms give the request,
    // the repeat and the result.
    if (elapsed >= kSecondRequest && !nal.secondRequestSent) {
      nal.secondRequestSent = true;
      BroadcastRequest(ctx);
    }
    xk_DD_Update(ctx, nullptr);
    return NET_ERR_ENUM_PENDING;
  }
  // From here OnSessionInfo ignores further answers, so the list handed out does not grow under
  // the caller.
  nal.searching = false;
  *out = nal.found;
  return 0;
}

void xk_Nal_BuildSessionBlock(NetContext* ctx, NetPropertyBlock* block, const NetAddress& requester) {
  // The answer carries the block behind its 4-byte header in one datagram.
  const uint32_t limit = ctx->receiveLimit ? ctx->receiveLimit : ctx->bundleLimit;
  // Subtracts the datagram header and the 4 message bytes: a limit 100 above NET_DATAGRAM_HEADER
  // leaves 96 for text. A limit too small for both gives 1, since the unsigned subtraction would
  // wrap to a huge size.
  xk_Nal_ClearPropertyBlock(block, limit > NET_DATAGRAM_HEADER + 4 ? limit - NET_DATAGRAM_HEADER - 4 : 1);
  const NetworkSession* s = ctx->session;
  if (!s) return;
  xk_Nal_BuildPropertyBlock(block, "name", s->name);
  AddNumber(block, "players", xk_DD_PlayerCount(ctx));
  AddNumber(block, "max_players", s->maxPlayers);
  AddNumber(block, "current_max_players", s->currentMaxPlayers);
  AddNumber(block, "members", ctx->memberCount);
  AddNumber(block, "max_members", s->maxMembers);
  if (s->gameType[0]) {
    std::string gameType;
    xk_Text_ToStringFromWide(s->gameType, &gameType);
    xk_Nal_BuildPropertyBlock(block, "game_type", gameType.c_str());
  }
  if (s->gameVariant[0]) xk_Nal_BuildPropertyBlock(block, "game_variant", s->gameVariant);
  char id[17];
  // Sixteen digits and a terminator fill the 17 bytes; 0x2A becomes 000000000000002a. The fixed
  // width lets a searcher compare ids as text.
  std::snprintf(id, sizeof id, "%016llx", static_cast<unsigned long long>(ctx->nal.sessionId));
  xk_Nal_BuildPropertyBlock(block, NET_SESSION_ID_KEY, id);
  char address[64];
  xk_Net_AddressToText(address, sizeof address, ctx->transport.localAddress);
  // Lets a searcher tell an answer sent from the host's own address from a copy that came from
  // elsewhere.
  xk_Nal_BuildPropertyBlock(block, NET_HOST_ADDRESS_KEY, address);
  if (uint16_t next = xk_DD_NextExpectedNumber(ctx, requester)) AddNumber(block, "gcnt", next);
  // Called last, so the hook finds the built-in pairs already in the block.
  if (ctx->nal.propertyHook) ctx->nal.propertyHook(ctx, block);
}

// Joins two 32-bit draws into a new id each time hosting starts: 1 and 2 would give
// 0x0000000100000002. OnSessionInfo uses the id to recognise copies of one session.
void XK::NalStartHosting(NetContext* ctx) {
  std::random_device random;
  ctx->nal.sessionId = uint64_t(random()) << 32 | random();
  ctx->nal.hosting = true;
}

int xk_Nal_HostSession(NetContext* ctx, NetworkSession* session) {
  NetSessionLayer& nal = ctx->nal;
  // A repeated call while already hosting succeeds without touching the session passed in.
  if (nal.hosting && nal.connected) return 0;
  session->hostAddress = ctx->transport.localAddress;
  std::memset(session->hostIdentity, 0, sizeof session->hostIdentity);
  xk_Net_WriteAddress(session->hostIdentity, ctx->transport.localAddress);
  NetMember* self = nullptr;
  if (int e = xk_DD_CreateMember(ctx, &self, ctx->transport.localIdentity, NET_MEMBER_LOCAL | NET_MEMBER_HOST, -1))
    return e;
  self->knownMembers |= NetMemberBit(self->index);
  // Comes after the member is created, so a failure there returns without having turned hosting
  // on.
  NalStartHosting(ctx);
  nal.connected = true;
  nal.sessionLost = false;
  nal.removed = false;
  return 0;
}

// Called again and again while it returns pending. Step 0 sends the prejoin, step 2 waits for its
// delivery and sends the join, and step 3 waits for the reply and finishes. The handlers further
// down set the flags it reads. The session pointer is kept, not copied, so the session must stay
// alive through the join and until the host has introduced itself; passing null continues with the
// stored one.
int xk_Nal_JoinSession(NetContext* ctx, NetworkSession* session) {
  NetSessionLayer& nal = ctx->nal;
  if (session) nal.joinSession = session;
  NetworkSession* s = nal.joinSession;
  if (!s) return xk_SetLastError(ERR_DD_GENERIC);
  if (ctx->runLevel < 2 || ctx->transport.localAddress.kind != NET_ADDRESS_TRANSPORT)
    return xk_SetLastError(ERR_NAL_SERVICE);
  const uint32_t now = ctx->clock->RealMs();
  int error = 0;
  switch (nal.joinStep) {
    case 0: {
      NetMessage m{};
      m.classWord = NAL_PREJOIN;
      m.destination = NET_TO_ADDRESS;
      m.address = s->hostAddress;
      m.options = NET_SEND_FLAGS;
      m.classFlags = kPrejoinFlags;
      if (int e = xk_DD_SendMessage(ctx, &m)) return e;
      // Written after the send call because that call supplies the message memory; the flush below
      // must come after this. The host reads the number in NalOnPrejoin.
      NetWrite16(m.message + 4, xk_DD_NextExpectedNumber(ctx, s->hostAddress));
      // Clears what an earlier attempt left, which step 2 would otherwise take for the outcome of
      // this prejoin.
      nal.replyReceived = nal.prejoinAcknowledged = nal.prejoinFailed = false;
      nal.joinStep = 2;
      nal.joinDeadline = now + kPrejoinTimeout;
      xk_DD_Flush(ctx, NET_FLUSH_ADDRESS);
      return NET_ERR_JOIN_PENDING;
    }
    case 2: {
      // A reported failure outranks an acknowledgement, and an acknowledgement counts even when
      // polled after the deadline. The signed difference survives a clock wrap: now 0xFFFFFFFF
      // against deadline 5 gives -6, not yet due.
      if (nal.prejoinFailed || (!nal.prejoinAcknowledged && static_cast<int32_t>(now - nal.joinDeadline) >= 0)) {
        nal.joinStep = 0;
        return xk_SetLastError(NET_ERR_JOIN_REFUSED);
      }
      if (!nal.prejoinAcknowledged) return NET_ERR_JOIN_PENDING;
      uint8_t* out = NalReserve(ctx, NAL_JOIN, NET_TO_ADDRESS, &s->hostAddress, nullptr, 0, &error);
      if (!out) {
        nal.joinStep = 0;
        return error;
      }
      out[3] = s->invitation;
      nal.joinReply[0] = 0;
      nal.replyReceived = false;
      xk_DD_Flush(ctx, NET_FLUSH_ADDRESS);
      // Step 3 also opens the gate: Admitted drops join replies in any other step.
      nal.joinStep = 3;
      nal.joinDeadline = now + kJoinTimeout;
      return NET_ERR_JOIN_PENDING;
    }
    case 3:
      if (!nal.replyReceived) {
        if (static_cast<int32_t>(now - nal.joinDeadline) < 0) return NET_ERR_JOIN_PENDING;
        nal.joinStep = 0;
        return xk_SetLastError(ERR_DD_GENERIC);
      }
      // Reset before finishing, so whatever FinishJoin returns, the next call begins a new join.
      nal.joinStep = 0;
      return FinishJoin(ctx, s);
    default:
      nal.joinStep = 0;
      return xk_SetLastError(ERR_DD_GENERIC);
  }
}

// Ends the session in one of three ways: a host that may migrate hands over, another host tells
// its members the session is lost, and a client tells the host it leaves. The paths that succeed
// meet in CloseLocally.
int xk_Nal_LeaveSession(NetContext* ctx) {
  NetSessionLayer& nal = ctx->nal;
  if (nal.hosting && xk_Mig_IsAllowed(ctx, false)) {
    // The session goes on without this machine: the others choose a new host among themselves.
    nal.gamePeriod = 0;
    nal.hosting = false;
    for (NetMember* m = xk_DD_FirstMember(ctx); m; m = xk_DD_NextMember(m)) {
      if (m->flags & (NET_MEMBER_LOCAL | NET_MEMBER_GONE)) continue;
      if (int e = MigSend(ctx, MIG_INITIATE_HOST_ARBITRATION, NET_TO_ADDRESS, &m->address, 0, nullptr)) return e;
    }
    if (NetMember* local = xk_DD_LocalMember(ctx))
      if (int e = xk_Nal_AnnounceMemberLeft(ctx, local)) return e;
  } else if (nal.hosting) {
    // The game period is ended while this machine still counts as host and the period is still
    // recorded; both are cleared afterwards.
    if (nal.gamePeriod) xk_Nal_EndGamePeriodAndWait(ctx);
    nal.gamePeriod = 0;
    nal.hosting = false;
    for (NetMember* m = xk_DD_FirstMember(ctx); m; m = xk_DD_NextMember(m)) {
      if (m->flags & (NET_MEMBER_LOCAL | NET_MEMBER_GONE)) continue;
      int error = 0;
      if (!NalReserve(ctx, NAL_SESSION_LOST, NET_TO_ADDRESS, &m->address, nullptr, 0, &error)) return error;
    }
    if (nal.announceAddress.kind != NET_ADDRESS_NONE) {
      // Only news for the announcement listener: a failure does not hold the leave up.
      int error = 0;
      if (!NalReserve(ctx, NAL_HEARTBEAT_REQUEST, NET_TO_ADDRESS, &nal.announceAddress, nullptr, 0, &error))
        NetTrace(ctx, 2, "session: heartbeat request to the announcement address failed (%d)", error);
    }
    xk_DD_Flush(ctx, NET_FLUSH_EVERYTHING);
  } else {
    nal.gamePeriod = 0;
    // With the session already lost or no host member known there is nobody to tell, and the leave
    // is purely local.
    if (!nal.sessionLost && ctx->hostMember) {
      int error = 0;
      if (!NalReserve(ctx, NAL_LEAVE, NET_TO_ADDRESS, &ctx->hostMember->address, nullptr, 0, &error))
        return xk_SetLastError(ERR_OUT_OF_MEMORY);
      xk_DD_Flush(ctx, NET_FLUSH_ADDRESS);
    }
  }
  CloseLocally(ctx);
  return 0;
}

// Stores a copy, so the caller's address need not outlive the call; null puts back a default one.
void xk_Nal_SetAnnouncementAddress(NetContext* ctx, const NetAddress* address) {
  ctx->nal.announceAddress = address ? *address : NetAddress{};
}

int xk_Nal_StopConnection(NetContext* ctx) {
  xk_Nal_ClearLoopbackQueue(ctx);
  // The receive thread ends before the connection is taken down and the lists are freed. The
  // cleanup goes on even if stopping the connection fails, and that error is returned at the end.
  xk_Net_StopReceiveThread(ctx);
  int e = xk_Winsock_StopConnection(ctx);
  NetSessionLayer& nal = ctx->nal;
  xk_Nal_FreeSessions(ctx, nal.found);
  xk_Nal_FreeSessions(ctx, nal.previous);
  nal.found = nal.previous = nullptr;
  nal.hosting = nal.connected = nal.searching = false;
  nal.joinStep = 0;
  // It may point at an entry of the lists just freed, so it must not survive them.
  nal.joinSession = nullptr;
  return e;
}

// --- Handlers of the handshake ------------------------------------------------------------------

int XK::NalOnJoin(NetContext* ctx, NetReceivedMessage* m) {
  if (!ctx->nal.hosting || !ctx->session || m->source.kind != NET_ADDRESS_TRANSPORT) return 0;
  uint8_t status = JoinStatus(ctx, *ctx->session, m->source);
  int index = 0;
  // An index is picked only for an accepted join, so refusals do not use up offers. No member is
  // created yet; that waits for the member information.
  if (status == NET_JOIN_ACCEPTED && (index = OfferIndex(ctx)) < 0) status = NET_JOIN_FULL;
  int error = 0;
  uint8_t* out = NalReserve(ctx, NAL_JOINREP, NET_TO_ADDRESS, &m->source, nullptr, NET_JOIN_REPLY_LENGTH, &error);
  if (!out) return error;
  const auto offered = static_cast<uint8_t>(status == NET_JOIN_ACCEPTED ? index : 0);
  // Refusals are answered too, with index and cookie 0, so the joiner learns the reason instead of
  // waiting out its 10 seconds.
  out[4] = status;
  out[5] = 0;
  out[6] = offered;
  out[7] = ctx->nal.echoByte;
  NetWrite32(out + 8, status == NET_JOIN_ACCEPTED ? JoinCookie(ctx, m->source, offered) : 0);
  return xk_DD_Flush(ctx, NET_FLUSH_ADDRESS);
}

NetMember* XK::NalAdmitJoiner(NetContext* ctx, NetReceivedMessage* m) {
  if (!ctx->session || m->source.kind != NET_ADDRESS_TRANSPORT) return nullptr;
  const uint8_t index = m->message[22];
  // The range test comes first because the index is later used on offeredAt. The cookie must match
  // both the source address and this index, so changing either one fails.
  if (index >= NET_MAX_MEMBERS || NetRead32(m->message + 24) != JoinCookie(ctx, m->source, index)) return nullptr;
  // The session may have filled or closed since the reply: it is asked again.
  if (JoinStatus(ctx, *ctx->session, m->source) != NET_JOIN_ACCEPTED) return nullptr;
  uint8_t identity[NET_IDENTITY_SIZE] = {};
  // Only the second half is filled here; OnReqMemberInfo adds the reported address in front.
  xk_Net_WriteAddress(identity + NET_ADDRESS_WIRE_SIZE, m->source);
  NetMember* joiner = nullptr;
  if (xk_DD_CreateMember(ctx, &joiner, identity, 0, index) != 0) return nullptr;
  joiner->address = m->source;
  // The member itself now holds the index. Clearing the time lets the index be offered again
  // without a wait once the member is off the list.
  ctx->nal.offeredAt[index] = 0;
  // The number it sent this with is already recorded; from now on the record is the member's.
  xk_DD_NoteAddress(ctx, joiner, m->source);
  m->member = joiner;
  return joiner;
}

int XK::NalOnJoinReply(NetContext* ctx, NetReceivedMessage* m) {
  // The first reply counts: a later one (a stranger's copy, a late resend) changes nothing.
  if (ctx->nal.replyReceived) return 0;
  // Message bytes 4 to 7 become status, zero, index and echo byte. The class is registered with 8
  // bytes, so a reply may end before the cookie, which is then taken as 0.
  std::memcpy(ctx->nal.joinReply, m->message + 4, 4);
  ctx->nal.joinCookie = m->length >= NET_JOIN_REPLY_LENGTH ? NetRead32(m->message + 8) : 0;
  ctx->nal.echoByte = m->message[7];
  ctx->nal.replyReceived = true;
  return 0;
}

int XK::NalOnPrejoin(NetContext* ctx, NetReceivedMessage* m) {
  if (!ctx->nal.hosting || m->source.kind != NET_ADDRESS_TRANSPORT) return 0;
  const uint16_t expected = NetRead16(m->message + 4);
  const uint16_t word = NetRead16(m->message);
  // A guaranteed message carries its sender's number right behind its body, at message + length;
  // without the guarantee bit 0 is passed on.
  const uint16_t own = (word & NET_WORD_GUARANTEE) ? NetRead16(m->message + m->length) : 0;
  xk_DD_AcceptNumbersFrom(ctx, m->source, m->member, own);
  // The joiner sent the number it expects next from this machine, and the counter is raised
  // towards one past it: 41 asks for 42, and 65535 wraps to 0 in 16 bits.
  xk_DD_RaiseGuaranteeCounter(ctx, static_cast<uint16_t>(expected + 1), kPrejoinMaxAhead);
  return 0;
}

int XK::NalOnPrejoinDelivered(NetContext* ctx, NetReceivedMessage*) {
  // Outcomes that arrive after the join has left step 2 are ignored.
  if (ctx->nal.joinStep == 2) ctx->nal.prejoinAcknowledged = true;
  return 0;
}

int XK::NalOnPrejoinFailed(NetContext* ctx, NetReceivedMessage*) {
  if (ctx->nal.joinStep == 2) ctx->nal.prejoinFailed = true;
  return 0;
}
