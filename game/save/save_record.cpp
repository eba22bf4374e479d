/*
 * Turns a CSaveRecord into its fixed byte form and back. Both directions walk the fields once in
 * offset order through a byte writer or reader, while the country bits are handled apart, straight
 * at their offset in the buffer. A field added or moved must change in the offsets, the encoder
 * and the decoder together. Decoding works on a local record and hands it over only after the
 * marker and the counts have passed.
 */
#include "game/save/save_record.h"

#include "game/save/country_bit_stream.h"
#include "game/rules/byte_record.h"

#include "engine/foundation/core/asserts.h"

#include <cstring>

namespace {

// Byte offsets from the start of the record. Saved files depend on them, so existing values must
// stay put.
enum : size_t {
  kOffSetupType = 8,
  kOffGameType = 12,
  kOffGameLength = 16,
  kOffMapIndex = 20,
  kOffCareerMission = 21,
  kOffTutorial = 24,
  kOffOptions = 25,
  kOffPlayerBlocks = 28,
  kOffPlayerTypes = 244,
  kOffTroops = 268,
  kOffTroopChange = 428,
  kOffCountryBits = 508,
  kOffCapitalOwner = 588,
  kOffObjectiveIds = 668,
  kOffRewardIds = 685,
  kOffCards = 702,
  kOffAirfieldA = 832,
  kOffAirfieldB = 840,
  kOffFrozen = 848,
  kOffFrozenBy = 856,
  kOffCryptsKept = 857,
  kOffRulesVariant = 864,
  kOffTurnState = 868,
  kOffSavedAt = 872,
  kOffMarker = 880,
  kOffCounts = 882,
  kOffSetsTraded = 888,
};

// Bytes in one player's block; it must match the second dimension of CSaveRecord::playerBlocks.
constexpr size_t kBlock = 36;
constexpr size_t kPlayers = CSaveRecord::kMaxPlayers;
constexpr size_t kCountries = CSaveRecord::kMaxCountries;
constexpr size_t kObjectives = CSaveRecord::kMaxObjectives;

// These tie each offset to the sizes before it, so a changed capacity fails to compile instead of
// shifting the file: 28 + 6 * 36 = 244 here.
static_assert(kOffPlayerTypes == kOffPlayerBlocks + kPlayers * kBlock);
static_assert(kOffTroops == kOffPlayerTypes + kPlayers * 4);
static_assert(kOffTroopChange == kOffTroops + kCountries * 2);
static_assert(kOffCountryBits == kOffTroopChange + kCountries);
static_assert(kOffCapitalOwner == kOffCountryBits + kCountryBitFieldBytes);
static_assert(kOffObjectiveIds == kOffCapitalOwner + kCountries);
static_assert(kOffRewardIds == kOffObjectiveIds + kObjectives);
static_assert(kOffCards == kOffRewardIds + kObjectives);
// 42 cards of 3 bytes and 4 zero bytes: 702 + 126 + 4 = 832.
static_assert(kOffAirfieldA == kOffCards + CSaveRecord::kMaxCards * 3 + 4);
static_assert(kOffCryptsKept == kOffFrozenBy + 1 && kOffRulesVariant > kOffCryptsKept);
static_assert(kOffSavedAt == kOffTurnState + 4 && kOffMarker == kOffSavedAt + 8);
static_assert(kOffSetsTraded + 4 == CSaveRecord::kSize);

// Takes 8 bytes, continent first; GetRef must read in the same order.
void PutRef(CByteWriter& w, const CCountryRef& ref)
{
  w.I32(ref.continent);
  w.I32(ref.country);
}

// Separate statements fix the order of the two reads, which evaluation inside one call's arguments
// would not.
CCountryRef GetRef(CByteReader& r)
{
  CCountryRef ref;
  ref.continent = r.I32();
  ref.country = r.I32();
  return ref;
}

// Moves the writer to a field's offset over zero bytes; the fields are written in order, so
// an earlier field that ran long trips the assert instead of shifting the record.
void SkipTo(CByteWriter& w, size_t offset)
{
  XK_ASSERT(w.Written() <= offset);
  w.Skip(offset - w.Written());
}

} // namespace

void EncodeSaveRecord(const CSaveRecord& rec, uint8_t* out)
{
  // Clears the whole record first, so gaps between fields are 0 whatever the caller's buffer held.
  std::memset(out, 0, CSaveRecord::kSize);
  CByteWriter w(out, CSaveRecord::kSize);
  SkipTo(w, kOffSetupType);
  w.I32(rec.setupType);
  w.I32(rec.gameType);
  w.I32(rec.gameLength);
  // Signed bytes go through uint8_t: a career mission of -1 is stored as 255, and the decoder's
  // int8_t cast turns it back into -1.
  w.U8(static_cast<uint8_t>(rec.mapIndex));
  w.U8(static_cast<uint8_t>(rec.careerMission));
  SkipTo(w, kOffTutorial);
  w.U8(rec.tutorial);
  w.U8(rec.options);
  SkipTo(w, kOffPlayerBlocks);
  // All six blocks are written whatever numPlayers says, as every array here has a fixed size in
  // the file; unused slots carry the record's defaults.
  for (size_t p = 0; p < kPlayers; ++p)
    for (size_t b = 0; b < kBlock; ++b)
      w.U8(rec.playerBlocks[p][b]);
  for (size_t p = 0; p < kPlayers; ++p)
    w.I32(rec.playerTypes[p]);
  for (size_t c = 0; c < kCountries; ++c)
    w.U16(rec.troops[c]);
  for (size_t c = 0; c < kCountries; ++c)
    w.U8(static_cast<uint8_t>(rec.troopChange[c]));
  CCountryBits bits[kCountries];
  // numCountries is a byte and could hold up to 255, so it is capped at 80 before it bounds the
  // loop over `bits`.
  const int count = rec.numCountries <= kCountries ? rec.numCountries : static_cast<int>(kCountries);
  for (int c = 0; c < count; ++c)
    bits[c] = {rec.owner[c], rec.city[c], rec.capital[c], rec.cryptAwake[c]};
  // The writer only steps over this field to stay in line with the next one; WriteCountryBits
  // fills it directly in `out`.
  w.Skip(kCountryBitFieldBytes);
  WriteCountryBits(bits, count, out + kOffCountryBits);
  for (size_t c = 0; c < kCountries; ++c)
    w.U8(rec.capitalOwner[c]);
  for (size_t o = 0; o < kObjectives; ++o)
    w.U8(rec.objectiveIds[o]);
  for (size_t o = 0; o < kObjectives; ++o)
    w.U8(rec.rewardIds[o]);
  for (const CSaveRecordCard& card : rec.cards) {
    w.U8(card.stars);
    w.U8(card.holder);
    w.U8(card.index);
  }
  SkipTo(w, kOffAirfieldA);
  PutRef(w, rec.airfieldA);
  PutRef(w, rec.airfieldB);
  PutRef(w, rec.frozen);
  w.U8(rec.frozenBy);
  w.U8(rec.cryptsKept);
  SkipTo(w, kOffRulesVariant);
  w.I32(rec.rulesVariant);
  w.I32(rec.turnState);
  // The low half goes first, which makes the two 32-bit writes one little-endian 64-bit value:
  // 0x100000002 is written as 2, then 1.
  w.I32(static_cast<int32_t>(static_cast<uint64_t>(rec.savedAt) & 0xffffffffu));
  w.I32(static_cast<int32_t>(static_cast<uint64_t>(rec.savedAt) >> 32));
  SkipTo(w, kOffMarker);
  w.U16(rec.marker);
  w.U8(rec.numPlayers);
  w.U8(rec.currentPlayer);
  w.U8(rec.numObjectives);
  w.U8(rec.numCountries);
  w.U8(rec.boardReady);
  SkipTo(w, kOffSetsTraded);
  w.I32(rec.setsTraded);
  // The encoder must end exactly at byte 892; a field left out or written twice near the end shows
  // up here.
  XK_ASSERT(w.Ok() && w.Written() == CSaveRecord::kSize);
}

int DecodeSaveRecord(const uint8_t* bytes, size_t size, CSaveRecord* out)
{
  // With the exact size settled here, the fixed sequence of reads below stays inside the buffer.
  if (bytes == nullptr || size != CSaveRecord::kSize)
    return SAVE_RECORD_BAD_SIZE;
  CByteReader r(bytes, size);
  CSaveRecord rec;
  r.Skip(kOffSetupType);
  rec.setupType = r.I32();
  rec.gameType = r.I32();
  rec.gameLength = r.I32();
  rec.mapIndex = static_cast<int8_t>(r.U8());
  rec.careerMission = static_cast<int8_t>(r.U8());
  // Gaps are the next offset less the last field's offset and size: 24 - 21 - 1 skips the 2 bytes
  // at 22 and 23.
  r.Skip(kOffTutorial - kOffCareerMission - 1);
  rec.tutorial = static_cast<uint8_t>(r.U8());
  rec.options = static_cast<uint8_t>(r.U8());
  r.Skip(kOffPlayerBlocks - kOffOptions - 1);
  for (auto& block : rec.playerBlocks)
    for (uint8_t& b : block)
      b = static_cast<uint8_t>(r.U8());
  for (int32_t& type : rec.playerTypes)
    type = r.I32();
  for (uint16_t& troops : rec.troops)
    troops = static_cast<uint16_t>(r.U16());
  for (int8_t& change : rec.troopChange)
    change = static_cast<int8_t>(r.U8());
  // Passed over for now, since the number of countries to unpack is stored further on, at byte
  // 885.
  r.Skip(kCountryBitFieldBytes);
  for (uint8_t& owner : rec.capitalOwner)
    owner = static_cast<uint8_t>(r.U8());
  for (uint8_t& id : rec.objectiveIds)
    id = static_cast<uint8_t>(r.U8());
  for (uint8_t& id : rec.rewardIds)
    id = static_cast<uint8_t>(r.U8());
  for (CSaveRecordCard& card : rec.cards) {
    card.stars = static_cast<uint8_t>(r.U8());
    card.holder = static_cast<uint8_t>(r.U8());
    card.index = static_cast<uint8_t>(r.U8());
  }
  // 832 - 702 - 126 skips the 4 zero bytes after the cards.
  r.Skip(kOffAirfieldA - kOffCards - CSaveRecord::kMaxCards * 3);
  rec.airfieldA = GetRef(r);
  rec.airfieldB = GetRef(r);
  rec.frozen = GetRef(r);
  rec.frozenBy = static_cast<uint8_t>(r.U8());
  rec.cryptsKept = static_cast<uint8_t>(r.U8());
  r.Skip(kOffRulesVariant - kOffCryptsKept - 1);
  rec.rulesVariant = r.I32();
  rec.turnState = r.I32();
  // Each half becomes unsigned before it is widened. A low half of 0x80000000 would otherwise be
  // sign-extended and set all the upper 32 bits.
  const uint64_t savedLow = static_cast<uint32_t>(r.I32());
  const uint64_t savedHigh = static_cast<uint32_t>(r.I32());
  rec.savedAt = static_cast<int64_t>(savedLow | savedHigh << 32);
  rec.marker = static_cast<uint16_t>(r.U16());
  rec.numPlayers = static_cast<uint8_t>(r.U8());
  rec.currentPlayer = static_cast<uint8_t>(r.U8());
  rec.numObjectives = static_cast<uint8_t>(r.U8());
  rec.numCountries = static_cast<uint8_t>(r.U8());
  rec.boardReady = static_cast<uint8_t>(r.U8());
  // Five one-byte fields start at kOffCounts, so 888 - 882 - 5 leaves one zero byte to skip.
  r.Skip(kOffSetsTraded - kOffCounts - 5);
  rec.setsTraded = r.I32();
  XK_ASSERT(r.Ok());
  if (rec.marker != CSaveRecord::kMarker)
    return SAVE_RECORD_NO_MARKER;
  // Must come before the counts are used: numCountries bounds the writes to `bits` and the
  // record's arrays below.
  if (rec.numPlayers > kPlayers || rec.numCountries > kCountries || rec.numObjectives > kObjectives)
    return SAVE_RECORD_BAD_COUNTS;
  CCountryBits bits[kCountries];
  if (!ReadCountryBits(bytes + kOffCountryBits, rec.numCountries, bits))
    return SAVE_RECORD_BAD_COUNTS;
  for (int c = 0; c < rec.numCountries; ++c) {
    rec.owner[c] = bits[c].owner;
    rec.city[c] = bits[c].city;
    rec.capital[c] = bits[c].capital;
    rec.cryptAwake[c] = bits[c].cryptAwake;
  }
  // The default owner is 0, which is a valid player index, so slots past the board are marked as
  // having no owner.
  for (int c = rec.numCountries; c < static_cast<int>(kCountries); ++c)
    rec.owner[c] = CSaveRecord::kNoOwner;
  *out = rec;
  return SAVE_RECORD_OK;
}
