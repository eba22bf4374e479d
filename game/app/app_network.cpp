// The program's network game and the application's side of it (INetworkGameHost).

#include "game/app/app_network.h"

#include <lua5.1/lua.hpp>

#include <algorithm>
#include <atomic>
#include <memory>

#include "engine/foundation/log/log.h"
#include "engine/foundation/time/clock.h"
#include "engine/menu/menu_handle.h"
#include "engine/script/lua_stack.h"
#include "engine/script/script_lock.h"
#include "engine/net/data_dist.h"
#include "engine/net/online/steam_provider.h"
#include "engine/net/provider.h"
#include "engine/net/session.h"
#include "game/app/app_invitation.h"
#include "game/app/app_lan_search.h"
#include "game/app/app_network_seats.h"
#include "game/state/app_state.h"
#include "game/app/app_voice.h"
#include "game/state/front_end.h"
#include "game/app/halden.h"
#include "game/board/gfx.h"
#include "game/board/gfx_board_pc.h"
#include "game/rules/game.h"
#include "game/profiles/player_profile_manager.h"
#include "game/session/session_player.h"
#include "game/session/session_services.h"
#include "game/net/network_game.h"
#include "platform/online/online_backend.h"

namespace {

// The main menu system's scripts are running (the menus can answer the network game's calls).
bool MenusRunning() { return XK::xk_MenuHandle_GetLuaState(XK::xk_MenuHandle_GetMain()) != nullptr; }

// Calls a function of the main menu system's scripts (global, or in the table) with the
// arguments push puts on the stream; nothing before the menus exist.
template <class Push>
void CallMenus(const char* table, const char* function, Push push) {
  IStack* root = XK::xk_MenuHandle_GetLuaState(XK::xk_MenuHandle_GetMain());
  if (!root || !function || !*function) return;
  XK::ScriptLock lock;
  lua_State* L = static_cast<XK::CLuaStack*>(root)->GetLuaState();
  const int top = lua_gettop(L);
  {
    XK::CLuaStack stream(L, top + 1);
    push(stream);
    if (table)
      stream.CallTableFunction(table, function);
    else
      stream.CallGlobalFunction(function);
  }
  lua_settop(L, top);
}

// The menus' question about an invitation ("dialog_invitation" with who invites and the game):
// "waiting" when another question or message stands in front, then "open", "yes" or "no".
CAppInvitations::Answer AskInvitation(const std::string& inviter, const std::string& game) {
  IStack* root = XK::xk_MenuHandle_GetLuaState(XK::xk_MenuHandle_GetMain());
  if (!root)
    return CAppInvitations::Answer::NotAsked;
  XK::ScriptLock lock;
  lua_State* L = static_cast<XK::CLuaStack*>(root)->GetLuaState();
  const int top = lua_gettop(L);
  lua_getglobal(L, "dialog_invitation");
  lua_pushstring(L, inviter.c_str());
  lua_pushstring(L, game.c_str());
  std::string answer;
  if (lua_pcall(L, 2, 1, 0) != 0)
    xk_Log_Printf("NET: dialog_invitation failed: %s\n", lua_tostring(L, -1) ? lua_tostring(L, -1) : "?");
  else if (const char* text = lua_tostring(L, -1))
    answer = text;
  lua_settop(L, top);
  // A question that cannot be asked (no such function, a script error) declines.
  return answer == "waiting" ? CAppInvitations::Answer::NotAsked
         : answer == "open"  ? CAppInvitations::Answer::Open
         : answer == "yes"   ? CAppInvitations::Answer::Yes
                             : CAppInvitations::Answer::No;
}

// The application as the network game sees it.
class CAppNetworkHost final : public INetworkGameHost {
public:
  explicit CAppNetworkHost(CHalden& app) : m_app(app) {}
  CGame* GetGame() override { return m_app.GetCurrentGame(); }
  CGameSession& GetGameSession() override { return m_app.GetGameSession(); }
  std::vector<CSessionPlayer*> GetSessionPlayers() override {
    std::vector<CSessionPlayer*> seats;
    CPlayerSessionManager& list = m_app.GetSessionPlayers();
    for (int i = 0; i < list.GetPlayerCount(); ++i)
      if (CSessionPlayerEntry* entry = list.GetPlayer(i)) seats.push_back(entry);
    return seats;
  }
  void SetExitReason(int reason) override { m_app.SetExitReason(reason); }
  int GetLeaveReason() const override { return m_app.GetLeaveReason(); }
  void SetNetworkSeed(uint32_t seed) override { m_app.SetNetworkSeed(seed); }
  uint32_t GetNetworkSeed() const override { return m_app.GetNetworkSeed(); }
  int32_t GetMilliseconds() const override { return XK::xk_Time_RealMs(); }
  int32_t GetSeedClockTerm() const override { return m_app.IsDealScripted() ? 0 : GetMilliseconds(); }
  void SwapFaction(CSessionPlayer& player, int faction) override {
    m_app.SwapPlayerFactions(static_cast<CSessionPlayerEntry*>(&player), faction);
  }
  int GetScreenMode() const override { return m_app.GetAppState(); }
  void CallScript(const char* function, const char* text) override {
    CallMenus(nullptr, function, [text](IStack& stream) {
      if (text) stream.PushCString(text);
    });
  }
  void CallSessionFunction(const char* function) override { CallMenus("session", function, [](IStack&) {}); }
  void ReportToSession(const char* function, bool result) override {
    CallMenus("session", function, [result](IStack& stream) { stream.PushBool(result); });
  }
  void ReportToSession(const char* function, const char* result) override {
    CallMenus("session", function, [result](IStack& stream) { stream.PushCString(result); });
  }
  void ShowMessage(const char* textId, const char* name) override {
    IFrontEnd* frontEnd = m_app.GetFrontEnd();
    if (!frontEnd) return;
    if (name)
      frontEnd->ShowMessageWithName(textId, name);
    else
      frontEnd->ShowMessage(textId);
  }
  void RefreshMenus() override { XK::xk_MenuHandle_Refresh(XK::xk_MenuHandle_GetMain()); }
  void SetFaction(CSessionPlayer& player, int faction) override { static_cast<CSessionPlayerEntry&>(player).SetFaction(faction); }
  void TakeOverComputerSeat(CSessionPlayer& seat) override { static_cast<CSessionPlayerEntry&>(seat).TransferToAI(); }
  // The session is named after the first local human's name.
  std::string GetProfileName() const override {
    const CSessionPlayerEntry* first = m_app.GetSessionPlayers().GetFirstLocalHuman();
    return first ? first->GetNameText() : INetworkGameHost::GetProfileName();
  }
  int GetVoiceMode(const CSessionPlayer& player) const override {
    const ISessionProfile* profile = static_cast<const CSessionPlayerEntry&>(player).GetProfile();
    if (!profile || !profile->HasOptions(ISessionProfile::kOptionWantVoiceChat)) return 0;
    return profile->HasOptions(ISessionProfile::kOptionWantPushToTalk) ? 2 : 1;
  }
  // A remote seat joins the list after the seats already there; the list holds six at most.
  CSessionPlayer* AddRemotePlayer(const char* name, bool computer, int member, int netPlayer) override {
    CPlayerSessionManager& list = m_app.GetSessionPlayers();
    if (list.GetPlayerCount() >= kMaxSeats) return nullptr;
    CSessionPlayerEntry* seat = list.AddPlayer(computer ? PLAYERTYPE_REMOTE_AI : PLAYERTYPE_REMOTE_HUMAN, name, -1);
    // The other machine named its computer seat in its own language: this one names it in its.
    if (const std::string local = computer ? list.FactionDisplayName(seat->faction) : std::string(); !local.empty())
      seat->SetName(local);
    seat->member = member;
    seat->netPlayerIndex = netPlayer;
    return seat;
  }
  // A game being built or played keeps its seats: its players point at them. The seat is only
  // marked as gone.
  void RemoveSessionPlayer(CSessionPlayer* player) override {
    const int state = m_app.GetAppState();
    if (state >= kAppWaitGameBuilt && state <= kAppGameOver) {
      player->disconnected = true;
      return;
    }
    m_app.GetSessionPlayers().RemovePlayer(static_cast<CSessionPlayerEntry*>(player));
  }
  void SortSessionPlayers() override { m_app.GetSessionPlayers().SortPlayers(); }
  uint32_t GetSessionSeats() const override {
    const int seats = m_app.GetGameSession().GetNumberOfPlayers();
    return seats > 0 ? static_cast<uint32_t>(std::min(seats, kMaxSeats)) : 0;
  }
  void TransferToAI(CSessionPlayer& player) override { static_cast<CSessionPlayerEntry&>(player).TransferToAI(); }
  // The active profile's rating for the game type; a new rating is saved with the profile.
  bool GetRating(int gameType, int* rating) const override {
    const XK::CPlayerProfile* profile = m_app.GetProfileManager().GetActiveProfile();
    if (profile) *rating = profile->data.GetRating(gameType);
    return profile != nullptr;
  }
  void SetRating(int gameType, int rating) override {
    XK::CPlayerProfile* profile = m_app.GetProfileManager().GetActiveProfile();
    if (!profile) return;
    profile->data.AddToRating(gameType, rating - profile->data.GetRating(gameType));
    m_app.GetProfileManager().SaveActive();
  }
  void PublishRating(int gameType, int rating, const std::vector<int32_t>& result) override {
    m_app.GetFrontEnd()->QueueRatingScore(gameType, rating, result);
    if (XK::CPlayerProfile* profile = m_app.GetProfileManager().GetActiveProfile())
      XK::SetAchievementStat(&profile->achievements, profile->name.controller, XK::kEloStatId, rating);
  }
  // A computer seat goes by its faction's name as this machine names it (in its language).
  void NameAfterFaction(CSessionPlayer& player) override {
    static_cast<CSessionPlayerEntry&>(player).SetName(m_app.GetSessionPlayers().FactionDisplayName(player.faction));
  }
  int GetFactionCount() const override {
    const CFactionList& factions = m_app.GetFactions();
    int playable = 0;
    for (int position = 0; position < factions.GetNumFactions(); ++position) playable += factions.IsPlayableAt(position) ? 1 : 0;
    return playable;
  }
  // A remote current player's selection, as its machine made it: an attack source with its
  // targets, a plain selection, or a reset (the board then takes no input of this machine's).
  void ShowSelection(int continent, int country, int kind) override {
    CGame* game = m_app.GetCurrentGame();
    CGFX* gfx = m_app.GetGFX();
    CGFX_Board_PC* board = gfx ? gfx->GetBoard() : nullptr;
    if (!game || !board) return;
    const CInGamePlayer* current = game->GetCurrentPlayer();
    xk_Log_Printf("NET: player %d's selection shown: %d %d (kind %d)\n", current ? current->GetIndex() : -1, continent, country, kind);
    CGFX_CountryRecord* record = continent >= 0 && country >= 0 ? board->GetCountryRecord(continent, country) : nullptr;
    if (record && kind == 1) {
      board->SelectAttackSource(continent, country, game->GetCurrentPlayer());
    } else if (record) {
      board->SelectCountry(record);
      game->RefreshMenus();
    }
    if (kind == 2) {
      game->GetBoardViewService().SetInteractive(false);
      board->ClearSelection();
    }
  }
  bool IsReady(const CSessionPlayer& player) const override { return static_cast<const CSessionPlayerEntry&>(player).IsReady(); }
  void SetReady(CSessionPlayer& player, bool ready) override { static_cast<CSessionPlayerEntry&>(player).SetReady(ready); }

private:
  static constexpr int kMaxSeats = 6;
  CHalden& m_app;
};

// Services that hold lobbies and carry peer packets (the hub backend) give the network game
// the online provider; without them it plays over the LAN.
bool OnlineSessionsOffered() {
  XK::IOnline* online = XK::xk_Online_Get();
  return online && online->Matchmaking() && online->Networking();
}

struct CProgramNetwork;

// The network game the application owns, for the hooks that are given no application: set and
// cleared by the object itself. It owns nothing, so the process's exit handlers end nothing.
std::atomic<CProgramNetwork*> g_programNetwork{nullptr};

// Everything the program's network game holds, made and removed together.
struct CProgramNetwork final : CHaldenPart {
  explicit CProgramNetwork(CHalden& app) : app(app), host(app) {
    XK::NetContextDesc desc{};
    context = xk_DD_CreateContext(desc);
    game = std::make_unique<CNetworkGame>(context, &host);
    // The online provider goes in first: the network game's start hands it the invitation hook
    // (and takes a lobby named on the command line).
    online = OnlineSessionsOffered() && xk_Steam_InstallSessionProvider(context) == 0;
    if (game->Initialise() == 0) {
      if (!online) {
        xk_Nal_MakeLanProvider(&lan);
        xk_App_ApplyLanSearch(context, &lan);
        xk_DD_AddProvider(context, &lan);
      }
    }
    seats = std::make_unique<CAppNetworkSeats>(*game, app.GetSessionPlayers());
    app.SetExitNetwork(game.get());
    app.SetSessionNetwork(seats.get());
    app.SetGameNetwork(game.get());
    g_programNetwork.store(this);
  }
  ~CProgramNetwork() override {
    g_programNetwork.store(nullptr);
    app.SetGameNetwork(nullptr);
    app.SetSessionNetwork(nullptr);
    app.SetExitNetwork(nullptr);
    voice.Update(context, false);
    seats.reset();
    game.reset();
    if (online) xk_Steam_RemoveSessionProvider(context);
    xk_DD_DestroyContext(context);
  }
  void Update() {
    game->Update();
    voice.Update(context, online && game->IsSessionAvailable());
    UpdateGameStart();
    ProcessInvite();
    CheckInvite();
    const int state = app.GetAppState();
    const bool mayAsk = state == kAppStartScreen || state == kAppFrontEnd || state == kAppInGame || state == kAppPaused;
    invitations.Update(game->IsDoingInvite(), mayAsk && MenusRunning(), XK::xk_Time_RealMs());
  }

  // An invitation being accepted, once its lobby's data is in: a game being built or played is
  // left first (exit reason 4), a session on this machine is left, then the front end shows the
  // joining screen ("start_invite" of the table "session") and the invited lobby is joined.
  void ProcessInvite() {
    const int state = app.GetAppState();
    if (!game->IsDoingInvite() || (state != kAppStartScreen && state != kAppFrontEnd && state != kAppWaitGameBuilt)) return;
    if (app.GetCurrentGame()) {
      app.LeaveForInvitation();
      return;
    }
    const int net = game->GetNetState();
    if (net == NETSTATE_CREATING || net == NETSTATE_SEARCH_TO_START || net == NETSTATE_JOINING) return;
    if (game->IsSessionAvailable()) {
      game->RequestDisconnect();
      return;
    }
    // The join waits for the menus: they show it and take its end.
    if (!game->IsJoiningInvite() || state == kAppWaitGameBuilt || !MenusRunning()) return;
    host.CallSessionFunction("start_invite");
    if (game->StartConnection() != 0) {
      host.ShowMessage("NET_CREATE_SESSION_FAIL", nullptr);
      game->SetNetState(NETSTATE_IDLE);
      host.CallSessionFunction("return_to_main_menu");
    } else {
      app.GetSessionPlayers().Clear();
      const int e = game->JoinSession(nullptr);
      if (e != 0 && e != XK::NET_ERR_JOIN_PENDING) host.CallSessionFunction("return_to_main_menu");
    }
    game->SetDoingInvite(false);
    game->ClearJoiningInvite();
  }

  // Each pass while an invitation is being accepted: a running game is left, and outside a game
  // the seats of the session being set up are dropped.
  void CheckInvite() {
    if (!game->IsDoingInvite()) return;
    if (app.GetCurrentGame())
      app.LeaveForInvitation();
    else if (app.GetAppState() != kAppWaitGameBuilt)
      app.GetSessionPlayers().Clear();
  }

  // A network game's machine waits for its members once its own game is built: it reports
  // itself loaded once, and plays when the host starts the game period.
  void UpdateGameStart() {
    if (app.GetAppState() != kAppWaitBeginPlay || !game->IsSessionAvailable()) {
      reportedLoaded = false;
      return;
    }
    if (!reportedLoaded) {
      reportedLoaded = true;
      game->ReportLoaded();
      game->TransferDroppedPlayer();
    } else if (game->IsInGame()) {
      app.SetAppState(kAppInGame);
    }
  }

  CHalden& app;
  CAppNetworkHost host;
  XK::NetProvider lan{};
  XK::NetContext* context = nullptr;
  std::unique_ptr<CNetworkGame> game;
  std::unique_ptr<CAppNetworkSeats> seats;
  bool reportedLoaded = false;
  bool online = false;
  CAppVoiceChat voice;
  // Offers of other players' games, asked in the menus.
  CAppInvitations invitations{OnlineSessionsOffered() ? XK::xk_Online_Get() : nullptr, AskInvitation, [this](uint64_t lobby) {
                                 XK::NetworkSession record{};
                                 return xk_Steam_InvitedSession(context, lobby, &record);
                               }};
};

}  // namespace

XK::NetContext* xk_App_NetworkContext() {
  const CProgramNetwork* network = g_programNetwork.load();
  return network ? network->context : nullptr;
}

CNetVoiceState* xk_App_VoiceState(int netPlayer) {
  CProgramNetwork* network = g_programNetwork.load();
  return network ? network->voice.StateOf(network->context, netPlayer) : nullptr;
}

void xk_App_NetworkHooks(CHaldenHooks* hooks) {
  hooks->createNetworkGame = [](CHalden& app) -> std::unique_ptr<CHaldenPart> { return std::make_unique<CProgramNetwork>(app); };
  hooks->pumpOnline = [pump = hooks->pumpOnline] {
    if (pump) pump();
    if (CProgramNetwork* network = g_programNetwork.load()) network->Update();
  };
  // The shared random sequence runs while a network session is on, as for an online one.
  hooks->isOnlineSessionAvailable = [online = hooks->isOnlineSessionAvailable] {
    const CProgramNetwork* network = g_programNetwork.load();
    return (online && online()) || (network && network->game->IsSessionAvailable());
  };
}
