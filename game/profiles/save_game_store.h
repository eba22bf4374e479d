#pragma once
// CSaveGameStore: a profile's access to its cloud files and the image of its two saved-game
// slots.
//
// Files (each profile its own: profile 0 the bare names, profile n the names with "_<n+1>"
// before ".sav", "game_prof_2.sav" and "game_data_2.sav" for the second):
//   "game_prof.sav"  4,576 bytes: name record (44), FNV-1 of it, settings block (4,136),
//                    FNV-1 of it, data record (380), FNV-1 of it, 4 zero bytes.
//   "game_data.sav"  1,796 bytes: the 1,792-byte image, FNV-1 of it.
// Image: 0-3 carried, 4 u16 slot mask, 6-7 carried, 8 slot 0's record (892 bytes), 900
// slot 1's. A slot holds a saved game when its mask bit is set and the u16 at record
// offset 880 reads 892 (the store writes it whenever it stores a record).
//
// Results: 0; 20 (ERR_FILE_NOT_FOUND) missing file, no file object, failed write, or a
// storage that never started; 30 (ERR_INVALID_PARAMETER) wrong size, checksum mismatch,
// or a slot other than 0 and 1.
//
// A profile read changes the profile only when every checksum matches; a failed write
// leaves the stored file as it was (the backend writes whole files atomically) and keeps
// the reason the storage gave. A store whose storage failed to start never opens a file.
//
// A damaged file, "game_prof.sav" or "game_data.sav" (wrong size or checksum), is kept aside
// before anything can write over it: its bytes are copied, whole, to "game_prof-damaged.sav"
// or "game_data-damaged.sav" (then "-damaged-2" and on up to nine copies a file, never over
// a kept copy; a copy already kept is not kept twice). The store then reports the damage until
// the player has been told of it (AcknowledgeCorrupt, AcknowledgeProfileDamage); a later read
// of the still damaged file reports it again.
//
// A profile's clear ("Clear profile") is marked in its own file, "game_clear.sav" ("game_clear_2.sav"
// and on), which the clear writes first (5 bytes, "clear") and empties last: a clear cut short (a
// write refused, the run killed) is finished from the mark at the next start, and from nothing
// else. While the mark stands the saved games read as none, and a write of a saved game, or of a
// profile in use, finishes the clear first (refused when that fails), so no game saved after a
// clear is ever taken by it.
//
// The slots a damaged saved-games file marks as holding a game, and a slot whose record the
// game refused (MarkSlotRefused), read as damaged until a save or a delete replaces them:
// they are no valid slots, and a write of the file leaves them out (their bytes are kept
// aside).
//
// Threads: the loading thread (InitStorage, ReadProfile at start-up), otherwise the main
// thread; the data thread also asks IsSaveCorrupt and IsProfileDamaged while it waits for the
// reports to be told.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace XK {

class CProfileData;
class IRemoteStorage;
struct CProfileRecords;

inline constexpr const char* kProfileFileName = "game_prof.sav";
inline constexpr const char* kSaveFileName = "game_data.sav";
inline constexpr const char* kClearMarkFileName = "game_clear.sav";
// The first names damaged files are kept under; the next ones add "-2", "-3"...
inline constexpr const char* kDamagedSaveFileName = "game_data-damaged.sav";
inline constexpr const char* kDamagedProfileFileName = "game_prof-damaged.sav";

class CSaveGameStore {
public:
  static constexpr size_t kRecordSize = 892;
  static constexpr size_t kRecordMarkerOffset = 880;
  static constexpr uint16_t kRecordMarker = 892;
  static constexpr size_t kImageSize = 1792;
  static constexpr size_t kSaveFileSize = kImageSize + 4;
  static constexpr size_t kProfilePayloadSize = 4572;
  static constexpr size_t kProfileFileSize = kProfilePayloadSize + 4;
  static constexpr int kSlots = 2;
  // Kept copies of damaged files, at most; a damaged file larger than this is not kept.
  static constexpr int kMaxDamagedCopies = 9;
  static constexpr int32_t kMaxDamagedSize = 1 << 20;

  CSaveGameStore();
  ~CSaveGameStore();
  CSaveGameStore(const CSaveGameStore&) = delete;
  CSaveGameStore& operator=(const CSaveGameStore&) = delete;

  // Clears the image, makes the remote storage and initialises it.
  void InitStorage();
  // The files of profile `index` (0-4) from now on (a new store has profile 0's).
  void UseFilesOfProfile(int index);
  const std::string& ProfileFileName() const { return m_profileFile; }
  const std::string& SaveFileName() const { return m_saveFile; }
  bool ProfileFileExists();
  // Takes a CPlayerProfile (or its records alone). A profile in use finishes a pending clear first.
  int WriteProfile(const CProfileRecords& profile);
  // On success the profile holds the file's records. A damaged file (30) changes nothing,
  // and is logged with its damage, kept aside and reported (IsProfileDamaged).
  int ReadProfile(CProfileRecords* profile);
  int WriteFile();
  // A damaged file (30) is kept aside and reported (IsSaveCorrupt).
  int ReadFile();
  // Copies 892 bytes into the slot, sets its mask bit and marker, and writes the file (a pending
  // clear finished first).
  int WriteSlot(const uint8_t* record, int slot);
  // Copies the slot's 892 bytes out, reading the file first when its marker is missing.
  int ReadSlot(uint8_t* destination, int slot);
  // Clears the slot's mask bit (the record stays) and writes the file (a pending clear finished
  // first).
  int DeleteSlot(int slot);
  // Replaces the saved-games file, sound or damaged, with one that holds no game (nothing is
  // written when there is no file), logging what goes, then ends a pending clear (empties its
  // mark): 0, or 20 when a write failed (the mark then stands).
  int ClearSavedGames();
  // Writes the clear's mark: 0, or 20 when it could not be written (nothing changed).
  int BeginClear();
  // Reads the clear's mark (at start-up): whether a clear of this profile is pending.
  bool ReadClearMark();
  // Reads the file (its result ignored); then whether the slot holds a saved game that is not
  // damaged.
  bool IsSlotValid(int slot);
  // Reads the file (its result ignored); then whether the slot reads as damaged.
  bool IsSlotDamaged(int slot);
  // The slot's record was refused by the game (`why` says how): the saved-games file is kept
  // aside as stored and the slot reads as damaged from now on. True only the first time these
  // bytes are met (kept or not; the log says which).
  bool MarkSlotRefused(int slot, const std::string& why);
  bool IsSaveDone() const { return true; }
  // Whether a damaged saved-games file was found and the player has not been told yet.
  bool IsSaveCorrupt() const { return m_corrupt; }
  void AcknowledgeCorrupt() { m_corrupt = false; }
  // Whether a damaged profile file was found and the player has not been told yet.
  bool IsProfileDamaged() const { return m_profileDamaged; }
  // Whether a copy of the damaged profile file stands aside.
  bool IsProfileKeptAside() const { return m_profileDamage.kept; }
  void AcknowledgeProfileDamage() { m_profileDamaged = false; }
  // The reason the storage gave for the last failed write ("" when it gave none).
  const std::string& LastWriteFailure() const { return m_lastWriteFailure; }
  // Once a frame for the active profile.
  void UpdateStorage();

  // Adds `delta` to the rating of the game type (0-2) in the data.
  static void AddToRating(CProfileData* data, int gameType, int32_t delta);

  const std::array<uint8_t, kImageSize>& Image() const { return m_image; }

  // Cleared when a write fails; CPlayerProfileManager::MarkSavesHealthy sets it again.
  bool saveOk = true;

private:
  bool StorageReady() const { return m_storage && m_storageStarted; }
  uint16_t SlotMask() const;
  uint16_t SlotMarker(int slot) const;
  // Writes the bytes as the whole file and checks the stored size: 0 or 20.
  int WriteWhole(const char* name, const uint8_t* bytes, size_t size);

  // The content of a damaged file handled last: its size and checksum.
  struct DamageSeen {
    int32_t size = -1;
    uint32_t sum = 0;
    bool kept = false;  // a copy stands aside
  };
  // Logs the file's damage and keeps the file as stored aside; false when these bytes were
  // met before (nothing is logged again).
  bool KeepAside(const std::string& file, const std::string& damage, DamageSeen* seen);
  void SetSlotMask(uint16_t mask);

  std::string m_profileFile = kProfileFileName;
  std::string m_saveFile = kSaveFileName;
  std::string m_clearMarkFile = kClearMarkFileName;
  std::array<uint8_t, kImageSize> m_image{};
  std::unique_ptr<IRemoteStorage> m_storage;
  bool m_storageStarted = false;
  // The data thread reads these two (see Threads above).
  std::atomic<bool> m_corrupt{false};
  std::atomic<bool> m_profileDamaged{false};
  bool m_clearPending = false;
  // Slots that read as damaged (bit n for slot n).
  uint16_t m_damagedSlots = 0;
  DamageSeen m_saveDamage;
  DamageSeen m_profileDamage;
  std::string m_lastWriteFailure;
};

// The FNV-1 32-bit checksum the files store after each part.
uint32_t xk_SaveGame_Checksum(const uint8_t* bytes, size_t size);

// Whether a cloud file name is one the stores of the first `profiles` profiles write: a profile
// file, a saved-games file, a clear's mark or a damaged file's copy kept aside.
bool xk_SaveGame_IsStoreFileName(std::string_view name, int profiles);

} // namespace XK
