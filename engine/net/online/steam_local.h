#pragma once
// The online provider's state and the operations its files share.

#include "engine/net/online/steam_provider.h"
#include "platform/online/online.h"

#include <memory>
#include <mutex>
#include <vector>

namespace XK {

class xkSteam_LobbyCB;

// The lobby state of one machine.
struct SteamLobbyState {
  uint64_t currentLobby = 0;
  bool inLobby = false;
  int createStep = 0;  // 0 idle, 1 requested, 2 created, 3 failed
  int searchStep = 0;  // 0 idle, 1 requested, 2 arrived
  int joinStep = 0;    // 0 idle, 1 entry requested, 2 handshake running, 3 entered, 4 refused
  NetworkSession* pendingJoin = nullptr;
  // The records of the last list: the chain through `next` runs newest first.
  std::vector<std::unique_ptr<NetworkSession>> results;
  NetworkSession* resultChain = nullptr;
  SteamInviteHook inviteHook = nullptr;
};

struct SteamProviderState {
  NetContext* ctx = nullptr;
  IOnline* online = nullptr;  // null: the running services
  NetProvider record{};
  bool started = false;
  uint64_t localSteamId = 0;
  // Guards the lobby search and the invitation handler (recursive: the search pumps the
  // callbacks, which may deliver an invitation).
  std::recursive_mutex lock;
  std::unique_ptr<xkSteam_LobbyCB> callbacks;
  uint8_t receiveBuffer[kOnlineMaxPacket] = {};
  NetAddress socketAddress{};  // the IPv4 address and port of the provider's socket
  SteamLobbyState lobby;
  SteamVoiceReceiver voiceReceiver = nullptr;

  IOnline* Online() const;
  IOnlineMatchmaking* Matchmaking() const;
  IOnlineNetworking* Networking() const;
  // Runs the services' callbacks (results of the lobby calls included).
  void RunCallbacks() const;
};

// The provider's state in the context, null when it is not installed.
SteamProviderState* SteamStateOf(const NetContext* ctx);

// The lobby holder: three call results and four callback registrations, each bound to one
// handler of the provider. The constructor registers the callbacks; the destructor
// unregisters every one of them and every call result still bound, in reverse order.
class xkSteam_LobbyCB {
public:
  explicit xkSteam_LobbyCB(SteamProviderState& state);
  ~xkSteam_LobbyCB();
  xkSteam_LobbyCB(const xkSteam_LobbyCB&) = delete;
  xkSteam_LobbyCB& operator=(const xkSteam_LobbyCB&) = delete;

  OnlineCallResult lobbyCreated;
  OnlineCallResult lobbyMatchList;
  OnlineCallResult lobbyEnter;

private:
  SteamProviderState& m_state;
  IOnline* m_online;
  int m_handles[4] = {};
};

// Lobby operations (steam_lobbies.cpp) and their handlers.
int SteamCreateSession(NetContext* ctx, NetworkSession* session);
int SteamEnumSessions(NetContext* ctx, NetworkSession** out, uint32_t flags, void* filters);
int SteamJoinSession(NetContext* ctx, NetworkSession* session);
int SteamLeaveSession(NetContext* ctx);
int SteamStartGamePeriod(NetContext* ctx, void* memberFilter);
void SteamRefreshPublicSlots(NetContext* ctx);
void SteamLeaveCurrentLobby(SteamProviderState& state);
// Whether the user is a member of the lobby this machine is in.
bool SteamIsLobbyMember(SteamProviderState& state, uint64_t user);
void SteamReleaseResults(SteamProviderState& state);
void SteamOnLobbyCreated(SteamProviderState& state, const OnlineResult& result);
void SteamOnLobbyList(SteamProviderState& state, const OnlineResult& result);
void SteamOnLobbyEntered(SteamProviderState& state, const OnlineResult& result);
void SteamOnJoinRequested(SteamProviderState& state, const OnlineEvent& event);
// This machine as the lobby's game server: its socket's IPv4 address and port, its user id.
void SteamPublishGameServer(SteamProviderState& state, uint64_t lobby);

// Peer traffic (steam_peer.cpp).
int SteamSend(NetContext* ctx, NetBundle* bundle);
int SteamReceive(NetContext* ctx, NetPacket* packet);

}  // namespace XK
