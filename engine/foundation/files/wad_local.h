#pragma once
// The WAD layer's in-memory archives, shared by the archive reader and the layer.

#include "engine/foundation/bits/bit_pack.h"
#include "engine/foundation/files/wad.h"

#include <array>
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
  // The verified file, held open by descriptor for the archive's life: entries are never read
  // by reopening the name, which may by then be another file or lie in another directory.
  // Every block read is checked against its digest, taken in the same pass whose whole digest
  // the signature covers, so bytes changed in place after the check are never served.
  int descriptor = -1;
  int64_t fileLength = 0;
  std::vector<std::array<uint8_t, 32>> blockDigests; // one a kWadVerifiedBlock bytes
  std::vector<uint8_t> block;                        // the last block read and checked
  int64_t blockIndex = -1;
  bool changed = false; // a block no longer matches: the archive serves nothing more
};

struct WadGroup {
  std::string name;
  std::vector<WadArchive*> archives; // descending byte order of their file names
};

constexpr uint32_t kWadEnciphered = 1u << 0;
constexpr uint32_t kWadCompressed = 1u << 1;
constexpr uint32_t kWadRecords8 = 1u << 9;
constexpr uint32_t kWadRawEntry = 0xFFFFFFFFu;
constexpr int64_t kWadVerifiedBlock = 65536;

// A little-endian 32-bit value, as every number in an archive is stored.
// A signed archive ends with this many bytes of signature after its data.
inline constexpr int kWadSignatureBytes = 512;

inline uint32_t xk_WAD_ReadU32(const uint8_t* b) {
  MemReader reader{b, b + 4};
  return static_cast<uint32_t>(xk_Mem_ReadInt(&reader));
}

// Keeps a duplicate of the open file's descriptor and the digest of each of its blocks, and
// gives the digest of everything before the signature in *signedDigest (one pass over the file);
// false when the file is not on disk, is too short to be signed or cannot be read.
bool xk_WAD_KeepVerifiedFile(WadArchive* archive, FileHandle* file, uint8_t signedDigest[32]);
// Reads the tables from the kept file; false when they do not fit.
bool xk_WAD_ReadTables(WadArchive* archive);
// Reads bytes at an offset of the kept file; false when short, or when a block no longer
// matches its digest (logged once; the archive then serves nothing more).
bool xk_WAD_ReadVerified(WadArchive* archive, int64_t offset, void* out, size_t bytes);
// Puts a group at the front of the lookup order.
void xk_WAD_AddGroup(WadGroup* group);

// The mounted groups, newest first.
const std::vector<WadGroup*>& xk_WAD_GroupList();

// The offset of a file's data: the first copy at or after the archive's last offset, else the first.
uint32_t xk_WAD_FileOffset(const WadArchive* archive, const WadFileNode* node);
// The file node of an upper-case path in one archive, or null.
const WadFileNode* xk_WAD_FindFileInArchive(const WadArchive* archive, const char* path);
// The directory of an upper-case path ("ROOT\\SUB\\") in one archive, or -1.
int xk_WAD_FindDirectoryInArchive(const WadArchive* archive, const std::string& directory);

} // namespace XK
