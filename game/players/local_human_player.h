#pragma once
// CLocalHumanPlayer: the seat of a person playing at this machine. The HUD and the board view
// call its actions when the person clicks countries and buttons; each action builds a decision,
// validates it where the action has a validation step and submits it. In an online game a turn
// clock acts for a player who does not act within a minute and removes one who times out in two
// turns running. Main thread only.

#include "game/rules/in_game_player.h"

// Results of the selection actions (the game's validation codes are returned as they are).
enum ELocalHumanResult {
  HUMAN_OK = 0,
  HUMAN_NOT_OWN_COUNTRY = 5,
  HUMAN_NO_MOVE_TO_DESTINATION = 6,
  HUMAN_TOO_FEW_TROOPS = 8,
};

class CLocalHumanPlayer : public CInGamePlayer {
public:
  // The online turn limit, counted from the player's last action.
  static constexpr int32_t kTurnLimitMs = 60000;
  // The longest a message or question left open holds the clock in one turn, counted from the
  // first frame it held it. A hold stops the clock, it does not wind it back: a turn then lasts
  // two limits at most, well inside the stall notice every machine shows after three minutes
  // without a decision.
  static constexpr int32_t kMessageHoldMs = kTurnLimitMs;

  CLocalHumanPlayer(CSessionPlayer* session, CGame* game) : CInGamePlayer(session, game) {}

  // --- per-frame work and turn hooks
  void Update() override;
  void StartTurn(int reserved, bool keepTurnStartTroops) override;
  void EndTurn() override;
  void SetTurnState(int state) override;
  void ShowStartHud(int playerIndex) override;
  void ShowMoveDialog() override;
  void LockBoardInput() override;
  void ShowCurrentObjectiveDialog() override;

  // --- actions of the HUD and the board view
  void SetReinforceCountry(int continent, int country);
  bool SubmitReinforce(int continent, int country, int troops);
  int SelectMoveSource(int continent, int country);
  int SelectMoveDestination(int continent, int country);
  int SubmitMove();
  int SubmitMoveAfterAttack(int troops);
  void SubmitClassicTrade(int a, int b, int c);
  void SubmitStarTrade(int stars);
  void FinishStep();
  void CancelPendingDecision() { ReleasePendingDecision(); }
  bool HasMoveDestination() const;
  bool HasAttackTarget() const;
  // Milliseconds left of the online turn limit (negative once it has run out).
  int32_t GetTurnTimeLeft() const;

private:
  bool IsClockRunning() const;
  // The clock stands still this frame: the camera flies through a special zoom of the player's
  // turn, or a message or question waits in front of the game, for kMessageHoldMs of the turn
  // at most.
  bool IsClockHeld(int32_t now);
  // Each frame of the clock: a host migration restarts it (the new host's game begins the minute
  // again); a held frame leaves the time left as the frame before left it.
  void HoldClock(int32_t now);
  // The clock ran out: what the player left open closes, and the turn is counted timed out.
  void TimeOut();
  // Ends the trade step: the selection is cleared and the turn state advanced.
  void EndTradeStep();
  // Acts once for a player whose time ran out, by its turn state.
  void ActForTimedOutPlayer();
  void SubmitNew(CGame_Decision* decision);

  // When a message first held the clock in this turn; -1 while none has.
  int32_t m_messageHoldStart = -1;
  // The engine time of the clock's last frame (or of the turn's start): a held frame's time
  // since then does not count.
  int32_t m_lastClockFrame = 0;
};
