#pragma once
// For tests that read through a mounted archive: packs a folder (the folder's own name is the
// entries' first component), signs it with a throw-away key, writes it as `where`/`name`.WAD and
// mounts it (xk_WAD_Init of `name`, found in the current folder). The test unmounts it with
// xk_WAD_Shutdown and xk_WAD_SetPublicKey(nullptr, 0).

#include "engine/foundation/files/wad.h"
#include "tools/wad_pack/wad_pack.h"

#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace XK::Test {

inline ::testing::AssertionResult MountSignedArchive(const std::filesystem::path& folder, const std::filesystem::path& where,
                                                     const std::string& name)
{
  TempDir keys;
  const std::filesystem::path key = keys.Path() / "key.pem";
  std::vector<uint8_t> archive, modulus;
  std::string problem;
  if (!xk_WadPack_GenerateKey(key, &problem) || !xk_WadPack_Build(folder, WadPackOptions(), &archive, &problem) ||
      !xk_WadPack_Sign(&archive, key, &problem) || !xk_WadPack_PublicModulus(key, &modulus, &problem))
    return ::testing::AssertionFailure() << problem;
  std::ofstream(where / (name + ".WAD"), std::ios::binary)
      .write(reinterpret_cast<const char*>(archive.data()), static_cast<std::streamsize>(archive.size()));
  xk_WAD_SetPublicKey(modulus.data(), static_cast<int>(modulus.size()));
  xk_WAD_Init(name.c_str(), nullptr, false, false, false);
  return ::testing::AssertionSuccess();
}

} // namespace XK::Test
