// A player's profile file written before the program starts, as the game stores it
// ("online/cloud/game_prof.sav" in the user folder: the name, settings and data records, each
// followed by its checksum), so a run opens with the record a test gives; and the sealing of a
// saved-games file a test writes.
#pragma once

#include "game/profiles/profile_records.h"
#include "game/profiles/save_game_store.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

namespace XK::ProgramRun {

inline void WriteProfileFile(const std::filesystem::path& userDir, const XK::CProfileRecords& records)
{
  std::vector<uint8_t> file(XK::CSaveGameStore::kProfileFileSize, 0);
  size_t at = 0;
  const auto seal = [&](size_t size) {
    const uint32_t sum = xk_SaveGame_Checksum(file.data() + at, size);
    for (int i = 0; i < 4; ++i)
      file[at + size + static_cast<size_t>(i)] = static_cast<uint8_t>(sum >> (8 * i));
    at += size + 4;
  };
  records.name.Serialise(file.data() + at);
  seal(XK::CProfileName::kSize);
  std::copy(records.settings.bytes.begin(), records.settings.bytes.end(), file.begin() + static_cast<std::ptrdiff_t>(at));
  seal(XK::CProfileSettings::kSize);
  records.data.Serialise(file.data() + at);
  seal(XK::CProfileData::kSize);
  std::filesystem::create_directories(userDir / "online" / "cloud");
  std::ofstream(userDir / "online" / "cloud" / XK::kProfileFileName, std::ios::binary)
    .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
}

// The data record of the profile file a run left (defaults when there is none).
inline XK::CProfileData ReadProfileData(const std::filesystem::path& userDir)
{
  XK::CProfileData data;
  std::ifstream in(userDir / "online" / "cloud" / XK::kProfileFileName, std::ios::binary);
  std::vector<uint8_t> file(XK::CSaveGameStore::kProfileFileSize, 0);
  if (in.read(reinterpret_cast<char*>(file.data()), static_cast<std::streamsize>(file.size())))
    data.Parse(file.data() + XK::CProfileName::kSize + 4 + XK::CProfileSettings::kSize + 4);
  return data;
}

// Seals a saved-games file's image ("online/cloud/game_data.sav": the two slots) with the
// store's checksum, as the store writes it.
inline void SealSaveFile(std::vector<uint8_t>* file)
{
  file->resize(XK::CSaveGameStore::kSaveFileSize, 0);
  const uint32_t sum = xk_SaveGame_Checksum(file->data(), XK::CSaveGameStore::kImageSize);
  for (size_t i = 0; i < 4; ++i)
    (*file)[XK::CSaveGameStore::kImageSize + i] = static_cast<uint8_t>(sum >> (8 * i));
}

} // namespace XK::ProgramRun
