#pragma once
// CProfileData: what a profile remembers of its player, 380 bytes in the profile file,
// little-endian (offsets in profile_data.cpp). Counters marked saturating are raised by
// the rules and players only while below their maximum (Saturate below).
//
// Options and volumes come in two copies: the working copy that the game acts on and the
// committed copy that a discard returns to. Indices from scripts are checked here: an
// index outside its table answers the table's default and changes nothing.

#include <array>
#include <cstddef>
#include <cstdint>

namespace XK {

// Option bits (script table "option").
enum ProfileOption : uint8_t {
  kOptionSkipAttackAnim = 1,
  kOptionAnimations = 2,
  kOptionRumble = 4,
  kOptionWantTraining = 8,
  kOptionTutorial = 16,
  kOptionWantVoiceChat = 32,
  kOptionWantPushToTalk = 64,
};
inline constexpr uint8_t kDefaultOptions = kOptionTutorial | kOptionRumble | kOptionWantPushToTalk;  // 84
inline constexpr uint8_t kDefaultVolume = 5;
inline constexpr uint8_t kMaxVolume = 10;
inline constexpr int32_t kDefaultRating = 1600;

inline constexpr int kProfileFactions = 16;
inline constexpr int kProfileMissions = 32;
inline constexpr int kProfileDifficulties = 16;  // two bits each in a mission word
inline constexpr int kProfileMaps = 32;
inline constexpr int kProfileGameTypes = 3;
inline constexpr int kProfileMaskBits = 32;     // hints, instructions, tips, maps
inline constexpr int kDieFaces = 6;

class CProfileData {
public:
  static constexpr size_t kSize = 380;

  CProfileData() { ResetToDefaults(); }
  void ResetToDefaults();

  void Serialise(uint8_t out[kSize]) const;
  void Parse(const uint8_t in[kSize]);

  // Options: every bit of the mask set in the working byte; set or clear them there.
  bool HasOption(uint8_t mask) const { return (workingOptions & mask) == mask; }
  void SetOption(uint8_t mask, bool flag);
  bool WantsVoiceChat() const { return HasOption(kOptionWantVoiceChat); }
  bool WantsPushToTalk() const { return HasOption(kOptionWantPushToTalk); }
  bool IsVibrationEnabled() const { return HasOption(kOptionRumble); }

  // Volumes 0-10: the committed value when `committed`, else the working one.
  uint8_t GetSoundVolume(bool committed) const { return committed ? soundVolume : workingSoundVolume; }
  uint8_t GetMusicVolume(bool committed) const { return committed ? musicVolume : workingMusicVolume; }
  // Values above 10 (unsigned) become 10.
  void SetWorkingSoundVolume(uint32_t value);
  void SetWorkingMusicVolume(uint32_t value);

  // A working volume or the working options differ from the committed ones.
  bool AreThereChanges() const;
  void SaveChanges();     // committed := working
  void DiscardChanges();  // working := committed

  // Mission 0-31, difficulty 0-15: -1 without a stored result, else 0 or 1. Out of range: -1.
  int GetMissionResult(int mission, int difficulty) const;
  // ORs (result | 2) into the two bits, so a stored win is never cleared; out of range:
  // nothing.
  void SetMissionResult(int mission, int difficulty, int result);

  // Game type 0-2; out of range: the default rating.
  int32_t GetRating(int gameType) const;
  void AddToRating(int gameType, int32_t delta);

  // Bit n-1 of a 32-bit mask for 1-based n; false (get) and nothing (set) outside 1-32.
  static bool GetMaskBit(uint32_t mask, int n);
  static void SetMaskBit(uint32_t* mask, int n, bool flag);

  // 1-based war-record tables (die faces 1-6, factions 1-16); 0 outside.
  int GetDiceCount(int face) const;
  int GetFactionUnitsDestroyed(int faction) const;

  template <class T>
  static void Saturate(T* counter) {
    if (*counter < static_cast<T>(~T{0})) ++*counter;
  }
  // Adds n to a 16-bit counter unless that would bring it to 65535 or more.
  static void AddBelowMax(uint16_t* counter, int n) {
    if (n > 0 && *counter + n < 65535) *counter = static_cast<uint16_t>(*counter + n);
  }

  uint16_t gamesWon;
  uint16_t gamesLost;
  uint16_t gamesPlayed;
  uint16_t rankedNetworkWins;
  uint16_t networkGamesFinished;
  uint16_t unusedCounter;
  uint16_t overkills;
  uint16_t superOverkills;
  uint16_t objectivesCompleted;
  uint16_t countriesConquered;
  std::array<uint16_t, kProfileFactions> factionUnitsDestroyed;
  std::array<float, kProfileFactions> factionTime;
  uint16_t unitsLost;
  std::array<uint8_t, 2> padding76;
  float timePlayed;
  float unused7C;
  float unused80;
  uint8_t soundVolume;
  uint8_t musicVolume;
  std::array<uint16_t, kDieFaces> diceResults;
  uint8_t committedOptions;
  uint8_t workingOptions;
  uint8_t workingSoundVolume;
  uint8_t workingMusicVolume;
  std::array<uint8_t, 2> padding96;
  uint32_t reserved;
  uint32_t hintsShown;
  uint32_t instructionsShown;
  uint32_t tutorialTipsShown;
  std::array<uint32_t, kProfileMissions> missionResults;
  uint32_t mapsWon;
  uint32_t mapsPlayed;
  std::array<uint8_t, kProfileMaps> winsPerMap;
  std::array<uint8_t, kProfileMaps> lossesPerMap;
  std::array<int32_t, kProfileGameTypes> ratings;
};

} // namespace XK
