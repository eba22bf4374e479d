#pragma once
// CHalden: the application object. It owns everything the program runs (front end, input
// controls, graphics root, sound manager, current game, cursor, map list, faction list),
// initialises the engine-side parts in a fixed order (CHalden::Init), runs the game's part of
// the per-frame state machine, the data thread, and answers the small requests of the front
// end, the HUD, the game and the board view (map list, skipping, factions, save slots).
//
// Parts that other areas build plug in through CHaldenHooks: each hook is one named step of a
// worker thread or of the state work, and a hook that is not set does nothing (or answers
// the offline value), so the program runs before those areas land.
//
// Threads: see CGameBase. The map list and the faction list are written once by the data
// thread before the loaded flag is set and only read afterwards.

#include "game/state/exit_network.h"
#include "game/app/game_base.h"
#include "game/state/application.h"
#include "game/session/game_session_callback.h"
#include "game/session/player_session_manager.h"
#include "game/profiles/player_profile_manager.h"
#include "game/script/localised_text.h"
#include "game/session/session_services.h"
#include "game/players/player_factory.h"
#include "game/rules/faction_list.h"
#include "game/rules/map_list.h"

#include "engine/foundation/core/text.h"

#include <functional>
#include <memory>
#include <string>

class CCursor;
class CHalden;
class CCountryRef;
class CGameConfigFile;
class IDisplayModeSource;
class CInGamePlayer;
class CHaldenGameServices;
class INetworkGame;
struct CSaveRecord;

namespace XK {
class CSound;
struct EngineSettings;
struct OsIcon;
}
struct xkImage;

// The menu system's code of an engine language number: "us" English, "fr", "de", "es", "it",
// "en" for any other.
const char* xk_Language_Code(int language);

// The session player a lobby service acts on (the session player list lands later).
class CSessionPlayer;
class CSessionPlayerEntry;

// A part of the program that a hook makes and the application owns, such as the network game:
// it ends on the shut-down path (CHalden::Shutdown, else the application's end) while
// everything it reaches still runs, never from the process's exit handlers.
class CHaldenPart {
public:
  virtual ~CHaldenPart() = default;
};

struct CHaldenHooks {
  // A data file's full path through the data search paths; empty when it does not exist.
  std::function<std::string(const char* name)> resolveDataFile;
  // Creates and initialises the input controls: 0 or the code of a missing key map.
  std::function<int(CHalden&)> createInput;
  std::function<void(CHalden&)> createSound;
  // The front end (CHalden::Init makes it after the graphics root).
  std::function<std::unique_ptr<IFrontEnd>(CHalden&)> createFrontEnd;
  // The language setting that stands in for the machine's registry value; false when unset.
  std::function<bool(uint32_t* value)> readLanguageSetting;
  // Keeps the setting read above (the same numbers): false when it could not be written.
  std::function<bool(uint32_t value)> writeLanguageSetting;
  // Steps of the profile manager, achievements, online hooks and the network game. The
  // profile steps act on the application's own objects (xk_App_ProfileHooks).
  std::function<void(CHalden&)> prepareProfiles;   // loading thread: five profiles, profile 0
  std::function<void(CHalden&)> setupAchievements; // data thread
  std::function<void()> installOnlineHooks;        // data thread: overlay and persona hooks
  std::function<std::unique_ptr<CHaldenPart>(CHalden&)> createNetworkGame; // data thread
  std::function<void(CHalden&)> updateProfiles;    // main thread, per frame
  std::function<void(CHalden&)> updateActiveProfile; // main thread, per state pass: achievements, storage
  std::function<void()> pumpOnline;                // main thread: online-service callbacks
  std::function<void()> shutdownOnline;            // the destructor: the online services stop
  std::function<void(CHalden&)> refreshProfileName; // main thread: the active profile takes the persona name
  std::function<bool()> isOnlineSessionAvailable;
  // Game start and saved-game load (the game-start and load-game threads).
  std::function<void(CHalden&)> startGame;
  std::function<void(CHalden&)> loadSavedGame;
  std::function<bool(CHalden&, int slot)> isSaveSlotValid;
  std::function<bool(CHalden&, int slot)> deleteSaveSlot;
  std::function<bool(const CHalden&)> isSaveStorageCorrupt;
  // The damaged profile files the player has not been told of.
  std::function<std::vector<XK::CPlayerProfileManager::DamagedFile>(const CHalden&)> damagedProfileFiles;
  std::function<void(CHalden&)> acknowledgeSaveStorageCorrupt;
  // Steps of the exit handler that other areas own; each is skipped while unset. The reason
  // being handled is passed along.
  std::function<void(CHalden&, int)> recordResults;        // the game's results for each local profile
  std::function<void(CHalden&, int)> recordEndStatistics;  // the end-of-game statistics
};

// The application's profile steps on its own profile manager and the active profile's
// saved-game store and achievements record.
void xk_App_ProfileHooks(CHaldenHooks* hooks);
// The exit handler's steps that record the ended game in the local profiles.
void xk_App_GameRecordHooks(CHaldenHooks* hooks);

// The application answers the session list's services with the network game's answers while
// one is attached (SetSessionNetwork), else with the offline defaults of ISessionServices; its
// voice rows through the voice chat (app_voice.h). The board, the HUD and the network game reach it
// through IApplication.
class CHalden : public CGameBase, public ISessionServices, public IApplication {
public:
  // The product's store application id: the online services and the achievements service.
  static constexpr uint32_t kAppId = 730410;

  // Neither the platform nor the hooks' targets are owned.
  CHalden(IAppPlatform* platform, CHaldenHooks hooks);
  ~CHalden() override;

  // The program's initialisation (engine started): archives, text table, language,
  // config.cfg, graphics root, front end, logo, state 1. Returns 0.
  int Init(const char* commandLine, int onlineResult) override;
  // For tests and tools: the parts Init would make, given; then state 1.
  void Attach(std::unique_ptr<IFrontEnd> frontEnd);
  void UpdateAppState() override;
  CGame* GetCurrentGame() override { return m_game.get(); }
  // IApplication: the base's answers.
  int GetAppState() const override { return CGameBase::GetAppState(); }
  void SetAppState(int state) override { CGameBase::SetAppState(state); }
  bool IsQuitting() const override { return CGameBase::IsQuitting(); }
  bool IsInputConsumed() const override { return CGameBase::IsInputConsumed(); }
  CGFX* GetGFX() const override { return CGameBase::GetGFX(); }
  IFrontEnd* GetFrontEnd() const override { return CGameBase::GetFrontEnd(); }
  void ProcessExitReason() override;
  void DrawLoadingScreen() override;

  // Chooses the language: "-french", "-german", "-spanish", "-english" in this order, then
  // the "language" setting (1 French, 2 German, 3 Spanish), then English.
  static int ChooseLanguage(const char* commandLine, uint32_t setting, bool hasSetting);
  void SelectLanguage(const char* commandLine);
  // The player's choice of language (3 English, 4 French, 5 German, 6 Spanish; other ids are
  // ignored): the texts change at once and the setting keeps it for the next start.
  void ChangeLanguage(int language);
  // The setting's number of a language (0 English, 1 French, 2 German, 3 Spanish).
  static uint32_t LanguageSettingOf(int language);
  int GetLanguage() const { return m_language; }
  // Shows the fatal start message for an online-service code, with the reason the online
  // layer gave, and ends the process with status 1.
  [[noreturn]] void ShowFatalError(bool show, int code);
  static const char* FatalErrorTextId(int code);
  // Stops the workers, keeps what the loop left unkept (the result of a game at its end screen)
  // and releases the game, the network game, the sound, the input and the graphics. False when
  // a worker has not ended within a few seconds of being asked to stop: then nothing is released
  // (the worker still uses it) and the program must end without tearing anything down.
  bool Shutdown();
  void EndGame();
  // Shuts the engine down in the reverse order of its start-up; called last, once the
  // application object is gone (or was never made).
  static void ShutdownEngine(XK::EngineSettings* settings);

  // Map list.
  void LoadMapList(const char* file);
  const CMapEntry* GetMapEntry(int mapIndex) const { return m_mapList.GetMapEntry(mapIndex); }
  const CMapList& GetMapList() const { return m_mapList; }
  const CFactionList& GetFactions() const override { return m_factions; }
  // Reads "Factions\factions.txt" (the data thread); a damaged file is a fatal report.
  bool LoadFactions(const char* file);

  // Game services.
  CGame* GetRevisedGame();
  CGame* GetClassicGame();
  void DrawGameBoard();
  bool IsSkippingAITurn() override;
  float GetSpeedMultiplier();
  // The scale of every deliberate pause of a game (computer players' thinking pauses, hand-over
  // delays): 1 plays at a player's pace, 0 at full speed. Whole-program tests turn it down.
  float GetPacingScale() const { return m_pacingScale; }
  void SetPacingScale(float scale) { m_pacingScale = scale < 0.0f ? 0.0f : scale; }
  // Lobby faction changes: the session list moves the player, the host tells every member and
  // the menus refresh. Requests from the front end go to the host on a network client.
  void SetPlayerFaction(CSessionPlayerEntry* player, int direction);
  void SwapPlayerFactions(CSessionPlayerEntry* player, int faction);
  void RequestFactionSwap(int faction);
  void RequestFactionCycle(int playerIndex, int direction);
  // With an active profile, its name becomes the online persona name.
  void RefreshProfileName();
  bool IsSaveSlotValid(int slot);
  bool DeleteSaveSlot(int slot);
  // Game start and saved games (halden_game_start.cpp). StartGame and LoadSavedGame are the
  // bodies of the game-start and load-game threads; they, LoadMission, CreateGame, SetUpGame,
  // ApplySavedGame and RestoreGame run on that thread while the main thread waits in state 8.
  // WriteSaveRecord and CanSaveGame run on the main thread.
  void StartGame();
  // Reads career mission `mission` into the session; a missing or broken file changes nothing.
  void LoadMission(int mission);
  // The map and the players of a mission file (a career mission's or the tutorial's) into the
  // session: the active profile's player in the first seat, computer players after it, each
  // with the file's faction. False, changing nothing, when the file is missing or broken.
  bool SeatMissionPlayers(const std::string& dataName);
  // The data name of the session's scenario: the career mission's file, the tutorial's, or "".
  std::string ScenarioDataName() const;
  // The game's end for its local human player (halden_career.cpp): in a career mission the
  // active profile records the mission as won (end type 1 or 3 and the player won) or as played,
  // never undoing a win; the front end is told the result for the return to the campaign. The
  // campaign's last mission ending with every mission won earns the campaign's achievement.
  // The game's end also deletes the saved game it was resumed from (DeleteResumedSave).
  void RecordLocalPlayerEnd(bool winner, int endType);
  void DeleteResumedSave(int endType);
  // Whether the running game was loaded from a saved game, which its end (other than Save and
  // quit) deletes.
  bool IsResumedGame() const { return m_resumedSlot >= 0; }
  // The campaign's missions among the data files, and whether the active profile has won the
  // last of them.
  int CareerMissions() const;
  bool IsCampaignComplete() const;
  // A fresh game for the session (the application owns it).
  void CreateGame(const CGameSession& settings);
  // Loads the session's map, cards and rules into the created game and seats the session's
  // players; a new game is also set up and started. False when the game's files cannot be
  // loaded or the board cannot be set up.
  bool SetUpGame(bool fromSave);
  void LoadSavedGame();
  // Reads the active profile's slot and rebuilds the session and the game from it: true when
  // the record was read and applied. On false no game is left.
  bool ApplySavedGame(int slot);
  // Reads and decodes the active profile's slot as it is stored, whether or not the slot is
  // marked as holding a game (IsSaveSlotValid says that): false without a profile, or when the
  // slot cannot be read or holds no record.
  bool ReadSaveRecord(int slot, CSaveRecord* record);
  // The slot reads as damaged: its file is damaged where it marks a saved game, or its record
  // was refused by the record checks or by a load.
  bool IsSaveSlotDamaged(int slot);
  // The load's check refused the record of the slot being loaded (`why` names the field): the
  // log says so, the slot reads as damaged and the saved games are kept aside.
  void RefuseSavedGame(const std::string& why);
  // The name a computer seat of the record plays under once loaded: its faction's name (the
  // alternative name in a Classic game outside the campaign); "" for an unknown faction.
  std::string SavedSeatName(const CSaveRecord& record, int seat) const;
  // Sets the game up from the session and restores the record into it; a record that does not
  // fit the board, the deck or the players is refused whole (false, no game left).
  bool RestoreGame(const CSaveRecord& record);
  // Stores the running game in the active profile's slot: true when the store wrote it. A game
  // beyond the record's capacities is not saved; the user is told.
  bool WriteSaveRecord(int slot);
  bool CanSaveGame();
  // The shared random sequence of a network game: the host's network game makes the seed when it
  // sends the game start; the game brackets each shared draw with RestoreRandomSeed and
  // SaveRandomSeed. Both brackets do nothing without an online session.
  void RestoreRandomSeed();
  void SaveRandomSeed();

  // Exit reasons (halden_exit.cpp). The pending reason, 0 for none.
  int GetLeaveReason() const { return GetExitReason(); }
  // The player confirmed leaving: the exit handler may finish.
  void RequestLeaveGame() override;
  // "continue_without_saving": the exit no longer waits for the failed profile save.
  void ContinueWithoutSaving() { m_profileSaveFailedShown = false; }
  // The network game's answers to the exit handler; null gives the offline answers back.
  // An invitation being accepted leaves the running game (exit reason kExitInvite); a game whose
  // invitation is given up before it is left goes on.
  void LeaveForInvitation();
  void SetExitNetwork(IExitNetwork* network) { m_exitNetwork = network ? network : &m_offlineNetwork; }
  // The network game as the session list and a new game see it; null gives the offline
  // answers back. A game built while the session is available plays over it.
  void SetSessionNetwork(ISessionServices* network) { m_sessionNetwork = network; }
  void SetGameNetwork(INetworkGame* network) { m_gameNetwork = network; }
  // Another machine's player is still in the running network game: a new host could carry it
  // on after this machine's leave.
  bool HasOtherMachineInPlay() const { return m_exitNetwork->CountOtherActivePlayers() > 0; }
  // The running network game goes on once this machine's player leaves it (false offline).
  bool PlaysOnWithoutThisMachine() const { return m_gameNetwork && m_gameNetwork->PlaysOnWithoutThisMachine(); }

  // ISessionServices (halden_session_network.cpp): the attached network game's answers.
  bool IsSessionAvailable() const override;
  bool IsHost() const override;
  bool IsClient() const override;
  void SetupLocalPlayers() override;
  void DetachNetPlayer(CSessionPlayerEntry& entry) override;
  void AddToLobbyDataInt(const char* key, int delta) override;
  void SendStatus(const CSessionPlayerEntry& entry) override;
  void SendRealFaction(const CSessionPlayerEntry& entry) override;
  void SendPlayerInfoTo(CSessionPlayerEntry& entry) override;
  void SendPlayerInfo(const CSessionPlayerEntry& entry, int faction) override;
  void SendPlayerValue(const CSessionPlayerEntry& entry, int value) override;
  void WriteSessionSettings(const std::string& text) override;
  void RefreshMenus() override;
  // A player who left in its own turn was taken over: the board's camera returns home.
  void ReturnBoardCameraHome() override;

  void SetNetworkSeed(uint32_t seed) { m_networkSeed = seed; }
  uint32_t GetNetworkSeed() const { return m_networkSeed; }
  // A test's input script seeded the random draws: the network games this machine hosts take
  // their seed from the draws alone, without the clock, so the script's play deals the same on
  // every run.
  void SetDealScripted() { m_dealScripted = true; }
  bool IsDealScripted() const { return m_dealScripted; }
  void SetSaveSlotToLoad(int slot) { m_saveSlotToLoad = slot; }
  void SetReturnScreen(int screen) { m_returnScreen = screen; }
  int GetReturnScreen() const { return m_returnScreen; }
  void SetAISkipping(bool skipping) { m_aiSkipping = skipping; }
  bool IsAISkipping() const { return m_aiSkipping; }
  void SetAISkipToggledThisTurn(bool toggled) { m_aiSkipToggled = toggled; }
  void SetReloadCampaign(bool reload) { m_reloadCampaign = reload; }
  void SetAttackSpeech(bool speech) { m_attackSpeech = speech; }
  bool IsAttackSpeech() const override { return m_attackSpeech; }
  void SetAirfieldPlacement(bool placing) { m_airfieldPlacement = placing; }
  bool IsAirfieldPlacement() const override { return m_airfieldPlacement; }
  void SetMayLeave(int which, bool may) { m_mayLeave[which & 1] = may; }
  bool GetMayLeave(int which) const { return m_mayLeave[which & 1]; }
  // The game-start and load-game threads report here.
  void SetGameStartFinished() { m_gameStartFinished.store(true); }
  uint32_t GetWaitStartTime() const { return m_waitStart.load(); }
  XK::CSound* GetSound() const override { return m_sound.get(); }
  void SetSound(std::unique_ptr<XK::CSound> sound);
  void SetInput(std::unique_ptr<XK::CInput> input);
  CGameConfigFile* GetConfig() const { return m_config.get(); }
  XK::CPlayerProfileManager& GetProfileManager() { return m_profiles; }
  const XK::CPlayerProfileManager& GetProfileManager() const { return m_profiles; }
  CPlayerSessionManager& GetSessionPlayers() { return m_sessionPlayers; }
  CGameSessionCallBack& GetGameSession() override { return m_gameSession; }
  // The controller that gave the last input (the control wrapper's active controller).
  int GetLastInputController() const;
  bool IsAISkipToggledThisTurn() const { return m_aiSkipToggled; }
  bool IsReloadCampaign() const { return m_reloadCampaign; }
  // Releases the loading image DrawLoadingScreen draws (main thread only: it draws there).
  void ReleaseLoadingImage();

  // ISessionServices: the voice rows, by engine network player id (app_voice.cpp).
  CNetVoiceState* FindVoiceState(int netPlayer) override;
  bool HasHeadset(int netPlayer) const override;
  bool IsVoiceEnabled(int netPlayer) const override;
  bool IsTalking(int netPlayer) const override;

  // Program-wide flags the online-service hooks set (the overlay's is read through
  // IApplication::IsOverlayActive).
  static void OnOverlayToggled();
  static void OnPersonaChanged(uint64_t userId, uint32_t changeFlags, uint64_t localUserId);
  static bool TakePersonaChanged();

protected:
  void LoadGameData() override;
  void FreezeWorld(bool freeze) override;
  bool IsOnlineSessionAvailable() const override;
  void PrepareProfiles() override;
  bool IsSaveStorageCorrupt() const override;
  void TellDamagedFiles() override;
  std::vector<XK::CPlayerProfileManager::DamagedFile> DamagedProfileFiles() const;
  void AcknowledgeSaveStorageCorrupt() override;
  void UpdateProfiles() override;
  bool IsGameEndHeldBack() override;
  // A computer player's think runs: the main loop gives it the processor.
  bool IsComputerThinking() override;

private:
  // A frame of the running game: its update, the graphics root's, the board drawn and the cursor.
  void PlayGameFrame();
  // Logs "GAME: player P turn state S" whenever the current player or its turn state changed
  // since the last frame, "GAME: player P is a local human" (a computer, a remote human) at
  // its first turn, "GAME: player P traded a card set" for each Classic set traded and
  // "GAME: player P claimed objective ID" for each objective won, so a game's course can be
  // read from the log. Each turn's start also logs what every player holds (TraceHoldings).
  void TraceTurn();
  // "GAME: player P holds C countries, T troops" for every player of the game.
  void TraceHoldings();
  int m_tracedPlayer = -1;
  float m_pacingScale = 1.0f;
  int m_tracedTurnState = -1;
  int m_tracedSetsTraded = 0;
  uint32_t m_tracedClaims = 0;  // a bit for each position of the active objective list won
  uint32_t m_tracedSeats = 0;   // a bit for each player index already named
  void InitialiseFileSystem();
  void StateWork(int state);
  // The clock and the main thread's render-lock wait when a game build starts; the log line
  // with both when it ends (main thread).
  void MarkGameBuildStart();
  void ReportGameBuild();
  void ApplyPendingDisplaySettings();
  void StartGameRoutine();
  // Before the game-start thread: every entry still without one gets its real faction.
  void PrepareSessionPlayers();
  void LoadSavedGameRoutine();
  // The game-start and load-game threads' common start: image loader, movie, in-game menus.
  void PrepareGameThread();
  void AddActiveProfilePlayer();
  void RebuildSessionPlayers(const CSaveRecord& record);
  // A data file's path through the data search paths (the name itself without a resolver).
  std::string ResolveDataFile(const std::string& name) const;
  // The worker could not build the game: the main thread returns to the menus with the message.
  void FailGameBuild(const char* message);
  void ReturnToMenusAfterFailedBuild();
  // Rebuilds the menus' scenes and screens when a game took them down (start screen, state 5),
  // then shows the failed build's message.
  void BringBackMenus();
  // The exit handler's parts.
  bool IsExitHeldBack(int reason) const;
  // An invitation's part in leaving the running game: the save question while it is open, the
  // game kept when the invitation is given up; `reason` becomes kExitSaveAndQuit once saved.
  // True when the game stays for now.
  bool KeepsGameForInvitation(int* reason);
  bool HandleExitReason(int reason, bool online, std::string* message);
  void FinishExit(int reason, const std::string& message);
  void ShowProfileSaveFailure();
  // Once per game, after its end: the profiles of its local humans are written with what the
  // end recorded (one not in use keeps it for this run only).
  void StoreGameRecord();
  void RunExitStep(const std::function<void(CHalden&, int)>& step, int reason);
  void EndRunningGame(int reason);
  bool MayLeave() const;
  // A network game lost to this machine (its connection gone, the others on without it), once
  // it is out of its session: `text` (none: no message) over the end screen, once, and the
  // game left when the player leaves that screen.
  bool LeaveLostGame(int reason, const char* text);
  // Resolves a required data file; an empty result is a fatal report naming it.
  std::string RequireDataFile(const char* name);
  // The data thread's loading steps: false when one failed (a fatal report) or a quit stopped
  // them before the next.
  bool LoadGameDataSteps();

  CHaldenHooks m_hooks;
  // The network game the hook made; it leaves its session as it goes.
  std::unique_ptr<CHaldenPart> m_network;
  int m_language = 0;
  std::unique_ptr<CGame> m_game;
  std::unique_ptr<CCursor> m_cursor;
  // Owned here and published to the menus; the session list reads the faction list and the
  // game session, so they are declared before it.
  XK::CPlayerProfileManager m_profiles;
  CFactionList m_factions;
  CGameSessionCallBack m_gameSession{*this};
  CPlayerSessionManager m_sessionPlayers{*this, m_gameSession, m_factions};
  uint32_t m_networkSeed = 0;
  bool m_dealScripted = false;
  std::unique_ptr<CHaldenGameServices> m_gameServices;
  CPlayerFactory m_playerFactory;
  IExitNetwork m_offlineNetwork;
  IExitNetwork* m_exitNetwork = &m_offlineNetwork;
  ISessionServices* m_sessionNetwork = nullptr;
  INetworkGame* m_gameNetwork = nullptr;
  bool m_savePromptAsked = false;
  bool m_leavingForInvitation = false;  // the pending kExitInvite is an invitation's
  bool m_gameRecordStored = false;
  bool m_boardReady = false;
  std::atomic<bool> m_gameBuildFailed{false};
  const char* m_gameBuildFailure = "";
  // The failed build's message, shown once the menus are back (null: none).
  const char* m_pendingFailure = nullptr;
  CMapList m_mapList;
  int m_saveSlotToLoad = 0;
  int m_resumedSlot = -1;  // the slot the current game was loaded from; -1 for a new game
  bool m_mayLeave[2] = {};
  bool m_profileSaveFailedShown = false;
  bool m_airfieldPlacement = false;
  int m_returnScreen = 0;
  std::atomic<bool> m_gameStartFinished{false};
  bool m_firstWaitPass = false;
  uint64_t m_buildLockWaitStartUs = 0;  // main thread only
  std::atomic<uint32_t> m_waitStart{0};
  xkImage* m_logo = nullptr;
  bool m_aiSkipping = false;
  bool m_aiSkipToggled = false;
  bool m_reloadCampaign = false;
  bool m_attackSpeech = false;
  std::unique_ptr<XK::CSound> m_sound;
  XK::OsIcon* m_windowIcon = nullptr;
  std::unique_ptr<IDisplayModeSource> m_displayModes; // outlives the settings that read it
  std::unique_ptr<CGameConfigFile> m_config;
};
