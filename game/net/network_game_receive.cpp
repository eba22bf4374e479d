// The game's eleven message classes and their receive handlers. Each handler checks its sender
// before it changes anything: the host takes a seat's messages only from the member that owns
// the seat, a client takes the host-only messages only from the host member.

#include <cstdio>

#include "engine/net/data_dist.h"
#include "game/net/network_game.h"
#include "game/net/network_game_local.h"
#include "game/rules/game.h"
#include "game/rules/in_game_player.h"

using namespace XK;
using namespace netgame;

// Turns received messages into changes of the session and the running game. RegisterMessages gives
// each message class one of these static handlers, which finds the network game through the
// context and acts through m_host. Seat changes, selections, loading reports and the end of the
// opening reach the host first, which applies them and sends the result on. The start of the game,
// its settings and the lobby countdown go only from host to client. The handlers return 0 even
// when they drop a message; refusals show in m_refused instead.
struct CNetworkGameHandlers {
  // The cast checks nothing at run time, so the context's user pointer must be the CNetworkGame
  // itself or null. Handlers test the result for null before using it.
  static CNetworkGame* Of(NetContext* ctx) { return static_cast<CNetworkGame*>(ctx->user); }

  // A client takes the message only from the host; false (and the refusal logged) otherwise.
  static bool HostOnly(CNetworkGame& net, const NetReceivedMessage* m, const char* what) {
    if (net.IsClient() && net.FromHost(m)) return true;
    net.Refuse(what, m);
    return false;
  }

  static int OnGameStart(NetContext* ctx, NetReceivedMessage* m) {
    CNetworkGame* net = Of(ctx);
    if (!net || !HostOnly(*net, m, "GameStart")) return 0;
    net->m_host->SetNetworkSeed(Read32(m->message + 4));
    xk_DD_SetOption(ctx, 0, 21);
    net->m_expectedMembers = Read32(m->message + 8);
    // Loading reports are collected as bits, so the mask restarts at zero before the first report
    // of this game.
    net->m_loadedMembers = 0;
    net->m_ranked = m->message[12] != 0;
    // The script comes last: the seed, the expected members and the ranked flag must be in place
    // when loading begins.
    net->m_host->CallScript("start_loading_the_game");
    return 0;
  }

  static int OnPlayerInfo(NetContext* ctx, NetReceivedMessage* m) {
    CNetworkGame* net = Of(ctx);
    if (!net || !net->IsSessionAvailable()) return 0;
    CSessionPlayer* seat = net->FindSessionPlayer(m->message[2]);
    if (!seat) return 0;
    const uint8_t form = m->message[3];
    // This field has two meanings. On the host it is the faction when the form is
    // kPlayerInfoValue; on a client it is the sequence number of the host's update.
    const uint16_t value = Read16(m->message + 6);
    if (net->IsHost()) {
      // Any member may ask for a seat's faction; only the seat's owner may change it.
      if (form == kPlayerInfoRequest) {
        // A request changes nothing and is answered to the asking member alone; without a member
        // there is nobody to answer.
        if (m->member) net->SendPlayerInfoTo(*seat, m->member);
        return 0;
      }
      if (!net->SenderOwns(m, seat)) {
        net->Refuse("PlayerInfo", m);
        return 0;
      }
      // The value form carries a signed 16-bit faction, so 0xFFFF reads as -1 and fails the range
      // test below. In the other form the form byte is itself the faction, and the host swaps
      // instead of setting.
      const int faction = form == kPlayerInfoValue ? static_cast<int16_t>(value) : form;
      if (faction < 0 || faction >= net->m_host->GetFactionCount()) {
        net->Refuse("PlayerInfo faction", m);
        return 0;
      }
      if (form == kPlayerInfoValue)
        net->m_host->SetFaction(*seat, faction);
      else
        net->m_host->SwapFaction(*seat, faction);
      for (CSessionPlayer* each : net->m_host->GetSessionPlayers()) net->SendPlayerInfoTo(*each, nullptr);
      net->m_host->RefreshMenus();
      return 0;
    }
    // Only forms below kPlayerInfoRequest can name a faction here. Others from the host are
    // dropped without counting as refused.
    if (!HostOnly(*net, m, "PlayerInfo") || form >= kPlayerInfoRequest) return 0;
    // A host that names a faction this game does not have (other than none yet) is not one to
    // play with.
    if (form != kSeatNoFaction && form >= net->m_host->GetFactionCount()) {
      net->Refuse("PlayerInfo faction", m);
      // A leave reason that is already set stays; the bad faction is recorded only when there is
      // none.
      if (net->m_host->GetLeaveReason() == kExitNone) net->m_host->SetExitReason(kExitHostBadFaction);
      return 0;
    }
    const size_t index = static_cast<size_t>(seat->netPlayerIndex & 31);
    // Drops repeated and late updates. With 65535 stored, an incoming 2 differs by 3 after
    // wrapping and is newer, while 65534 differs by 65535 and is dropped. The seen flag lets the
    // first update through, whatever its number.
    if (net->m_factionSeen[index] && !SequenceNewer(value, net->m_factionSequence[index])) return 0;
    net->m_factionSeen[index] = true;
    // The number is stored only after the faction passed its check, so a refused update does not
    // make a later good one look old.
    net->m_factionSequence[index] = value;
    net->m_host->SetFaction(*seat, form);
    if (seat->IsAI()) net->m_host->NameAfterFaction(*seat);
    net->m_host->RefreshMenus();
    return 0;
  }

  static int OnDecision(NetContext* ctx, NetReceivedMessage* m) {
    CNetworkGame* net = Of(ctx);
    CGame* game = net ? net->m_host->GetGame() : nullptr;
    if (!game || !game->IsNetworkGame() || !net->IsSessionAvailable()) return 0;
    // The caught-up notice is for the network game, not the rules, so it is taken out before the
    // game sees it. The length test comes first because it covers the read of byte 5.
    if (m->length >= kDecisionHeader && m->message[5] == CGame::kCaughtUpDecisionKind) {
      net->OnCaughtUp(m->member);
      return 0;
    }
    const int sender = m->member ? m->member->index : -1;
    // A non-zero result means the game did not take the decision. It is counted here directly,
    // without the log line that Refuse writes.
    if (game->ReceiveDecisionMessage(sender, m->message, m->length) != 0) {
      ++net->m_refused;
      // A client waits for the host's copy of what it sent: tell it none is coming.
      if (net->IsHost() && m->member && !(m->member->flags & NET_MEMBER_LOCAL)) net->SendDecisionRefused(m->member, m->message[4]);
    }
    net->m_host->RefreshMenus();
    return 0;
  }

  static int OnStateMessage(NetContext* ctx, NetReceivedMessage* m) {
    CNetworkGame* net = Of(ctx);
    if (!net || !net->IsSessionAvailable() || !m->member) return 0;
    const uint8_t state = m->message[3];
    if (state == kStateMessageLoaded && net->IsHost()) {
      // One bit for each member index: index 3 sets 8. Setting a bit twice changes nothing, so a
      // repeated report does no harm to the mask.
      net->m_loadedMembers |= 1u << (m->member->index & 31);
      net->SendMembersLoaded(net->m_loadedMembers);
    } else if (state == kStateMessageOpeningFinished) {
      // The host relays the end of the opening from the machine whose player is current.
      if (net->IsHost()) {
        net->SendFinishedOpening();
      } else if (!net->FromHost(m)) {
        net->Refuse("StateMessage", m);
        return 0;
      }
      net->m_host->CallScript("finished_opening");
    }
    return 0;
  }

  static int OnMembersLoaded(NetContext* ctx, NetReceivedMessage* m) {
    CNetworkGame* net = Of(ctx);
    if (!net || !HostOnly(*net, m, "MembersLoaded")) return 0;
    // The host sends its whole mask, and combining it with OR means bits already known here are
    // kept.
    net->m_loadedMembers |= Read32(m->message + 4);
    return 0;
  }

  static int OnStatusMessage(NetContext* ctx, NetReceivedMessage* m) {
    CNetworkGame* net = Of(ctx);
    if (!net || !net->IsSessionAvailable() || !m->member) return 0;
    const uint16_t ready = Read16(m->message + 6);
    const uint16_t muted = Read16(m->message + 8);
    const bool host = net->IsHost();
    if (!host && !net->FromHost(m)) return 0;
    for (CSessionPlayer* seat : net->m_host->GetSessionPlayers()) {
      // Local seats are skipped so that the network cannot overwrite this machine's own ready
      // state. The masks have 16 bits, hence the range 0 to 15.
      if (seat->IsLocal() || seat->netPlayerIndex < 0 || seat->netPlayerIndex > 15) continue;
      // The host takes the bits of the sender's own seats only.
      if (host && !net->SenderOwns(m, seat)) continue;
      const uint16_t bit = static_cast<uint16_t>(1u << seat->netPlayerIndex);
      net->m_host->SetReady(*seat, (ready & bit) != 0);
      // Replaces this seat's bit and keeps the others: with 0110 stored, bit 0010 and an incoming
      // 0000, the result is 0100.
      net->m_remoteMuted = (net->m_remoteMuted & ~bit) | (muted & bit);
    }
    return 0;
  }

  static int OnGameSettings(NetContext* ctx, NetReceivedMessage* m) {
    CNetworkGame* net = Of(ctx);
    if (!net || !HostOnly(*net, m, "GameSettings")) return 0;
    CGameSession& settings = net->m_host->GetGameSession();
    settings.mapIndex = m->message[4];
    settings.setupType = m->message[5];
    // An unknown game type falls back to World Conquest, and a game length above 2 becomes 1.
    settings.gameType = m->message[6] <= GAMETYPE_CLASSIC ? int(m->message[6]) : int(GAMETYPE_WORLD_CONQUEST);
    settings.gameLength = m->message[7] <= 2 ? m->message[7] : 1;
    net->m_host->RefreshMenus();
    return 0;
  }

  static int OnRealFaction(NetContext* ctx, NetReceivedMessage* m) {
    CNetworkGame* net = Of(ctx);
    if (!net || !HostOnly(*net, m, "RealFaction")) return 0;
    CSessionPlayer* seat = net->FindSessionPlayer(Read16(m->message + 2));
    // Read as unsigned, the faction cannot be negative, so only the upper bound needs a test.
    const int faction = Read16(m->message + 4);
    if (!seat || faction >= net->m_host->GetFactionCount()) return 0;
    net->m_host->SetFaction(*seat, faction);
    if (seat->IsAI()) net->m_host->NameAfterFaction(*seat);
    return 0;
  }

  static int OnSelectedCountry(NetContext* ctx, NetReceivedMessage* m) {
    CNetworkGame* net = Of(ctx);
    CGame* game = net ? net->m_host->GetGame() : nullptr;
    if (!game || !net->IsSessionAvailable()) return 0;
    const CInGamePlayer* current = game->GetCurrentPlayer();
    const int index = Read16(m->message + 2);
    // A selection belongs to one player's turn state. If the game here has moved on to another
    // player or state, the message is out of date and is dropped without being refused.
    if (!current || current->GetNetworkId() != index || current->GetTurnState() != Read16(m->message + 10)) return 0;
    const CSessionPlayer* seat = net->FindSessionPlayer(index);
    if (!seat || seat->IsLocal()) return 0;
    // From the current player's own machine to the host, from the host to everyone else.
    if (net->IsHost() ? !net->SenderOwns(m, seat) : !net->FromHost(m)) {
      net->Refuse("SelectedCountry", m);
      return 0;
    }
    // Continent and country are signed on the wire, so 0xFFFF arrives as -1; the kind stays
    // unsigned.
    const int continent = static_cast<int16_t>(Read16(m->message + 4));
    const int country = static_cast<int16_t>(Read16(m->message + 6));
    const int kind = Read16(m->message + 8);
    if (net->IsHost()) net->SendSelectedCountry(continent, country, kind);
    net->m_host->ShowSelection(continent, country, kind);
    return 0;
  }

  static int OnTooSlow(NetContext* ctx, NetReceivedMessage* m) {
    CNetworkGame* net = Of(ctx);
    CGame* game = net ? net->m_host->GetGame() : nullptr;
    if (!game || !net->IsSessionAvailable()) return 0;
    CInGamePlayer* player = game->FindPlayerByNetworkId(m->message[3]);
    if (!player) return 0;
    if (net->IsHost() ? !net->SenderOwns(m, player->GetSessionPlayer()) : !net->FromHost(m)) {
      net->Refuse("Too slow", m);
      return 0;
    }
    // A player already marked too slow is left alone, so a repeated message is neither relayed nor
    // shown again.
    if (player->IsTooSlow()) return 0;
    // The player is finished before the host relays it and before CanGameGoOn picks the text
    // below, so both follow the changed state.
    player->SetFinished();
    if (net->IsHost()) net->SendTooSlow(player->GetNetworkId());
    const CSessionPlayer* seat = player->GetSessionPlayer();
    if (seat && !seat->IsLocal())
      net->m_host->ShowMessage(net->CanGameGoOn() ? "NET_PLAYER_TOO_SLOW" : "NET_PLAYER_TOO_SLOW_GAME_ENDS", seat->name.c_str());
    return 0;
  }

  static int OnStartCountDown(NetContext* ctx, NetReceivedMessage* m) {
    CNetworkGame* net = Of(ctx);
    if (!net || !HostOnly(*net, m, "StartCountDown")) return 0;
    net->m_host->CallScript("start_lobby_countdown");
    return 0;
  }
};

// The local flag makes this false on the host machine, where the host member is its own. A message
// without a member never counts as the host's, even when no host member is known.
bool CNetworkGame::FromHost(const NetReceivedMessage* m) const {
  return m->member != nullptr && m->member == m_ctx->hostMember && !(m->member->flags & NET_MEMBER_LOCAL);
}

// Ownership is a match of member indexes. A null seat gives false, so OnTooSlow can pass a
// player's seat without testing it first.
bool CNetworkGame::SenderOwns(const NetReceivedMessage* m, const CSessionPlayer* player) const {
  return m->member != nullptr && player != nullptr && player->member == m->member->index;
}

// Only counts and logs the message; the caller must still return without applying it.
void CNetworkGame::Refuse(const char* what, const NetReceivedMessage* m) {
  ++m_refused;
  std::fprintf(stderr, "NET: [game] refused \"%s\" from member %d\n", what, m->member ? m->member->index : -1);
}

void CNetworkGame::RegisterMessages() {
  struct Row {
    const char* name;
    uint16_t flags;
    uint16_t length;
    NetMessageHandler handler;
  };
  using H = CNetworkGameHandlers;
  // The order is the wire's: every machine registers these after the engine's own classes.
  static const Row kRows[NETMSG_COUNT] = {
      {"GameStart", kGuaranteed | kFixedLength, 16, H::OnGameStart},
      {"PlayerInfo", kGuaranteed | kFixedLength, 8, H::OnPlayerInfo},
      {"Decision", kGuaranteed | kOrdered, kDecisionHeader, H::OnDecision},
      {"StateMessage", kGuaranteed, 4, H::OnStateMessage},
      {"MembersLoaded", kGuaranteed, 8, H::OnMembersLoaded},
      {"StatusMessage", 0, 10, H::OnStatusMessage},
      {"GameSettings", kGuaranteed, 8, H::OnGameSettings},
      {"RealFaction", kGuaranteed | kFixedLength, 6, H::OnRealFaction},
      {"SelectedCountry", kGuaranteed | kFixedLength, 12, H::OnSelectedCountry},
      {"Too slow", kGuaranteed | kFixedLength, 4, H::OnTooSlow},
      {"StartCountDown", kGuaranteed | kFixedLength, 4, H::OnStartCountDown},
  };
  for (int i = 0; i < NETMSG_COUNT; ++i) {
    NetMessageClass c{};
    // Ids continue from the classes already in the context: if 20 exist, "GameStart" gets 20 and
    // "PlayerInfo" 21. Moving or inserting a row shifts the ids after it, so all machines need the
    // same table.
    c.id = static_cast<uint16_t>(m_ctx->classCount);
    c.flags = kRows[i].flags;
    c.length = kRows[i].length;
    // Every field a handler reads lies inside the class's length.
    c.minimumLength = kRows[i].length;
    c.priority = 255;
    c.receive = kRows[i].handler;
    c.name = kRows[i].name;
    xk_DD_RegisterMessageClass(m_ctx, &c);
    // Kept by row number, so the rows must stay in the order of the NETMSG values used to look ids
    // up.
    m_classIds[static_cast<size_t>(i)] = c.id;
  }
  m_registered = true;
}
