// The network game's reactions to the data-distribution notifications: players created,
// destroyed, leaving and transferred, members joining and leaving, game periods, arbitration,
// host migration and the session closing. Each runs after the engine's own handler of the same
// notification, which it replaces in the class table.

#include <cstdio>

#include "engine/net/data_dist.h"
#include "engine/net/migration.h"
#include "engine/net/online/steam_provider.h"
#include "engine/net/voice/voice_chat.h"
#include "game/net/network_game.h"
#include "game/net/network_game_local.h"
#include "game/rules/game.h"
#include "game/rules/in_game_player.h"

using namespace XK;
using namespace netgame;

namespace {
constexpr uint16_t kPeriodStarted = 0x800A;
constexpr uint16_t kPeriodEnded = 0x800B;
constexpr uint16_t kArbitrationStarted = 0x800C;
constexpr uint16_t kArbitrationEnded = 0x800D;
constexpr uint16_t kMigrationStarted = 0x800F;
constexpr uint16_t kMigrationEnded = 0x8010;

uint32_t HandleOf(const NetReceivedMessage* m) { return m->length >= 8 ? Read32(m->message + 4) : 0; }
}  // namespace

struct CNetworkGameEvents {
  static CNetworkGame* Of(NetContext* ctx) { return static_cast<CNetworkGame*>(ctx->user); }

  // Runs the engine's handler of the notification first; the object, or null when none.
  static CNetworkGame* Chain(NetContext* ctx, NetReceivedMessage* m, uint16_t notification) {
    CNetworkGame* net = Of(ctx);
    if (!net) return nullptr;
    if (auto engine = net->m_engineHandlers[notification & 0x7FFF]) engine(ctx, m);
    return net;
  }

  static int OnSessionClosed(NetContext* ctx, NetReceivedMessage* m) {
    // A client's game still running, that this machine is not leaving, is one its host left
    // without the end of its period reaching this machine: decided while the session still
    // names its host.
    CNetworkGame* client = Of(ctx);
    const bool closedByOthers = client && !client->m_cancelling && !client->IsLeavingSession() && client->m_connected;
    if (closedByOthers && !client->IsHost() && client->m_netState == NETSTATE_IN_GAME && client->m_host->GetLeaveReason() == kExitNone)
      client->DecideHostsLeave();
    CNetworkGame* net = Chain(ctx, m, NET_NOTIFY_SESSION_CLOSED);
    if (!net) return 0;
    net->m_netState = NETSTATE_IDLE;
    if (net->m_cancelling) {
      net->m_cancelling = false;
    } else if (closedByOthers) {
      net->m_host->SetExitReason(kExitSessionClosed);
    }
    net->m_Joined = false;
    return 0;
  }

  static int OnPlayerCreated(NetContext* ctx, NetReceivedMessage* m) {
    CNetworkGame* net = Chain(ctx, m, NET_NOTIFY_PLAYER_CREATED);
    NetPlayer* player = net ? xk_DD_PlayerFromHandle(ctx, HandleOf(m)) : nullptr;
    if (!player) return 0;
    xk_VoiceChat_AddPlayer(player);
    if (player->gameBlock[0] == 2) return 0;
    CSessionPlayer* seat = nullptr;
    if (player->flags & NET_PLAYER_LOCAL) {
      seat = static_cast<CSessionPlayer*>(player->gameLink);
      if (seat) {
        seat->netPlayerIndex = player->id;
        seat->member = net->GetLocalMemberId();
      }
    } else if (net->FindSessionPlayer(player->id) == nullptr) {
      const int member = player->member ? player->member->index : player->memberIndex;
      seat = net->m_host->AddRemotePlayer(player->name, player->gameBlock[0] != 0, member, player->id);
    }
    // The rating the player's machine put in its record: a ranked game weighs results by it.
    if (seat) seat->rating = static_cast<int32_t>(netgame::Read32(player->gameBlock + netgame::kBlockRating));
    net->m_host->SortSessionPlayers();
    net->m_host->RefreshMenus();
    if (seat && net->IsClient()) net->RequestPlayerInfo(*seat);
    return 0;
  }

  static int OnPlayerDestroyed(NetContext* ctx, NetReceivedMessage* m) {
    CNetworkGame* net = Of(ctx);
    if (!net) return 0;
    // The player is read, and leaves the voice chat, before the engine's handler frees it.
    NetPlayer* player = xk_DD_PlayerFromHandle(ctx, HandleOf(m));
    const int id = player ? player->id : -1;
    const bool hostOwned = player && (player->flags & NET_PLAYER_HOST_OWNED);
    if (player) xk_VoiceChat_RemovePlayer(player);
    Chain(ctx, m, NET_NOTIFY_PLAYER_DESTROYED);
    CSessionPlayer* seat = net->FindSessionPlayer(id);
    if (!seat) return 0;
    seat->netPlayerIndex = -1;
    if (seat->IsLocalHuman()) {
      if (net->IsClient() && !net->IsLeavingSession()) net->m_host->SetExitReason(kExitOwnPlayerRemoved);
      return 0;
    }
    if (!net->IsLeavingSession()) net->AnnounceDestroyedSeat(*seat, hostOwned);
    if (net->m_host->GetScreenMode() != kModeGameOver) net->m_host->RemoveSessionPlayer(seat);
    net->m_host->RefreshMenus();
    return 0;
  }

  static int OnMemberJoined(NetContext* ctx, NetReceivedMessage* m) {
    CNetworkGame* net = Chain(ctx, m, NET_NOTIFY_MEMBER_JOINED);
    NetMember* member = net ? xk_DD_MemberFromHandle(ctx, HandleOf(m)) : nullptr;
    if (member && net->IsHost() && !(member->flags & NET_MEMBER_LOCAL)) {
      net->SendGameSettings(member);
      net->MakeRoomForMembers();
    }
    return 0;
  }

  static int OnMemberLeft(NetContext* ctx, NetReceivedMessage* m) {
    CNetworkGame* net = Of(ctx);
    if (!net) return 0;
    const NetMember* member = xk_DD_MemberFromHandle(ctx, HandleOf(m));
    if (member) net->m_expectedMembers &= ~(1u << (member->index & 31));
    net->ForgetCatchUpMember(member);
    Chain(ctx, m, NET_NOTIFY_MEMBER_LEFT);
    return 0;
  }

  static int OnGamePeriodStarted(NetContext* ctx, NetReceivedMessage* m) {
    CNetworkGame* net = Chain(ctx, m, kPeriodStarted);
    if (!net) return 0;
    net->m_netState = NETSTATE_IN_GAME;
    net->m_droppedMembers = 0;
    net->m_droppedByOthers = false;
    net->m_ownStallEnd = 0;
    net->m_gameLobby = xk_Steam_ProviderInstalled(ctx) ? xk_Steam_CurrentLobby(ctx) : 0;
    // A running game takes no joiners on any machine: every survivor of a lost host must see the
    // session closed for a migration to be allowed.
    xk_DD_SetOption(ctx, 0, 21);
    xk_Mig_AddOptions(ctx, NET_MIG_WHEN_CLOSED);
    return 0;
  }

  static int OnGamePeriodEnded(NetContext* ctx, NetReceivedMessage* m) {
    CNetworkGame* net = Chain(ctx, m, kPeriodEnded);
    if (!net) return 0;
    net->m_netState = NETSTATE_PERIOD_ENDED;
    xk_Mig_ClearOptions(ctx);
    const int reason = m->length >= 8 ? static_cast<int>(Read32(m->message + 4)) : 8;
    net->m_host->SetExitReason(reason);
    CGame* game = net->m_host->GetGame();
    // The host closed the session by leaving: its humans left first, below those who stay.
    if (game && reason == kExitSessionClosed) net->PlaceHostsHumans();
    if (game && m->length >= 16) {
      const int winner = static_cast<int32_t>(Read32(m->message + 12));
      if (winner < 0)
        game->SetWinner(nullptr);
      else if (game->GetWinner() == nullptr)
        game->SetWinner(game->FindPlayerByNetworkId(winner));
    }
    net->ApplyRatingChange();
    return 0;
  }

  static int OnArbitrationStarted(NetContext* ctx, NetReceivedMessage* m) {
    if (CNetworkGame* net = Chain(ctx, m, kArbitrationStarted)) net->m_arbitrationActive = true;
    return 0;
  }

  static int OnArbitrationEnded(NetContext* ctx, NetReceivedMessage* m) {
    if (CNetworkGame* net = Chain(ctx, m, kArbitrationEnded)) net->m_arbitrationActive = false;
    return 0;
  }

  static int OnPlayerTransferred(NetContext* ctx, NetReceivedMessage* m) {
    CNetworkGame* net = Of(ctx);
    NetPlayer* player = net ? xk_DD_PlayerFromHandle(ctx, HandleOf(m)) : nullptr;
    // Read before the engine's handler gives the player to the host.
    const bool hostOwned = player && (player->flags & NET_PLAYER_HOST_OWNED);
    if (player) xk_VoiceChat_RemovePlayer(player);
    Chain(ctx, m, NET_NOTIFY_PLAYER_TRANSFERRED);
    if (player) net->OnSeatTransferred(player->id, hostOwned);
    return 0;
  }

  static int OnMigrationStarted(NetContext* ctx, NetReceivedMessage* m) {
    if (CNetworkGame* net = Chain(ctx, m, kMigrationStarted)) net->OnMigrationStarted();
    return 0;
  }

  static int OnMigrationEnded(NetContext* ctx, NetReceivedMessage* m) {
    if (CNetworkGame* net = Chain(ctx, m, kMigrationEnded)) net->OnMigrationEnded();
    return 0;
  }

  static int OnPlayerLeaving(NetContext* ctx, NetReceivedMessage* m) {
    CNetworkGame* net = Of(ctx);
    if (!net) return 0;
    const NetPlayer* player = xk_DD_PlayerFromHandle(ctx, HandleOf(m));
    CSessionPlayer* seat = player ? net->FindSessionPlayer(player->id) : nullptr;
    CGame* game = net->m_host->GetGame();
    // The host marks a silent machine timed out and tells every other machine so as it goes:
    // each names the same cause for its players.
    if (seat && player->member && (player->member->flags & NET_MEMBER_TIMED_OUT)) seat->disconnected = true;
    if (seat && !seat->IsAI() && seat->inGamePlayer && game && net->IsInGame()) {
      if (seat->inGamePlayer->GetFinishingPlace() < 0) game->AssignFinishingPlace(seat->inGamePlayer);
      net->EndPlayerGame(*seat);
    }
    Chain(ctx, m, NET_NOTIFY_PLAYER_LEAVING);
    return 0;
  }

  static int OnPlayerCreateFailed(NetContext* ctx, NetReceivedMessage* m) {
    if (CNetworkGame* net = Chain(ctx, m, NET_NOTIFY_PLAYER_CREATE_FAILED)) net->m_host->SetExitReason(kExitPlayerCreateFailed);
    return 0;
  }
};

void CNetworkGame::InstallNotificationHandlers() {
  using E = CNetworkGameEvents;
  const struct {
    uint16_t id;
    NetMessageHandler handler;
  } rows[] = {
      {NET_NOTIFY_SESSION_CLOSED, E::OnSessionClosed},     {NET_NOTIFY_PLAYER_CREATED, E::OnPlayerCreated},
      {NET_NOTIFY_PLAYER_DESTROYED, E::OnPlayerDestroyed}, {NET_NOTIFY_MEMBER_JOINED, E::OnMemberJoined},
      {NET_NOTIFY_MEMBER_LEFT, E::OnMemberLeft},           {kPeriodStarted, E::OnGamePeriodStarted},
      {kPeriodEnded, E::OnGamePeriodEnded},                {kArbitrationStarted, E::OnArbitrationStarted},
      {kArbitrationEnded, E::OnArbitrationEnded},          {NET_NOTIFY_PLAYER_TRANSFERRED, E::OnPlayerTransferred},
      {kMigrationStarted, E::OnMigrationStarted},          {kMigrationEnded, E::OnMigrationEnded},
      {NET_NOTIFY_PLAYER_LEAVING, E::OnPlayerLeaving},     {NET_NOTIFY_PLAYER_CREATE_FAILED, E::OnPlayerCreateFailed},
  };
  for (const auto& row : rows) {
    NetMessageClass record{};
    record.id = xk_DD_NotificationClass(m_ctx, row.id);
    if (record.id == 0xFFFF || xk_DD_GetClassRecord(m_ctx, &record) != 0) continue;
    // Installed once: a second Initialise must not chain the game's handler to itself.
    if (record.receive != row.handler) m_engineHandlers[row.id & 0x7FFF] = record.receive;
    xk_DD_SetNotificationHandler(m_ctx, row.id, row.handler);
  }
}
