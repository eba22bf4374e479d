#pragma once
// What the hub knows and does, without the socket: logged-on users with their session tokens,
// lobbies, invitations, the peer relay and the leaderboard requests. The server feeds it every
// datagram with its source and the time, and it answers through an IHubSender, so the tests
// drive it in-process with a fake clock.
//
// Rules it keeps:
// - A datagram that does not parse is dropped and counted (malformed); nothing is answered.
// - A Hello is weighed only when it echoes the challenge the hub answered an earlier Hello from
//   the same endpoint with (a keyed hash of the endpoint and the time, so nothing is kept for a
//   Hello before that): a sender must receive at the address it gives before it takes anything.
// - Hello must carry the account's secret: the first Hello of an account stores its salted hash
//   (in the leaderboards file, or in memory without one), every later one must match it.
// - One session per endpoint, and at most so many per address and per address block
//   (HubAdmission), so neither one socket nor one machine or network with many addresses can take
//   every slot. Sessions of accounts made by their own Hello hold at most the share of maxUsers
//   that knownSharePercent leaves, so a flood of new accounts cannot lock out the players who
//   have played here before.
// - New accounts cost: an address, its block and the whole hub each make a few at once, then one
//   every so many seconds (HubAdmission), and the hub keeps at most maxAccounts. An account never
//   used after the session that claimed it (no later log-on, no score) can be pruned by the
//   operator.
// - Every request but Hello and Control must carry a live session's token and come from the
//   endpoint that logged on; otherwise it is counted (unauthenticated) and refused.
// - Control requests must carry the operator's key and come from a loopback address.
// - Relayed packets carry the sender's id from its session, never one the sender names, and go
//   only between members of one lobby.
// - A session not heard from for the timeout is dropped (Expire); a lobby left without members
//   is deleted, and when the owner leaves the longest-standing member becomes the owner. A member
//   dropped so may ask for its place back (a JoinLobby of the same account) for
//   lapsedPlaceSeconds, even when the lobby is closed or private, and an owner gets its ownership
//   back with it. A log-on alone puts nobody back: a restarted program knows nothing of the game.
// - Invitations: at most invitationsPerWindow from one sender in invitationWindowSeconds; the
//   rest are dropped, answered SlowDown, counted and logged once a window.
// - A ranked game's rating uploads are held to one result per game (hub_game_results.h).
// - A repeated request (same number, same session) gets the earlier answer again instead of
//   being done twice, so a client may resend a request whose answer was lost.
//
// Threads: the daemon's thread only.

#include "platform/online/hub/hub_protocol.h"
#include "platform/sockets/sockets.h"
#include "tools/hub/hub_accounts.h"
#include "tools/hub/hub_admission.h"
#include "tools/hub/hub_game_results.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace XK {

class HubLeaderboards;

// Where the state's datagrams go. Relayed peer packets are marked so the server can put them
// through the test link (loss, delay, duplication); answers and pushes never are.
class IHubSender {
public:
  virtual ~IHubSender() = default;
  virtual void Send(const SocketEndpoint& to, const uint8_t* data, size_t size, bool relayed) = 0;
};

struct HubSettings {
  double timeoutSeconds = 15.0;
  size_t maxUsers = 1024;
  // The share of maxUsers, in percent, that only accounts made before their session may take.
  size_t knownSharePercent = 25;
  // Sessions and new accounts by address, by block and for the whole hub.
  HubAdmissionSettings admission;
  // Accounts the hub keeps at most; 0: no limit.
  size_t maxAccounts = 100000;
  // The wall clock (seconds since 1970) that stamps new accounts; null: the system's.
  int64_t (*wallClock)() = nullptr;
  HubToken controlKey{};
  // How long a member dropped for silence may ask for its place back.
  double lapsedPlaceSeconds = 120.0;
  // Invitations one user may send in a window.
  uint32_t invitationsPerWindow = 5;
  double invitationWindowSeconds = 60.0;
};

struct HubCounters {
  uint64_t received = 0;
  uint64_t malformed = 0;
  uint64_t unauthenticated = 0;
  uint64_t relayed = 0;
  uint64_t undeliverable = 0;  // peer packets for a user who is not logged on or not in the sender's lobby
  uint64_t expired = 0;        // sessions dropped for silence
  uint64_t challenged = 0;     // Hellos answered with a challenge
  uint64_t claimsRefused = 0;  // new accounts refused for a rate or the cap
  uint64_t invitationsDropped = 0;  // invitations past their sender's allowance
};

class HubState {
public:
  // `boards` may be null: the hub then has no leaderboards (every find answers "none").
  HubState(const HubSettings& settings, HubLeaderboards* boards, IHubSender* sender);

  void Receive(const SocketEndpoint& from, const void* data, size_t size, double now);
  // Drops the sessions silent for longer than the timeout.
  void Expire(double now);

  const HubCounters& Counters() const { return m_counters; }
  size_t UserCount() const { return m_sessions.size(); }
  size_t LobbyCount() const { return m_lobbies.size(); }
  // The lobby's members in order of joining; empty when there is no such lobby.
  std::vector<uint64_t> LobbyMembers(uint64_t lobby) const;
  // One line per user and per lobby, as the control command prints them; the users' listing ends
  // in a line of the sessions and of the records kept by address and by block.
  std::vector<std::string> DescribeUsers(double now) const;
  std::vector<std::string> DescribeLobbies() const;

private:
  struct Session {
    uint64_t user = 0;
    HubToken token{};
    SocketEndpoint endpoint{};
    std::string name;
    double lastHeard = 0.0;
    bool newAccount = false;  // its Hello made the account
    uint64_t lobby = 0;
    uint32_t lastRequest = 0;
    std::vector<uint8_t> lastAnswer;
    double invitationWindow = -1e300;  // when the sender's current invitation window began
    uint32_t invitationsSent = 0;      // in that window
  };
  // A member dropped for silence, while it may ask for its place back.
  struct Lapse {
    double since = 0.0;
    bool owner = false;
  };
  struct Lobby {
    uint64_t id = 0;
    uint64_t owner = 0;
    HubLobbyType type = HubLobbyType::Public;
    bool joinable = true;
    uint32_t memberLimit = 0;
    std::vector<uint64_t> members;
    std::set<uint64_t> invited;  // users invited in, who may look at and join a private lobby
    std::map<uint64_t, Lapse> lapsed;  // members dropped for silence, who may ask for their place back
    std::map<std::string, std::string> data;
    size_t dataBytes = 0;
    bool hasServer = false;
    uint32_t serverIp = 0;
    uint16_t serverPort = 0;
    uint64_t serverId = 0;
  };

  void Hello(const SocketEndpoint& from, const HubHeader& header, const HubHello& hello, double now);
  // The account's key; false when no account has that number.
  bool FindAccount(uint64_t user, HubAccountKey* key) const;
  // Makes the account with the secret when the sender may make one now and the hub has room: Ok,
  // SlowDown, AccountsFull, or Failed when its key could not be stored.
  HubCode Claim(uint64_t user, const HubToken& secret, const SocketEndpoint& from, double now);
  // The challenge of an endpoint in a time window; whether a Hello's token is the one of this or
  // the last window.
  HubToken Challenge(const SocketEndpoint& from, int64_t window) const;
  bool EchoesChallenge(const SocketEndpoint& from, const HubToken& token, double now) const;
  int64_t WallClock() const;
  size_t AccountCount() const;
  void MarkUsed(uint64_t user);
  // Forgets the accounts claimed more than `days` ago and never used since, but those logged on;
  // how many.
  size_t PruneAccounts(uint64_t days);
  void Control(const SocketEndpoint& from, const HubHeader& header, const HubControl& control, double now);
  void Dispatch(Session& session, const HubHeader& header, const HubRequestBody& body);

  HubResult CreateLobby(Session& session, const HubCreateLobby& request);
  HubResult JoinLobby(Session& session, uint64_t lobby);
  HubResult LeaveLobby(Session& session, uint64_t lobby);
  HubResult SetData(Session& session, const HubSetLobbyData& request);
  HubResult Invite(uint64_t from, uint64_t lobby, uint64_t to);
  // Whether the session may send one more invitation now; counts it when it may.
  bool MayInvite(Session& session, double now);
  // The lobby the session owns, or null with *code saying why not.
  // Whether the session may see the lobby's data or join it: public and invisible lobbies are
  // open to anyone with the id; a private or friends-only one only to its members and invitees.
  static bool MayEnter(const Session& session, const Lobby& lobby);
  Lobby* OwnedLobby(const Session& session, uint64_t lobby, HubCode* code);
  void ListLobbies(const Session& session, const HubHeader& header, const HubListLobbies& request);
  void Download(const Session& session, const HubHeader& header, const HubDownloadEntries& request);
  void Relay(const Session& session, const HubPeerSend& request);

  void RemoveFromLobby(uint64_t user, uint64_t lobby);
  // Whether the session's user lapsed from the lobby lately; it is then no longer kept as lapsed.
  bool TakeLapse(const Session& session, Lobby& lobby, Lapse* lapse);
  void DropSession(uint64_t user);
  void PushLobbyState(const Lobby& lobby);
  HubLobbyRecord Record(const Lobby& lobby) const;
  Session* FindUser(uint64_t user);

  // Answers to `to`; a session's answer is kept for a repeated request.
  void Answer(const SocketEndpoint& to, const HubHeader& request, const HubReplyBody& body, Session* session = nullptr);
  void SendReply(const SocketEndpoint& to, uint32_t request, const HubReplyBody& body, bool relayed = false,
                 const HubToken& token = {});
  void SendLines(const SocketEndpoint& to, uint32_t request, const std::vector<std::string>& lines);

  HubSettings m_settings;
  HubLeaderboards* m_boards;
  IHubSender* m_sender;
  HubCounters m_counters;
  std::map<uint64_t, Session> m_sessions;        // by user id
  std::map<HubToken, uint64_t> m_tokens;         // token to user id
  std::map<uint64_t, uint64_t> m_endpoints;      // endpoint (address and port) to user id
  struct StoredAccount {
    HubAccountKey key;
    int64_t claimed = 0;
    bool used = false;
  };
  std::map<uint64_t, StoredAccount> m_accounts;  // accounts when there is no leaderboards file
  HubAdmission m_admission;
  size_t m_newAccountSessions = 0;
  HubToken m_challengeKey;
  std::map<uint64_t, Lobby> m_lobbies;           // by lobby id
  HubGameResults m_results;                      // ranked games' results, one per game
  uint32_t m_nextLobby = 1;
};

// A fresh random token from the system's random source.
HubToken HubRandomToken();

// Text safe to print on a terminal, where no two different texts look alike for invisible
// characters: every control character (C0, DEL, C1, the line and paragraph separators) and every
// format character (general category Cf: the bidirectional marks, overrides and isolates, the
// zero-width characters, the soft hyphen, the byte-order mark, the tags ...) is shown as its code
// point, "<U+200B>"; every byte that is not part of well-formed UTF-8 becomes '?'. Applying it
// again changes nothing.
std::string HubPrintable(const std::string& text);
// A user's name as the hub keeps and passes it on: the control characters and the bytes that are
// not well-formed UTF-8 become '?' (format characters stay: they join emoji and letters; the
// operator's terminal shows them escaped).
std::string HubSafeName(const std::string& text);

// A line cut into pieces of at most `width` bytes (whole UTF-8 characters), the later ones
// indented by four spaces.
std::vector<std::string> HubWrapLine(const std::string& line, size_t width);

} // namespace XK
