#pragma once
// Objectives: goals a player may claim at the end of a turn (hold a number of cities, take a
// continent in one turn, collect ore ...). Each carries a reward in the game it is chosen for.
// The fifteen kinds differ only in their test, so one class holds the kind and tests by it.

#include <string>

#include "game/rules/objective_list.h"

class CBoard;
class CInGamePlayer;
struct CReward;


class CGame_Objective {
public:
  CGame_Objective(int kind, int id, bool major, int parameter, int minPlayers = 2, int maxPlayers = 5);

  // Made from what the objectives files say of it.
  explicit CGame_Objective(const CObjectiveRecord& record)
      : CGame_Objective(record.kind, record.id, record.major, record.parameter, record.minPlayers, record.maxPlayers) {}

  // The objective's test for a player on a board.
  bool Test(const CInGamePlayer& player, const CBoard& board) const;

  int GetKind() const { return m_kind; }
  int GetId() const { return m_id; }
  bool IsMajor() const { return m_major; }
  int GetParameter() const { return m_parameter; }
  int GetMinPlayers() const { return m_minPlayers; }
  int GetMaxPlayers() const { return m_maxPlayers; }
  void SetPlayerRange(int minPlayers, int maxPlayers) {
    m_minPlayers = minPlayers;
    m_maxPlayers = maxPlayers;
  }
  bool IsEligible(int players) const { return m_minPlayers <= players && m_maxPlayers >= players; }
  const CReward* GetReward() const { return m_reward; }
  void SetReward(const CReward* reward) { m_reward = reward; }
  // Index of the player who claimed it, -1 while unclaimed.
  int GetAchievedBy() const { return m_achievedBy; }
  void SetAchievedBy(int player) { m_achievedBy = player; }
  bool IsForced() const { return m_forced; }
  void SetForced(bool forced) { m_forced = forced; }
  // The text key "OBJECTIVE_<id>".
  std::string GetTextKey() const { return "OBJECTIVE_" + std::to_string(m_id); }

private:
  bool TestConnectedCities(const CInGamePlayer& player, const CBoard& board) const;

  int m_id;
  bool m_major;
  const CReward* m_reward = nullptr;
  int m_achievedBy = -1;
  int m_minPlayers;
  int m_maxPlayers;
  bool m_forced = false;
  int m_kind;
  int m_parameter;
};
