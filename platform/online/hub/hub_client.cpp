/*
 * Speaks to a hub over one UDP socket: logs on, sends numbered requests, repeats unanswered ones
 * and queues replies and peer packets for the caller. Poll drives it all, passing each parsed
 * datagram to Handle and then running the logon, resend and keepalive timers. Request keeps an
 * entry in m_pending until an answer or a failure settles it, which is how late duplicates are
 * recognised. A session the hub has forgotten is replaced by logging on again, with waiting
 * requests kept meanwhile. There is no thread or clock here, so the caller must keep calling Poll
 * with its own time.
 */
#include "platform/online/hub/hub_client.h"

#include "platform/online/hub/hub_codec.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace XK {
namespace {

constexpr double kHubResendSeconds = 0.5;
// Counts the first sending: a request sent at 0 s is repeated at 0.5, 1.0, 1.5, 2.0 and 2.5 s, and
// fails at 3.0 s.
constexpr int kHubMaxTries = 6;
// After a refused Hello, logging on is tried again this much later.
constexpr double kHubRetrySeconds = 1.0;

// Whether the hub may carry the request out twice with no more effect than once: questions, and
// settings that set a value. Making a lobby, an invitation and a score upload are not.
bool HarmlessTwice(const HubRequestBody& body) {
  // A type not named here counts as unrepeatable, so a new request type has to be added by hand.
  // This is asked only after a new logon; repeats within a session do not consult it.
  return std::holds_alternative<HubListLobbies>(body) || std::holds_alternative<HubGetLobby>(body) ||
         std::holds_alternative<HubWhois>(body) || std::holds_alternative<HubFindBoard>(body) ||
         std::holds_alternative<HubDownloadEntries>(body) || std::holds_alternative<HubJoinLobby>(body) ||
         std::holds_alternative<HubLeaveLobby>(body) || std::holds_alternative<HubSetLobbyData>(body) ||
         std::holds_alternative<HubSetLobbyServer>(body) || std::holds_alternative<HubSetLobbyJoinable>(body) ||
         std::holds_alternative<HubSetLobbyMemberLimit>(body);
}

} // namespace

HubClient::HubClient() = default;
HubClient::~HubClient() { Stop(); }

bool HubClient::Start(ISockets* sockets, const SocketEndpoint& hub, uint32_t account, const std::string& name,
                      const HubToken& secret, double now) {
  Stop();
  // A hub on loopback is reached from loopback only; any other from every interface.
  SocketEndpoint bind{{0, 0, 0, 0}, 0};
  // Port 0 lets the system choose, and LocalEndpoint below reads back the port it chose.
  if (hub.ip[0] == 127) bind = {{127, 0, 0, 1}, 0};
  int error = 0;
  m_socket = sockets->OpenUdp(bind, &error);
  SocketEndpoint local{};
  if (!m_socket || m_socket->LocalEndpoint(&local) != SOCKETS_OK) {
    m_socket.reset();
    return false;
  }
  m_localPort = local.port;
  m_hub = hub;
  m_account = account;
  m_name = name.substr(0, kHubMaxName);
  m_secret = secret;
  m_state = HubClientState::LoggingOn;
  SendHello(now);
  return true;
}

void HubClient::Stop() {
  // The goodbye has to go out while the socket and the token still exist. Requests still pending
  // are then dropped without a failure reply, unlike in FailPending.
  if (m_socket && m_state == HubClientState::LoggedOn) SendBody(0, HubBye{}, nullptr);
  m_socket.reset();
  m_state = HubClientState::Off;
  m_user = 0;
  m_token = {};
  m_challenge = {};
  m_pending.clear();
}

bool HubClient::SendBody(uint32_t request, const HubRequestBody& body, std::vector<uint8_t>* bytes) {
  HubHeader header;
  header.request = request;
  header.token = m_token;
  HubWriter w;
  // False means no socket or a body that cannot be encoded. The result of SendTo is ignored
  // because a lost datagram looks the same to this side; the timers make up for both.
  if (!m_socket || !HubWriteRequest(header, body, &w)) return false;
  m_socket->SendTo(m_hub, w.Data(), w.Size());
  if (bytes) bytes->assign(w.Data(), w.Data() + w.Size());
  return true;
}

void HubClient::SendHello(double now) {
  // A Hello carries the hub's last challenge (none at first) where requests carry the token.
  m_token = m_challenge;
  // Every Hello gets a new number, so Handle can ignore answers to earlier ones.
  m_helloRequest = m_nextRequest++;
  SendBody(m_helloRequest, HubHello{m_account, m_name, m_secret}, nullptr);
  m_lastHello = now;
  m_lastSent = now;
}

uint32_t HubClient::Request(const HubRequestBody& body, double now) {
  if (m_state != HubClientState::LoggedOn) return 0;
  const uint32_t request = m_nextRequest++;
  Pending pending;
  pending.body = body;
  // A body that cannot be encoded leaves no pending entry, and the caller gets 0 as it does when
  // not logged on.
  if (!SendBody(request, body, &pending.bytes)) return 0;
  pending.sentAt = now;
  pending.tries = 1;
  m_pending[request] = std::move(pending);
  m_lastSent = now;
  return request;
}

bool HubClient::SendPeer(uint64_t to, const void* data, size_t size, uint8_t channel) {
  if (m_state != HubClientState::LoggedOn || size == 0 || size > kHubMaxPeerPayload) return false;
  HubPeerSend send;
  send.to = to;
  send.channel = channel;
  send.payload.assign(static_cast<const char*>(data), size);
  // Number 0 means nothing is recorded in m_pending, so a lost peer packet is not repeated.
  return SendBody(0, send, nullptr);
}

void HubClient::ResendPending(double now) {
  for (auto it = m_pending.begin(); it != m_pending.end();) {
    Pending& pending = it->second;
    // The bodies are encoded again because the saved bytes carry the old session's token. A
    // request that must not run twice is failed instead, since the hub may have carried it out
    // before the session was lost. SendBody stands last so that nothing is sent for a request
    // about to be failed.
    if (pending.tries >= kHubMaxTries || !HarmlessTwice(pending.body) || !SendBody(it->first, pending.body, &pending.bytes)) {
      AnswerFailed(it->first);
      it = m_pending.erase(it);
      continue;
    }
    pending.sentAt = now;
    ++pending.tries;
    // Parts collected from the old session's answer are discarded, as the repeat will be answered
    // from the start.
    pending.parts.clear();
    pending.partCount = 0;
    ++it;
  }
  m_lastSent = now;
}

void HubClient::FailPending() {
  for (const auto& [number, pending] : m_pending) AnswerFailed(number);
  m_pending.clear();
}

// The failure is made locally, as a refusal carrying the request's number, and is queued like a
// reply so the caller can match it.
void HubClient::AnswerFailed(uint32_t request) { m_replies.push_back({HubHeader{HubKind::Refused, request, {}}, HubRefused{HubCode::Failed}}); }

bool HubClient::TakeReply(HubReply* out) {
  if (m_replies.empty()) return false;
  *out = std::move(m_replies.front());
  m_replies.pop_front();
  return true;
}

bool HubClient::TakePeerPacket(HubPeerPacket* out) {
  if (m_packets.empty()) return false;
  *out = std::move(m_packets.front());
  m_packets.pop_front();
  return true;
}

void HubClient::Collect(uint32_t request, uint16_t part, uint16_t parts, HubReplyBody&& body) {
  auto it = m_pending.find(request);
  if (it == m_pending.end()) return;  // a late copy of something already handed over
  // A resent request is answered afresh; parts of two different answers are never mixed.
  if (it->second.partCount != parts) {
    it->second.parts.clear();
    it->second.partCount = parts;
  }
  // Storing by part number makes duplicates harmless: if parts 2, 0, 0 and 1 of 3 arrive, the
  // repeated 0 overwrites the first and the answer is whole at the fourth datagram.
  it->second.parts[part] = std::move(body);
  if (it->second.parts.size() < parts) return;
  // Whole: merge every part's records into the first.
  HubReply whole;
  whole.header.request = request;
  whole.body = std::move(it->second.parts.begin()->second);
  for (auto p = std::next(it->second.parts.begin()); p != it->second.parts.end(); ++p) {
    if (auto* list = std::get_if<HubLobbyList>(&whole.body)) {
      auto& more = std::get<HubLobbyList>(p->second).lobbies;
      list->lobbies.insert(list->lobbies.end(), more.begin(), more.end());
    } else if (auto* entries = std::get_if<HubEntries>(&whole.body)) {
      auto& more = std::get<HubEntries>(p->second).entries;
      entries->entries.insert(entries->entries.end(), more.begin(), more.end());
    } else if (auto* lines = std::get_if<HubControlReply>(&whole.body)) {
      auto& more = std::get<HubControlReply>(p->second).lines;
      lines->lines.insert(lines->lines.end(), more.begin(), more.end());
    }
  }
  // Erasing the entry makes any later copy of a part fail the lookup at the top.
  m_pending.erase(it);
  m_replies.push_back(std::move(whole));
}

void HubClient::Handle(HubReply&& reply, double now) {
  const uint32_t request = reply.header.request;
  if (auto* welcome = std::get_if<HubWelcome>(&reply.body)) {
    if (m_state == HubClientState::LoggedOn || request != m_helloRequest) return;
    m_user = welcome->user;
    m_token = welcome->token;
    // The hub's milliseconds become seconds, 20000 giving 20.0. The lower bound keeps a value of 0
    // from causing a keepalive at every Poll.
    m_keepaliveSeconds = std::clamp(welcome->keepaliveMs / 1000.0, 0.05, 60.0);
    m_state = HubClientState::LoggedOn;
    // Queued before ResendPending, so the caller sees the new session ahead of any failures it
    // causes.
    m_replies.push_back(std::move(reply));
    ResendPending(now);
    return;
  }
  if (auto* challenge = std::get_if<HubChallenge>(&reply.body)) {
    if (m_state != HubClientState::LoggingOn || request != m_helloRequest) return;
    m_challenge = challenge->challenge;
    // Answers at once, with the challenge now in the token's place, rather than waiting for the
    // resend timer.
    SendHello(now);
    return;
  }
  if (auto* refused = std::get_if<HubRefused>(&reply.body)) {
    if (request == m_helloRequest && m_state == HubClientState::LoggingOn) {
      m_state = HubClientState::Refused;
      m_refusedWith = refused->code;
      // Requests kept from an earlier session are given up here; Poll will still try the logon
      // again later.
      FailPending();
      return;
    }
    // The hub no longer knows this session (it timed out while the program did not poll): log
    // on again. The refusal names the token it refused: a late one of a session already
    // replaced says nothing of this one.
    if (refused->code == HubCode::NoSuchUser && m_state == HubClientState::LoggedOn && reply.header.token == m_token) {
      // Pending requests stay in the map for ResendPending. Leaving LoggedOn also means further
      // refusals of the same old session start no second logon.
      m_state = HubClientState::LoggingOn;
      m_user = 0;
      m_relogHellos = 0;
      SendHello(now);
    }
    return;
  }
  if (std::holds_alternative<HubKeepaliveAck>(reply.body)) return;
  if (auto* packet = std::get_if<HubPeerPacket>(&reply.body)) {
    m_packets.push_back(std::move(*packet));
    return;
  }
  if (auto* list = std::get_if<HubLobbyList>(&reply.body)) {
    Collect(request, list->part, list->parts, std::move(reply.body));
    return;
  }
  if (auto* entries = std::get_if<HubEntries>(&reply.body)) {
    Collect(request, entries->part, entries->parts, std::move(reply.body));
    return;
  }
  if (auto* lines = std::get_if<HubControlReply>(&reply.body)) {
    Collect(request, lines->part, lines->parts, std::move(reply.body));
    return;
  }
  // Pushes (request 0) always; answers only to a request still waiting.
  if (request != 0 && !m_pending.erase(request)) return;
  m_replies.push_back(std::move(reply));
}

void HubClient::Poll(double now) {
  if (!m_socket) return;
  // One byte more than the largest datagram, so an oversized one shows up as too long instead of
  // being cut to a valid length.
  uint8_t buffer[kHubMaxDatagram + 1];
  // The bound lets the timers below run even when datagrams arrive without pause.
  for (int i = 0; i < 4096; ++i) {
    size_t size = 0;
    SocketEndpoint from{};
    if (m_socket->ReceiveFrom(buffer, sizeof buffer, &size, &from) != SOCKETS_OK) break;
    HubReply reply;
    if (from.port != m_hub.port || !std::equal(from.ip, from.ip + 4, m_hub.ip) ||
        !HubParseReply(buffer, std::min(size, sizeof buffer), &reply)) {
      ++m_dropped;
      continue;
    }
    Handle(std::move(reply), now);
  }
  if (m_state == HubClientState::LoggingOn && now - m_lastHello >= kHubResendSeconds) {
    // Logging on again: what is pending waits as many unanswered Hellos as a request's tries.
    if (++m_relogHellos >= kHubMaxTries) FailPending();
    SendHello(now);
  }
  if (m_state == HubClientState::Refused && now - m_lastHello >= kHubRetrySeconds) {
    m_state = HubClientState::LoggingOn;
    SendHello(now);
  }
  // The resend and keepalive timers need a session; until there is one, pending requests keep
  // their age and try count.
  if (m_state != HubClientState::LoggedOn) return;
  for (auto it = m_pending.begin(); it != m_pending.end();) {
    Pending& pending = it->second;
    if (now - pending.sentAt < kHubResendSeconds) {
      ++it;
      continue;
    }
    if (pending.tries >= kHubMaxTries) {
      AnswerFailed(it->first);
      it = m_pending.erase(it);
      continue;
    }
    // The saved bytes go out unchanged under the same number, so an answer to either copy settles
    // the request.
    m_socket->SendTo(m_hub, pending.bytes.data(), pending.bytes.size());
    pending.sentAt = now;
    ++pending.tries;
    m_lastSent = now;
    ++it;
  }
  // Hellos, requests and their repeats postpone the keepalive; peer packets do not update
  // m_lastSent.
  if (now - m_lastSent >= m_keepaliveSeconds) {
    SendBody(0, HubKeepalive{}, nullptr);
    m_lastSent = now;
  }
}

// Mirrors the timers in Poll, so a change to one has to be made in the other. With the last
// sending at 10 s, a 20 s keepalive and a request sent at 12 s, the result is min(30, 12.5) =
// 12.5.
double HubClient::NextSend() const {
  switch (m_state) {
    case HubClientState::Off: return std::numeric_limits<double>::infinity();
    case HubClientState::LoggingOn: return m_lastHello + kHubResendSeconds;
    case HubClientState::Refused: return m_lastHello + kHubRetrySeconds;
    case HubClientState::LoggedOn: break;
  }
  double next = m_lastSent + m_keepaliveSeconds;
  for (const auto& [number, pending] : m_pending) next = std::min(next, pending.sentAt + kHubResendSeconds);
  return next;
}

bool HubClient::Wait(double now, double seconds) {
  if (!m_socket) return false;
  // Never longer than an hour: the milliseconds stay an int.
  const double wait = std::clamp(std::min(seconds, NextSend() - now), 0.0, 3600.0);
  // Rounding up keeps a remaining 0.2 ms from becoming a wait of 0, which would make the caller
  // spin until the timer is due. Poll is needed after a false return too, because a timer may have
  // run out.
  return m_socket->WaitReadable(int(std::ceil(wait * 1000.0))) == SOCKETS_OK;
}

} // namespace XK
