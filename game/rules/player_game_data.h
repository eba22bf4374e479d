#pragma once
// CPlayerGameData: the per-game record of one seat (index, reinforcements, deposits, objective
// and reward masks, status bits). It is the first base of every in-game player; the rules read
// and change it directly, and saved games keep it as a fixed 36-byte little-endian block.

#include <cstddef>
#include <cstdint>

class CPlayerGameData {
public:
  static constexpr size_t kBlockSize = 36;
  // Every attack costs a troop, and a board holds at most 80 countries of 65,535 troops: the
  // count of one turn's attacks stops there.
  static constexpr int32_t kMaxAttacksThisTurn = 80 * 65535;

  enum : uint8_t {
    STATUS_ALIVE = 1,
    STATUS_CAPITAL_PLACED = 2,
    STATUS_POPULATED = 4,
    STATUS_AIRFIELD_OWED = 8,
  };

  uint8_t GetIndex() const { return m_index; }
  void SetIndex(uint8_t index) { m_index = index; }
  uint8_t GetBoardId() const { return m_boardId; }
  void SetBoardId(uint8_t id) { m_boardId = id; }

  uint8_t GetCountriesAtTurnStart() const { return m_countriesAtTurnStart; }
  uint8_t GetCitiesAtTurnStart() const { return m_citiesAtTurnStart; }
  // Bit i of the mask: the player had no troops in continent i when its turn began.
  bool LackedContinentAtTurnStart(int continent) const {
    return continent >= 0 && continent < 16 && (m_absentContinentMask >> continent) & 1;
  }

  uint8_t GetOreDeposits() const { return m_oreDeposits; }
  uint8_t GetMineralDeposits() const { return m_mineralDeposits; }
  // Both saturate at 255.
  void SetOreDeposits(int value);
  void SetMineralDeposits(int value);

  int GetReinforcements() const { return m_reinforcements; }
  int GetReinforcementLowMark() const { return m_reinforcementLowMark; }
  void SetReinforcements(int count);
  // Subtracts n (a negative n gives troops back) and lowers the low mark to the result.
  void SpendReinforcements(int n);

  int32_t GetClaimedObjectiveMask() const { return m_claimedObjectiveMask; }
  int32_t GetEarnedObjectiveMask() const { return m_earnedObjectiveMask; }
  bool HasReward(int n) const { return n >= 0 && n < 32 && (m_rewardMask >> n) & 1; }
  void GrantReward(int n) {
    if (n >= 0 && n < 32) m_rewardMask |= int32_t(1u << n);
  }

  bool IsAlive() const { return TestStatus(STATUS_ALIVE); }
  bool HasPlacedCapital() const { return TestStatus(STATUS_CAPITAL_PLACED); }
  bool HasPopulated() const { return TestStatus(STATUS_POPULATED); }
  bool IsAirfieldOwed() const { return TestStatus(STATUS_AIRFIELD_OWED); }
  void SetAlive(bool on) { SetFlag(STATUS_ALIVE, on); }
  void SetCapitalPlaced(bool on) { SetFlag(STATUS_CAPITAL_PLACED, on); }
  void SetPopulated(bool on) { SetFlag(STATUS_POPULATED, on); }
  void SetAirfieldOwed(bool on) { SetFlag(STATUS_AIRFIELD_OWED, on); }
  void SetFlag(uint8_t mask, bool on) { m_status = on ? uint8_t(m_status | mask) : uint8_t(m_status & ~mask); }
  bool TestStatus(uint8_t mask) const { return (m_status & mask) == mask; }

  bool IsPassive() const { return m_passive != 0; }
  void SetPassive(bool on) { m_passive = on; }
  int GetAttacksThisTurn() const { return m_attacksThisTurn; }

  // The saved-game block: exactly kBlockSize bytes, padding written as zero and ignored when read.
  void WriteBlock(uint8_t* out) const;
  // False (and nothing changed) unless size is kBlockSize.
  bool ReadBlock(const uint8_t* in, size_t size);

protected:
  uint8_t m_index = 255;
  uint8_t m_boardId = 255;
  uint8_t m_countriesAtTurnStart = 0;
  uint8_t m_citiesAtTurnStart = 0;
  uint16_t m_absentContinentMask = 0;
  uint8_t m_oreDeposits = 0;
  uint8_t m_mineralDeposits = 0;
  uint16_t m_reinforcements = 0;
  uint16_t m_reinforcementLowMark = 0;
  int32_t m_claimedObjectiveMask = 0;
  int32_t m_rewardMask = 0;
  uint8_t m_starEarned = 0;
  int32_t m_earnedObjectiveMask = 0;
  uint8_t m_status = STATUS_ALIVE;
  uint8_t m_passive = 0;
  int32_t m_attacksThisTurn = 0;
};
