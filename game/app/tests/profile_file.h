// A player's profile file written before the program starts, as the game stores it
// ("online/cloud/game_prof.sav" in the user folder: the name, settings and data records, each
// followed by its checksum), so a run opens with the record a test gives.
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

} // namespace XK::ProgramRun
