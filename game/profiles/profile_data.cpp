/*
 * Converts a player's record between typed members and a fixed 380-byte image, and guards its
 * packed tables. Serialise and Parse walk the members in one shared order, so a field added or
 * moved must change in both and in the offset table. The option and volume setters touch only the
 * working copies; SaveChanges or DiscardChanges then copies one way or the other. Mission results
 * and map or hint flags are packed into 32-bit words, whose accessors check the index before
 * shifting.
 */
#include "game/profiles/profile_data.h"

#include "game/profiles/record_bytes_local.h"

namespace XK {
namespace {

// The record's layout; each offset follows from the one before, and the table is checked
// against the file format's fixed positions.
constexpr size_t kCountersOffset = 0x00;              // ten u16
constexpr size_t kFactionUnitsOffset = kCountersOffset + 10 * 2;
constexpr size_t kFactionTimeOffset = kFactionUnitsOffset + kProfileFactions * 2;
constexpr size_t kUnitsLostOffset = kFactionTimeOffset + kProfileFactions * 4;
// Two bytes for the counter and two for padding76, which bring the floats to a multiple of four:
// 0x74 + 4 = 0x78.
constexpr size_t kTimePlayedOffset = kUnitsLostOffset + 2 + 2;
constexpr size_t kVolumesOffset = kTimePlayedOffset + 3 * 4;
constexpr size_t kDiceOffset = kVolumesOffset + 2;
constexpr size_t kOptionsOffset = kDiceOffset + kDieFaces * 2;
// Four single bytes, the two option copies and the two working volumes, then padding96: 0x92 + 6 =
// 0x98.
constexpr size_t kReservedOffset = kOptionsOffset + 4 + 2;
constexpr size_t kHintsOffset = kReservedOffset + 4;
constexpr size_t kMissionsOffset = kHintsOffset + 3 * 4;
constexpr size_t kMapsWonOffset = kMissionsOffset + kProfileMissions * 4;
constexpr size_t kWinsPerMapOffset = kMapsWonOffset + 2 * 4;
constexpr size_t kLossesPerMapOffset = kWinsPerMapOffset + kProfileMaps;
constexpr size_t kRatingsOffset = kLossesPerMapOffset + kProfileMaps;
static_assert(kFactionUnitsOffset == 0x14 && kFactionTimeOffset == 0x34 && kUnitsLostOffset == 0x74);
static_assert(kTimePlayedOffset == 0x78 && kVolumesOffset == 0x84 && kDiceOffset == 0x86);
static_assert(kOptionsOffset == 0x92 && kReservedOffset == 0x98 && kHintsOffset == 0x9C);
static_assert(kMissionsOffset == 0xA8 && kMapsWonOffset == 0x128 && kWinsPerMapOffset == 0x130);
static_assert(kLossesPerMapOffset == 0x150 && kRatingsOffset == 0x170);
static_assert(kRatingsOffset + kProfileGameTypes * 4 == CProfileData::kSize);

// The comparison is unsigned, so a negative number converted on the way in becomes huge and ends
// at 10, not 0.
uint8_t ClampVolume(uint32_t value) { return static_cast<uint8_t>(value > kMaxVolume ? kMaxVolume : value); }

bool InRange(int value, int count) { return value >= 0 && value < count; }

} // namespace

void CProfileData::ResetToDefaults() {
  gamesWon = gamesLost = gamesPlayed = rankedNetworkWins = networkGamesFinished = unusedCounter = 0;
  overkills = superOverkills = objectivesCompleted = countriesConquered = 0;
  factionUnitsDestroyed.fill(0);
  factionTime.fill(0.0f);
  unitsLost = 0;
  padding76.fill(0);
  timePlayed = unused7C = unused80 = 0.0f;
  // Both copies get the same value, as do the option bytes below, so a fresh record reports no
  // changes.
  soundVolume = musicVolume = workingSoundVolume = workingMusicVolume = kDefaultVolume;
  diceResults.fill(0);
  committedOptions = workingOptions = kDefaultOptions;
  padding96.fill(0);
  reserved = hintsShown = instructionsShown = tutorialTipsShown = 0;
  missionResults.fill(0);
  mapsWon = mapsPlayed = 0;
  winsPerMap.fill(0);
  lossesPerMap.fill(0);
  ratings.fill(kDefaultRating);
}

// The write order is the file format. The assert at the end checks only the total, so two fields
// of equal size swapped here would pass it unnoticed.
void CProfileData::Serialise(uint8_t out[kSize]) const {
  RecordWriter w(out, kSize);
  for (uint16_t v : {gamesWon, gamesLost, gamesPlayed, rankedNetworkWins, networkGamesFinished, unusedCounter, overkills,
                     superOverkills, objectivesCompleted, countriesConquered})
    w.U16(v);
  for (uint16_t v : factionUnitsDestroyed) w.U16(v);
  for (float v : factionTime) w.F32(v);
  w.U16(unitsLost);
  // Written from the stored bytes and not as zeros, so a record read and written again keeps them.
  w.Bytes(padding76.data(), padding76.size());
  w.F32(timePlayed);
  w.F32(unused7C);
  w.F32(unused80);
  w.U8(soundVolume);
  w.U8(musicVolume);
  for (uint16_t v : diceResults) w.U16(v);
  // The working values are written too, so a change not yet committed survives a write and a read
  // and can still be discarded afterwards.
  w.U8(committedOptions);
  w.U8(workingOptions);
  w.U8(workingSoundVolume);
  w.U8(workingMusicVolume);
  w.Bytes(padding96.data(), padding96.size());
  w.U32(reserved);
  w.U32(hintsShown);
  w.U32(instructionsShown);
  w.U32(tutorialTipsShown);
  for (uint32_t v : missionResults) w.U32(v);
  w.U32(mapsWon);
  w.U32(mapsPlayed);
  w.Bytes(winsPerMap.data(), winsPerMap.size());
  w.Bytes(lossesPerMap.data(), lossesPerMap.size());
  for (int32_t v : ratings) w.S32(v);
  XK_ASSERT(w.Offset() == kSize);
}

void CProfileData::Parse(const uint8_t in[kSize]) {
  RecordReader r(in, kSize);
  for (uint16_t* v : {&gamesWon, &gamesLost, &gamesPlayed, &rankedNetworkWins, &networkGamesFinished, &unusedCounter,
                      &overkills, &superOverkills, &objectivesCompleted, &countriesConquered})
    *v = r.U16();
  for (uint16_t& v : factionUnitsDestroyed) v = r.U16();
  for (float& v : factionTime) v = r.F32();
  unitsLost = r.U16();
  r.Bytes(padding76.data(), padding76.size());
  timePlayed = r.F32();
  unused7C = r.F32();
  unused80 = r.F32();
  soundVolume = r.U8();
  musicVolume = r.U8();
  for (uint16_t& v : diceResults) v = r.U16();
  committedOptions = r.U8();
  workingOptions = r.U8();
  workingSoundVolume = r.U8();
  workingMusicVolume = r.U8();
  r.Bytes(padding96.data(), padding96.size());
  reserved = r.U32();
  hintsShown = r.U32();
  instructionsShown = r.U32();
  tutorialTipsShown = r.U32();
  for (uint32_t& v : missionResults) v = r.U32();
  mapsWon = r.U32();
  mapsPlayed = r.U32();
  r.Bytes(winsPerMap.data(), winsPerMap.size());
  r.Bytes(lossesPerMap.data(), lossesPerMap.size());
  for (int32_t& v : ratings) v = r.S32();
  XK_ASSERT(r.Offset() == kSize);
}

void CProfileData::SetOption(uint8_t mask, bool flag) {
  workingOptions = static_cast<uint8_t>(flag ? workingOptions | mask : workingOptions & ~mask);
}

void CProfileData::SetWorkingSoundVolume(uint32_t value) { workingSoundVolume = ClampVolume(value); }
void CProfileData::SetWorkingMusicVolume(uint32_t value) { workingMusicVolume = ClampVolume(value); }

// Compares values instead of keeping a changed flag, so an option switched and switched back
// counts as no change.
bool CProfileData::AreThereChanges() const {
  return workingSoundVolume != soundVolume || workingMusicVolume != musicVolume || workingOptions != committedOptions;
}

void CProfileData::SaveChanges() {
  soundVolume = workingSoundVolume;
  musicVolume = workingMusicVolume;
  committedOptions = workingOptions;
}

void CProfileData::DiscardChanges() {
  workingSoundVolume = soundVolume;
  workingMusicVolume = musicVolume;
  workingOptions = committedOptions;
}

int CProfileData::GetMissionResult(int mission, int difficulty) const {
  if (!InRange(mission, kProfileMissions) || !InRange(difficulty, kProfileDifficulties)) return -1;
  // Each difficulty takes two bits: difficulty 3 sits in bits 6 and 7, so the word is shifted
  // right by 6.
  const uint32_t bits = missionResults[static_cast<size_t>(mission)] >> (2 * difficulty) & 3u;
  // The upper bit says that a result is stored and the lower one holds it: 2 gives 0, 3 gives 1,
  // and 0 gives -1.
  return bits & 2u ? static_cast<int>(bits & 1u) : -1;
}

void CProfileData::SetMissionResult(int mission, int difficulty, int result) {
  if (!InRange(mission, kProfileMissions) || !InRange(difficulty, kProfileDifficulties)) return;
  // Only the lowest bit of result counts. A 0 stored after a 1 leaves 3 | 2 = 3, and a 1 after a 0
  // turns 2 into 3.
  missionResults[static_cast<size_t>(mission)] |= ((static_cast<uint32_t>(result) & 1u) | 2u) << (2 * difficulty);
}

int32_t CProfileData::GetRating(int gameType) const {
  return InRange(gameType, kProfileGameTypes) ? ratings[static_cast<size_t>(gameType)] : kDefaultRating;
}

void CProfileData::AddToRating(int gameType, int32_t delta) {
  // Adds as unsigned, because signed overflow would be undefined; 1600 plus -25 still comes to
  // 1575.
  if (InRange(gameType, kProfileGameTypes))
    ratings[static_cast<size_t>(gameType)] =
        static_cast<int32_t>(static_cast<uint32_t>(ratings[static_cast<size_t>(gameType)]) + static_cast<uint32_t>(delta));
}

// The range test comes first and keeps the shift within 0 to 31; n = 32 reads the top bit.
bool CProfileData::GetMaskBit(uint32_t mask, int n) { return InRange(n - 1, kProfileMaskBits) && (mask >> (n - 1) & 1u); }

void CProfileData::SetMaskBit(uint32_t* mask, int n, bool flag) {
  if (!InRange(n - 1, kProfileMaskBits)) return;
  const uint32_t bit = 1u << (n - 1);
  *mask = flag ? *mask | bit : *mask & ~bit;
}

// Face 1 is element 0; a face of 0 becomes index -1, which the range test rejects.
int CProfileData::GetDiceCount(int face) const { return InRange(face - 1, kDieFaces) ? diceResults[size_t(face - 1)] : 0; }
int CProfileData::GetFactionUnitsDestroyed(int faction) const {
  return InRange(faction - 1, kProfileFactions) ? factionUnitsDestroyed[size_t(faction - 1)] : 0;
}

} // namespace XK
