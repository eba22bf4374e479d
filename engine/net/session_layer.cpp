// The session-layer classes, the gate every received session-layer message passes, and the
// member protocol (member information, joined, left, leave, session lost, heartbeats).
#include "engine/net/data_dist.h"
#include "engine/net/guarantee.h"
#include "engine/net/session_local.h"

#include <cstring>
#include <string>

using namespace XK;

namespace {

// Who may send a class. Anything else from a machine that is not a member changes nothing.
enum Sender : uint8_t {
  kAnyone,         // the search and the first steps of a join
  kJoinedAddress,  // the join reply: only the address this machine is joining
  kMember,         // any member
  kHost,           // announcements: only the host member, and only on a client
};

// One row of the class table: the wire properties to register, who may send the class, and the
// handlers. A null `delivered` or `failed` means that outcome is not reported for the class.
struct NalClass {
  const char* name;
  uint16_t flags;
  uint16_t length;
  Sender sender;
  NetMessageHandler receive;
  NetMessageHandler delivered;
  NetMessageHandler failed;
};

int OnLeave(NetContext*, NetReceivedMessage*);
int OnSessionRequest(NetContext*, NetReceivedMessage*);
int OnSessionInfo(NetContext*, NetReceivedMessage*);
int OnSessionLost(NetContext*, NetReceivedMessage*);
int OnReqMemberInfo(NetContext*, NetReceivedMessage*);
int OnMemberJoined(NetContext*, NetReceivedMessage*);
int OnMemberJoinedDelivered(NetContext*, NetReceivedMessage*);
int OnMemberLeft(NetContext*, NetReceivedMessage*);
int OnHeartbeatReply(NetContext*, NetReceivedMessage*);
// For classes that are registered and gated but call for no action on arrival.
int Ignore(NetContext*, NetReceivedMessage*) { return 0; }
int OnArbitration(NetContext*, NetReceivedMessage*) { return xk_SetLastError(ERR_NAL_GENERIC); }

// The row order is part of the protocol: ClassOf finds a row by class id minus
// NET_NAL_FIRST_CLASS, and registration walks the table in the same order. Moving or inserting a
// row shifts the ids of those after it, and the machines of a session would no longer agree.
const NalClass kClasses[NET_NAL_CLASS_COUNT] = {
    {"xkNmNalJoin", 0x01, 4, kAnyone, NalOnJoin, nullptr, nullptr},
    {"xkNmNalJoinrep", 0x21, 8, kJoinedAddress, NalOnJoinReply, nullptr, nullptr},
    {"xkNmNalLeave", 0x01, 4, kMember, OnLeave, nullptr, nullptr},
    {"xkNmNalSessionrequest", 0x01, 4, kAnyone, OnSessionRequest, nullptr, nullptr},
    {"xkNmNalSessioninfo", 0x21, 4, kAnyone, OnSessionInfo, nullptr, nullptr},
    {"xkNmNalCreateplayer", 0x01, 200, kHost, NalOnCreatePlayer, nullptr, nullptr},
    {"xkNmNalDestroyplayer", 0x01, 6, kHost, NalOnDestroyPlayer, nullptr, nullptr},
    {"xkNmNalReqcreateplayer", 0x01, 164, kMember, NalOnReqCreatePlayer, nullptr, nullptr},
    {"xkNmNalReqdestroyplayer", 0x01, 6, kMember, NalOnReqDestroyPlayer, nullptr, nullptr},
    {"xkNmNalSessionlost", 0x01, 4, kHost, OnSessionLost, nullptr, nullptr},
    {"xkNmNalPrejoin", 0x41, 6, kAnyone, NalOnPrejoin, NalOnPrejoinDelivered, NalOnPrejoinFailed},
    {"xkNmNalReqMemberInfo", 0x01, NET_MEMBER_INFO_LENGTH, kAnyone, OnReqMemberInfo, nullptr, nullptr},
    {"xkNmNalMemberjoined", 0x01, 42, kHost, OnMemberJoined, OnMemberJoinedDelivered, nullptr},
    {"xkNmNalMemberleft", 0x01, 40, kHost, OnMemberLeft, nullptr, nullptr},
    {"xkNmNalHeartbeatrequest", 0x00, 4, kMember, Ignore, nullptr, nullptr},
    {"xkNmNalHeartbeatreply", 0x00, 8, kMember, OnHeartbeatReply, nullptr, nullptr},
    {"xkNmNalHeartbeatresponse", 0x00, 16, kMember, Ignore, nullptr, nullptr},
    {"xkNmNalStartGamePeriod", 0x09, 8, kHost, NalOnStartGamePeriod, nullptr, nullptr},
    {"xkNmNalEndGamePeriod", 0x01, 4, kHost, NalOnEndGamePeriod, nullptr, nullptr},
    {"PDNalXLiveArbitration", 0x09, 4, kMember, OnArbitration, nullptr, nullptr},
};

// Masks the flag bits off the first word; the first session-layer id gives row 0. There is no
// range check, so it may be used only on messages of the classes registered from this table.
const NalClass& ClassOf(const NetReceivedMessage* m) {
  return kClasses[(NetRead16(m->message) & NET_WORD_ID_MASK) - NET_NAL_FIRST_CLASS];
}

// Decides by the sender rule of the class whether a message may reach its handler. It has no side
// effects, and handlers rely on it: OnLeave, for one, uses the member without testing for null.
bool Admitted(NetContext* ctx, const NalClass& c, const NetReceivedMessage* m) {
  switch (c.sender) {
    case kAnyone:
      return true;
    case kJoinedAddress:
      // A reply counts only while step 3 of xk_Nal_JoinSession waits for it, and only from the
      // address the join was sent to.
      return ctx->nal.joinStep == 3 && ctx->nal.joinSession &&
             NetSameAddress(ctx, m->source, ctx->nal.joinSession->hostAddress);
    case kMember:
      return m->member != nullptr && !(m->member->flags & NET_MEMBER_GONE);
    case kHost:
      // A host makes these announcements itself and takes them from nobody.
      if (ctx->nal.hosting) return false;
      if (NalFromHost(ctx, m)) return true;
      // The host introduces itself first: before that only the machine joined speaks for it.
      return &c == &kClasses[NAL_MEMBER_JOINED - NET_NAL_FIRST_CLASS] && !ctx->hostMember && ctx->nal.connected &&
             ctx->nal.joinSession && NetSameAddress(ctx, m->source, ctx->nal.joinSession->hostAddress);
  }
  return false;
}

// Every session-layer class is received here first.
int Gate(NetContext* ctx, NetReceivedMessage* m) {
  const NalClass& c = ClassOf(m);
  // A refused message is traced and reported as handled, so a stranger's datagram does not surface
  // as an error in the receiving code.
  if (!Admitted(ctx, c, m)) {
    NetTrace(ctx, 2, "session: %s from a sender it is not taken from, dropped", c.name);
    return 0;
  }
  return c.receive(ctx, m);
}

// These two report on messages this machine sent, so no sender is checked. Registration installs
// them just for rows whose handler is set, which is why the pointers are called without a test.
int GateDelivered(NetContext* ctx, NetReceivedMessage* m) { return ClassOf(m).delivered(ctx, m); }
int GateFailed(NetContext* ctx, NetReceivedMessage* m) { return ClassOf(m).failed(ctx, m); }

// --- Search and answers -------------------------------------------------------------------------

// True (and noted) when the source may have an answer now.
bool MayAnswer(NetContext* ctx, const NetAddress& source) {
  const uint32_t now = ctx->clock->RealMs();
  // The table has a fixed size, so the loop also looks for a record to reuse in case the source is
  // not listed.
  NetAnswerRecord* oldest = &ctx->nal.answered[0];
  for (NetAnswerRecord& r : ctx->nal.answered) {
    if (r.source.kind != NET_ADDRESS_NONE && xk_Net_AddressEqual(r.source, source)) {
      // A refusal leaves the time alone, so a machine that keeps asking still gets an answer each
      // time the interval has passed since the last one.
      if (now - r.lastAnswer < NET_SESSION_ANSWER_INTERVAL) return false;
      r.lastAnswer = now;
      return true;
    }
    // Takes an empty record, or else the one with the greatest age: with ages of 200, 900 and 400
    // ms the second is reused. Comparing ages instead of times keeps the order right across a
    // clock wrap.
    if (r.source.kind == NET_ADDRESS_NONE || now - r.lastAnswer > now - oldest->lastAnswer) oldest = &r;
  }
  oldest->source = source;
  oldest->lastAnswer = now;
  return true;
}

int OnSessionRequest(NetContext* ctx, NetReceivedMessage* m) {
  if (!ctx->nal.hosting || !ctx->sessionOpen || m->source.kind != NET_ADDRESS_TRANSPORT) return 0;
  // Asked after the checks above, so a source is noted only when an answer is about to be built.
  if (!MayAnswer(ctx, m->source)) return 0;
  NetPropertyBlock block;
  xk_Nal_BuildSessionBlock(ctx, &block, m->source);
  int error = 0;
  // The extra 4 bytes are the message header in front of the text.
  uint8_t* out = NalReserve(ctx, NAL_SESSION_INFO, NET_TO_ADDRESS, &m->source, nullptr, block.size + 4, &error);
  if (!out) return error;
  std::memcpy(out + 4, block.text, block.size);
  return xk_DD_Flush(ctx, NET_FLUSH_ADDRESS);
}

// The session id of an answer's block (NET_SESSION_ID_KEY as a whole pair, so a name holding
// its letters cannot pass for it); false when the block has none.
bool SessionId(const NetPropertyBlock& block, char out[NET_PROPERTY_VALUE_MAX + 1]) {
  const std::string pair = std::string("\\") + NET_SESSION_ID_KEY;
  // A pair with an empty value counts as missing, so two answers without a real id are never
  // matched with each other.
  return xk_Nal_PropertyValue(block, pair.c_str(), out) && out[0];
}

// True when the block names `source` as its host's address (NET_HOST_ADDRESS_KEY as a whole pair).
bool NamesItsSource(const NetPropertyBlock& block, const NetAddress& source) {
  const std::string pair = std::string("\\") + NET_HOST_ADDRESS_KEY;
  char text[NET_PROPERTY_VALUE_MAX + 1];
  NetAddress named{};
  // A missing pair, text that does not parse and a different address all give false.
  return xk_Nal_PropertyValue(block, pair.c_str(), text) && xk_Net_ParseAddress(&named, text) == 0 &&
         xk_Net_AddressEqual(named, source);
}

// Adds an answer to the list xk_Nal_SearchSessions is gathering. The walk over the list settles
// one of three outcomes: the answer is dropped, it takes over an entry, or it goes to the end.
int OnSessionInfo(NetContext* ctx, NetReceivedMessage* m) {
  NetSessionLayer& nal = ctx->nal;
  if (!nal.searching || m->source.kind != NET_ADDRESS_TRANSPORT) return 0;
  NetPropertyBlock block;
  xk_Nal_ClearPropertyBlock(&block);
  // The class has a minimum length of 4, so the subtraction does not go below zero: a 4-byte
  // message gives an empty block. Longer text is cut to what the block holds.
  block.size = m->length - 4 < NET_PROPERTY_BLOCK_MAX ? m->length - 4 : NET_PROPERTY_BLOCK_MAX;
  std::memcpy(block.text, m->message + 4, block.size);
  char id[NET_PROPERTY_VALUE_MAX + 1], listedId[NET_PROPERTY_VALUE_MAX + 1];
  const bool hasId = SessionId(block, id);
  const bool fromHost = NamesItsSource(block, m->source);
  // Follows the link behind the last entry looked at, so an answer that matches nothing is
  // appended and the list keeps the order of arrival.
  NetworkSession** tail = &nal.found;
  NetworkSession* replaced = nullptr;
  for (NetworkSession* s = nal.found; s; s = s->next) {
    // One entry per address: the reply to the repeated request just refreshes the time and leaves
    // the stored details as they were.
    if (xk_Net_AddressEqual(s->hostAddress, m->source)) {
      s->lastHeard = ctx->clock->RealMs();
      return 0;
    }
    if (hasId && SessionId(s->properties, listedId) && std::strcmp(id, listedId) == 0) {
      // A copy of a listed session is dropped. An answer that names its own address takes the
      // entry of a copy heard from elsewhere; beside another such answer (a stranger's copy
      // rewritten to name the stranger) it is listed too, so no copy hides the host's own.
      if (!fromHost) return 0;
      if (!NamesItsSource(s->properties, s->hostAddress)) {
        replaced = s;
        break;
      }
    }
    tail = &s->next;
  }
  // Read into a local first, so a block that does not parse changes neither the list nor an entry
  // about to be replaced, and nothing has to be freed.
  NetworkSession found{};
  if (!xk_Nal_SessionFromBlock(&found, block)) return 0;
  NetworkSession* s = replaced;
  if (!s) {
    s = static_cast<NetworkSession*>(NetAlloc(ctx, sizeof(NetworkSession)));
    if (!s) return xk_SetLastError(ERR_OUT_OF_MEMORY);
    found.next = nullptr;
    *tail = s;
  } else {
    // The replaced entry keeps its memory and its place; carrying its link over keeps the rest of
    // the list attached.
    found.next = s->next;
  }
  *s = found;
  // Set after the copy, so a later join goes to where the answer came from, whatever address the
  // block names.
  s->hostAddress = m->source;
  xk_Net_WriteAddress(s->hostIdentity, m->source);
  s->lastHeard = ctx->clock->RealMs();
  return 0;
}

// --- Members ------------------------------------------------------------------------------------

int SendMemberJoined(NetContext* ctx, NetMember* to, const NetMember* about) {
  // Tells `to` about `about`. OnMemberJoined reads the index at 3 and the identity at 6. The
  // caller flushes, so several introductions can be queued first.
  int error = 0;
  uint8_t* out = NalReserve(ctx, NAL_MEMBER_JOINED, NET_TO_MEMBER, nullptr, to, 0, &error);
  if (!out) return error;
  out[3] = about->index;
  NetWrite16(out + 4, about->orderNumbers[0]);
  std::memcpy(out + 6, about->identity, NET_IDENTITY_SIZE);
  return 0;
}

// The bit is set for a host when it starts, for a joiner in FinishJoin, and on the host for each
// joiner it admits.
bool KnowsItself(const NetMember* m) { return (m->knownMembers & NetMemberBit(m->index)) != 0; }

int OnReqMemberInfo(NetContext* ctx, NetReceivedMessage* m) {
  // A sender that is already a member is ignored, so a repeated request does not announce it
  // twice.
  if (!ctx->nal.hosting || m->member) return 0;
  NetMember* joiner = NalAdmitJoiner(ctx, m);
  if (!joiner) return 0;
  joiner->knownMembers |= NetMemberBit(joiner->index);
  // Its identity: the address it reported, then the address this machine sees.
  std::memcpy(joiner->identity, m->message + 4, NET_ADDRESS_WIRE_SIZE);
  xk_Net_WriteAddress(joiner->identity + NET_ADDRESS_WIRE_SIZE, m->source);
  joiner->address = m->source;
  // Introduces both ways. With host H, member A and joiner B, B is told of H and A, and A is told
  // of B; H needs no message about B because it is this machine. Players are not sent here: they
  // follow from OnMemberJoinedDelivered.
  for (NetMember* x = xk_DD_FirstMember(ctx); x; x = xk_DD_NextMember(x)) {
    if (x == joiner || (x->flags & NET_MEMBER_GONE)) continue;
    if (KnowsItself(x) || (x->flags & NET_MEMBER_HOST))
      if (int e = SendMemberJoined(ctx, joiner, x)) return e;
    if (!(x->flags & NET_MEMBER_LOCAL) && KnowsItself(x))
      if (int e = SendMemberJoined(ctx, x, joiner)) return e;
  }
  xk_DD_PostNotification(ctx, NET_NOTIFY_MEMBER_JOINED, joiner->handle, 0);
  return xk_DD_Flush(ctx, NET_FLUSH_EVERYTHING);
}

int OnMemberJoined(NetContext* ctx, NetReceivedMessage* m) {
  const uint8_t* identity = m->message + 6;
  static const uint8_t kZero[NET_ADDRESS_WIRE_SIZE] = {};
  // The host's identity has no second half: it is reached where its datagrams come from.
  const bool host = std::memcmp(identity + NET_ADDRESS_WIRE_SIZE, kZero, sizeof kZero) == 0;
  const NetAddress address = host ? m->source : xk_Net_ReadAddress(identity + NET_ADDRESS_WIRE_SIZE);
  // Without a usable address the member could not be reached, so none is created.
  if (!host && address.kind != NET_ADDRESS_TRANSPORT) return 0;
  // This machine's own member already exists, and an announcement of it must not create a second
  // one.
  if (xk_DD_LocalMember(ctx) && std::memcmp(xk_DD_LocalMember(ctx)->identity, identity, NET_IDENTITY_SIZE) == 0)
    return 0;
  NetMember* member = nullptr;
  if (int e = xk_DD_CreateMember(ctx, &member, identity, host ? NET_MEMBER_HOST : 0, m->message[3])) return e;
  member->address = address;
  xk_DD_PostNotification(ctx, NET_NOTIFY_MEMBER_JOINED, member->handle, 0);
  return xk_DD_Flush(ctx, NET_FLUSH_EVERYTHING);
}

// Runs on the sender once `to` has received the introduction. The players of the announced member
// are sent from here because `to` must know a member before it hears of that member's players. If
// the announced member has left in the meantime, nothing is sent.
int OnMemberJoinedDelivered(NetContext* ctx, NetReceivedMessage* m) {
  NetMember* to = m->targetMember;
  if (!to) return 0;
  to->knownMembers |= NetMemberBit(m->message[3]);
  NetMember* announced = xk_DD_FindMemberByIdentity(ctx, m->message + 6);
  return announced ? xk_Nal_SendPlayersTo(ctx, announced, to) : 0;
}

int OnMemberLeft(NetContext* ctx, NetReceivedMessage* m) {
  NetMember* member = xk_DD_FindMemberByIdentity(ctx, m->message + 4);
  // A member that is unknown or already removed is no error, and this machine does not remove
  // itself on another's word.
  if (!member || (member->flags & NET_MEMBER_LOCAL)) return 0;
  // Bit 0x01 says the member timed out and 0x02 that its players go to the host, as packed by
  // xk_Nal_AnnounceMemberLeft. The last argument below is false because telling the others is the
  // host's task.
  if (m->message[3] & 0x01) member->flags |= NET_MEMBER_TIMED_OUT;
  if (int e = xk_Nal_MemberLeft(ctx, member, (m->message[3] & 0x02) != 0, false)) return e;
  return xk_DD_Flush(ctx, NET_FLUSH_EVERYTHING);
}

int OnLeave(NetContext* ctx, NetReceivedMessage* m) {
  if (!ctx->nal.hosting) return 0;
  // The host passes true to announce the departure, since the leaving client has told nobody else.
  if (int e = xk_Nal_MemberLeft(ctx, m->member, ctx->handOverPlayers, true)) return e;
  return xk_DD_Flush(ctx, NET_FLUSH_EVERYTHING);
}

int OnSessionLost(NetContext* ctx, NetReceivedMessage*) {
  // Nothing still waiting on the host will be acknowledged: what waits on the closed session
  // ends now instead of holding this machine's leave until it is given up.
  if (ctx->hostMember) xk_DD_EndMemberEntries(ctx, ctx->hostMember);
  xk_DD_PostNotification(ctx, NET_NOTIFY_SESSION_CLOSED, 0, 0);
  xk_DD_Flush(ctx, NET_FLUSH_EVERYTHING);
  // Makes a later xk_Nal_LeaveSession skip the leave message to a host that has already closed the
  // session.
  ctx->nal.sessionLost = true;
  ctx->nal.connected = false;
  // Left here, inside the receive walk: the leave operation's own updates would walk again.
  if (ctx->runLevel == 3) ctx->runLevel = 2;
  ctx->sessionFlags = 0;
  return 0;
}

// Answers with the sender's four bytes from offset 4 unchanged, then 0xFF or 0 for host or not,
// then this machine's address at 9 and port at 13. The address bytes are not written when the
// local address has no such parts. The answer is queued without a flush.
int OnHeartbeatReply(NetContext* ctx, NetReceivedMessage* m) {
  int error = 0;
  uint8_t* out = NalReserve(ctx, NAL_HEARTBEAT_RESPONSE, NET_TO_ADDRESS, &m->source, nullptr, 0, &error);
  if (!out) return error;
  std::memcpy(out + 4, m->message + 4, 4);
  out[8] = ctx->nal.hosting ? 0xFF : 0;
  uint8_t ip[4];
  uint16_t port = 0;
  if (xk_Net_InetParts(ctx->transport.localAddress, ip, &port)) {
    std::memcpy(out + 9, ip, 4);
    NetWrite16(out + 13, port);
  }
  return 0;
}


}  // namespace

// Queues a message and returns its memory for the caller to fill. The caller must write its fields
// before the next flush, and counts offsets from the class word at 0. On failure the result is
// null and `error` holds the code; on success `error` is 0.
uint8_t* XK::NalReserve(NetContext* ctx, uint16_t cls, uint8_t destination, const NetAddress* address,
                        NetMember* member, uint32_t length, int* error) {
  NetMessage m{};
  m.classWord = cls;
  m.destination = destination;
  if (address) m.address = *address;
  m.member = member;
  // Zero means the caller asks for no length of its own and the length option stays off;
  // NAL_SESSION_INFO, whose text varies, passes one.
  if (length) {
    m.options = NET_SEND_LENGTH;
    m.length = length;
  }
  *error = xk_DD_SendMessage(ctx, &m);
  return *error ? nullptr : m.message;
}

int xk_Nal_RegisterMessageClasses(NetContext* ctx) {
  // A second call does nothing, as registering again would give the classes new ids.
  if (ctx->nal.ready) return 0;
  // Exactly the classes below NET_NAL_FIRST_CLASS must be registered by now, or the ids would not
  // line up with the rows of kClasses.
  if (ctx->classCount != NET_NAL_FIRST_CLASS) return xk_SetLastError(ERR_DD_MESSAGE_CLASS);
  for (const NalClass& n : kClasses) {
    NetMessageClass c{};
    c.name = n.name;
    c.flags = n.flags;
    c.length = n.length;
    c.minimumLength = n.length;
    // The row's own handler is never registered directly, so no class can bypass the sender check.
    c.receive = Gate;
    c.delivered = n.delivered ? GateDelivered : nullptr;
    c.failed = n.failed ? GateFailed : nullptr;
    if (xk_DD_RegisterMessageClass(ctx, &c) != 0) return xk_SetLastError(ERR_DD_MESSAGE_CLASS);
  }
  ctx->nal.ready = true;
  return 0;
}

// Queues the news for each remote member still present except the one leaving. The caller flushes.
int xk_Nal_AnnounceMemberLeft(NetContext* ctx, NetMember* member) {
  for (NetMember* x = xk_DD_FirstMember(ctx); x; x = xk_DD_NextMember(x)) {
    if (x == member || (x->flags & (NET_MEMBER_LOCAL | NET_MEMBER_GONE))) continue;
    int error = 0;
    uint8_t* out = NalReserve(ctx, NAL_MEMBER_LEFT, NET_TO_MEMBER, nullptr, x, 0, &error);
    if (!out) return error;
    // A member that timed out and whose players are handed over gives 0x01 | 0x02 = 3.
    out[3] = static_cast<uint8_t>(((member->flags & NET_MEMBER_TIMED_OUT) ? 0x01 : 0) | (ctx->handOverPlayers ? 0x02 : 0));
    std::memcpy(out + 4, member->identity, NET_IDENTITY_SIZE);
    // The index may later go to another member, which this one must not be taken to know already.
    x->knownMembers &= ~NetMemberBit(member->index);
  }
  return 0;
}

// Shared by the host, which announces, and the clients, which do not. The member is still read
// after xk_DD_DestroyMember, so its record and its players must remain in place until this
// returns.
int xk_Nal_MemberLeft(NetContext* ctx, NetMember* member, bool handToHost, bool announce) {
  if (!member) return xk_SetLastError(ERR_DD_MEMBER);
  if (int e = xk_DD_DestroyMember(ctx, member->address, false)) return e;
  if (announce)
    if (int e = xk_Nal_AnnounceMemberLeft(ctx, member)) return e;
  // The players' notices are posted before the member's own, each with 1 if the player goes to the
  // host and 0 if not.
  for (NetPlayer* p = ctx->players; p; p = p->next)
    if (p->member == member)
      xk_DD_PostNotification(ctx, NET_NOTIFY_PLAYER_LEAVING, p->handle, handToHost ? 1 : 0);
  return xk_DD_PostNotification(ctx, NET_NOTIFY_MEMBER_LEFT, member->handle, 0);
}
