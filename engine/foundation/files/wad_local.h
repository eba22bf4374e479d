#pragma once
// The WAD layer's in-memory archives, shared by the archive reader and the layer.

#include "engine/foundation/bits/bit_pack.h"
#include "engine/foundation/files/wad.h"

#include <cstdint>
#include <string>
#include <vector>

namespace XK {

struct WadDirectory {
  const char* name;
  std::vector<int> subdirectories; // indices into WadArchive::directories, reverse record order
  std::vector<int> files;          // indices into WadArchive::files, reverse record order
};

struct WadArchive {
  std::string fileName;
  uint16_t version;
  uint32_t flags;
  std::vector<char> names; // the name block, always zero-terminated
  std::vector<uint64_t> records8;
  std::vector<uint32_t> copyOffsets;
  std::vector<WadDirectory> directories; // [0] is the root
  std::vector<WadFileNode> files;
  uint32_t lastOffset;
  FileHandle* stream; // open only while this archive is current
};

struct WadGroup {
  std::string name;
  std::vector<WadArchive*> archives; // descending byte order of their file names
};

constexpr uint32_t kWadEnciphered = 1u << 0;
constexpr uint32_t kWadCompressed = 1u << 1;
constexpr uint32_t kWadRecords8 = 1u << 9;
constexpr uint32_t kWadRawEntry = 0xFFFFFFFFu;

// A little-endian 32-bit value, as every number in an archive is stored.
inline uint32_t xk_WAD_ReadU32(const uint8_t* b) {
  MemReader reader{b, b + 4};
  return static_cast<uint32_t>(xk_Mem_ReadInt(&reader));
}

// The mounted groups, newest first.
const std::vector<WadGroup*>& xk_WAD_GroupList();

// The offset of a file's data: the first copy at or after the archive's last offset, else the first.
uint32_t xk_WAD_FileOffset(const WadArchive* archive, const WadFileNode* node);
// The file node of an upper-case path in one archive, or null.
const WadFileNode* xk_WAD_FindFileInArchive(const WadArchive* archive, const char* path);
// The directory of an upper-case path ("ROOT\\SUB\\") in one archive, or -1.
int xk_WAD_FindDirectoryInArchive(const WadArchive* archive, const std::string& directory);

} // namespace XK
