#pragma once
// CLocalAIPlayer: a computer opponent playing at this machine. Its decisions come from its brain
// (ai_brain.h), which thinks on the program's think thread over a private copy of the board; the
// result is the player's pending decision, which Update submits on a later frame. Every pause of
// a computer player follows the application's pacing scale.

#include <atomic>
#include <memory>
#include <string>

#include "game/players/ai_country_set.h"
#include "game/rules/in_game_player.h"

class CBoard;
class CGame_Decision;
class CLocalAIPlayer_Brain;

class CLocalAIPlayer : public CInGamePlayer {
public:
  static constexpr const char* kWeightsFile = "DATA_CORE\\DATA_ALL_PLATFORMS\\ai_weights.txt";
  // Seconds a local computer seat on a network host may stay in the reward-finish state.
  static constexpr float kHostChooseRewardSeconds = 4.0f;

  // Loads the network weights from the file with jitter; a missing or mismatching file leaves
  // the random start weights.
  CLocalAIPlayer(CSessionPlayer* session, CGame* game, const std::string& weightsFile = kWeightsFile);
  ~CLocalAIPlayer() override;

  void Update() override;
  void RefreshBrain() override;
  void StartTurn(int reserved, bool keepTurnStartTroops) override;
  // A star or an objective earned: the next think pauses for it.
  void OnNotification() override { OnObjectiveEarned(); }
  void OnObjectiveEarned() override;

  // Waits for a running think of any computer player to end.
  static void WaitForThinkThread();
  static bool IsThinking();

  bool LoadWeights(const std::string& file);
  // The application shows the game-over screen or has a leave reason recorded.
  bool IsLeaving() const;
  void RefreshOwnCountries(CBoard& board);
  // Points the board view at the country a decision acts on (a reinforcement's country, a
  // move's destination, an airfield, a capture or a freeze); a defender selection shows nothing;
  // any other decision gives every country its normal look. Main thread.
  void ShowDecisionTarget(const CGame_Decision& decision);
  const CLocalAIPlayer_CountrySet& GetOwnCountries() const { return m_ownCountries; }
  CLocalAIPlayer_Brain& GetBrain() { return *m_brain; }
  // Takes one notification not yet waited for; false when none is left.
  bool TakeNotification();
  // The country the brain chose to freeze or capture, submitted once the game asks for it.
  const CCountryRef& GetChosenCountry() const { return m_chosenCountry; }
  void SetChosenCountry(const CCountryRef& country) { m_chosenCountry = country; }

private:
  void StartThink();
  void UpdateHostTimer();

  std::unique_ptr<CLocalAIPlayer_Brain> m_brain;
  CLocalAIPlayer_CountrySet m_ownCountries;
  std::atomic<int> m_notifications{0};
  CCountryRef m_chosenCountry;
  float m_hostChooseRewardTimer = 0.0f;
  float m_lastGameTime = 0.0f;
};
