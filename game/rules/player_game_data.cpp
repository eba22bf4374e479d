/*
 * Keeps a seat's counters inside the width of their fields and converts the record to and from its
 * saved-game block. The setters clamp instead of wrapping, and WriteBlock and ReadBlock must
 * handle the same fields in the same order and widths.
 */
#include "game/rules/player_game_data.h"

#include <algorithm>

#include "game/rules/byte_record.h"

namespace {
uint8_t Saturate255(int value) { return static_cast<uint8_t>(std::clamp(value, 0, 255)); }
uint16_t Clamp16(long long value) { return static_cast<uint16_t>(std::clamp<long long>(value, 0, 65535)); }
}  // namespace

void CPlayerGameData::SetOreDeposits(int value) { m_oreDeposits = Saturate255(value); }
void CPlayerGameData::SetMineralDeposits(int value) { m_mineralDeposits = Saturate255(value); }

void CPlayerGameData::SetReinforcements(int count) { m_reinforcements = Clamp16(count); }

// Spending 8 of 5 leaves 0, and the low mark drops to 0 with it. Giving 3 back to 5 with n = -3
// leaves 8 and does not raise the mark.
void CPlayerGameData::SpendReinforcements(int n) {
  // In 64 bits: a count from a message may be any int.
  m_reinforcements = Clamp16(static_cast<long long>(m_reinforcements) - n);
  if (m_reinforcements < m_reinforcementLowMark) m_reinforcementLowMark = m_reinforcements;
}

void CPlayerGameData::WriteBlock(uint8_t* out) const {
  CByteWriter w(out, kBlockSize);
  w.U8(m_index);
  w.U8(m_boardId);
  w.U8(m_countriesAtTurnStart);
  w.U8(m_citiesAtTurnStart);
  w.U16(m_absentContinentMask);
  w.U8(m_oreDeposits);
  w.U8(m_mineralDeposits);
  w.U16(m_reinforcements);
  w.U16(m_reinforcementLowMark);
  w.I32(m_claimedObjectiveMask);
  w.I32(m_rewardMask);
  w.U8(m_starEarned);
  // Pads the single byte to four, so the mask after it starts at offset 24; the two bytes skipped
  // below likewise put the attack count at 32, which ends the block at 36.
  w.Skip(3);
  w.I32(m_earnedObjectiveMask);
  w.U8(m_status);
  w.U8(m_passive);
  w.Skip(2);
  w.I32(m_attacksThisTurn);
}

bool CPlayerGameData::ReadBlock(const uint8_t* in, size_t size) {
  if (size != kBlockSize) return false;
  CByteReader r(in, size);
  m_index = uint8_t(r.U8());
  m_boardId = uint8_t(r.U8());
  m_countriesAtTurnStart = uint8_t(r.U8());
  m_citiesAtTurnStart = uint8_t(r.U8());
  m_absentContinentMask = uint16_t(r.U16());
  m_oreDeposits = uint8_t(r.U8());
  m_mineralDeposits = uint8_t(r.U8());
  m_reinforcements = uint16_t(r.U16());
  m_reinforcementLowMark = uint16_t(r.U16());
  m_claimedObjectiveMask = r.I32();
  m_rewardMask = r.I32();
  m_starEarned = uint8_t(r.U8());
  r.Skip(3);
  m_earnedObjectiveMask = r.I32();
  m_status = uint8_t(r.U8());
  m_passive = uint8_t(r.U8());
  r.Skip(2);
  m_attacksThisTurn = r.I32();
  return true;
}
