#pragma once
// Objectives: goals a player may claim at the end of a turn (hold a number of cities, take a
// continent in one turn, collect ore ...). Each carries a reward in the game it is chosen for.
// The fifteen kinds differ only in their test: one class a kind, made by CGame_Objective::Create.

#include <memory>
#include <string>

#include "game/rules/objective_list.h"

class CBoard;
class CInGamePlayer;
struct CReward;


class CGame_Objective {
public:
  virtual ~CGame_Objective() = default;
  CGame_Objective(const CGame_Objective&) = delete;
  CGame_Objective& operator=(const CGame_Objective&) = delete;

  // The objective of a kind (1 to 15); null for any other kind.
  static std::unique_ptr<CGame_Objective> Create(int kind, int id, bool major, int parameter, int minPlayers = 2, int maxPlayers = 5);
  // Made from what the objectives files say of it.
  static std::unique_ptr<CGame_Objective> Create(const CObjectiveRecord& record) {
    return Create(record.kind, record.id, record.major, record.parameter, record.minPlayers, record.maxPlayers);
  }

  // The objective's test for a player on a board.
  virtual bool Test(const CInGamePlayer& player, const CBoard& board) const = 0;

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

protected:
  CGame_Objective(int kind, int id, bool major, int parameter, int minPlayers, int maxPlayers);

private:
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

// The base of each kind's class: it fixes the kind; the class gives the test.
template <int Kind>
class CGame_ObjectiveOfKind : public CGame_Objective {
public:
  static constexpr int kKind = Kind;
  CGame_ObjectiveOfKind(int id, bool major, int parameter, int minPlayers = 2, int maxPlayers = 5)
      : CGame_Objective(Kind, id, major, parameter, minPlayers, maxPlayers) {}
};

// P holds continent number `parameter` whole.
class CGame_ObjectiveCaptureSpecificContinent final : public CGame_ObjectiveOfKind<OBJECTIVE_CAPTURE_SPECIFIC_CONTINENT> {
public:
  using CGame_ObjectiveOfKind::CGame_ObjectiveOfKind;
  bool Test(const CInGamePlayer& player, const CBoard& board) const override;
};
// At least `parameter` continents held whole in which P had no troops when its turn began.
class CGame_ObjectiveCaptureContinentInOneTurn final : public CGame_ObjectiveOfKind<OBJECTIVE_CAPTURE_CONTINENT_IN_ONE_TURN> {
public:
  using CGame_ObjectiveOfKind::CGame_ObjectiveOfKind;
  bool Test(const CInGamePlayer& player, const CBoard& board) const override;
};
class CGame_ObjectiveCaptureANumberOfContinents final : public CGame_ObjectiveOfKind<OBJECTIVE_CAPTURE_CONTINENTS> {
public:
  using CGame_ObjectiveOfKind::CGame_ObjectiveOfKind;
  bool Test(const CInGamePlayer& player, const CBoard& board) const override;
};
class CGame_ObjectiveCaptureANumberOfCities final : public CGame_ObjectiveOfKind<OBJECTIVE_CAPTURE_CITIES> {
public:
  using CGame_ObjectiveOfKind::CGame_ObjectiveOfKind;
  bool Test(const CInGamePlayer& player, const CBoard& board) const override;
};
// Cities gained since the turn began.
class CGame_ObjectiveCaptureANumberOfCitiesInOneTurn final : public CGame_ObjectiveOfKind<OBJECTIVE_CAPTURE_CITIES_IN_ONE_TURN> {
public:
  using CGame_ObjectiveOfKind::CGame_ObjectiveOfKind;
  bool Test(const CInGamePlayer& player, const CBoard& board) const override;
};
class CGame_ObjectiveCaptureANumberOfEnemyCapitals final : public CGame_ObjectiveOfKind<OBJECTIVE_CAPTURE_ENEMY_CAPITALS> {
public:
  using CGame_ObjectiveOfKind::CGame_ObjectiveOfKind;
  bool Test(const CInGamePlayer& player, const CBoard& board) const override;
};
class CGame_ObjectiveCaptureANumberOfCountries final : public CGame_ObjectiveOfKind<OBJECTIVE_CAPTURE_COUNTRIES> {
public:
  using CGame_ObjectiveOfKind::CGame_ObjectiveOfKind;
  bool Test(const CInGamePlayer& player, const CBoard& board) const override;
};
// Countries gained since the turn began; never met between turns.
class CGame_ObjectiveCaptureANumberOfCountriesInOneTurn final : public CGame_ObjectiveOfKind<OBJECTIVE_CAPTURE_COUNTRIES_IN_ONE_TURN> {
public:
  using CGame_ObjectiveOfKind::CGame_ObjectiveOfKind;
  bool Test(const CInGamePlayer& player, const CBoard& board) const override;
};
class CGame_ObjectiveControlANumberOfBarracks final : public CGame_ObjectiveOfKind<OBJECTIVE_CONTROL_BARRACKS> {
public:
  using CGame_ObjectiveOfKind::CGame_ObjectiveOfKind;
  bool Test(const CInGamePlayer& player, const CBoard& board) const override;
};
// `parameter` of P's cities joined by chains of P's countries over open links.
class CGame_ObjectiveControlConnectedCities final : public CGame_ObjectiveOfKind<OBJECTIVE_CONTROL_CONNECTED_CITIES> {
public:
  using CGame_ObjectiveOfKind::CGame_ObjectiveOfKind;
  bool Test(const CInGamePlayer& player, const CBoard& board) const override;
};
class CGame_ObjectiveCollectMineralDeposits final : public CGame_ObjectiveOfKind<OBJECTIVE_COLLECT_MINERAL_DEPOSITS> {
public:
  using CGame_ObjectiveOfKind::CGame_ObjectiveOfKind;
  bool Test(const CInGamePlayer& player, const CBoard& board) const override;
};
class CGame_ObjectiveCollectOreDeposits final : public CGame_ObjectiveOfKind<OBJECTIVE_COLLECT_ORE_DEPOSITS> {
public:
  using CGame_ObjectiveOfKind::CGame_ObjectiveOfKind;
  bool Test(const CInGamePlayer& player, const CBoard& board) const override;
};
class CGame_ObjectiveControlANumberOfRefineries final : public CGame_ObjectiveOfKind<OBJECTIVE_CONTROL_REFINERIES> {
public:
  using CGame_ObjectiveOfKind::CGame_ObjectiveOfKind;
  bool Test(const CInGamePlayer& player, const CBoard& board) const override;
};
class CGame_ObjectiveControlANumberOfCrypts final : public CGame_ObjectiveOfKind<OBJECTIVE_CONTROL_CRYPTS> {
public:
  using CGame_ObjectiveOfKind::CGame_ObjectiveOfKind;
  bool Test(const CInGamePlayer& player, const CBoard& board) const override;
};
// Both dams; the parameter is not used.
class CGame_ObjectiveControlDam final : public CGame_ObjectiveOfKind<OBJECTIVE_CONTROL_DAM> {
public:
  using CGame_ObjectiveOfKind::CGame_ObjectiveOfKind;
  bool Test(const CInGamePlayer& player, const CBoard& board) const override;
};
