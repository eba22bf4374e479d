#pragma once
// A client of tolmaran-hub: logs on with an account number, keeps the session alive, sends
// requests until they are answered and collects what the hub sends. The `hub` online backend is
// built on it, and so are the tests' user programs.
//
// Logging on takes two round trips: the hub answers the first Hello with a challenge, and the
// Hello sent again with it is weighed. Nothing blocks: Poll (once a frame, or in a test's loop) reads every waiting datagram, resends
// unanswered requests every half second (at most six times; then the request is answered with a
// Refused of HubCode::Failed), logs on again when the hub has forgotten the session (a program
// that did not poll for longer than the hub's timeout: a refusal naming this session's token) and
// then sends again what was pending and is harmless done twice (questions and lobby settings; the
// hub may have carried out what it answered before it forgot the session, so a lobby made, an
// invitation or a score upload is answered as failed instead), and sends a keepalive as often
// as the hub asked. Multipart answers (lobby lists, leaderboard entries,
// control lines) are handed over once whole, as one reply holding every record.
// Only datagrams from the hub's endpoint are read; anything else is dropped.
//
// Threads: one thread at a time (the main thread in the game).

#include "platform/online/hub/hub_protocol.h"
#include "platform/sockets/sockets.h"

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace XK {

enum class HubClientState : uint8_t {
  Off,
  LoggingOn,
  LoggedOn,
  Refused,  // the hub refused the Hello (RefusedWith says why); logging on is retried
};

class HubClient {
public:
  HubClient();
  ~HubClient();
  HubClient(const HubClient&) = delete;
  HubClient& operator=(const HubClient&) = delete;

  // Opens a socket on a free port and starts logging on with the account's secret; false when no
  // socket could be opened.
  bool Start(ISockets* sockets, const SocketEndpoint& hub, uint32_t account, const std::string& name,
             const HubToken& secret, double now);
  // Says goodbye (one datagram, not resent) and closes the socket.
  void Stop();

  void Poll(double now);
  // Sleeps until a datagram waits for Poll or Poll has something to send of its own (a Hello or
  // a request again, a keepalive) at the clock of `now`, at most `seconds`: a caller that polls in
  // a loop while it waits for an answer. True when a datagram waits.
  bool Wait(double now, double seconds);

  HubClientState State() const { return m_state; }
  bool LoggedOn() const { return m_state == HubClientState::LoggedOn; }
  // This user's id; 0 until logged on.
  uint64_t UserId() const { return m_user; }
  uint16_t LocalPort() const { return m_localPort; }
  // Why the last Hello was refused (UserBusy: another live session holds the account).
  HubCode RefusedWith() const { return m_refusedWith; }

  // Sends a request (retried until answered); its number, which the answer carries. 0 when not
  // logged on or the request does not fit a datagram.
  uint32_t Request(const HubRequestBody& body, double now);
  // One peer packet through the relay, not retried: false when not logged on or the size is
  // not 1 to kHubMaxPeerPayload bytes.
  bool SendPeer(uint64_t to, const void* data, size_t size, uint8_t channel = 0);

  // Answers and pushes (lobby states, invitations), oldest first.
  bool TakeReply(HubReply* out);
  bool TakePeerPacket(HubPeerPacket* out);

  // Datagrams received that did not parse or did not come from the hub.
  uint64_t Dropped() const { return m_dropped; }

private:
  struct Pending {
    HubRequestBody body;         // encoded again with the new token after logging on again
    std::vector<uint8_t> bytes;  // as last sent
    double sentAt = 0;
    int tries = 0;
    uint16_t partCount = 0;
    std::map<uint16_t, HubReplyBody> parts;
  };
  void SendHello(double now);
  // When Poll next sends of its own accord; infinity when it never does (not started).
  double NextSend() const;
  void Handle(HubReply&& reply, double now);
  void Collect(uint32_t request, uint16_t part, uint16_t parts, HubReplyBody&& body);
  bool SendBody(uint32_t request, const HubRequestBody& body, std::vector<uint8_t>* bytes);
  // After logging on again: every pending request harmless twice goes out with the new token, as
  // one of its tries; any other, or one without tries left, is answered as failed.
  void ResendPending(double now);
  // Answers every pending request as failed.
  void FailPending();
  // The answer of a request that failed (handed over as the hub's answers are).
  void AnswerFailed(uint32_t request);

  std::unique_ptr<IUdpSocket> m_socket;
  SocketEndpoint m_hub{};
  uint16_t m_localPort = 0;
  HubClientState m_state = HubClientState::Off;
  uint32_t m_account = 0;
  std::string m_name;
  HubToken m_secret{};
  HubCode m_refusedWith = HubCode::Ok;
  uint64_t m_user = 0;
  HubToken m_token{};
  HubToken m_challenge{};  // the hub's last answer to a Hello, echoed by the next one
  double m_keepaliveSeconds = 5.0;
  double m_lastSent = 0;
  double m_lastHello = -1e9;
  uint32_t m_nextRequest = 1;
  uint32_t m_helloRequest = 0;
  int m_relogHellos = 0;  // Hellos resent while logging on again
  std::map<uint32_t, Pending> m_pending;
  std::deque<HubReply> m_replies;
  std::deque<HubPeerPacket> m_packets;
  uint64_t m_dropped = 0;
};

} // namespace XK
