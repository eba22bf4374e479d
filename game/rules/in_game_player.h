#pragma once
// CInGamePlayer: one seat of a running game. It carries the seat's game data, its hand, its
// objectives, its turn state and the one decision it is building (the pending decision), and it
// is the only road by which a seat's actions reach the game: every action is a decision it
// builds and hands to CGame::SubmitDecision. A plain CInGamePlayer is a remote seat whose
// decisions arrive from the network; the local human player (game/players) and the computer
// player derive from it. The game owns its players. Main thread only.
//
// The rules and the turn-state machine call this class directly, so it lives with them; the
// player kinds that add behaviour live in game/players and are made through IPlayerFactory.

#include <cstdint>
#include <string>
#include <vector>

#include "game/rules/country_ref.h"
#include "game/rules/player_game_data.h"

class CBoard;
class CCard;
class CGame;
class CGame_Decision;
class CGame_DecisionAttack;
class CGame_DecisionCaptureTerritory;
class CGame_DecisionFreezeTerritory;
class CGame_DecisionMove;
class CGame_DecisionPlaceAirfield;
class CGame_DecisionReinforce;
class CGame_DecisionTradeCardsClassic;
struct CSessionPlayer;
class ISeatProfile;

class CInGamePlayer : public CPlayerGameData {
public:
  CInGamePlayer(CSessionPlayer* session, CGame* game);
  virtual ~CInGamePlayer();
  CInGamePlayer(const CInGamePlayer&) = delete;
  CInGamePlayer& operator=(const CInGamePlayer&) = delete;

  // --- virtual operations
  virtual void Update();
  virtual void RefreshBrain() {}
  virtual void StartTurn(int reserved, bool keepTurnStartTroops);
  virtual void EndTurn();
  virtual void SetTurnState(int state);
  // The integer the seat keeps with its name (CSessionPlayer::GetNameValue); -1 without a seat.
  // No rule reads it: the application's log names it with each player's first turn.
  virtual int GetSessionPlayerValue() const;
  virtual void OnNotification() {}
  virtual void OnObjectiveEarned() {}
  virtual void ShowStartHud(int /*playerIndex*/) {}
  virtual void ShowCurrentObjectiveDialog() {}
  virtual void ShowMoveDialog() {}
  virtual void LockBoardInput() {}
  virtual void RequestFrontEndDialog(bool flag);

  // --- accessors
  CGame* GetGame() const { return m_game; }
  CSessionPlayer* GetSessionPlayer() const { return m_session; }
  void DetachSession() { m_session = nullptr; }
  // Clears the seat's link to its engine network player.
  void DetachNetPlayer();
  // The game's reset clears every player's turn flags; a player keeps none beyond its turn state.
  void ClearTurnFlags() {}
  CGame_DecisionAttack* GetCurrentAttack() const;
  int GetTurnState() const { return m_turnState; }
  int GetStateAfterZoom() const { return m_stateAfterZoom; }
  void SetStateAfterZoom(int state) { m_stateAfterZoom = static_cast<uint8_t>(state); }
  int GetStateAfterObjectiveAnim() const { return m_stateAfterObjectiveAnim; }
  void SetReturnTurnState(int state) { m_stateAfterObjectiveAnim = static_cast<uint8_t>(state); }
  int GetFinishingPlace() const { return m_finishingPlace; }
  void SetFinishingPlace(int place) { m_finishingPlace = place; }
  int GetRank() const { return m_rank; }
  void SetRank(int rank) { m_rank = rank; }
  const CCountryRef& GetSelectedCountry() const { return m_selectedCountry; }
  bool HasSelectedCountry() const { return m_selectedCountry.IsValid(); }
  const std::string& GetName() const { return m_name; }
  CCountryRef& GetCapital() { return m_capital; }
  const CCountryRef& GetLastMoveFrom() const { return m_lastMoveFrom; }
  const CCountryRef& GetLastMoveTo() const { return m_lastMoveTo; }
  void SetLastMove(const CCountryRef& from, const CCountryRef& to) {
    m_lastMoveFrom = from;
    m_lastMoveTo = to;
  }
  bool IsCurrentPlayer() const { return m_isCurrentPlayer; }
  bool IsTooSlow() const { return m_finished; }
  bool HasEarnedStar() const { return m_starEarned != 0; }
  bool IsAnnouncementPending() const { return m_announcementPending; }
  void SetAnnouncementPending(bool on) { m_announcementPending = on; }
  bool HasConqueredThisTurn() const { return m_conqueredThisTurn; }
  void SetConqueredThisTurn(bool on) { m_conqueredThisTurn = on; }
  bool IsStarAwardDeferred() const { return m_starAwardDeferred; }
  void SetStarAwardDeferred(bool on) { m_starAwardDeferred = on; }
  int GetTroopsToMoveIn() const { return m_troopsToMoveIn; }
  bool HasTradedCards() const { return m_cardsTraded; }
  void SetCardsTraded(bool on) { m_cardsTraded = on; }
  uint16_t GetSpecialResults() const { return m_battleCounters[0]; }
  uint16_t GetConquests() const { return m_battleCounters[1]; }
  uint16_t GetTroopsDestroyed() const { return m_battleCounters[2]; }
  void AddSpecialResult() { ++m_battleCounters[0]; }
  void AddConquest() { ++m_battleCounters[1]; }
  int32_t GetLastActionTime() const { return m_lastActionTime; }
  bool HasTimedOutThisTurn() const { return m_timedOutThisTurn; }
  int GetTimeOuts() const { return m_timeOuts; }

  // --- the seat (none without a session player)
  int GetPlayerType() const;
  bool IsHuman() const;
  bool IsLocal() const;
  bool IsLocalHuman() const;
  bool IsAI() const;
  bool IsDroppedSeat() const { return IsPassive() && IsAI(); }
  int GetNetworkId() const;
  int GetControllerIndex() const;
  // The profile of a local human seat; null for every other seat.
  ISeatProfile* GetSessionProfile() const;
  // The seat's profile had the first achievement when the player was made.
  bool HasProfileFlag() const { return m_profileFlag; }

  // --- a local human's war record and vibration (nothing for any other seat)
  // n troops of this player were destroyed.
  void RecordTroopsDestroyed(int troops);
  // This player destroyed n enemy troops: the war record counts them under the army it plays
  // (the one its play time is counted under), so the favourite army's row reads what it defeated.
  void RecordLosses(int troops);
  // A triple six: one more super-overkill, the achievement once they pass 9.
  void CheckBattleAchievement();
  // Maps are 1-based.
  void RecordMapPlayed(int map);
  void RecordMapWon(int map);
  void PlayRumble(int count);
  void PlayShortRumble();
  void PlayBattleRumble();
  void PlayBattleRumbleAlt();

  // --- the pending decision (the player holds one reference)
  CGame_Decision* GetCurrentDecision() const { return m_pending; }
  // Installs a decision made elsewhere; the caller's reference passes to the player.
  void SetPendingDecision(CGame_Decision* decision);
  void ReleasePendingDecision() { SetPendingDecision(nullptr); }
  // Hands the pending decision, with the player's reference, to CGame::SubmitDecision
  // (ApplyPendingDecision: to CGame::ApplyDecision). Returns the game's result; false when none.
  bool SubmitPendingDecision();
  bool ApplyPendingDecision();
  CGame_Decision* GetPendingOfKind(int kind) const;
  CGame_DecisionReinforce* GetPendingReinforce() const;
  CGame_DecisionMove* GetPendingMove() const;
  CGame_DecisionPlaceAirfield* GetPendingAirfield() const;
  CGame_DecisionCaptureTerritory* GetPendingCapture() const;
  CGame_DecisionFreezeTerritory* GetPendingFreeze() const;
  // Each sets the country of the pending decision of its kind; nothing when none is pending.
  void SetPendingAirfieldCountry(const CCountryRef& country);
  void SetPendingFreezeCountry(const CCountryRef& country);
  void SetPendingCaptureCountry(const CCountryRef& country);
  // Writes the choice into the pending objective choice; nothing when none is pending.
  void ChooseObjective(int objective, bool accepted);
  // A move is pending and its source is set.
  bool HasMoveSource() const;

  void BeginChooseObjective();
  void BeginFreezeTerritory();
  void BeginCaptureTerritory();
  void BeginPlaceAirfield();
  CGame_DecisionMove* BeginMove();
  void BeginClassicTrade();
  void BeginTrade();
  void BeginDefendMaximum();
  void SubmitDefenders(int dice);
  void SubmitAttackers(int dice, bool attackAll);
  void SubmitAdvanceTurnState();
  void SubmitEruptVolcano(bool erupt);
  void SubmitFloodContinent(bool flood);
  void SubmitFinishBattle();
  void SubmitFinishAttackCompletely();

  // --- board selection
  bool SelectOwnCountry(int continent, int country);
  void ClearCountrySelection();
  int StartAttack(int continent, int country, int mode);
  bool IsSameAsLastMove(const CCountryRef& from, const CCountryRef& to) const {
    return from == m_lastMoveFrom && to == m_lastMoveTo;
  }

  // --- objectives (indices into the game's active objective list)
  void CheckObjectives();
  void AddAvailableObjective(int objective);
  int GetAvailableObjective(int n) const;
  int GetClaimedObjective(int n) const;
  const std::vector<int>& GetAvailableObjectives() const { return m_availableObjectives; }
  void ClearAvailableObjectives() { m_availableObjectives.clear(); }
  void ClaimObjective(int objective);
  int GetScore() const;
  bool RanksBelow(const CInGamePlayer& other) const;
  bool RanksBelowWithTieBreak(const CInGamePlayer& other) const;
  void UpdateRank();
  void SetFinished();

  // --- cards and rewards
  void CopyHand(std::vector<const CCard*>& out) const { out = m_hand; }
  const std::vector<const CCard*>& GetHand() const { return m_hand; }
  int GetHandSize() const { return static_cast<int>(m_hand.size()); }
  void AddCard(const CCard* card);
  const CCard* TakeFirstCard();
  void RemoveCards(const std::vector<const CCard*>& cards);
  int CountStars() const;
  int CountOneStarCards() const;
  int CountTwoStarCards() const;
  // The stars one trade takes from the hand: the largest total its one- and two-star cards make
  // up to the star table's end, 0 when that is below the table's first row (no trade can happen).
  int CountTradeableStars() const;
  void SetTradeSelection(const std::vector<const CCard*>& cards);
  void ClearTradeSelection();
  int GetTradeSelection(int n) const { return m_tradeSelection[n]; }
  void PlaceCardBonusTroops(const std::vector<const CCard*>& cards);
  bool HasAttackBonusDie(const CCountryRef& country, bool* outTargetZone) const;
  bool HasDefenceBonusDie(const CCountryRef& country, bool* outTargetZone) const;
  void AwardStarIfDue(bool afterObjective);
  void DrawStarCard();

  // --- turn
  void TakeTurnSnapshot(const CBoard& board);
  void CollectMineDeposits();
  void AddReinforcements(int n);
  void CountAttack(bool conquered);
  void SetStarEarned(bool earned);
  void ResetActionTimer();
  void StampActionTime();
  // The clock stood still for `ms`: the last action time moves on by as much, so the time left
  // is what it was (the local human's clock while the game holds the player).
  void PostponeActionTime(int32_t ms) { m_lastActionTime += ms; }
  void MarkTimedOut();
  void ResetTimeOuts() { m_timeOuts = 0; }

  // --- board highlights
  void QueueCountryHighlight(const CCountryRef& country);
  void QueueLongCountryHighlight(const CCountryRef& country);
  // A placement made where the player cannot follow it live (a computer's, or the set-up's):
  // the placed country, lit for the long spell.
  void HighlightMoveSource(const CGame_DecisionReinforce& move);
  // Switches every queued highlight off at once (the deadline passed, or the turn ended).
  void SwitchOffHighlights();

  // Copies another player's game data and turn fields (a seat handed over to the computer).
  void CopyFrom(const CInGamePlayer& other);

protected:
  CSessionPlayer* m_session;
  CGame* m_game;

private:
  void Queue(std::vector<CCountryRef>& queue, const CCountryRef& country, float seconds);
  // Makes the decision the pending one and submits it.
  void Submit(CGame_Decision* decision);
  // A target zone while the player holds three barracks, else the reward of that kind.
  bool HasBonusDie(const CCountryRef& country, int rewardKind, bool* outTargetZone) const;

  // A local human with vibration on in its profile and a controller device.
  bool MayRumble() const;
  void Rumble(int channel, float seconds, float strength);

  uint16_t m_battleCounters[3] = {0, 0, 0};
  bool m_profileFlag = false;
  std::vector<const CCard*> m_hand;
  bool m_cardsTraded = false;
  int32_t m_tradeSelection[3] = {-1, -1, -1};
  CCountryRef m_capital;
  CGame_Decision* m_pending = nullptr;
  CCountryRef m_selectedCountry;
  CCountryRef m_lastMoveFrom;
  CCountryRef m_lastMoveTo;
  bool m_isCurrentPlayer = false;
  uint8_t m_turnState = 0;
  uint8_t m_stateAfterZoom = 0;
  uint8_t m_stateAfterObjectiveAnim = 0;
  int32_t m_troopsToMoveIn = 0;
  int32_t m_rank = -1;
  int32_t m_finishingPlace = -1;
  std::vector<int> m_availableObjectives;
  std::vector<int> m_claimedObjectives;
  int32_t m_lastActionTime = 0;
  bool m_timedOutThisTurn = false;
  int32_t m_timeOuts = 0;
  bool m_finished = false;
  bool m_announcementPending = false;
  std::string m_name;
  float m_highlightDeadline = 0.0f;
  std::vector<CCountryRef> m_longHighlights;
  std::vector<CCountryRef> m_shortHighlights;
  bool m_conqueredThisTurn = false;
  bool m_starAwardDeferred = false;
};
