// The profile and saved-game file readers: the first byte picks the file ("game_prof.sav"
// when even, "game_data.sav" when odd), the rest is its content, served by the sim backend.
// With bit 1 set a profile is first brought to its file's size and each of its three parts
// sealed with its checksum, so mutants reach the records' own parsers instead of stopping at
// the checksums.
// A profile read that fails must leave the profile exactly as it was; one that succeeds must
// write back the same bytes, but for the name: the reader keeps its text up to the terminator
// (at most 32 bytes, never half a UTF-8 sequence), so the name record is written back as
// the reader keeps it, with its checksum.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "game/profiles/profile_records.h"
#include "game/profiles/save_game_store.h"
#include "platform/online/online_backend.h"
#include "platform/online/online_startup.h"
#include "platform/online/sim/sim_online.h"

namespace {

XK::SimOnline* StartServices() {
  auto backend = std::make_unique<XK::SimOnline>();
  XK::SimOnline* sim = backend.get();
  sim->hasFriends = false;  // reads keep the stored name, so a write gives the same bytes
  XK::xk_Online_UseBackend(std::move(backend));
  if (xk_Steam_Startup(1, nullptr) != 0) __builtin_trap();
  return sim;
}

std::vector<uint8_t> Snapshot(const XK::CProfileRecords& profile) {
  std::vector<uint8_t> bytes(XK::CProfileName::kSize + XK::CProfileData::kSize);
  profile.name.Serialise(bytes.data());
  profile.data.Serialise(bytes.data() + XK::CProfileName::kSize);
  bytes.insert(bytes.end(), profile.settings.bytes.begin(), profile.settings.bytes.end());
  return bytes;
}

// The file a successful read of `file` writes back: the same bytes with the name record
// normalised as the reader keeps it, and that record's checksum after it.
std::vector<uint8_t> ExpectedWriteBack(const std::vector<uint8_t>& file) {
  std::vector<uint8_t> expected(file);
  XK::CProfileName name;
  name.Parse(file.data());
  name.SetText(name.Text());
  name.Serialise(expected.data());
  const uint32_t checksum = XK::xk_SaveGame_Checksum(expected.data(), XK::CProfileName::kSize);
  for (int i = 0; i < 4; ++i) expected[XK::CProfileName::kSize + i] = static_cast<uint8_t>(checksum >> (8 * i));
  return expected;
}

void PutU32(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

// The file at the profile's size, each part (name, settings, data) followed by its checksum.
std::vector<uint8_t> Sealed(std::vector<uint8_t> file) {
  file.resize(XK::CSaveGameStore::kProfileFileSize);
  size_t offset = 0;
  for (const size_t size : {XK::CProfileName::kSize, XK::CProfileSettings::kSize, XK::CProfileData::kSize}) {
    PutU32(file.data() + offset + size, XK::xk_SaveGame_Checksum(file.data() + offset, size));
    offset += size + 4;
  }
  return file;
}

void FuzzProfile(XK::SimOnline* sim, const std::vector<uint8_t>& file) {
  static XK::CProfileRecords profile;
  static XK::CSaveGameStore store;
  static const bool started = (store.InitStorage(), true);
  (void)started;
  const std::vector<uint8_t> before = Snapshot(profile);
  sim->storage.files[XK::kProfileFileName] = file;
  if (store.ReadProfile(&profile) != 0) {
    if (Snapshot(profile) != before) __builtin_trap();
    return;
  }
  sim->storage.files.clear();
  if (store.WriteProfile(profile) != 0) __builtin_trap();
  const std::vector<uint8_t>& written = sim->storage.files[XK::kProfileFileName];
  if (std::memcmp(written.data(), ExpectedWriteBack(file).data(), XK::CSaveGameStore::kProfilePayloadSize) != 0) __builtin_trap();
}

void FuzzSlots(XK::SimOnline* sim, const std::vector<uint8_t>& file) {
  sim->storage.files[XK::kSaveFileName] = file;
  XK::CSaveGameStore store;
  store.InitStorage();
  uint8_t record[XK::CSaveGameStore::kRecordSize];
  for (int slot = 0; slot < XK::CSaveGameStore::kSlots; ++slot) {
    store.ReadSlot(record, slot);
    store.IsSlotValid(slot);
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static XK::SimOnline* sim = StartServices();
  if (size == 0) return 0;
  sim->storage.files.clear();
  const std::vector<uint8_t> file(data + 1, data + size);
  if (data[0] & 1)
    FuzzSlots(sim, file);
  else
    FuzzProfile(sim, (data[0] & 2) ? Sealed(file) : file);
  return 0;
}
