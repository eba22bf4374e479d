#include "game/profiles/save_game_store.h"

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

constexpr size_t kNameOffset = 0;
constexpr size_t kSettingsOffset = kNameOffset + CProfileName::kSize + 4;
constexpr size_t kDataOffset = kSettingsOffset + CProfileSettings::kSize + 4;
static_assert(kSettingsOffset == 48 && kDataOffset == 4188);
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
  PutU32(file + offset + size, xk_SaveGame_Checksum(file + offset, size));
  return offset + size + 4;
}

bool PartIntact(const uint8_t* file, size_t offset, size_t size) {
  return GetU32(file + offset + size) == xk_SaveGame_Checksum(file + offset, size);
}

bool ValidSlot(int slot) { return slot >= 0 && slot < CSaveGameStore::kSlots; }

size_t SlotOffset(int slot) { return kSlot0Offset + static_cast<size_t>(slot) * CSaveGameStore::kRecordSize; }

// Reads a whole file of exactly `size` bytes: 0, 20 or 30.
int ReadWhole(IRemoteStorage* storage, const char* name, uint8_t* out, size_t size) {
  if (!storage->FileExists(name)) return ERR_FILE_NOT_FOUND;
  RemoteFile file(storage, storage->OpenFile(name));
  if (!file) return ERR_FILE_NOT_FOUND;
  int32_t stored = 0;
  file->GetSize(&stored);
  if (stored != static_cast<int32_t>(size)) return ERR_INVALID_PARAMETER;
  if (file->Read(out, static_cast<int32_t>(size)) != 0) return ERR_INVALID_PARAMETER;
  return 0;
}

// "game_prof.sav" for profile 0, "game_prof_2.sav" for profile 1 and on.
std::string ProfileFileNameOf(const char* name, int index) {
  std::string text = name;
  if (index > 0) text.insert(text.size() - 4, "_" + std::to_string(index + 1));
  return text;
}

bool SameContent(IRemoteStorage* storage, const std::string& name, const std::vector<uint8_t>& bytes) {
  RemoteFile file(storage, storage->OpenFile(name.c_str()));
  int32_t size = 0;
  if (!file || (file->GetSize(&size), size) != static_cast<int32_t>(bytes.size())) return false;
  std::vector<uint8_t> stored(bytes.size());
  return file->Read(stored.data(), size) == 0 && stored == bytes;
}

} // namespace

uint32_t xk_SaveGame_Checksum(const uint8_t* bytes, size_t size) { return xk_Hash_Buffer(size, bytes); }

// "game_data-damaged.sav", then "game_data-damaged-2.sav" and on ("game_data_2-damaged.sav" for
// the second profile's file).
std::string CSaveGameStore::DamagedCopyName(int copy) const {
  std::string name = m_saveFile;
  name.insert(name.size() - 4, "-damaged");
  if (copy > 1) name.insert(name.size() - 4, "-" + std::to_string(copy));
  return name;
}

void CSaveGameStore::UseFilesOfProfile(int index) {
  m_profileFile = ProfileFileNameOf(kProfileFileName, index);
  m_saveFile = ProfileFileNameOf(kSaveFileName, index);
}

CSaveGameStore::CSaveGameStore() = default;
CSaveGameStore::~CSaveGameStore() = default;

void CSaveGameStore::InitStorage() {
  m_image.fill(0);
  m_corrupt = false;
  m_damagedSize = -1;
  m_lastWriteFailure.clear();
  m_storage.reset(xk_CreateRemoteStorage(0));
  m_storageStarted = m_storage && m_storage->Initialise() == 0;
}

bool CSaveGameStore::ProfileFileExists() { return StorageReady() && m_storage->FileExists(m_profileFile.c_str()); }

int CSaveGameStore::WriteWhole(const char* name, const uint8_t* bytes, size_t size) {
  if (!StorageReady()) return ERR_FILE_NOT_FOUND;
  RemoteFile file(m_storage.get(), m_storage->OpenFile(name));
  int32_t stored = 0;
  if (!file || file->Write(bytes, static_cast<int32_t>(size)) != 0 || (file->GetSize(&stored), stored) != int32_t(size)) {
    m_lastWriteFailure = m_storage->LastWriteFailure();
    xk_Log_Printf("SAVES: [%s] Failed to write: %s\n", name,
                  m_lastWriteFailure.empty() ? "the storage kept less than was written" : m_lastWriteFailure.c_str());
    saveOk = false;
    return ERR_FILE_NOT_FOUND;
  }
  m_lastWriteFailure.clear();
  return 0;
}

int CSaveGameStore::WriteProfile(const CProfileRecords& profile) {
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
  if (const int result = ReadWhole(m_storage.get(), m_profileFile.c_str(), file.data(), file.size())) return result;
  // Every part is checked before any reaches the profile, so a damaged file changes nothing.
  if (!PartIntact(file.data(), kNameOffset, CProfileName::kSize) ||
      !PartIntact(file.data(), kSettingsOffset, CProfileSettings::kSize) ||
      !PartIntact(file.data(), kDataOffset, CProfileData::kSize))
    return ERR_INVALID_PARAMETER;
  profile->name.Parse(file.data() + kNameOffset);
  std::memcpy(profile->settings.bytes.data(), file.data() + kSettingsOffset, CProfileSettings::kSize);
  profile->data.Parse(file.data() + kDataOffset);
  return 0;
}

int CSaveGameStore::WriteFile() {
  std::array<uint8_t, kSaveFileSize> file{};
  std::memcpy(file.data(), m_image.data(), kImageSize);
  SealPart(file.data(), 0, kImageSize);
  const int result = WriteWhole(m_saveFile.c_str(), file.data(), file.size());
  if (result == 0) m_corrupt = false;  // a sound file replaced the damaged one, which is kept aside
  return result;
}

int CSaveGameStore::ReadFile() {
  if (!StorageReady()) return ERR_FILE_NOT_FOUND;
  std::array<uint8_t, kSaveFileSize> file{};
  const int result = ReadWhole(m_storage.get(), m_saveFile.c_str(), file.data(), file.size());
  if (result == ERR_INVALID_PARAMETER) {
    m_corrupt = true;
    KeepDamagedFile();
    return result;
  }
  if (result) return result;
  // The image keeps the bytes read even when they do not match: the slot markers and the
  // mask then decide what counts as saved.
  std::memcpy(m_image.data(), file.data(), kImageSize);
  if (PartIntact(file.data(), 0, kImageSize)) return 0;
  m_corrupt = true;
  KeepDamagedFile();
  return ERR_INVALID_PARAMETER;
}

bool CSaveGameStore::KeepDamagedFile() {
  if (!StorageReady()) return false;
  std::vector<uint8_t> bytes;
  {
    RemoteFile file(m_storage.get(), m_storage->OpenFile(m_saveFile.c_str()));
    int32_t size = 0;
    if (!file || (file->GetSize(&size), size) > kMaxDamagedSize) {
      xk_Log_Printf("SAVES: [%s] damaged, and too large or unreadable to keep aside\n", m_saveFile.c_str());
      return false;
    }
    bytes.resize(static_cast<size_t>(size));
    if (size > 0 && file->Read(bytes.data(), size) != 0) {
      xk_Log_Printf("SAVES: [%s] damaged, and could not be read to keep it aside\n", m_saveFile.c_str());
      return false;
    }
  }
  // The menus ask every frame: the same damage is handled once.
  const uint32_t sum = xk_SaveGame_Checksum(bytes.data(), bytes.size());
  if (m_damagedSize == static_cast<int32_t>(bytes.size()) && m_damagedSum == sum) return false;
  m_damagedSize = static_cast<int32_t>(bytes.size());
  m_damagedSum = sum;
  if (bytes.empty()) {
    xk_Log_Printf("SAVES: [%s] damaged: empty\n", m_saveFile.c_str());
    return true;
  }
  for (int copy = 1; copy <= kMaxDamagedCopies; ++copy) {
    const std::string name = DamagedCopyName(copy);
    if (m_storage->FileExists(name.c_str())) {
      if (!SameContent(m_storage.get(), name, bytes)) continue;
      xk_Log_Printf("SAVES: [%s] damaged; kept aside already as \"%s\"\n", m_saveFile.c_str(), name.c_str());
      return true;
    }
    RemoteFile kept(m_storage.get(), m_storage->OpenFile(name.c_str()));
    if (kept && kept->Write(bytes.data(), static_cast<int32_t>(bytes.size())) == 0) {
      xk_Log_Printf("SAVES: [%s] damaged; kept aside as \"%s\"\n", m_saveFile.c_str(), name.c_str());
      return true;
    }
    xk_Log_Printf("SAVES: [%s] damaged, and could not be kept aside as \"%s\": %s\n", m_saveFile.c_str(), name.c_str(),
                  m_storage->LastWriteFailure().c_str());
    return true;
  }
  xk_Log_Printf("SAVES: [%s] damaged; %d damaged copies are kept already, this one is not\n", m_saveFile.c_str(),
                kMaxDamagedCopies);
  return true;
}

uint16_t CSaveGameStore::SlotMask() const {
  return static_cast<uint16_t>(m_image[kSlotMaskOffset] | m_image[kSlotMaskOffset + 1] << 8);
}

uint16_t CSaveGameStore::SlotMarker(int slot) const {
  const size_t at = SlotOffset(slot) + kRecordMarkerOffset;
  return static_cast<uint16_t>(m_image[at] | m_image[at + 1] << 8);
}

int CSaveGameStore::WriteSlot(const uint8_t* record, int slot) {
  if (!ValidSlot(slot) || !record) return ERR_INVALID_PARAMETER;
  uint8_t* at = m_image.data() + SlotOffset(slot);
  std::memcpy(at, record, kRecordSize);
  at[kRecordMarkerOffset] = static_cast<uint8_t>(kRecordMarker);
  at[kRecordMarkerOffset + 1] = static_cast<uint8_t>(kRecordMarker >> 8);
  const uint16_t mask = static_cast<uint16_t>(SlotMask() | 1u << slot);
  m_image[kSlotMaskOffset] = static_cast<uint8_t>(mask);
  m_image[kSlotMaskOffset + 1] = static_cast<uint8_t>(mask >> 8);
  return WriteFile();
}

int CSaveGameStore::ReadSlot(uint8_t* destination, int slot) {
  if (!ValidSlot(slot) || !destination) return ERR_INVALID_PARAMETER;
  if (SlotMarker(slot) != kRecordMarker) {
    if (const int result = ReadFile()) return result;
    if (SlotMarker(slot) != kRecordMarker) return ERR_FILE_NOT_FOUND;
  }
  std::memcpy(destination, m_image.data() + SlotOffset(slot), kRecordSize);
  return 0;
}

int CSaveGameStore::DeleteSlot(int slot) {
  if (!ValidSlot(slot)) return ERR_INVALID_PARAMETER;
  const uint16_t mask = static_cast<uint16_t>(SlotMask() & ~(1u << slot));
  m_image[kSlotMaskOffset] = static_cast<uint8_t>(mask);
  m_image[kSlotMaskOffset + 1] = static_cast<uint8_t>(mask >> 8);
  return WriteFile();
}

bool CSaveGameStore::IsSlotValid(int slot) {
  if (!ValidSlot(slot)) return false;
  ReadFile();
  return (SlotMask() >> slot & 1u) && SlotMarker(slot) == kRecordMarker;
}

void CSaveGameStore::UpdateStorage() {
  if (m_storage) m_storage->Update();
}

void CSaveGameStore::AddToRating(CProfileData* data, int gameType, int32_t delta) { data->AddToRating(gameType, delta); }

} // namespace XK
