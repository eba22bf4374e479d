/*
 * Moves a profile's records and an in-memory image of two saved-game slots to and from remote
 * storage. Profile and saved-game writes build the whole file in a local buffer, seal its parts
 * with checksums and end in WriteWhole; their reads come through ReadUpTo, are checked for size
 * and checksum, and hand damaged files to KeepAside. The slot methods share m_image, whose slot
 * mask m_damagedSlots overrules. InitStorage has to run before any file access, and ReadClearMark
 * after both InitStorage, which resets the pending flag, and UseFilesOfProfile, which picks the
 * mark's name.
 */
#include "game/profiles/save_game_store.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/foundation/core/error.h"
#include "engine/foundation/core/hash.h"
#include "engine/foundation/log/log.h"
#include "game/profiles/profile_records.h"
#include "platform/online/online_startup.h"
#include "platform/online/remote_storage.h"

namespace XK {
namespace {

// The + 4 is the checksum behind each part: 0 + 44 + 4 puts the settings at 48, and 48 + 4,136 + 4
// puts the data at 4,188.
constexpr size_t kNameOffset = 0;
constexpr size_t kSettingsOffset = kNameOffset + CProfileName::kSize + 4;
constexpr size_t kDataOffset = kSettingsOffset + CProfileSettings::kSize + 4;
static_assert(kSettingsOffset == 48 && kDataOffset == 4188);
// 4,188 + 380 + 4 = 4,572; the file is 4 bytes longer, and no checksum covers that tail.
static_assert(kDataOffset + CProfileData::kSize + 4 == CSaveGameStore::kProfilePayloadSize);
constexpr size_t kSlotMaskOffset = 4;
constexpr size_t kSlot0Offset = 8;
static_assert(kSlot0Offset + CSaveGameStore::kSlots * CSaveGameStore::kRecordSize == CSaveGameStore::kImageSize);

void PutU32(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t GetU32(const uint8_t* at) {
  return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

// Appends the part's checksum after it; returns the offset past both.
size_t SealPart(uint8_t* file, size_t offset, size_t size) {
  // The part's bytes must be final by now, as the checksum is taken from the buffer itself.
  PutU32(file + offset + size, xk_SaveGame_Checksum(file + offset, size));
  return offset + size + 4;
}

bool PartIntact(const uint8_t* file, size_t offset, size_t size) {
  return GetU32(file + offset + size) == xk_SaveGame_Checksum(file + offset, size);
}

// What the clear's mark holds while a clear is pending.
constexpr std::array<uint8_t, 5> kClearMark = {'c', 'l', 'e', 'a', 'r'};

// The damage seen of a file that could not be read: its size alone.
constexpr uint32_t kUnreadSum = 0xFFFFFFFFu;

// Guards the shifts by slot and the image offsets, which check nothing themselves.
bool ValidSlot(int slot) { return slot >= 0 && slot < CSaveGameStore::kSlots; }

size_t SlotOffset(int slot) { return kSlot0Offset + static_cast<size_t>(slot) * CSaveGameStore::kRecordSize; }

// Reads the first `size` bytes of a file at most (the rest of `out` left as it was), and gives
// its stored size: 0, or 20 for a missing file.
int ReadUpTo(IRemoteStorage* storage, const char* name, uint8_t* out, size_t size, int32_t* stored) {
  // OpenFile also serves names not stored yet, as the writers here need, so existence is asked
  // separately.
  if (!storage->FileExists(name)) return ERR_FILE_NOT_FOUND;
  RemoteFile file(storage, storage->OpenFile(name));
  if (!file) return ERR_FILE_NOT_FOUND;
  *stored = 0;
  file->GetSize(stored);
  // A 2,000-byte file read into 1,796 bytes is cut to fit, while *stored still says 2,000; callers
  // must compare it to notice the excess.
  if (*stored > 0) file->Read(out, std::min(*stored, static_cast<int32_t>(size)));
  return 0;
}

// What is wrong with a file's size ("" when it is right).
std::string SizeDamage(int32_t stored, size_t size) {
  if (stored == static_cast<int32_t>(size)) return {};
  return std::to_string(stored) + " bytes where " + std::to_string(size) + " belong";
}

// "game_prof.sav" for profile 0, "game_prof_2.sav" for profile 1 and on.
std::string ProfileFileNameOf(const char* name, int index) {
  std::string text = name;
  // Inserts before the last four characters, so the name must end in an extension like ".sav":
  // index 1 turns "game_prof.sav" into "game_prof_2.sav".
  if (index > 0) text.insert(text.size() - 4, "_" + std::to_string(index + 1));
  return text;
}

// "game_data-damaged.sav", then "game_data-damaged-2.sav" and on ("game_data_2-damaged.sav" for
// the second profile's file; "game_prof-damaged.sav" for its profile file).
std::string DamagedCopyName(const std::string& file, int copy) {
  std::string name = file;
  name.insert(name.size() - 4, "-damaged");
  // The second insert again lands before ".sav" and so after "-damaged", which gives
  // "-damaged-2.sav".
  if (copy > 1) name.insert(name.size() - 4, "-" + std::to_string(copy));
  return name;
}

// A file that cannot be opened or read counts as different, so KeepAside goes on to the next copy
// number.
bool SameContent(IRemoteStorage* storage, const std::string& name, const std::vector<uint8_t>& bytes) {
  RemoteFile file(storage, storage->OpenFile(name.c_str()));
  int32_t size = 0;
  // The comma runs GetSize first and then compares the size it filled in; sizes must agree before
  // the buffer is read.
  if (!file || (file->GetSize(&size), size) != static_cast<int32_t>(bytes.size())) return false;
  std::vector<uint8_t> stored(bytes.size());
  return file->Read(stored.data(), size) == 0 && stored == bytes;
}

} // namespace

uint32_t xk_SaveGame_Checksum(const uint8_t* bytes, size_t size) { return xk_Hash_Buffer(size, bytes); }

// Compares against the generated names instead of parsing, so it follows a change of naming by
// itself: 21 names a profile, the mark plus two files with nine copies each. With no profiles the
// answer is false.
bool xk_SaveGame_IsStoreFileName(std::string_view name, int profiles) {
  for (int index = 0; index < profiles; ++index) {
    if (name == ProfileFileNameOf(kClearMarkFileName, index)) return true;
    for (const char* base : {kProfileFileName, kSaveFileName}) {
      const std::string file = ProfileFileNameOf(base, index);
      if (name == file) return true;
      for (int copy = 1; copy <= CSaveGameStore::kMaxDamagedCopies; ++copy)
        if (name == DamagedCopyName(file, copy)) return true;
    }
  }
  return false;
}

// Changes the names alone. The image, the damage state and the pending flag stay, so it belongs
// before the first read for that profile.
void CSaveGameStore::UseFilesOfProfile(int index) {
  m_profileFile = ProfileFileNameOf(kProfileFileName, index);
  m_saveFile = ProfileFileNameOf(kSaveFileName, index);
  m_clearMarkFile = ProfileFileNameOf(kClearMarkFileName, index);
}

// Defined here because the header only declares IRemoteStorage, and the unique_ptr needs the
// complete type to delete it.
CSaveGameStore::CSaveGameStore() = default;
CSaveGameStore::~CSaveGameStore() = default;

// Drops all state tied to the previous storage; the file names and saveOk are kept.
void CSaveGameStore::InitStorage() {
  m_image.fill(0);
  m_corrupt = false;
  m_profileDamaged = false;
  m_clearPending = false;
  m_damagedSlots = 0;
  m_saveDamage = {};
  m_profileDamage = {};
  m_lastWriteFailure.clear();
  m_storage.reset(xk_CreateRemoteStorage(0));
  // Without a successful start StorageReady stays false, and the file methods return before
  // touching m_storage.
  m_storageStarted = m_storage && m_storage->Initialise() == 0;
}

bool CSaveGameStore::ProfileFileExists() { return StorageReady() && m_storage->FileExists(m_profileFile.c_str()); }

// Also empties a file when given a size of 0, which is how a clear's mark is ended.
int CSaveGameStore::WriteWhole(const char* name, const uint8_t* bytes, size_t size) {
  if (!StorageReady()) return ERR_FILE_NOT_FOUND;
  RemoteFile file(m_storage.get(), m_storage->OpenFile(name));
  int32_t stored = 0;
  // The stored size is asked back because a write can report success and still have kept fewer
  // bytes.
  if (!file || file->Write(bytes, static_cast<int32_t>(size)) != 0 || (file->GetSize(&stored), stored) != int32_t(size)) {
    m_lastWriteFailure = m_storage->LastWriteFailure();
    xk_Log_Printf("SAVES: [%s] Failed to write: %s\n", name,
                  m_lastWriteFailure.empty() ? "the storage kept less than was written" : m_lastWriteFailure.c_str());
    // Nothing in the store raises saveOk again, so it stays false even after a later write
    // succeeds.
    saveOk = false;
    return ERR_FILE_NOT_FOUND;
  }
  m_lastWriteFailure.clear();
  return 0;
}

// Returns before building the file when finishing the clear fails. A profile not in use is written
// with the clear still pending.
int CSaveGameStore::WriteProfile(const CProfileRecords& profile) {
  if (m_clearPending && profile.name.IsInUse())
    if (const int result = ClearSavedGames()) return result;
  // Zeroed so that the last 4 bytes, which no part fills, are stored as zeros.
  std::array<uint8_t, kProfileFileSize> file{};
  profile.name.Serialise(file.data() + kNameOffset);
  SealPart(file.data(), kNameOffset, CProfileName::kSize);
  std::memcpy(file.data() + kSettingsOffset, profile.settings.bytes.data(), CProfileSettings::kSize);
  SealPart(file.data(), kSettingsOffset, CProfileSettings::kSize);
  profile.data.Serialise(file.data() + kDataOffset);
  SealPart(file.data(), kDataOffset, CProfileData::kSize);
  return WriteWhole(m_profileFile.c_str(), file.data(), file.size());
}

int CSaveGameStore::ReadProfile(CProfileRecords* profile) {
  if (!StorageReady()) return ERR_FILE_NOT_FOUND;
  std::array<uint8_t, kProfileFileSize> file{};
  int32_t stored = 0;
  // A missing file returns here and is not treated as damage.
  if (const int result = ReadUpTo(m_storage.get(), m_profileFile.c_str(), file.data(), file.size(), &stored)) return result;
  // Every part is checked before any reaches the profile, so a damaged file changes nothing.
  std::string damage = SizeDamage(stored, file.size());
  // Later checks are skipped once damage is found, so the first cause is the one logged and a
  // wrong size is never described as a checksum mismatch.
  if (damage.empty() && !PartIntact(file.data(), kNameOffset, CProfileName::kSize))
    damage = "the name record does not match its checksum";
  if (damage.empty() && !PartIntact(file.data(), kSettingsOffset, CProfileSettings::kSize))
    damage = "the settings block does not match its checksum";
  if (damage.empty() && !PartIntact(file.data(), kDataOffset, CProfileData::kSize))
    damage = "the data record does not match its checksum";
  if (!damage.empty()) {
    // Raised only when KeepAside meets bytes other than those it handled last, so reading the same
    // damaged file each frame does not undo AcknowledgeProfileDamage.
    if (KeepAside(m_profileFile, damage, &m_profileDamage)) m_profileDamaged = true;
    return ERR_INVALID_PARAMETER;
  }
  profile->name.Parse(file.data() + kNameOffset);
  std::memcpy(profile->settings.bytes.data(), file.data() + kSettingsOffset, CProfileSettings::kSize);
  profile->data.Parse(file.data() + kDataOffset);
  return 0;
}

// Stores the image whole, both slots at once, whichever of them changed. With mask 3 and slot 1
// damaged, 3 & ~2 leaves 1, in the image as well as in the file. If the write fails, the image
// keeps its changes.
int CSaveGameStore::WriteFile() {
  // Damaged slots are left out: their bytes are kept aside.
  SetSlotMask(static_cast<uint16_t>(SlotMask() & ~m_damagedSlots));
  std::array<uint8_t, kSaveFileSize> file{};
  std::memcpy(file.data(), m_image.data(), kImageSize);
  SealPart(file.data(), 0, kImageSize);
  const int result = WriteWhole(m_saveFile.c_str(), file.data(), file.size());
  if (result == 0) m_corrupt = false;  // a sound file replaced the damaged one, which is kept aside
  return result;
}

int CSaveGameStore::ReadFile() {
  if (!StorageReady()) return ERR_FILE_NOT_FOUND;
  // The saved games a pending clear is to take are gone already as far as the game is concerned.
  if (m_clearPending) {
    // Emptied as well, so that ReadSlot and IsSlotValid find no marker or mask bit left from an
    // earlier read.
    m_image.fill(0);
    return ERR_FILE_NOT_FOUND;
  }
  std::array<uint8_t, kSaveFileSize> file{};
  int32_t stored = 0;
  // When there is no file the image stays as it was.
  if (const int result = ReadUpTo(m_storage.get(), m_saveFile.c_str(), file.data(), file.size(), &stored)) return result;
  // The image keeps the bytes read even when they do not match: the slots they mark as saved
  // then read as damaged, and so do the slots the file held a game in when last read (a file
  // damaged since the Load Game list was shown has that list's games, which cannot be loaded).
  const uint16_t listed = SlotMask();
  // The buffer began as zeros, so a file that is too short leaves the rest of the image zero.
  std::memcpy(m_image.data(), file.data(), kImageSize);
  std::string damage = SizeDamage(stored, file.size());
  if (damage.empty() && !PartIntact(file.data(), 0, kImageSize)) damage = "the saved games do not match their checksum";
  // A good read does not clear m_damagedSlots: a slot the game refused stays damaged even though
  // the file's checksum is right.
  if (damage.empty()) return 0;
  m_corrupt = true;
  // If the image listed slot 0 and the damaged file marks slot 1, 1 | 2 = 3 makes both damaged.
  // The mask of 3 drops bits that belong to no slot.
  m_damagedSlots |= static_cast<uint16_t>((listed | SlotMask()) & ((1u << kSlots) - 1));
  KeepAside(m_saveFile, damage, &m_saveDamage);
  return ERR_INVALID_PARAMETER;
}

// Shares m_saveDamage with ReadFile, so bytes either of them has handled are not copied twice. A
// second slot refused from the same stored file still gets its bit, but the call returns false.
bool CSaveGameStore::MarkSlotRefused(int slot, const std::string& why) {
  if (!ValidSlot(slot)) return false;
  m_damagedSlots |= static_cast<uint16_t>(1u << slot);
  return KeepAside(m_saveFile, "slot " + std::to_string(slot) + ": " + why, &m_saveDamage);
}

// Returns whether the damage is new, not whether a copy was made. It reads the stored file whole,
// compares size and checksum with the last damage seen, then looks for a free copy name.
bool CSaveGameStore::KeepAside(const std::string& fileName, const std::string& damage, DamageSeen* seen) {
  if (!StorageReady()) return false;
  const char* name = fileName.c_str();
  std::vector<uint8_t> bytes;
  {
    // The inner block ends this file object before any copy is opened.
    RemoteFile file(m_storage.get(), m_storage->OpenFile(name));
    int32_t size = 0;
    if (file) file->GetSize(&size);
    // The resize comes first in the comma expression, so Read has room for the whole file. An
    // empty file skips the read and is handled further down.
    if (!file || size > kMaxDamagedSize || (size > 0 && (bytes.resize(static_cast<size_t>(size)), file->Read(bytes.data(), size)) != 0)) {
      // The menus ask every frame: the same damage is handled once (known by its size here).
      if (seen->size == size && seen->sum == kUnreadSum) return false;
      *seen = {size, kUnreadSum, false};
      xk_Log_Printf("SAVES: [%s] damaged (%s), and too large or unreadable to keep aside\n", name, damage.c_str());
      return true;
    }
  }
  const uint32_t sum = xk_SaveGame_Checksum(bytes.data(), bytes.size());
  if (seen->size == static_cast<int32_t>(bytes.size()) && seen->sum == sum) return false;
  *seen = {static_cast<int32_t>(bytes.size()), sum, true};
  if (bytes.empty()) {
    xk_Log_Printf("SAVES: [%s] damaged: empty\n", name);
    return true;
  }
  for (int copy = 1; copy <= kMaxDamagedCopies; ++copy) {
    const std::string kept = DamagedCopyName(fileName, copy);
    if (m_storage->FileExists(kept.c_str())) {
      // A name holding other bytes is passed over: with a different "-damaged" copy present, these
      // bytes go to "-damaged-2".
      if (!SameContent(m_storage.get(), kept, bytes)) continue;
      xk_Log_Printf("SAVES: [%s] damaged (%s); kept aside already as \"%s\"\n", name, damage.c_str(), kept.c_str());
      return true;
    }
    RemoteFile copyFile(m_storage.get(), m_storage->OpenFile(kept.c_str()));
    if (copyFile && copyFile->Write(bytes.data(), static_cast<int32_t>(bytes.size())) == 0) {
      xk_Log_Printf("SAVES: [%s] damaged (%s); kept aside as \"%s\"\n", name, damage.c_str(), kept.c_str());
      return true;
    }
    // Only a taken name leads to the next number; a failed write ends the search.
    xk_Log_Printf("SAVES: [%s] damaged (%s), and could not be kept aside as \"%s\": %s\n", name, damage.c_str(), kept.c_str(),
                  m_storage->LastWriteFailure().c_str());
    return true;
  }
  xk_Log_Printf("SAVES: [%s] damaged (%s); %d damaged copies are kept already, this one is not\n", name, damage.c_str(),
                kMaxDamagedCopies);
  seen->kept = false;
  return true;
}

uint16_t CSaveGameStore::SlotMask() const {
  return static_cast<uint16_t>(m_image[kSlotMaskOffset] | m_image[kSlotMaskOffset + 1] << 8);
}

// For slot 1 the marker lies at 900 + 880 = 1,780. The slot is not checked here, so callers do
// that first.
uint16_t CSaveGameStore::SlotMarker(int slot) const {
  const size_t at = SlotOffset(slot) + kRecordMarkerOffset;
  return static_cast<uint16_t>(m_image[at] | m_image[at + 1] << 8);
}

// Changes the image only; WriteFile has to follow for the file to change.
void CSaveGameStore::SetSlotMask(uint16_t mask) {
  m_image[kSlotMaskOffset] = static_cast<uint8_t>(mask);
  m_image[kSlotMaskOffset + 1] = static_cast<uint8_t>(mask >> 8);
}

int CSaveGameStore::WriteSlot(const uint8_t* record, int slot) {
  if (!ValidSlot(slot) || !record) return ERR_INVALID_PARAMETER;
  // Must come before the copy, because ClearSavedGames zeroes the image and would wipe the new
  // record.
  if (m_clearPending)
    if (const int result = ClearSavedGames()) return result;
  uint8_t* at = m_image.data() + SlotOffset(slot);
  std::memcpy(at, record, kRecordSize);
  // Overwrites whatever the caller's record has there; 892 is 0x037C, stored as 7C 03.
  at[kRecordMarkerOffset] = static_cast<uint8_t>(kRecordMarker);
  at[kRecordMarkerOffset + 1] = static_cast<uint8_t>(kRecordMarker >> 8);
  // Must precede WriteFile, which would otherwise strip the new game's mask bit along with the
  // damaged slots.
  m_damagedSlots = static_cast<uint16_t>(m_damagedSlots & ~(1u << slot));
  SetSlotMask(static_cast<uint16_t>(SlotMask() | 1u << slot));
  // The other slot goes out as the image holds it, so the image must already have been read for
  // that game to survive.
  return WriteFile();
}

// Goes by the marker alone: neither the mask nor the damage bits are asked, so a caller that cares
// about them asks IsSlotValid.
int CSaveGameStore::ReadSlot(uint8_t* destination, int slot) {
  if (!ValidSlot(slot) || !destination) return ERR_INVALID_PARAMETER;
  // A marker already in the image saves reading the file.
  if (SlotMarker(slot) != kRecordMarker) {
    if (const int result = ReadFile()) return result;
    // The file was sound but has never had a record stored in this slot.
    if (SlotMarker(slot) != kRecordMarker) return ERR_FILE_NOT_FOUND;
  }
  std::memcpy(destination, m_image.data() + SlotOffset(slot), kRecordSize);
  return 0;
}

int CSaveGameStore::DeleteSlot(int slot) {
  if (!ValidSlot(slot)) return ERR_INVALID_PARAMETER;
  if (m_clearPending)
    if (const int result = ClearSavedGames()) return result;
  // Clearing the damage bit too makes the slot read as empty afterwards. Deleting slot 0 from mask
  // 3 gives 3 & ~1 = 2.
  m_damagedSlots = static_cast<uint16_t>(m_damagedSlots & ~(1u << slot));
  SetSlotMask(static_cast<uint16_t>(SlotMask() & ~(1u << slot)));
  return WriteFile();
}

// Memory is emptied before storage is asked, so the games are gone from the image even when a
// write then fails.
int CSaveGameStore::ClearSavedGames() {
  m_image.fill(0);
  m_damagedSlots = 0;
  m_saveDamage = {};
  if (!StorageReady()) return ERR_FILE_NOT_FOUND;
  if (!m_storage->FileExists(m_saveFile.c_str())) {
    m_corrupt = false;
  } else {
    // What goes, as the stored file's slot mask reads (a damaged file's included).
    std::array<uint8_t, kSlotMaskOffset + 2> head{};
    int32_t stored = 0;
    // Has to run before WriteFile replaces the file. If nothing can be read, head stays zero and
    // the log says no saved game.
    ReadUpTo(m_storage.get(), m_saveFile.c_str(), head.data(), head.size(), &stored);
    const unsigned held = (head[kSlotMaskOffset] | head[kSlotMaskOffset + 1] << 8) & ((1u << kSlots) - 1);
    if (const int result = WriteFile()) return result;
    // After masking, held is 0 to 3: 1 means slot 0, 2 means slot 1 and 3 means both.
    const std::string what = held == 3 ? "the saved games of slots 0 and 1"
                             : held    ? "the saved game of slot " + std::to_string(held == 1 ? 0 : 1)
                                       : "no saved game";
    xk_Log_Printf("SAVES: [%s] emptied with its profile's clear: %s deleted\n", m_saveFile.c_str(), what.c_str());
  }
  if (!m_clearPending) return 0;
  // Emptied only after the saved games are dealt with: a failure before or at this step leaves the
  // clear pending, and the next call repeats it.
  if (const int result = WriteWhole(m_clearMarkFile.c_str(), nullptr, 0)) return result;
  m_clearPending = false;
  return 0;
}

// Deletes nothing itself. The flag is set only once the mark is stored, so memory never claims a
// clear that a restart would not find.
int CSaveGameStore::BeginClear() {
  if (const int result = WriteWhole(m_clearMarkFile.c_str(), kClearMark.data(), kClearMark.size())) return result;
  m_clearPending = true;
  return 0;
}

bool CSaveGameStore::ReadClearMark() {
  std::array<uint8_t, kClearMark.size()> mark{};
  int32_t stored = 0;
  // Only 5 bytes are read, so the stored size is compared as well: a 6-byte file beginning with
  // "clear" is no mark, nor is an emptied one.
  m_clearPending = StorageReady() && ReadUpTo(m_storage.get(), m_clearMarkFile.c_str(), mark.data(), mark.size(), &stored) == 0 &&
                   stored == static_cast<int32_t>(mark.size()) && std::equal(mark.begin(), mark.end(), kClearMark.begin());
  return m_clearPending;
}

bool CSaveGameStore::IsSlotValid(int slot) {
  if (!ValidSlot(slot)) return false;
  // The result can be ignored: damage is recorded in m_damagedSlots, which the next line consults.
  ReadFile();
  // The shift binds before the &, so mask 2 and slot 1 give 2 >> 1 & 1 = 1.
  return (SlotMask() >> slot & 1u) && SlotMarker(slot) == kRecordMarker && !(m_damagedSlots >> slot & 1u);
}

bool CSaveGameStore::IsSlotDamaged(int slot) {
  if (!ValidSlot(slot)) return false;
  // Needed first, because reading is what finds damage and sets the slot's bit.
  ReadFile();
  return (m_damagedSlots >> slot & 1u) != 0;
}

void CSaveGameStore::UpdateStorage() {
  // There is no storage before InitStorage, and then the call does nothing.
  if (m_storage) m_storage->Update();
}

void CSaveGameStore::AddToRating(CProfileData* data, int gameType, int32_t delta) { data->AddToRating(gameType, delta); }

} // namespace XK
