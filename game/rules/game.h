#pragma once
// CGame: the root of one running game. It owns the board, the card deck, the objective list,
// the reward pool, the rules and the players; it knows whose turn it is, which battle is being
// fought, how many rounds have passed and how the game ended. Everything that changes the game
// after its start arrives as a decision (SubmitDecision / ApplyDecision) and moves the players
// through the turn-state machine (AdvanceTurnState).
//
// Life: construct, Load, add players, SetUpNewGame (new games), StartGame, Update every frame,
// EndGame, destroy. The game draws nothing: it tells the board view, the menus and the sound
// what happened through the services it was given (game_services.h).
//
// Only CGameRevised is ever made; CGameClassic is its intermediate base (the "Classic" game
// type is handled inside CGameRevised). Main thread only.

#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/random/random.h"
#include "game/rules/board.h"
#include "game/rules/board_owner.h"
#include "game/rules/card_deck.h"
#include "game/rules/career_mission.h"
#include "game/rules/game_services.h"
#include "game/rules/game_session.h"
#include "game/rules/game_objectives.h"
#include "game/rules/turn_state.h"
#include "game/state/exit_reason.h"

class CGame_Decision;
class CGame_DecisionAttack;
class CGame_RulesRevised;
class CInGamePlayer;
class ISeatProfile;
struct CGameDataError;

enum EGameState { GAMESTATE_NONE = 0, GAMESTATE_OPENING_ANIMATIONS = 1, GAMESTATE_SETTING_UP_BOARD = 2, GAMESTATE_PLAYING = 3, GAMESTATE_ENDED = 4 };

// Validation results of decisions (0 allowed).
enum EDecisionResult {
  RESULT_OK = 0,
  RESULT_NOT_VALIDATED = 1,
  RESULT_SOURCE_HAS_ONE_TROOP = 7,
  RESULT_SOURCE_TOO_FEW = 8,
  RESULT_SAME_OWNER = 9,
  RESULT_DIFFERENT_OWNERS = 10,
  RESULT_NOT_LINKED = 11,
  RESULT_NO_ROUTE = 12,
  RESULT_CARDS_WORTHLESS = 13,
  RESULT_PLACEMENT_NOT_ALLOWED = 14,
};

// Makes the in-game players of the kinds that live above the rules (local human, computer).
class IPlayerFactory {
public:
  virtual ~IPlayerFactory() = default;
  virtual CInGamePlayer* CreateLocalHuman(CSessionPlayer* session, CGame* game) = 0;
  virtual CInGamePlayer* CreateLocalAI(CSessionPlayer* session, CGame* game) = 0;
};

// Rule values and files a game is loaded with.
struct CGameLoadSettings {
  std::string mapFile;
  std::string continentFile;
  std::string cardFile;
  // Starting troops of each player in games of 1 to 6 players.
  int ruleValues[6] = {30, 30, 30, 30, 30, 30};
  std::string objectivesFile;
  std::string objectiveSetFile;
  // The scenario of a career mission or the tutorial (its mission file, resolved); unused in
  // other games.
  std::string scenarioFile;
  // How the computer players play (the mission file's level; as usual elsewhere).
  int computerLevel = COMPUTER_LEVEL_NORMAL;
};

class CGame : public IBoardOwner {
public:
  CGame(const CGameServices& services, CGameSession* session);
  ~CGame() override;
  CGame(const CGame&) = delete;
  CGame& operator=(const CGame&) = delete;

  // --- lifecycle
  // 0, or the error code of the first file that cannot be loaded (described in `error` when given).
  virtual int Load(const CGameLoadSettings& settings, CGameDataError* error = nullptr) = 0;
  virtual void Reset();
  virtual bool StartGame(CInGamePlayer* firstPlayer, bool resuming, bool restoring);
  // 0, or an error code when the board cannot be set up (too few free countries for cities).
  virtual int SetUpNewGame(bool randomCities) = 0;
  virtual int PrepareBoard(bool randomCities) = 0;
  void EndGame(int endType, int unused = 0);

  // --- the record of a game's end for each local human's profile (game_record.cpp)
  // The tutorial is a lesson, not a game against anyone: it leaves no result in the record.
  // Whether leaving the game now (by the menu, the quit control or the window closed) counts
  // as a game lost for a local human's profile, as its leave question says.
  bool LeaveCountsAsLost() const;
  // A local human's part of the game's end: play time, the front end's news, the campaign
  // check and the player's result (a game saved and quit records its play time only; the
  // tutorial none of them).
  void RecordLocalPlayerEnd(CInGamePlayer& player, int endType);
  // The fifth career mission won with the four before it: the achievement of the campaign's
  // first five missions.
  void CheckCampaignAchievement();
  // The map played or won, and the online counters, for a local human.
  void RecordPlayerResult(CInGamePlayer& player);
  // Once per game: the war-record scores of every local human go to the leaderboards.
  void RecordEndOfGameStatistics();
  // Games played, won and lost, by the exit reason.
  void RecordGameResults(int exitReason);
  // The profile of the application's current player.
  ISeatProfile* GetViewingProfile() const;
  bool AreStatisticsRecorded() const { return m_statisticsRecorded; }
  virtual void AddPlayer(CInGamePlayer* player);
  virtual CInGamePlayer* GetCurrentPlayer() const = 0;
  virtual void AdvanceTurnState(CInGamePlayer* player) = 0;
  // The board view has ended its special zoom (every machine shows one by itself and ends it by
  // itself): a player still in SPECIAL_ZOOM goes back to the step the zoom interrupted, with no
  // decision sent, and the view chooses what follows (a mine step with nothing left to show
  // moves on).
  void ReturnFromSpecialZoom(CInGamePlayer* player);
  virtual void Update(float frameSeconds) = 0;
  virtual bool SubmitDecision(CGame_Decision*) { return false; }
  virtual bool ApplyDecision(CGame_Decision*) { return false; }
  virtual void BeginSetup(bool /*restoring*/) {}
  virtual void EndTurn() {}
  virtual void AdvanceToNextPlayer() {}

  // Adds a player for a session seat by its type (the Add...Player below); returns it (owned by
  // the game). A factory given here makes the local players from then on.
  CInGamePlayer* AddSessionPlayer(CSessionPlayer* session, IPlayerFactory* factory);
  // The maker of the local human and computer players, which live above the rules.
  void SetPlayerFactory(IPlayerFactory* factory) { m_playerFactory = factory; }
  // Each makes the in-game player of its kind for the seat and adds it. Without a factory the
  // local kinds are plain players, as remote seats are.
  CInGamePlayer* AddLocalHumanPlayer(CSessionPlayer* session);
  CInGamePlayer* AddRemoteHumanPlayer(CSessionPlayer* session);
  CInGamePlayer* AddLocalAIPlayer(CSessionPlayer* session);
  CInGamePlayer* AddRemoteAIPlayer(CSessionPlayer* session);

  // --- queries
  CBoard& GetBoard() { return m_board; }
  const CBoard& GetBoard() const { return m_board; }
  CCardDeck& GetDeck() { return m_deck; }
  CGameObjectives& GetObjectiveList() { return m_objectives; }
  const CGameObjectives& GetObjectiveList() const { return m_objectives; }
  CRewardPool& GetRewardPool() { return m_rewards; }
  CGame_RulesRevised& GetRules() { return *m_rules; }
  CGameSession* GetSession() const { return m_session; }
  const CGameServices& GetServices() const { return m_services; }
  IBoardView& GetBoardViewService() const { return *m_services.boardView; }
  const std::vector<CInGamePlayer*>& GetPlayers() const { return m_players; }
  int GetRulesVariant() const { return m_rulesVariant; }
  int GetGameState() const { return m_gameState; }
  int GetEndType() const { return m_endType; }
  bool HasStarted() const { return m_gameState != GAMESTATE_NONE && m_gameState != GAMESTATE_OPENING_ANIMATIONS; }
  bool IsInPlay() const { return m_endType == 0 && (m_gameState == GAMESTATE_SETTING_UP_BOARD || m_gameState == GAMESTATE_PLAYING); }
  bool IsFinished() const { return m_endType != 0; }
  // Asked by the application before it leaves the game; a game holds nothing back.
  bool IsReadyToLeave() const { return true; }
  bool IsClassic() const { return m_session->gameType == GAMETYPE_CLASSIC; }
  bool IsCareerMission() const { return m_session->careerMission != -1; }
  bool IsTutorial() const { return m_session->tutorial; }
  // Career missions and the tutorial start on an authored board with the first seat to move.
  bool PlaysScenario() const { return IsCareerMission() || IsTutorial(); }
  // How this game's computer players play (CGameLoadSettings::computerLevel).
  int GetComputerLevel() const { return m_computerLevel; }
  bool IsNetworkGame() const { return m_networkGame; }
  bool IsNetworkClient() const { return m_services.network && m_services.network->IsClient(); }
  bool IsNetworkHost() const { return m_services.network && m_services.network->IsHost(); }
  bool IsRollAll() const { return m_rollAll; }
  void SetRollAll(bool on) { m_rollAll = on; }
  void CopyRollAllOption() { m_rollAll = (m_session->options & CGameSession::OPTION_ROLL_ALL) != 0; }
  bool IsHotSeat() const { return m_hotSeat; }
  void SetHotSeat(bool on) { m_hotSeat = on; }
  CGame_DecisionAttack* GetCurrentAttack() const { return m_currentAttack; }
  CInGamePlayer* GetWinner() const { return m_winner; }
  CInGamePlayer* GetFirstPlayer() const { return m_firstPlayer; }
  int GetRoundNumber() const { return m_roundsCompleted; }
  int GetRoundsCounted() const { return m_roundsCompletedInPlay; }
  int GetFinishedPlayerCount() const { return m_finishedPlayers; }
  int GetQueuedDecisionCount() const { return static_cast<int>(m_clientQueue.size()); }
  // The Classic sets traded in the game stay within 0..kMaxClassicSetsTraded: beyond it a set
  // would be worth more troops than a country can hold, and the count stops growing there.
  static constexpr int kMaxClassicSetsTraded = (CCountry::kMaxTroops + 10) / 5;
  int GetClassicSetsTraded() const { return m_classicSetsTraded; }
  void CountClassicSetTraded() { m_classicSetsTraded = std::min(m_classicSetsTraded + 1, kMaxClassicSetsTraded); }
  void SetClassicSetsTraded(int sets) { m_classicSetsTraded = std::clamp(sets, 0, kMaxClassicSetsTraded); }
  bool IsRestored() const { return m_restored; }
  void SetRestored(bool on) { m_restored = on; }
  bool CanEndGameNow() const { return m_canEndGameNow; }
  void SetCanEndGameNow(bool on) { m_canEndGameNow = on; }
  float GetGameTime() const { return m_gameTime; }
  // Moves the game clock on without a game step: the clock runs on while the application shows
  // the game's end.
  void AdvanceClock(float seconds) { m_gameTime += seconds; }
  // The game time at which the game ended (0 while it runs).
  float GetEndTime() const { return m_endTime; }
  float GetHandOverDelay() const { return m_handOverDelay; }
  CInGamePlayer* GetPlayerByIndex(int index) const;
  CInGamePlayer* FindPlayerByNetworkId(int id) const;
  CInGamePlayer* FindLocalHumanPlayer() const;
  // The player every other player ranks below (CInGamePlayer::RanksBelow); none while two
  // share the lead.
  CInGamePlayer* FindLeader() const;
  int CountLocalHumanPlayers() const;
  int GetStandingPosition(const CInGamePlayer* player) const;
  int GetTurnOrderPosition(const CInGamePlayer* player) const;
  void AssignSeatNumbers();
  // The seconds played, on the application's clock, which runs on through pauses, slow frames
  // and the end screen: 0 before the game has started; from its start to its end once it has
  // ended; to now while it runs.
  float GetElapsedTime() const;
  // The speed multiplier (0.2 while computer turns are skipped in a local game).
  float GetTurnDelayScale() const;
  // The battle's dice are not thrown on the board: the viewing profile asks so, or the
  // session's set-up turned battle animations off.
  bool ShouldSkipAttackAnimation() const;
  // The HUD reads whether the current player's board id changed; the next update clears the
  // flag it has read.
  bool AcknowledgeHumanFactionChange();
  const std::vector<CInGamePlayer*>& GetStandings() const { return m_standings; }
  // How the game stands for the current player (for the music): 1 losing, 2 even, 3 winning.
  int GetTensionLevel() const;
  // The "commander_anim" id the HUD starts for a commander view (0 current, 1 attack, 2 defence):
  // the winner's happy shock on the game-over screen (views 0 and 1), else the current attack's
  // animation of the attacker (views 0 and 1) or the defender (view 2), else the default.
  int GetCommanderAnimation(int view);
  // The first active objective with that id, passing over achieved ones when asked; null if none.
  CGame_Objective* FindObjective(int id, bool skipAchieved) const;

  // --- cards
  // A Classic set's worth after `extra` more sets; never above what a country can hold.
  int GetCardSetValue(int extra) const;
  void DealCards(CInGamePlayer* player, int count);
  bool IsClassicSet(int a, int b, int c);

  // --- player bookkeeping
  void AssignFinishingPlace(CInGamePlayer* player);
  void PlayerDefeated(CInGamePlayer* player);
  void ReplacePlayer(CInGamePlayer* oldPlayer, CInGamePlayer* newPlayer);
  void SetWinner(CInGamePlayer* winner);
  CCountryRef ChooseRandomPlacementCountry(const CInGamePlayer* player) const;
  void SetExitReason(int reason);
  void ViewFirstLocalHuman();
  void UpdateViewingPlayer();
  int RollForFirstPlayer();
  void RefreshMenus() const;

  // --- decisions
  int ValidateDecision(CGame_Decision* decision);
  int StartAttack(CInGamePlayer* player, const CCountryRef& from, const CCountryRef& to, int mode);
  // The host gives every attack it applies, its own players' and every client's, a dice seed of
  // its own (clients take it from the host's copy), so no machine but the host knows a battle's
  // dice before they are rolled. An attack that carries a seed keeps it. The seed is drawn from
  // the host's own state (m_attackSeeds), never from the game's, which every machine must draw
  // from alike.
  void SeedAttack(CGame_DecisionAttack& attack);
  void SetCurrentAttack(CGame_DecisionAttack* attack);
  void CancelCurrentAttack();
  void EndCurrentAttack();
  void SelectAttackingTroops(int count);
  void ConfirmQueuedDecision(const CGame_Decision* received);
  // Releases every queued decision: the host will send none of them back.
  void AbandonQueuedDecisions();
  // Submits every queued decision again (after a host migration). On the new host each one is
  // checked as a remote one first: the decisions it caught up with may have moved the turn on, and
  // the first that no longer fits is dropped with the rest behind it (their players act again).
  void ResubmitQueuedDecisions();

  // A decision message from the network (header bytes 0-3, issuer id, kind, confirming member,
  // reserved, payload). On the host it is applied only when the sender owns the issuing player
  // and the decision fits the turn (CheckRemoteDecision); a client takes messages from the host
  // only, with values in range (CheckDecisionValues). Returns 0 when applied, else a reason code
  // (logged; a refused message changes nothing). A message of kind 0 (kRefusedDecisionKind) from
  // the host that names this client as origin is the host's refusal of one of its decisions:
  // the client abandons its queue, so its players act again, and applies nothing.
  //
  // The host numbers every decision it applies in byte 7 of its message (kRelayStamps numbers,
  // 1 to 255 round and round; 0: not numbered) and every machine keeps the last kRelayHistory
  // messages of that run. A client skips a number it has had (a copy, without a refusal); a
  // later number than the next one moves its count on to it (decisions the host sent before this
  // game was there to take them). A numbered message to the
  // host is a catch-up copy after a host migration: taken only from a member the network game
  // waits on (INetworkGame::TakesCatchUpFrom), applied when it is the host's next number, with
  // the old host's values (an attack's seed), and checked as any remote decision but for its
  // owner; the host has every earlier number already, and a later one cannot come before it.
  int ReceiveDecisionMessage(int senderMember, const uint8_t* message, size_t size);
  static constexpr uint8_t kRefusedDecisionKind = 0;
  // Kind of the message that ends a catch-up after a host migration: from a client, "my copies
  // are sent"; from the new host, "every machine is caught up" (the client then submits its
  // unconfirmed decisions again).
  static constexpr uint8_t kCaughtUpDecisionKind = 255;
  static constexpr size_t kRelayHistory = 64;
  static constexpr uint32_t kRelayStamps = 255;
  // The number in byte 7 of the nth decision of the host's run (n from 1).
  static uint8_t RelayStamp(uint32_t n) { return static_cast<uint8_t>((n - 1) % kRelayStamps + 1); }
  // Decisions of the host's run applied here, and the last messages of that run.
  uint32_t GetRelayCount() const { return m_relayCount; }
  const std::deque<std::vector<uint8_t>>& GetRelayHistory() const { return m_relayHistory; }
  // A decision read now takes the values only the host makes (a client's read, or the new host's
  // read of a catch-up copy).
  bool TakesHostValues() const { return IsNetworkClient() || m_readingCatchUp; }
  // The ranges of a received decision's values (dice counts, troops, countries, objective and
  // card), which a client checks of the host's messages too: 0 or a reason code.
  int CheckDecisionValues(const CGame_Decision& decision) const;
  // The checks the host makes of a decision from another machine (its values, then whose turn
  // and state it fits, then the rules' validation): 0 or a reason code.
  int CheckRemoteDecision(int senderMember, CGame_Decision* decision);
  // Builds the message that carries a decision.
  std::vector<uint8_t> BuildDecisionMessage(const CGame_Decision& decision) const;

  // --- IBoardOwner
  bool IsClassicGame() const override { return IsClassic(); }
  bool IsSettingUpBoard() const override { return m_gameState == GAMESTATE_SETTING_UP_BOARD; }
  bool RecordPlayerCapital(int player, CCountryRef capital) override;
  void OnCountryThawed(CCountryRef country) override { m_services.boardView->ThawCountry(country); }
  CGFX_Board* GetBoardView() override { return nullptr; }

  // Observers of every applied decision (the headless runner's log, replays, tests).
  class IDecisionObserver {
  public:
    virtual ~IDecisionObserver() = default;
    // depth is 0 for a decision applied from outside the game, 1 and more for one that applying
    // another decision led to (the defender's dice, a card award, ...).
    virtual void OnDecisionApplied(const CGame_Decision& decision, int depth) = 0;
  };
  void SetDecisionObserver(IDecisionObserver* observer) { m_observer = observer; }

protected:
  IGameApplication& App() const { return *m_services.application; }
  // Counts a decision of the host's run and keeps its message (the last kRelayHistory).
  void RememberRelayed(const uint8_t* message, size_t size);
  // Each frame in play: a new board id of the current player raises the faction-changed flag
  // and refreshes the menus; a flag the HUD has read is cleared.
  void NoteCurrentBoardId();

  CGameServices m_services;
  int m_rulesVariant = 0;
  std::unique_ptr<CGame_RulesRevised> m_rules;
  CBoard m_board;
  CCardDeck m_deck;
  CGameObjectives m_objectives;
  CRewardPool m_rewards;
  CGame_DecisionAttack* m_currentAttack = nullptr;
  CInGamePlayer* m_winner = nullptr;
  int m_gameState = GAMESTATE_OPENING_ANIMATIONS;
  int m_endType = 0;
  bool m_networkGame = false;
  bool m_rollAll = false;
  // The host's draws for attack seeds (SeedAttack), seeded from the clock at first use.
  XK::RandomState m_attackSeeds{};
  bool m_attackSeedsReady = false;
  bool m_hotSeat = false;
  int m_computerLevel = COMPUTER_LEVEL_NORMAL;
  std::vector<CInGamePlayer*> m_players;
  std::vector<CInGamePlayer*> m_standings;
  size_t m_current = 0;
  CInGamePlayer* m_firstPlayer = nullptr;
  CInGamePlayer* m_lastAdded = nullptr;
  float m_gameTime = 0.0f;
  float m_endTime = 0.0f;
  // The application's milliseconds at the game's start and end, for the time played.
  int32_t m_startMs = 0;
  int32_t m_endMs = 0;
  int m_pendingDefeat = -1;
  int m_boardId = -1;
  bool m_boardIdChanged = false;
  bool m_boardIdChangeSeen = false;
  int m_finishedPlayers = 0;
  CGameSession* m_session;
  std::deque<CGame_Decision*> m_clientQueue;
  uint32_t m_relayCount = 0;
  std::deque<std::vector<uint8_t>> m_relayHistory;
  bool m_readingCatchUp = false;
  bool m_firstTurnPending = false;
  int m_roundsCompleted = 0;
  int m_roundsCompletedInPlay = 0;
  int m_classicSetsTraded = 0;
  bool m_restored = false;
  bool m_canEndGameNow = false;
  bool m_statisticsRecorded = false;
  float m_turnStartTime = 0.0f;
  float m_handOverDelay = -1.0f;
  IDecisionObserver* m_observer = nullptr;
  int m_applyDepth = 0;
  IPlayerFactory* m_playerFactory = nullptr;

  // Do-nothing services that stand in for any the caller did not give.
  IMenuService m_nullMenus;
  IGameSound m_nullSound;
  IBoardView m_nullBoardView;
  CLocalGameApplication m_localApplication;
};

class CGameClassic : public CGame {
public:
  using CGame::CGame;
  void Reset() override;
  void AddPlayer(CInGamePlayer* player) override;
  CInGamePlayer* GetCurrentPlayer() const override;
  void AdvanceTurnState(CInGamePlayer*) override {}
  void Update(float frameSeconds) override;

protected:
  void UpdateTurnHandOver(float frameSeconds);
};

class CGameRevised : public CGameClassic {
public:
  CGameRevised(const CGameServices& services, CGameSession* session);
  ~CGameRevised() override;

  int Load(const CGameLoadSettings& settings, CGameDataError* error = nullptr) override;
  bool StartGame(CInGamePlayer* firstPlayer, bool resuming, bool restoring) override;
  int SetUpNewGame(bool randomCities) override;
  int PrepareBoard(bool randomCities) override;
  void AdvanceTurnState(CInGamePlayer* player) override;
  bool SubmitDecision(CGame_Decision* decision) override;
  bool ApplyDecision(CGame_Decision* decision) override;
  void BeginSetup(bool restoring) override;
  void EndTurn() override;
  void AdvanceToNextPlayer() override;

  void BeginPlayerTurn(CInGamePlayer* player);
  void BeginTurn(bool restoring);
  void UpdateSetupComplete();
  void SetCurrentPlayer(CInGamePlayer* player);
  bool HandHasClassicSet(const CInGamePlayer* player) const;
  bool CanTradeClassic(const CInGamePlayer* player) const;
  void AnnounceContinentCapture(const CCountryRef& country);
  void AnnounceFeatureCapture(CInGamePlayer* player, const CGame_DecisionAttack* attack, const CCountryRef& country);
  bool IsObjectiveCompletedBy(const CInGamePlayer* player, int kind) const;
  // Checks the player's objectives and moves it to `state`, by way of the objective
  // announcement (which returns to `state`) when one is pending.
  void CheckObjectivesThenEnter(CInGamePlayer* player, int state);

  // Shared random steps of the set-up (each between RestoreRandomSeed and SaveRandomSeed).
  // The active objectives and their rewards, leaving out those a player already meets.
  void DealObjectives();
  // 0, or an error code when the map has too few free countries for the cities.
  int PlaceRandomCities();
  // Deals every empty country out, a troop each, special countries first and checked against
  // an unbalanced start.
  void DistributeCountries();
  // DistributeCountries, then every player places its remaining starting troops.
  void DistributeBoard();
  bool IsSpecialCountry(const CCountry& country) const;
  bool WouldUnbalanceDistribution(const CCountryRef& country, CInGamePlayer* player);
  void DealStartingCards();

private:
  // The players' share of a set-up: starting troops, or nothing when a career mission's
  // scenario has filled the board (its players start populated, capitals placed).
  void GiveStartingTroops();

  std::string m_scenarioFile;
  bool PassesFreezeTest(const CInGamePlayer* player) const;
  void FinishAttack(CGame_Decision* decision);
  void PlayPlacementSound(const CInGamePlayer* issuer);
  int NextSeat(size_t from) const;

  bool m_resuming = false;
  int m_placementCount = 0;
  // Placement sounds play into these in turn; the oldest is stopped to make room.
  GameSoundHandle m_placementSounds[3] = {};
};
