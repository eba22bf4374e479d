#pragma once
// CSaveGameStore: a profile's access to its cloud files and the image of its two saved-game
// slots.
//
// Files (bare names, the same for every profile, so all profiles share them):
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
// leaves the stored file as it was (the backend writes whole files atomically). A store
// whose storage failed to start never opens a file.
//
// Threads: the loading thread (InitStorage, ReadProfile at start-up), otherwise the main
// thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace XK {

class CProfileData;
class IRemoteStorage;
struct CProfileRecords;

inline constexpr const char* kProfileFileName = "game_prof.sav";
inline constexpr const char* kSaveFileName = "game_data.sav";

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

  CSaveGameStore();
  ~CSaveGameStore();
  CSaveGameStore(const CSaveGameStore&) = delete;
  CSaveGameStore& operator=(const CSaveGameStore&) = delete;

  // Clears the image, makes the remote storage and initialises it.
  void InitStorage();
  bool ProfileFileExists();
  // Takes a CPlayerProfile (or its records alone).
  int WriteProfile(const CProfileRecords& profile);
  // On success the profile holds the file's records, its name text then replaced by the
  // platform persona name (marker and controller as read).
  int ReadProfile(CProfileRecords* profile);
  int WriteFile();
  int ReadFile();
  // Copies 892 bytes into the slot, sets its mask bit and marker, and writes the file.
  int WriteSlot(const uint8_t* record, int slot);
  // Copies the slot's 892 bytes out, reading the file first when its marker is missing.
  int ReadSlot(uint8_t* destination, int slot);
  // Clears the slot's mask bit (the record stays) and writes the file.
  int DeleteSlot(int slot);
  // Reads the file (its result ignored); then whether the slot holds a saved game.
  bool IsSlotValid(int slot);
  bool IsSaveDone() const { return true; }
  bool IsSaveCorrupt() const { return false; }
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

  std::array<uint8_t, kImageSize> m_image{};
  std::unique_ptr<IRemoteStorage> m_storage;
  bool m_storageStarted = false;
};

// The FNV-1 32-bit checksum the files store after each part.
uint32_t xk_SaveGame_Checksum(const uint8_t* bytes, size_t size);

} // namespace XK
