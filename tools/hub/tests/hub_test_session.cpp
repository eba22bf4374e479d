/*
 * Answers one test user's text commands by running a network session over the online services. Do
 * filters the command name, has Start build the context on first use, and hands the rest of the
 * line to a handler that returns a one-line answer. Handlers that must wait block the caller and
 * keep calling Pump until the result is in or a deadline passes. The context and the stream
 * counters outlive a command, so later commands build on earlier ones.
 */
#include "tools/hub/tests/hub_test_session.h"

#include "engine/net/data_dist.h"
#include "engine/net/net_local.h"
#include "engine/net/online/steam_provider.h"
#include "platform/online/online.h"

#include <chrono>
#include <cstring>
#include <thread>

using namespace XK;
using namespace XK::nettest;

namespace {

using Clock = std::chrono::steady_clock;

// What the invitation hook was last handed.
uint64_t g_invitedLobby = 0;

// The hook gets only the lobby number and no object pointer, so the value lives in a file-level
// variable; a newer invitation overwrites the older.
void RememberInvitation(uint64_t lobby) { g_invitedLobby = lobby; }

}  // namespace

HubTestSession::~HubTestSession() {
  // Removal takes the context, so it has to come before the reset; m_ctx is null if no session
  // command ever ran.
  if (m_ctx) xk_Steam_RemoveSessionProvider(m_ctx.get());
  m_ctx.reset();
}

bool HubTestSession::Start(IOnline* online) {
  if (m_ctx) return true;
  m_online = online;
  NetContextDesc desc{};
  desc.clock = &m_clock;
  desc.sockets = xk_Sockets_Posix();
  desc.debug.computerName = "hub test user";
  m_ctx.reset(xk_DD_CreateContext(desc));
  if (!m_ctx || xk_Steam_InstallSessionProvider(m_ctx.get(), online) != 0) return false;
  NetConnection* list = nullptr;
  if (xk_DD_EnumConnections(m_ctx.get(), NET_CONNECT_UDP, &list, 0) != 0 || !list) return false;
  const int started = xk_DD_StartConnection(m_ctx.get(), list, nullptr);
  // Released before the result is checked, so a failed start does not leak the list.
  m_ctx->ops.freeConnections(m_ctx.get(), list);
  if (started != 0) return false;
  m_traffic.clock = &m_clock;
  m_ctx->user = &m_traffic;
  m_class = RegisterTrafficClass(m_ctx.get(), true);
  // As the game does: a lobby named on the command line reaches the hook at once.
  xk_Steam_InstallLobbyInviteHook(m_ctx.get(), RememberInvitation);
  return true;
}

void HubTestSession::Pump() {
  if (!m_ctx) return;
  // m_online needs no check here: Start sets it before it creates m_ctx.
  m_online->Callbacks().Run();
  xk_DD_Flush(m_ctx.get(), NET_FLUSH_EVERYTHING);
  xk_DD_Update(m_ctx.get(), nullptr);
}

uint64_t HubTestSession::Lobby() const { return m_ctx ? xk_Steam_CurrentLobby(m_ctx.get()) : 0; }

template <class Poll>
int HubTestSession::PollWhile(int pending, Poll poll) {
  // On timeout the caller gets the pending code itself back, so an unfinished operation is
  // reported like an error code.
  const auto deadline = Clock::now() + std::chrono::seconds(40);
  int e = poll();
  while (e == pending && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Pump();
    e = poll();
  }
  return e;
}

bool HubTestSession::Do(IOnline* online, const std::string& command, std::istringstream& in, std::string* answer) {
  // Checked before Start, so a command meant for someone else never creates a context.
  if (command != "host" && command != "invited" && command != "joininvited" && command != "session" && command != "stream")
    return false;
  if (!Start(online)) {
    *answer = "fail start";
    // True means the command was recognised, not that it succeeded; the failure is in the answer.
    return true;
  }
  if (command == "host") *answer = Host(in);
  if (command == "invited") *answer = "invited " + std::to_string(g_invitedLobby);
  if (command == "joininvited") *answer = JoinInvited();
  if (command == "session") *answer = WaitForSession(in);
  if (command == "stream") *answer = Stream(in);
  return true;
}

std::string HubTestSession::Host(std::istringstream& in) {
  std::string type;
  // Takes the whole rest of the line, so a game type may contain spaces.
  std::getline(in >> std::ws, type);
  m_session = NetworkSession{};
  xk_Nal_SetGameType(&m_session, type.c_str());
  std::strcpy(m_session.gameVariant, "1,0,0,2,0,1");
  m_session.maxPlayers = m_session.currentMaxPlayers = m_session.maxMembers = 4;
  NetContext* ctx = m_ctx.get();
  int e = xk_DD_CreateSession(ctx, &m_session);
  // The lambda shares e with the create call: if that finished or failed at once, its code is
  // returned without polling.
  e = PollWhile(NET_ERR_CREATE_PENDING, [&] { return e == NET_ERR_CREATE_PENDING ? (e = xk_DD_PollCreateSession(ctx)) : e; });
  return e == 0 ? "hosted " + std::to_string(Lobby()) : "fail " + std::to_string(e);
}

std::string HubTestSession::JoinInvited() {
  m_session = NetworkSession{};
  m_session.lobbyId = g_invitedLobby;
  m_session.invitation = 1;
  NetContext* ctx = m_ctx.get();
  int e = xk_DD_JoinSession(ctx, &m_session);
  e = PollWhile(NET_ERR_JOIN_PENDING, [&] { return e == NET_ERR_JOIN_PENDING ? (e = xk_DD_PollJoinSession(ctx)) : e; });
  return "joined " + std::to_string(e) + " " + std::to_string(xk_Steam_UserIdOf(m_session.hostAddress));
}

std::string HubTestSession::WaitForSession(std::istringstream& in) {
  int ms = 0;
  in >> ms;
  NetContext* ctx = m_ctx.get();
  const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  // A missing or zero time leaves the deadline at now, so the loop is skipped and the current
  // state is reported.
  while (!(ctx->hostMember && ctx->memberCount >= 2) && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Pump();
  }
  return "session " + std::to_string(ctx->memberCount) + " " + (ctx->hostMember ? "1" : "0");
}

std::string HubTestSession::Stream(std::istringstream& in) {
  uint32_t count = 0;
  int ms = 0;
  in >> count >> ms;
  NetContext* ctx = m_ctx.get();
  // Before a session both pointers are null and would compare equal; the first test keeps that
  // case from choosing NET_TO_ALL.
  const uint8_t destination = ctx->localMember && ctx->localMember == ctx->hostMember ? NET_TO_ALL : NET_TO_HOST;
  const uint32_t entry = xk_DD_GuaranteeEntrySize(8);
  const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  auto done = [&] {
    // Both counts run for the object's lifetime, so COUNT is a total: after "stream 10", "stream
    // 25" queues 15 more.
    return m_traffic.received.size() >= count && m_queued >= count && xk_DD_CountQueuedEntries(ctx) == 0;
  };
  while (!done() && Clock::now() < deadline) {
    // m_queued is also the sequence number and grows only after a successful send, so a refused
    // message is retried with the same number after the next Pump.
    while (m_queued < count && xk_DD_GuaranteeQueueFree(ctx) >= entry &&
           SendSequence(ctx, m_class, destination, nullptr, m_queued) == 0)
      ++m_queued;
    Pump();
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  bool inOrder = true;
  // Each value must equal its index: 0, 1, 3 fails at index 2, and a duplicate fails too. With
  // nothing received the flag stays 1.
  for (size_t i = 0; i < m_traffic.received.size(); ++i) inOrder = inOrder && m_traffic.received[i] == i;
  return "streamed " + std::to_string(m_traffic.received.size()) + " " + (inOrder ? "1" : "0") + " " +
         std::to_string(m_traffic.failed.size()) + " " + std::to_string(xk_DD_CountQueuedEntries(ctx));
}
