/*
 * Logs a user on to the hub and turns what the hub sends into the results and events that the
 * program reads through Callbacks(). StartCall sends a request and files its kind and handle under
 * the hub's request number. Poll later passes the client's replies to HandleReply, which looks
 * that number up in m_whois, m_lookups or m_calls and hands the body to the fitting handler. Lobby
 * states, invitations and welcomes are told by their type before any table is searched. Poll does
 * nothing until Init has succeeded, and Shutdown clears the session so that Init can start
 * another.
 */
#include "platform/online/hub/hub_online.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/online/hub/hub_secret.h"
#include "platform/online/local/local_services.h"
#include "platform/online/online_backend.h"
#include "platform/online/online_host.h"

namespace XK {
namespace {

// Taken when TOLMARAN_HUB is unset or empty.
constexpr const char* kDefaultHub = "127.0.0.1:27100";
// Counted from just before the socket is opened, and shared by all the waits of one Init.
constexpr double kHubWelcomeWaitSeconds = 2.0;
// Users whose names are asked for at once, and names kept.
constexpr size_t kHubNamesAsked = 256;
constexpr size_t kHubNamesKept = 512;
// Invitations kept as offers (the newest; one per lobby).
constexpr size_t kHubOffersKept = 8;

// Seconds on the steady clock: a change of the system's time cannot stretch or cut a wait. Only
// differences between two readings mean something.
double HubClock() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace

bool xk_Online_ParseHubAddress(const char* text, SocketEndpoint* out) {
  if (!text) return false;
  unsigned a = 0, b = 0, c = 0, d = 0, port = 0;
  char end = 0;
  if (std::sscanf(text, "%3u.%3u.%3u.%3u:%5u%c", &a, &b, &c, &d, &port, &end) != 5) return false;
  // The widths above still let 999 and 99999 through, so the ranges are checked before the casts,
  // where 256 would turn into 0. *out is written only when the whole text is good.
  if (a > 255 || b > 255 || c > 255 || d > 255 || port == 0 || port > 65535) return false;
  *out = {{uint8_t(a), uint8_t(b), uint8_t(c), uint8_t(d)}, uint16_t(port)};
  return true;
}

HubOnline::HubOnline() = default;
HubOnline::~HubOnline() { Shutdown(); }

// Every step that can fail comes before m_started is set. Until then Poll returns at once and the
// accessors that depend on m_started give null.
bool HubOnline::Init(uint32_t appId) {
  // A second Init drops the running session first, so that no old request number or lobby is
  // matched against the new one.
  Shutdown();
  const char* env = std::getenv("TOLMARAN_HUB");
  const std::string address = env && *env ? env : kDefaultHub;
  SocketEndpoint hub{};
  if (!xk_Online_ParseHubAddress(address.c_str(), &hub)) {
    xk_Online_LogStartFailure("ONLINE: [%s] The hub address is not a.b.c.d:port\n", address.c_str());
    return false;
  }
  const int number = xk_Online_UserNumber();
  m_appId = appId;
  m_userId = OnlineUserId(uint32_t(number));
  const char* persona = std::getenv("TOLMARAN_PERSONA");
  m_persona = persona && *persona ? persona : "Player " + std::to_string(number);
  HubToken secret{};
  // With an empty user folder the path below would be just "online", relative to the working
  // directory, so the key would land wherever the program was started.
  if (xk_Online_UserFolder().empty()) {
    xk_Online_LogStartFailure("ONLINE: [%s] No user folder given for the hub secret and the cloud files\n", address.c_str());
    return false;
  }
  const std::filesystem::path folder = xk_Online_UserFolder() / "online";
  std::string why;
  if (!xk_Online_HubSecret(folder, uint32_t(number), &secret, &why)) {
    xk_Online_LogStartFailure("ONLINE: [%s] The key of user %d cannot be used: %s\n", address.c_str(), number, why.c_str());
    return false;
  }
  const double start = HubClock();
  if (!m_client.Start(xk_Sockets_Posix(), hub, uint32_t(number), m_persona, secret, start)) {
    xk_Online_LogStartFailure("ONLINE: [%s] Cannot open a socket for the hub\n", address.c_str());
    return false;
  }
  // A refusal (another live session holds the account) ends the wait at once.
  while (!m_client.LoggedOn() && m_client.State() != HubClientState::Refused && HubClock() - start < kHubWelcomeWaitSeconds) {
    // Gets only what is left of the two seconds: after 0.5 seconds the next wait is at most 1.5. A
    // wait may end without a welcome, hence the loop.
    WaitForHub(kHubWelcomeWaitSeconds - (HubClock() - start));
    // The client is polled directly because HubOnline::Poll does nothing while m_started is false.
    m_client.Poll(HubClock());
  }
  if (!m_client.LoggedOn()) {
    const bool refused = m_client.State() == HubClientState::Refused;
    const HubCode refusal = m_client.RefusedWith();
    const std::string keyFile = (folder / xk_Online_HubKeyFileName(uint32_t(number))).string();
    // Without a refusal the time simply ran out. A refusal code that has no branch here is
    // reported as a full hub.
    const std::string cause = !refused                         ? "the hub did not answer"
                              : refusal == HubCode::UserBusy     ? "another session holds that user"
                              : refusal == HubCode::WrongSecret  ? "the hub knows that user by another key than " + keyFile
                              : refusal == HubCode::EndpointBusy ? "this address already holds a session"
                              : refusal == HubCode::AddressBusy  ? "this machine or its network holds as many sessions as the hub allows"
                              : refusal == HubCode::SlowDown     ? "new accounts are made too fast from this network or on the hub; try again later"
                              : refusal == HubCode::AccountsFull ? "the hub keeps no more new accounts"
                                                                 : "the hub is full";
    xk_Online_LogStartFailure("ONLINE: [%s] No welcome from the hub for user %d: %s\n", address.c_str(), number, cause.c_str());
    m_client.Stop();
    return false;
  }
  HubReply welcome;
  // Drops the replies queued while logging on, so that HandleReply does not take this first
  // welcome for a renewed logon.
  while (m_client.TakeReply(&welcome)) {}
  // Opened only after the welcome, so a failed Init leaves m_storage null and RemoteStorage()
  // gives null too.
  m_storage = xk_Online_StartLocalFiles(appId, &m_stats);
  m_started = true;
  return true;
}

void HubOnline::Shutdown() {
  m_client.Stop();
  m_started = false;
  m_storage.reset();
  // Assigned in place rather than made anew elsewhere, since m_stats was built on this very
  // object. Results and events not yet delivered are dropped here.
  m_callbacks = OnlineCallbacks();
  m_calls.clear();
  m_names.clear();
  m_nameOrder.clear();
  m_whois.clear();
  m_askedNames.clear();
  m_lobby = 0;
  m_offers.clear();
  m_leftLobby = 0;
  m_current = {};
  m_listed.clear();
  m_lookups.clear();
  m_looked.clear();
  m_nextList = {};
  m_peers.clear();
  m_held.clear();
  m_channels.clear();
  m_readChannels.reset();
  m_waitingFrom.clear();
  m_waiting = 0;
  m_boardEntries.clear();
  m_downloads.clear();
}

bool HubOnline::WaitForHub(double seconds) { return m_client.Wait(HubClock(), seconds); }

OnlineCallbacks& HubOnline::Callbacks() {
  Poll();
  return m_callbacks;
}

void HubOnline::ActivateOverlay(std::string_view page) {
  // A string_view need not end in a zero byte, so its length is passed as the precision.
  xk_Online_Log("ONLINE: [%.*s] Overlay page asked for; the hub has no overlay\n", static_cast<int>(page.size()), page.data());
}

// Gives an empty string for a user whose name is not known, and does not ask the hub. Names come
// in through LearnNames and with leaderboard entries.
std::string HubOnline::GetFriendPersonaName(uint64_t userId) const {
  if (userId == m_userId) return m_persona;
  const auto it = m_names.find(userId);
  return it == m_names.end() ? std::string() : it->second;
}

// The handle is made before sending, so the caller gets one even when the request fails. The
// failure is then posted as a result under that handle instead of being returned.
OnlineCall HubOnline::StartCall(OnlineResultKind kind, const HubRequestBody& body, uint64_t board, int32_t score) {
  const OnlineCall call = OnlineCallbacks::NewCall();
  const uint32_t request = SendRequest(body);
  if (request == 0) {
    OnlineResult failed;
    failed.kind = kind;
    failed.call = call;
    failed.ioFailure = true;
    m_callbacks.PostResult(failed);
    return call;
  }
  // Board and score are kept because the reply may lack them: HubUploaded carries ranks but
  // neither the board nor the score sent.
  m_calls[request] = {kind, call, board, score};
  return call;
}

uint32_t HubOnline::SendRequest(const HubRequestBody& body) { return m_client.Request(body, HubClock()); }

void HubOnline::Poll() {
  if (!m_started) return;
  // Replies are handled before peer packets, so m_current already holds the lobby states of this
  // read when Deliver runs.
  m_client.Poll(HubClock());
  HubReply reply;
  while (m_client.TakeReply(&reply)) HandleReply(reply);
  HubPeerPacket packet;
  while (m_client.TakePeerPacket(&packet)) Deliver({packet.from, packet.channel, std::move(packet.payload)});
}

// Asks in batches for users that are neither this one, nor named, nor already asked for.
void HubOnline::LearnNames(const std::vector<uint64_t>& users) {
  std::vector<uint64_t> asked;
  for (uint64_t user : users) {
    if (user == m_userId || m_names.count(user) || m_askedNames.count(user)) continue;
    // Counts users in flight plus the batch being filled: with 250 in flight, the batch stops at
    // 6.
    if (m_askedNames.size() + asked.size() >= kHubNamesAsked) break;  // asked again once answers come
    asked.push_back(user);
    // A full batch goes out at once. The protocol's reader refuses a HubWhois with more than
    // kHubMaxWhois users, so a larger one would be lost whole.
    if (asked.size() == kHubMaxWhois) {
      AskNames(asked);
      asked.clear();
    }
  }
  if (!asked.empty()) AskNames(asked);
}

void HubOnline::AskNames(const std::vector<uint64_t>& users) {
  HubWhois whois;
  whois.users = users;
  const uint32_t request = SendRequest(whois);
  // Nothing is noted for a question that was not sent, so a later LearnNames may ask for the same
  // users again.
  if (request == 0) return;
  // Both tables change together: HandleNames takes the users out of m_askedNames again when the
  // entry in m_whois is answered.
  m_askedNames.insert(users.begin(), users.end());
  m_whois[request] = users;
}

void HubOnline::HandleNames(const std::vector<uint64_t>& asked, const HubReplyBody& body) {
  // A failed question leaves its users free to be asked again.
  for (uint64_t user : asked) m_askedNames.erase(user);
  // A refusal or another kind of body brings no names and ends here.
  const auto* names = std::get_if<HubNames>(&body);
  if (!names) return;
  for (const auto& [user, name] : names->names)
    if (std::find(asked.begin(), asked.end(), user) != asked.end()) KeepName(user, name);
}

// m_names and m_nameOrder hold the same users. A name that is only renewed keeps its place in the
// order, so the user first added goes first: the 513th new user pushes out the oldest and leaves
// 512.
void HubOnline::KeepName(uint64_t user, const std::string& name) {
  const auto [it, added] = m_names.insert_or_assign(user, name);
  if (!added) return;
  m_nameOrder.push_back(user);
  if (m_nameOrder.size() <= kHubNamesKept) return;
  m_names.erase(m_nameOrder.front());
  m_nameOrder.pop_front();
}

void HubOnline::HandleReply(HubReply& reply) {
  if (auto* state = std::get_if<HubLobbyState>(&reply.body)) {
    HandleLobbyState(*state);
    return;
  }
  if (const auto* invitation = std::get_if<HubInvitation>(&reply.body)) {
    Offer(*invitation);
    return;
  }
  // A welcome seen here means the client has logged on again, since Init discarded the first one.
  if (std::holds_alternative<HubWelcome>(reply.body)) {
    AskForLobbyPlace();
    return;
  }
  if (const auto whois = m_whois.find(reply.header.request); whois != m_whois.end()) {
    // The list is moved out and the entry erased before the names are handled, because erasing
    // would destroy the list.
    const std::vector<uint64_t> asked = std::move(whois->second);
    m_whois.erase(whois);
    HandleNames(asked, reply.body);
    return;
  }
  if (std::holds_alternative<HubNames>(reply.body)) return;  // names nobody asked for
  if (const auto lookup = m_lookups.find(reply.header.request); lookup != m_lookups.end()) {
    const uint64_t lobby = lookup->second;
    m_lookups.erase(lookup);
    HandleLookedUpLobby(lobby, reply.body);
    return;
  }
  const auto call = m_calls.find(reply.header.request);
  // Answers without an entry end here, such as the one to AskForLobbyPlace, which does not file
  // its request number.
  if (call == m_calls.end()) return;
  // Copied, since the erase on the next line destroys the entry.
  const PendingCall pending = call->second;
  m_calls.erase(call);
  AnswerCall(pending, reply.body);
}

void HubOnline::Offer(const HubInvitation& invitation) {
  // Anyone on the hub may invite anyone: an invitation is only an offer the player answers.
  if (!OnlineIsLobbyId(invitation.lobby) || invitation.lobby == m_lobby) return;
  // A repeated invitation to a lobby replaces the older one: it becomes the newest offer and
  // carries the latest sender.
  std::erase_if(m_offers, [&](const auto& offer) { return offer.first == invitation.lobby; });
  m_offers.emplace_back(invitation.lobby, invitation.from);
  if (m_offers.size() > kHubOffersKept) m_offers.pop_front();
  OnlineEvent event;
  event.kind = OnlineEventKind::LobbyInviteReceived;
  event.lobbyId = invitation.lobby;
  event.userId = invitation.from;
  m_callbacks.Post(event);
  // Asked for after the event is posted, so GetFriendPersonaName may still give an empty string
  // when the program handles the invitation.
  if (invitation.from) LearnNames({invitation.from});
}

// Does not join by itself: it posts GameLobbyJoinRequested and leaves the joining to the program.
// False when the lobby has no kept offer, so accepting the same offer twice fails the second time.
bool HubOnline::AcceptLobbyInvitation(uint64_t lobby) {
  const auto offer = std::find_if(m_offers.begin(), m_offers.end(), [lobby](const auto& o) { return o.first == lobby; });
  if (offer == m_offers.end()) return false;
  OnlineEvent event;
  event.kind = OnlineEventKind::GameLobbyJoinRequested;
  event.lobbyId = lobby;
  // The sender is read before the erase, which invalidates the iterator.
  event.userId = offer->second;
  m_offers.erase(offer);
  m_callbacks.Post(event);
  return true;
}

void HubOnline::AskForLobbyPlace() {
  // The hub keeps a lapsed member's place for a while and gives it back (an owner's ownership
  // too) when the member asks; a program that starts afresh never asks.
  if (m_lobby == 0) return;
  xk_Online_Log("ONLINE: logged on again; asking for the place in lobby %llx back\n", static_cast<unsigned long long>(m_lobby));
  // m_lobby stays set, so a state that comes for this lobby counts as the same lobby and reports
  // only what changed meanwhile.
  SendRequest(HubJoinLobby{m_lobby});
}

void HubOnline::HandleLookedUpLobby(uint64_t lobby, const HubReplyBody& body) {
  constexpr size_t kLookedUpKept = 8;
  const auto* list = std::get_if<HubLobbyList>(&body);
  if (!list || list->lobbies.size() != 1 || list->lobbies[0].id != lobby) return;  // no such lobby: no update
  // An older record of the same lobby goes first, so m_looked holds one per lobby, the newest at
  // the back.
  std::erase_if(m_looked, [lobby](const HubLobbyRecord& r) { return r.id == lobby; });
  m_looked.push_back(list->lobbies[0]);
  if (m_looked.size() > kLookedUpKept) m_looked.pop_front();
  OnlineEvent event;
  event.kind = OnlineEventKind::LobbyDataUpdate;
  event.lobbyId = lobby;
  // The lobby's own id stands in for the user, as in HandleLobbyState when the lobby's data
  // changes.
  event.userId = lobby;
  m_callbacks.Post(event);
}

void HubOnline::HandleLobbyState(const HubLobbyState& state) {
  const bool member = std::find(state.members.begin(), state.members.end(), m_userId) != state.members.end();
  // A state sent before the hub handled a leave could otherwise put the user back into the lobby
  // just left. While the user is in a lobby, states of another one are ignored.
  if (!member || state.lobby.id == m_leftLobby || (m_lobby != 0 && m_lobby != state.lobby.id)) return;
  const bool same = m_lobby == state.lobby.id;
  // Members and data are compared with the old view before m_current is overwritten below; after
  // that the differences would be gone.
  const std::vector<uint64_t> before = same ? m_current.members : std::vector<uint64_t>();
  const bool dataChanged = !same || m_current.record.data != state.lobby.data || m_current.record.owner != state.lobby.owner ||
                           m_current.record.serverId != state.lobby.serverId || m_current.record.joinable != state.lobby.joinable;
  m_lobby = state.lobby.id;
  m_current = {state.lobby, state.members};
  LearnNames(state.members);
  if (!same) return;  // entering: the LobbyEnter or LobbyCreated result says so
  auto changed = [&](uint64_t user, uint32_t flags) {
    OnlineEvent event;
    event.kind = OnlineEventKind::LobbyChatUpdate;
    event.lobbyId = state.lobby.id;
    event.userId = user;
    event.changeFlags = flags;
    m_callbacks.Post(event);
  };
  // Going from members A, B to B, C posts an entry for C, then a leave for A. The data update
  // follows both, so a change of owner is told after the old owner's leave.
  for (uint64_t user : state.members)
    if (std::find(before.begin(), before.end(), user) == before.end()) changed(user, kLobbyMemberEntered);
  for (uint64_t user : before)
    if (std::find(state.members.begin(), state.members.end(), user) == state.members.end()) changed(user, kLobbyMemberLeft);
  if (dataChanged) {
    OnlineEvent event;
    event.kind = OnlineEventKind::LobbyDataUpdate;
    event.lobbyId = state.lobby.id;
    event.userId = state.lobby.id;
    m_callbacks.Post(event);
  }
}

void HubOnline::AnswerCall(const PendingCall& pending, const HubReplyBody& body) {
  OnlineResult result;
  result.kind = pending.kind;
  result.call = pending.call;
  // A refused request is reported just like one that could not be sent.
  if (std::holds_alternative<HubRefused>(body)) {
    result.ioFailure = true;
    m_callbacks.PostResult(result);
    return;
  }
  // A body that does not fit the kind leaves the result's other fields at their defaults, but the
  // result is still posted, so the caller is not left waiting.
  switch (pending.kind) {
    case OnlineResultKind::LobbyCreated:
      if (const auto* answer = std::get_if<HubResult>(&body)) {
        const bool ok = answer->code == HubCode::Ok;
        result.result = ok ? kOnlineResultOk : kOnlineResultFail;
        result.lobbyId = ok ? answer->value : 0;
      }
      break;
    case OnlineResultKind::LobbyEnter:
      if (const auto* answer = std::get_if<HubResult>(&body)) {
        result.lobbyId = answer->value;
        switch (answer->code) {
          case HubCode::Ok: result.response = OnlineLobbyEnter::Success; break;
          case HubCode::NoSuchLobby: result.response = OnlineLobbyEnter::DoesntExist; break;
          case HubCode::NotJoinable:
            result.response = OnlineLobbyEnter::NotAllowed;
            result.locked = true;
            break;
          case HubCode::LobbyFull: result.response = OnlineLobbyEnter::Full; break;
          default: result.response = OnlineLobbyEnter::Error; break;
        }
      }
      break;
    case OnlineResultKind::LobbyMatchList:
      if (const auto* list = std::get_if<HubLobbyList>(&body)) {
        m_listed = list->lobbies;
        result.count = uint32_t(m_listed.size());
      }
      break;
    case OnlineResultKind::LeaderboardFindResult:
      if (const auto* found = std::get_if<HubBoardFound>(&body)) {
        result.board = found->board;
        // Board 0 means that none was found, so no count is kept for it.
        if (found->board) m_boardEntries[found->board] = found->entryCount;
      }
      break;
    case OnlineResultKind::LeaderboardScoresDownloaded:
      if (const auto* entries = std::get_if<HubEntries>(&body)) {
        result.board = pending.board;
        // A negative total marks a failed download: neither a count nor entries are stored.
        if (entries->boardEntries < 0) {
          result.ioFailure = true;
          break;
        }
        m_boardEntries[pending.board] = entries->boardEntries;
        for (const HubEntry& entry : entries->entries)
          if (entry.user != m_userId) KeepName(entry.user, entry.name);
        // Handles count up from 1 and are not reset, so the handle of a dropped download does not
        // come to mean a newer one. The ninth download pushes out the first.
        m_downloads.push_back({m_nextDownload++, entries->entries});
        if (m_downloads.size() > 8) m_downloads.pop_front();
        result.entries = m_downloads.back().handle;
        result.count = uint32_t(entries->entries.size());
      }
      break;
    case OnlineResultKind::LeaderboardScoreUploaded:
      if (const auto* uploaded = std::get_if<HubUploaded>(&body)) {
        const bool ok = uploaded->code == HubCode::Ok;
        result.result = ok ? kOnlineResultOk : kOnlineResultFail;
        result.board = pending.board;
        result.score = pending.score;
        // A failed upload counts as unchanged, whatever the flag in the reply says.
        result.changed = ok && uploaded->changed;
        result.rankNew = uploaded->rank;
        result.rankPrevious = uploaded->previousRank;
      }
      break;
  }
  m_callbacks.PostResult(result);
}

} // namespace XK
