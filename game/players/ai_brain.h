#pragma once
// CLocalAIPlayer_Brain: the thinking of one computer player. It works on a private copy of the
// board, filled on the main thread before each think; the think itself runs on the think thread
// (ai_think_thread.h) and ends by making the player's pending decision. Plans (ai_plan_list.h)
// decide where they can; otherwise a search tries candidate changes on the board copy and keeps
// the one the position evaluation (a linear network over 18 features) scores best.
//
// The brain draws its random numbers from its own random state, so the game's own draws do not
// depend on when or how often a computer player thought.

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/foundation/random/random.h"
#include "game/players/ai_country_set.h"
#include "game/players/ai_network.h"
#include "game/players/ai_plan_list.h"
#include "game/rules/board.h"

class CGame_Decision;
class CLocalAIPlayer;

// What the main thread knows of the game when it starts a think. The think reads the player's
// game state from here; the rest of the game changes only when a decision is applied, which
// never happens while a think runs.
struct CLocalAIPlayer_ThinkSnapshot {
  int turnState = 0;
  int reinforcements = 0;
  bool passive = false;
  int gameType = 0;
  // A beginner follows no plan (EComputerLevel).
  bool beginner = false;
  // The scale of every pause: the game's turn-delay scale times the application's pacing.
  float delayScale = 1.0f;
  // The pacing alone, for the pauses that do not follow the turn-delay scale.
  float pacing = 1.0f;
  int32_t milliseconds = 0;
  bool conqueredThisTurn = false;
  int countriesAtTurnStart = 0;
  CCountryRef attackFrom, attackTo;
  // The board view when the think started: what an attack waits for before it rolls.
  float markerSecondsLeft = 0.0f, eventSecondsLeft = 0.0f;
  bool cameraAtTarget = true;
};

class CLocalAIPlayer_Brain {
public:
  static constexpr int kFeatures = 18;

  CLocalAIPlayer_Brain(CLocalAIPlayer& player, uint32_t seed);
  CLocalAIPlayer_Brain(const CLocalAIPlayer_Brain&) = delete;
  CLocalAIPlayer_Brain& operator=(const CLocalAIPlayer_Brain&) = delete;

  // --- main thread
  void CopyBoard(const CBoard& board) { m_board.CopyFrom(board); }
  void BuildPlans();
  // False when the file cannot be read; a count other than the network's keeps the weights.
  bool LoadWeights(const char* path, bool jitter);
  void SetSnapshot(const CLocalAIPlayer_ThinkSnapshot& snapshot) { m_snapshot = snapshot; }
  // Published by the main thread for a running think.
  void SetPaused(bool paused) { m_paused.store(paused, std::memory_order_release); }
  void SetLeaving(bool leaving) { m_leaving.store(leaving, std::memory_order_release); }

  // --- think thread
  void Think(int turnState);
  bool RunPlans(int turnState);
  void PlaceTroops(int count);
  void TradeCards();
  void Attack();
  void Move();
  void PlaceAirfield();
  void FreezeTerritory();
  void CaptureTerritory();
  void ChooseObjective();
  void MoveAfterConquest();
  void SelectAttackers();
  void AnswerFlood();
  void StartOfTurn();
  int ChooseTargetContinent(int player);
  // Fills the features for the turn state and returns the network's score.
  float Evaluate(int turnState, std::vector<float>& features);
  float Evaluate(int turnState);

  // The brain's debug log: it names what the brain does, and its lines are dropped.
  static void Log(const char* text) { (void)text; }
  // Logs the turn state between two lines of stars when it differs from the state logged last
  // (by any brain).
  static void LogTurnState(int state);

  CBoard& GetBoard() { return m_board; }
  CLocalAIPlayer_Network& GetNetwork() { return m_network; }
  int GetWeightSetId() const { return m_weightSetId; }

private:
  // Sleeps ms scaled by the turn-delay scale (or by the pacing alone).
  void Pause(int ms) const;
  void PauseFixed(int ms) const;
  // Makes an advance-turn-state decision pending after the usual pause.
  void AdvanceAfterPause();
  // Waits while the game is paused; false when the application is leaving.
  bool WaitWhilePaused() const;
  void MakePending(CGame_Decision* decision);
  int Me() const;

  CBoard m_board;
  CLocalAIPlayer& m_player;
  int m_turnState = 0;
  int m_targetContinent = 0;
  CLocalAIPlayer_PlanList m_plans;
  CLocalAIPlayer_Network m_network;
  bool m_planSelectedThisReinforcement = false;
  int m_weightSetId = 0;
  XK::RandomState m_random{};
  CLocalAIPlayer_ThinkSnapshot m_snapshot;
  std::atomic<bool> m_paused{false};
  std::atomic<bool> m_leaving{false};
  // The evaluation's features and network outputs, kept from candidate to candidate.
  std::vector<float> m_features, m_outputs;
  // The move search's countries reached and its queue.
  CLocalAIPlayer_CountrySet m_seen;
  std::vector<CCountry*> m_queue;
};

// Makes a state current on the calling thread for its lifetime.
class CLocalAIPlayer_RandomScope {
public:
  explicit CLocalAIPlayer_RandomScope(XK::RandomState& state) : m_previous(xk_Random_PushState(&state)) {}
  ~CLocalAIPlayer_RandomScope() { xk_Random_PushState(m_previous); }
  CLocalAIPlayer_RandomScope(const CLocalAIPlayer_RandomScope&) = delete;
  CLocalAIPlayer_RandomScope& operator=(const CLocalAIPlayer_RandomScope&) = delete;

private:
  XK::RandomState* m_previous;
};
