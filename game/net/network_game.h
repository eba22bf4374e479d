#pragma once
// CNetworkGame: the game's multiplayer object, the one place where the game (rules, players,
// session list and settings, front end) meets the engine's data-distribution layer.
//
// It registers the game's eleven message classes (every machine registers them in the same
// order, right after the engine's own, so their ids agree), sends and receives them, runs the
// per-frame network update and answers for the program whether a network game is on, whether
// this machine hosts it and whether it is a client. Every change of a running game travels as a
// decision inside a "Decision" message: a client sends its decisions to the host, the host checks
// and applies them and sends each to every member, and every machine applies the host's copy.
//
// The host is the authority. Where a message is accepted its sender is checked: the host takes
// a decision, a "Too slow" or player information only for a player the sending member owns, and
// a client takes the host-only messages (game start, members loaded, settings, real faction,
// decisions, relays) from the host member only. Anything else is dropped and logged.
//
// The object works on one network context (XK::NetContext) and reaches the application through
// INetworkGameHost, so a test runs several machines in one process. The program makes one and
// GetInstance finds it. Main thread only: received messages are dispatched from Update.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/script/lua_class.h"
#include "game/state/exit_network.h"
#include "game/net/remote_session.h"
#include "game/rules/game_services.h"

namespace XK {
struct NetContext;
struct NetMember;
struct NetPlayer;
struct NetReceivedMessage;
struct NetworkSession;
struct NetConnection;
}  // namespace XK

class CGame;
struct CGameSession;
struct CSessionPlayer;

// Where the session flow stands.
enum ENetState {
  NETSTATE_IDLE = 0,
  NETSTATE_CREATING = 2,
  NETSTATE_SEARCH_TO_START = 3,
  NETSTATE_SEARCHING = 5,
  NETSTATE_JOINING = 7,
  NETSTATE_JOINED = 8,
  NETSTATE_JOIN_FAILED = 9,
  NETSTATE_LOBBY = 10,
  NETSTATE_LOADED = 13,
  NETSTATE_STARTING_PERIOD = 14,
  NETSTATE_IN_GAME = 15,
  NETSTATE_ENDING_PERIOD = 16,
  NETSTATE_PERIOD_ENDED = 17,
};

// The game's message classes, in registration order (1-based as their table counts them).
enum ENetGameMessage {
  NETMSG_GAME_START,
  NETMSG_PLAYER_INFO,
  NETMSG_DECISION,
  NETMSG_STATE_MESSAGE,
  NETMSG_MEMBERS_LOADED,
  NETMSG_STATUS_MESSAGE,
  NETMSG_GAME_SETTINGS,
  NETMSG_REAL_FACTION,
  NETMSG_SELECTED_COUNTRY,
  NETMSG_TOO_SLOW,
  NETMSG_START_COUNT_DOWN,
  NETMSG_COUNT,
};

// "StateMessage" state bytes: a client has loaded the game; the opening has finished.
inline constexpr uint8_t kStateMessageLoaded = 1;
inline constexpr uint8_t kStateMessageOpeningFinished = 2;

// "PlayerInfo" faction byte forms.
inline constexpr uint8_t kPlayerInfoRequest = 254;
inline constexpr uint8_t kPlayerInfoValue = 255;

// What the network game needs of the application: its game and session, exit reasons, the
// shared seed, the menu scripts and message dialogs. The program's application implements it;
// tests give a small stand-in.
class INetworkGameHost {
public:
  virtual ~INetworkGameHost() = default;
  // The running game, null outside one.
  virtual CGame* GetGame() = 0;
  virtual CGameSession& GetGameSession() = 0;
  // The seats of the session (owned by the application).
  virtual std::vector<CSessionPlayer*> GetSessionPlayers() = 0;
  virtual void SetExitReason(int reason) = 0;
  virtual int GetLeaveReason() const = 0;
  // The seed of the shared random sequence (the host makes it, the clients store it).
  virtual void SetNetworkSeed(uint32_t seed) = 0;
  virtual uint32_t GetNetworkSeed() const = 0;
  virtual int32_t GetMilliseconds() const = 0;
  // The clock's part of the seed the host makes, added to two random draws: the milliseconds,
  // so that no two games deal alike; 0 when the draws alone are to make the deal (a scripted
  // play repeats it).
  virtual int32_t GetSeedClockTerm() const { return GetMilliseconds(); }
  // The application's screen mode (8 loading, 11 in game, 13 game over).
  virtual int GetScreenMode() const { return 0; }
  // A global function of the menu scripts, with an optional text argument.
  virtual void CallScript(const char* /*function*/, const char* /*text*/ = nullptr) {}
  // A function of the script table "session" with a boolean or a string argument.
  virtual void CallSessionFunction(const char* /*function*/) {}
  virtual void ReportToSession(const char* /*function*/, bool /*result*/) {}
  virtual void ReportToSession(const char* /*function*/, const char* /*result*/) {}
  // A message dialog by text id; "%0" in the text becomes the name when one is given.
  virtual void ShowMessage(const char* /*textId*/, const char* /*name*/ = nullptr) {}
  virtual void RefreshMenus() {}
  // A seat for a player another machine made; null when the list is full.
  virtual CSessionPlayer* AddRemotePlayer(const char* /*name*/, bool /*computer*/, int /*member*/, int /*netPlayer*/) { return nullptr; }
  virtual void RemoveSessionPlayer(CSessionPlayer* /*player*/) {}
  // Puts the seats in the order of their network players, the same on every machine.
  virtual void SortSessionPlayers() {}
  // Faction changes the host decides: a swap with the holder of the faction, or a plain set.
  virtual void SwapFaction(CSessionPlayer& /*player*/, int /*faction*/) {}
  virtual void SetFaction(CSessionPlayer& player, int faction);
  // Renames a computer seat after its faction.
  virtual void NameAfterFaction(CSessionPlayer& /*player*/) {}
  // The number of factions a seat may take.
  virtual int GetFactionCount() const { return 6; }
  // The ready state of a seat (always ready outside a network game).
  virtual bool IsReady(const CSessionPlayer& /*player*/) const { return true; }
  virtual void SetReady(CSessionPlayer& /*player*/, bool /*ready*/) {}
  // The board view's selection echo of a remote current player.
  virtual void ShowSelection(int /*continent*/, int /*country*/, int /*kind*/) {}
  // The voice mode of a local human seat's profile: 0 none, 1 open microphone, 2 push-to-talk.
  virtual int GetVoiceMode(const CSessionPlayer& /*player*/) const { return 0; }
  // The seats a new session offers as the host set them up (0: as many as the seat list).
  virtual uint32_t GetSessionSeats() const { return 0; }
  // A profile name for a new session ("%s" of the active profile).
  virtual std::string GetProfileName() const { return "Player"; }
  // The rating a ranked game changes: read and write the active profile's rating.
  virtual bool GetRating(int /*gameType*/, int* /*rating*/) const { return false; }
  virtual void SetRating(int /*gameType*/, int /*rating*/) {}
  // A ranked game's new rating: to the leaderboard of its game type (with the game's result as
  // the upload's details, platform/online/ranked_result.h) and the rating statistic.
  virtual void PublishRating(int /*gameType*/, int /*rating*/, const std::vector<int32_t>& /*result*/) {}
  // Hands a seat whose machine left to the computer: the host's own computer player plays it,
  // a client follows the host's decisions for it.
  virtual void TransferToAI(CSessionPlayer& /*player*/) {}
  // After a host migration made this machine host: a remote computer seat of the old host
  // becomes one of this machine's computer players.
  virtual void TakeOverComputerSeat(CSessionPlayer& /*seat*/) {}
};

// The session settings text: game type, setup type, animations and roll-all flags, map index
// and game length, as "%d,%d,%d,%d,%d,%d".
std::string xk_Net_SessionSettingsText(const CGameSession& settings);

// The rating change of a ranked game: the sum of (S - E) x 32 over the opponents, moved away
// from zero to the next whole number (+0.2 gives +1, -0.2 gives -1, 0 stays 0).
int xk_Net_RoundRatingChange(double change);
// Expected score of a player rated `own` against one rated `other`.
double xk_Net_ExpectedScore(int own, int other);

class CNetworkGame : public XK::CLuaClass<CNetworkGame>, public INetworkGame, public IExitNetwork {
public:
  static const char* const kLuaTypeName;
  static const XK::LuaMethodRow<CNetworkGame> kLuaMethods[];

  // Neither is owned; the context's layer is started by Initialise when it is not yet.
  CNetworkGame(XK::NetContext* context, INetworkGameHost* host);
  ~CNetworkGame() override;
  CNetworkGame(const CNetworkGame&) = delete;
  CNetworkGame& operator=(const CNetworkGame&) = delete;

  // The program's object (the first made and still alive), null before it.
  static CNetworkGame* GetInstance();

  // Starts the layer, sets the game id, installs the notification handlers and registers the
  // eleven game classes. 0, or the layer's error code.
  int Initialise();
  // Once a frame (and from the script method "service").
  void Update();

  // --- queries (INetworkGame, IExitNetwork)
  bool IsSessionAvailable() const override;
  bool IsHost() const override;
  bool IsClient() const override;
  int SendDecision(const std::vector<uint8_t>& message) override;
  int GetHostMemberId() const override;
  int GetLocalMemberId() const override;
  bool IsHostBeingMigrated() const override { return m_hostMigrating; }
  bool IsCatchingUp() const override { return m_hostMigrating || m_catchUpMembers != 0 || m_awaitingCatchUp; }
  bool TakesCatchUpFrom(int member) const override;
  void SendTooSlow(int playerNetworkId) override;
  // Guaranteed messages still waiting on a member (answers to strangers hold nothing back).
  bool HasQueuedMessages() const override;
  bool IsHostMigrating() const override { return m_hostMigrating; }
  bool IsAcceptingInvitation() const override { return m_doingInvite; }
  void DeclineInvitation() override;
  bool IsInGamePeriod() const override { return m_netState == NETSTATE_IN_GAME; }
  bool IsGamePeriodEnded() const override { return m_netState == NETSTATE_PERIOD_ENDED; }
  bool IsWaitingForHostEnd() const override { return IsClient() && m_netState == NETSTATE_IN_GAME; }
  int CountOtherActivePlayers() const override;
  bool PlaysOnWithoutThisMachine() const override { return CountOtherActivePlayers() > 1; }
  bool WasDroppedByOthers() const override { return m_droppedByOthers; }
  void EndNetworkGame(int reason) override;
  // The host decides how a network game it ends came out, once, before anyone records it: a
  // leave by this machine's player (the menu, the quit control) first gives that player its
  // finishing place; then the one player left in play, if one is, is the winner.
  void DecideEnd(int reason);
  // Every human of the host's machine gets its finishing place (the host left the game).
  void PlaceHostsHumans();
  // A client whose running game the host closed by leaving it, before the host's word of the
  // game's end came: decided and rated as that word would have: the host's humans left first
  // and the one player left in play has won.
  void DecideHostsLeave();
  void QuitGame() override { QuitGame(true); }
  int GetConnectionState() const override { return m_netState; }
  void RequestDisconnect() override;
  // This machine is leaving its session (a disconnect under way, or the connection stopping):
  // what the session then says of its close and of the players it drops is this machine's own
  // leave, never another machine's.
  bool IsLeavingSession() const { return m_disconnectCountdown > 0 || m_stopping; }
  bool HasHostMigrationOption() const override;
  void ClearHostMigrationOptions() override;
  // How long the game's upkeep lets a member stay silent before it counts as lost (ms).
  static uint32_t LostMemberSilenceMs();
  static constexpr int32_t kStalledGameMs = 180000;
  // The player gives up waiting for a new host: exit reason 17, and the next update fails the
  // migration (this machine leaves the session). Nothing while no migration runs.
  void CancelHostMigration();

  bool IsRanked() const override { return m_ranked; }
  bool IsInGame() const { return m_netState == NETSTATE_IN_GAME; }
  bool IsDoingInvite() const { return m_doingInvite; }
  bool IsJoiningInvite() const { return m_inviteReady; }
  void SetDoingInvite(bool on) { m_doingInvite = on; }
  void ClearJoiningInvite() { m_inviteReady = false; }
  bool AllMembersLoaded() const;
  bool IsCancelling() const { return m_cancelling; }
  int GetNetState() const { return m_netState; }
  void SetNetState(int state) { m_netState = state; }
  uint32_t GetExpectedMembers() const { return m_expectedMembers; }
  uint32_t GetLoadedMembers() const { return m_loadedMembers; }
  // Bit per member id: the members the host dropped in this game period.
  uint32_t GetDroppedMembers() const { return m_droppedMembers; }
  XK::NetContext* GetContext() const { return m_ctx; }
  // The class id the layer gave a game message.
  uint16_t GetClassId(ENetGameMessage message) const { return m_classIds[message]; }
  // Messages refused by a sender check since start (tests and the log read it).
  uint32_t GetRefusedCount() const { return m_refused; }

  // --- senders: each does nothing outside a network game or off its side; a send error is
  // returned unchanged.
  // The host tells the member that sent a decision it refused: a "Decision" of kind 0 with the
  // member as origin, which empties that client's queue (older machines drop kind 0 unread).
  int SendDecisionRefused(XK::NetMember* member, uint8_t playerIndex);
  int SendGameStart(uint32_t expectedMask);
  int SendPlayerInfoTo(const CSessionPlayer& player, XK::NetMember* member);
  int SendPlayerInfo(const CSessionPlayer& player, int faction);
  int SendPlayerValue(const CSessionPlayer& player, int value);
  int RequestPlayerInfo(const CSessionPlayer& player);
  int ReportLoaded();
  int SendFinishedOpening();
  int SendMembersLoaded(uint32_t mask);
  int SendStatus();
  int SendGameSettings(XK::NetMember* member);
  int SendRealFaction(const CSessionPlayer& player);
  int SendSelectedCountry(int continent, int country, int kind) override;
  int SendStartCountDown();
  // The host's "send_start_loading": false while guaranteed messages wait for acknowledgement,
  // else the game start goes to every member (a client answers true at once).
  bool SendStartLoading();

  // --- session operations (the script class "network" and the application)
  int StartConnection();
  void StopConnection();
  int CreateSession();
  bool StartSearch();
  int StartJoin(XK::NetworkSession* session);
  int JoinSession(XK::NetworkSession* session);
  void Cancel();
  void QuitGame(bool giveFinishingPlace);
  void TransferDroppedPlayer();
  void UpdateSessionSettings();
  bool IsWaitingForPlayers() const override;
  // A player leaves the running game: its rank among the players, and for a local human with
  // a profile the game's end-of-game statistics.
  void EndPlayerGame(CSessionPlayer& seat);
  // An invitation to a lobby (the online services' overlay, or "+connect_lobby" at start-up):
  // the same lobby again only resumes a dropped invitation outside a network game; a new one
  // replaces the last and waits up to 5 s for the lobby's data (else "MP_LOBBY_NOT_EXIST").
  // Once the data is in, IsJoiningInvite answers true and JoinSession(nullptr) joins it.
  void OnLobbyInvite(uint64_t lobbyId);
  // The invited lobby's session record, null until its data arrived.
  const XK::NetworkSession* GetInviteSession() const { return m_InviteSessions.get(); }
  // The host's test in a running game: false once some player was taken out of human play (a
  // computer seat left passive while alive, or a player too slow) and at most one active
  // player is left or none of the active players is human; the upkeep then gives exit 9.
  bool CanGameGoOn() const;
  // Makes the engine network player of a local seat that has none (0, or the layer's error).
  int SetupLocalPlayers(CSessionPlayer& seat);
  // Clears the seat's network player and destroys it through the provider.
  void DetachNetPlayer(CSessionPlayer& seat);
  // The host, after a member joined: when the session's maximum players is below its own
  // computer seats plus the members, the last of those seats' network player is destroyed.
  void MakeRoomForMembers();
  // The number of seats a created session offers (at least the seats already in the list).
  void SetMaxPlayers(uint32_t players) { m_maxPlayers = players; }
  // The search results (valid until the next search or the end of the connection).
  XK::NetworkSession* GetSessions() const { return m_sessionList; }

  // Script-visible fields.
  std::string m_JoinCallback;
  std::string m_CreateCallback;
  std::string m_MatchCallback;
  bool m_Joined = false;
  bool m_QuickMatch = false;
  int m_TypeFilter = -1;
  int m_MapFilter = -1;
  int m_PlayerFilter = 0;
  void SetRanked(bool ranked) { m_ranked = ranked; m_Joined = false; }
  bool GetIsEnumeratingSessions();
  void StopEnumeratingSessions();

  // The ranked rating change of the first local human against the other players.
  int ComputeRatingChange() const;
  // A ranked game: the change is applied to the profile's rating and the local human's seat,
  // once per game (the session created or joined) however many ways the game ends for it.
  void ApplyRatingChange();
  // The script objects of the search results.
  const CRemoteSessionManager& GetRemoteSessions() const { return m_remoteSessions; }

  // The script class "network" (every failure is answered with false or a callback).
  int start_create_session(IStack& stream);
  int disconnect(IStack& stream);
  int start_enumerating_sessions(IStack& stream);
  int get_is_enumerating_sessions(IStack& stream);
  int stop_enumerating_sessions(IStack& stream);
  int get_sessions(IStack& stream);
  int start_join_session(IStack& stream);
  int start_quick_match(IStack& stream);
  int start_quick_match_create(IStack& stream);
  int leave_session(IStack& stream);
  int get_is_creating_session(IStack& stream);
  int get_is_joining_session(IStack& stream);
  int get_is_in_session(IStack& stream);
  int get_is_session_host(IStack& stream);
  int get_is_session_client(IStack& stream);
  int get_player_names(IStack& stream);
  int send_start_loading(IStack& stream);
  int set_ranked(IStack& stream);
  int get_is_ranked(IStack& stream);
  int service(IStack& stream);
  int get_is_in_xlive_party(IStack& stream);
  int send_invites(IStack& stream);
  int send_finished_opening(IStack& stream);
  int host_is_being_migrated(IStack& stream);
  int cancel(IStack& stream);
  int get_is_cancelling(IStack& stream);
  int cancel_host_migration(IStack& stream);
  int start_lobby_countdown(IStack& stream);
  int get_is_doing_invite(IStack& stream);
  int get_is_network_restricted(IStack& stream);
  int set_map_filter(IStack& stream);
  int set_type_filter(IStack& stream);
  int get_type_filter(IStack& stream);
  int set_number_of_players_filter(IStack& stream);

private:
  friend struct CNetworkGameHandlers;
  friend struct CNetworkGameEvents;
  void RegisterMessages();
  void InstallNotificationHandlers();
  // Hands OnLobbyInvite to the online provider when it is installed (a lobby on the command
  // line arrives at once).
  void InstallInviteHook();
  // While an invitation is handled outside a network game: asks for the lobby's data (again
  // each update while it cannot be sent), builds its session record once the data is in, or
  // drops the invitation 5 s after the request went out (or after the first try, when it never
  // could).
  void UpdateInvite();
  // Reserves a message of the class towards a destination; null and *error on failure.
  uint8_t* Reserve(ENetGameMessage message, uint8_t destination, XK::NetMember* member, int* error, uint32_t length = 0);
  uint8_t ToHostOrAll() const;
  void ReportString(const char* result);
  void ReportBool(std::string& callback, bool result);
  void UpdateState();
  void UpdatePendingCreate();
  void UpdateSearch();
  void UpdatePendingJoin();
  void UpdateJoined();
  void UpdateLoaded();
  void UpdateDisconnect();
  void UpdateSessionUpkeep();
  // A game in which no decision has moved for kStalledGameMs (network_stall.cpp): every machine
  // tells its players once per stall, naming the player whose turn it is, so they can wait or
  // leave from the menu instead of looking at a game that hangs without a word. A player's own
  // turn clock ends a turn in two minutes, so a healthy game never stays still that long; one
  // that does is held up by a machine that has gone without being noticed (its address still
  // sending, a stranger's forged traffic).
  void UpdateStallWatch();
  // Host migration (network_migration.cpp). A client that lost its host starts a migration when
  // the session allows one and more than one active player would be left; true when it did.
  bool StartHostMigration();
  // Active players that are computer players or do not play on the old host's machine.
  int CountMigratingPlayers() const;
  void UpdateMigration();
  // The migration-started and migration-ended notifications.
  void OnMigrationStarted();
  void OnMigrationEnded();
  // The old host's player is kept to be told once a migration carries the game on: every
  // surviving machine, the new host too, then reads who left (or was lost), as with any other
  // departure. A failed migration says so in its own text; a game that is being left or is over
  // tells nothing more.
  void SaveDeparture(const CSessionPlayer& seat);
  void TellSavedDeparture();
  // The catch-up after a successful migration (network_catch_up.cpp). The new host sends every
  // client its copies of the old host's last decisions and waits for each client's copies and its
  // end mark; a client sends its copies and the mark and waits for the host's mark before it
  // submits its unconfirmed decisions again. Decisions made meanwhile wait in the game's queue.
  void BeginCatchUp();
  // A "Decision" of kind CGame::kCaughtUpDecisionKind from a member.
  void OnCaughtUp(const XK::NetMember* sender);
  // The member left: the new host waits no longer for it.
  void ForgetCatchUpMember(const XK::NetMember* member);
  // Ends a catch-up that waited too long (a member that stays silent).
  void UpdateCatchUp();
  void FinishCatchUp();
  int SendCaughtUp();
  void ResetCatchUp();
  // After members timed out: their seats are marked disconnected and their ids dropped.
  void MarkDroppedMembers();
  // This machine dropped by the others (network_dropped.cpp). Each update notes a stall of this
  // machine's own past the silence bound; a running game that a survivor says went on without
  // this machine, or whose other machines (on a client: its host) all fell silent after such a
  // stall without being heard since, ends as a leave of this machine's players (exit reason 14,
  // "NET_DROPPED_FROM_GAME"). True from then on: nothing else of the upkeep runs.
  void NoteOwnStall();
  bool LostEveryoneAfterOwnStall(bool hostOnly) const;
  bool LeaveIfDropped();
  // Destroys a network player through the provider (nothing for -1 or an unknown id).
  void DestroyNetPlayer(int id);
  // The network player of a machine that left went to the host (`hostOwned`: the host owned it).
  void OnSeatTransferred(int netPlayer, bool hostOwned);
  // A remote human whose machine left: the computer plays it on, and it gets its finishing place.
  void HandToComputer(CSessionPlayer& seat);
  // A destroyed seat of the host's, when the host closed the session: its players read who left.
  void AnnounceDestroyedSeat(const CSessionPlayer& seat, bool hostOwned) const;
  void LeaveSession();
  // The seat behind a network player id, null when none.
  CSessionPlayer* FindSessionPlayer(int netPlayer) const;
  // The message came from the host member.
  bool FromHost(const XK::NetReceivedMessage* m) const;
  bool SenderOwns(const XK::NetReceivedMessage* m, const CSessionPlayer* player) const;
  void Refuse(const char* what, const XK::NetReceivedMessage* m);

  XK::NetContext* m_ctx;
  INetworkGameHost* m_host;
  std::unique_ptr<XK::NetworkSession> m_ownSession;
  std::unique_ptr<XK::NetworkSession> m_joinSession;
  uint32_t m_maxPlayers = 2;
  // The engine's own handlers of the notifications the game handles too, called first.
  std::array<int (*)(XK::NetContext*, XK::NetReceivedMessage*), 0x13> m_engineHandlers{};
  std::array<uint16_t, NETMSG_COUNT> m_classIds{};
  bool m_registered = false;
  uint32_t m_refused = 0;

  bool m_cancelling = false;
  bool m_doingInvite = false;
  // The old host's departure (SaveDeparture): its text id and its player's name.
  std::string m_SavedMessage;
  std::string m_SavedName;
  std::unique_ptr<XK::NetworkSession> m_InviteSessions;
  uint64_t m_InviteLobby = 0;
  // The request for the invited lobby's data: not tried yet, tried while the services could not
  // send it, or sent.
  enum class InviteRequest : uint8_t { NotTried, Unsent, Sent };
  InviteRequest m_inviteRequest = InviteRequest::NotTried;
  int m_inviteUpdates = 0;  // updates since the wait began

  int m_netState = NETSTATE_IDLE;
  bool m_connected = false;
  int m_disconnectCountdown = 0;
  bool m_stopping = false;  // inside StopConnection
  bool m_resumeSearch = false;
  bool m_arbitrationActive = false;
  bool m_hostMigrating = false;
  bool m_hostLeftInGame = false;
  // Catch-up after a migration: on the new host, the members whose end mark it waits for; on a
  // client, waiting for the new host's; when it began (real ms).
  uint32_t m_catchUpMembers = 0;
  bool m_awaitingCatchUp = false;
  uint32_t m_catchUpStart = 0;
  bool m_ranked = false;
  // The session's game has changed the rating already: it changes once per game.
  bool m_ratingApplied = false;
  // The online lobby the running game is played in (0: none): a ranked result names its game so.
  uint64_t m_gameLobby = 0;
  bool m_inviteReady = false;
  int32_t m_inviteStartTime = 0;
  uint32_t m_expectedMembers = 0;
  uint32_t m_loadedMembers = 0;
  uint32_t m_droppedMembers = 0;
  int m_lastDroppedMember = -1;
  XK::NetworkSession* m_sessionList = nullptr;
  CRemoteSessionManager m_remoteSessions;
  XK::NetConnection* m_connectionList = nullptr;
  XK::NetConnection* m_connection = nullptr;
  int32_t m_lastStatusTime = 0;
  uint32_t m_progressCount = 0;  // the game's decisions when the stall watch last saw one move
  int32_t m_progressTime = 0;
  bool m_stallShown = false;
  // Engine ms of the last update and of the end of this machine's last stall past the silence
  // bound (0: none in this game); whether the others dropped this machine from its running game.
  uint32_t m_lastUpdateMs = 0;
  uint32_t m_ownStallEnd = 0;
  bool m_droppedByOthers = false;
  float m_joinTimeout = 0.0f;
  int32_t m_joinClock = 0;
  // The faction sequence numbers by network player id: the next one the host sends, and the
  // last one a client accepted.
  std::array<uint16_t, 32> m_factionSequence{};
  std::array<bool, 32> m_factionSeen{};
  // Muted flags reported by the remote seats, by network player id.
  uint32_t m_remoteMuted = 0;
};
