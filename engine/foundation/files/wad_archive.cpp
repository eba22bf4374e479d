// Reading an archive's tables. Every count, offset and name offset is checked against the
// file before use; an archive that does not fit is refused.

#include "engine/foundation/files/wad_local.h"

#include "engine/foundation/files/file_io.h"
#include "engine/foundation/files/sha256.h"
#include "engine/foundation/log/log.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace {


// Bounded little-endian reads from the archive's checked file, up to the end of its data.
class TableReader {
public:
  TableReader(XK::WadArchive* archive, int64_t end) : m_archive(archive), m_end(end) {}

  bool Bytes(void* out, int64_t count) {
    // Failure sticks: after one bad read, later ones fail without touching the file. Callers can
    // therefore read several fields and test once at the end.
    if (!m_ok || count < 0 || m_position + count > m_end) return m_ok = false;
    if (count > 0 && !XK::xk_WAD_ReadVerified(m_archive, m_position, out, static_cast<size_t>(count))) return m_ok = false;
    m_position += count;
    return true;
  }

  uint32_t U32() {
    // Zeroed so that a failed read yields 0 rather than leftover stack bytes.
    uint8_t b[4] = {};
    Bytes(b, 4);
    return XK::xk_WAD_ReadU32(b);
  }

  uint16_t U16() {
    uint8_t b[2] = {};
    Bytes(b, 2);
    XK::MemReader reader{b, b + 2};
    return xk_Mem_ReadU16(&reader);
  }

  // A count of items of `size` bytes that must fit in what is left.
  bool Fits(uint32_t count, int64_t size) {
    // Multiplied in 64 bits, so a count near 2^32 cannot wrap to a small size. Callers ask before
    // they resize a table, which keeps a damaged count from causing a huge allocation.
    return m_ok && static_cast<int64_t>(count) * size <= m_end - m_position;
  }

  bool Ok() const { return m_ok; }

private:
  XK::WadArchive* m_archive;
  int64_t m_end;
  int64_t m_position = 0;
  bool m_ok = true;
};

// The same record describes a directory or a file, and only its place in the depth-first order
// tells which. A directory holds name offset, file count and subdirectory count; a file holds name
// offset, stored size and location.
struct Record {
  uint32_t words[4];
};

// Where a file's copies are listed in a version 2 archive: `count` offsets from `first`.
struct Copies {
  uint32_t first;
  uint32_t count;
};

Copies CopiesOf(const XK::WadFileNode& node) {
  // The low 24 bits are the index and the high 8 the count: 0x03000010 means three offsets from
  // index 16. A count of 0 is taken as 1.
  return {node.location & 0xFFFFFF, std::max<uint32_t>(1, node.location >> 24)};
}

// The subdirectory of `directory` called `name`, or -1; the last of equal names wins.
int Subdirectory(const XK::WadArchive* a, int directory, const std::string& name) {
  int found = -1;
  // No early exit, so the last match in the list wins. TreeBuilder inserts at the front, which
  // makes that the one that came first in the archive.
  for (int sub : a->directories[static_cast<size_t>(directory)].subdirectories) {
    if (name == a->directories[static_cast<size_t>(sub)].name) found = sub;
  }
  return found;
}

// Builds the tree from the depth-first records; false when they do not describe one.
class TreeBuilder {
public:
  TreeBuilder(XK::WadArchive* a, const std::vector<Record>& records, int64_t dataEnd)
    : m_archive(a), m_records(records), m_dataEnd(dataEnd) {}

  bool Build() {
    if (m_records.empty()) return false;
    return Directory(0) >= 0;
  }

private:
  const char* Name(uint32_t offset) {
    // The table has one extra zero byte at its end, so a string starting at an accepted offset is
    // always terminated. The nodes keep these pointers, so names must not be resized once the tree
    // is built. A bad offset only clears m_ok; Directory turns that into a failure when it
    // returns.
    if (offset >= m_archive->names.size()) {
      m_ok = false;
      return "";
    }
    return m_archive->names.data() + offset;
  }

  bool CopyFits(uint32_t offset, uint32_t size) const {
    // Added in 64 bits: offset 0xFFFFFFF0 with size 0x20 would wrap to 0x10 in 32 bits and seem to
    // fit.
    return static_cast<int64_t>(offset) + size <= m_dataEnd;
  }

  bool FileFits(const XK::WadFileNode& node, uint32_t stored) const {
    if (m_archive->version < 0x200) return CopyFits(node.location, stored);
    const Copies copies = CopiesOf(node);
    // The index range is checked before any copy is looked up. All copies must then fit, because
    // xk_WAD_FileOffset may later choose any of them.
    if (static_cast<uint64_t>(copies.first) + copies.count > m_archive->copyOffsets.size()) return false;
    for (uint32_t c = 0; c < copies.count; ++c) {
      if (!CopyFits(m_archive->copyOffsets[copies.first + c], stored)) return false;
    }
    return true;
  }

  // Reads one directory and everything below it, and returns its index or -1. The order is the
  // directory's record, each subdirectory with its whole content, then the directory's own files.
  // A root with one file and one subdirectory of two files uses records 0 root, 1 subdirectory, 2
  // and 3 its files, 4 the root's file. The depth limit bounds the recursion on a damaged archive.
  int Directory(int depth) {
    if (depth > 64 || m_next >= m_records.size()) return -1;
    const Record& r = m_records[m_next++];
    // Taken before the children are read, so the root is directory 0, which the lookups depend on.
    const int index = static_cast<int>(m_archive->directories.size());
    m_archive->directories.push_back({Name(r.words[0]), {}, {}});
    const uint32_t fileCount = r.words[1];
    const uint32_t subCount = r.words[2];
    if (fileCount > m_records.size() || subCount > m_records.size()) return -1;
    for (uint32_t s = 0; s < subCount; ++s) {
      const int sub = Directory(depth + 1);
      if (sub < 0) return -1;
      // Fetched again after the recursive call, which adds to directories and may move its
      // storage; a reference taken before it could dangle.
      auto& subs = m_archive->directories[static_cast<size_t>(index)].subdirectories;
      subs.insert(subs.begin(), sub);
    }
    for (uint32_t f = 0; f < fileCount; ++f) {
      if (m_next >= m_records.size()) return -1;
      const Record& fr = m_records[m_next++];
      const bool compressed = m_archive->flags & XK::kWadCompressed;
      // The stored size includes the 4-byte unpacked size, so 100 stored bytes give a node size of
      // 96. Anything below 4 would wrap around in the subtraction.
      if (compressed && fr.words[1] < 4) return -1;
      XK::WadFileNode node{Name(fr.words[0]), fr.words[2], compressed ? fr.words[1] - 4 : fr.words[1]};
      if (!FileFits(node, fr.words[1])) return -1;
      auto& files = m_archive->directories[static_cast<size_t>(index)].files;
      // Stores the index the node is about to get, so it must run before the push_back below.
      files.insert(files.begin(), static_cast<int>(m_archive->files.size()));
      m_archive->files.push_back(node);
    }
    return m_ok ? index : -1;
  }

  XK::WadArchive* m_archive;
  const std::vector<Record>& m_records;
  int64_t m_dataEnd;
  size_t m_next = 0;
  bool m_ok = true;
};

// Reads exactly `bytes` bytes or fails. pread leaves the file position alone, which matters
// because the kept descriptor is a duplicate and shares its position with the stream it came from.
// Interrupted calls are repeated; reaching the end early is a failure.
bool ReadAt(int descriptor, int64_t offset, uint8_t* out, size_t bytes) {
  for (size_t done = 0; done < bytes;) {
    const ssize_t got = pread(descriptor, out + done, bytes - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    done += static_cast<size_t>(got);
  }
  return true;
}

void BlockDigest(const uint8_t* bytes, size_t count, uint8_t digest[32]) {
  XK::Sha256 sha;
  xk_Sha256_Init(&sha);
  xk_Sha256_Update(&sha, bytes, count);
  xk_Sha256_Final(&sha, digest);
}

// The bytes of block `index` (the last one may be short).
size_t BlockBytes(const XK::WadArchive* a, int64_t index) {
  return static_cast<size_t>(std::min(XK::kWadVerifiedBlock, a->fileLength - index * XK::kWadVerifiedBlock));
}

} // namespace

namespace XK {

bool xk_WAD_ReadTables(WadArchive* a) {
  // The signature at the end of the file is outside both the tables and the entries' data.
  const int64_t dataEnd = a->fileLength - kWadSignatureBytes;
  TableReader in(a, dataEnd);
  if (in.U16() != 0x1234) return false;
  a->version = in.U16();
  // HeaderFits only refuses versions above 0x201; one such as 0x150 gets past it and is refused
  // here.
  if (a->version != 0x100 && a->version != 0x200 && a->version != 0x201) return false;
  a->flags = a->version == 0x100 ? 0 : in.U32();
  const uint32_t nameBytes = in.U32();
  if (!in.Fits(nameBytes, 1)) return false;
  // The extra zero byte ends the last name even if the table itself does not. Versions from 0x200
  // on store the names here, version 0x100 only after the two counts below.
  a->names.resize(nameBytes + 1u, 0);
  if (a->version >= 0x200 && !in.Bytes(a->names.data(), nameBytes)) return false;
  if (a->flags & XK::kWadRecords8) {
    const uint32_t count = in.U32();
    if (!in.Fits(count, 8)) return false;
    a->records8.resize(count);
    if (!in.Bytes(a->records8.data(), int64_t(count) * 8)) return false;
  }
  const uint32_t directoryCount = in.U32();
  const uint32_t fileCount = in.U32();
  if (a->version >= 0x200) {
    const uint32_t copies = in.U32();
    if (!in.Fits(copies, 4)) return false;
    a->copyOffsets.resize(copies);
    for (uint32_t& offset : a->copyOffsets) offset = in.U32();
  }
  if (a->version == 0x100 && !in.Bytes(a->names.data(), nameBytes)) return false;
  const uint64_t recordCount = uint64_t(directoryCount) + fileCount;
  // The sum is kept in 64 bits until this test, so two large counts cannot wrap before the
  // narrowing cast.
  if (recordCount == 0 || recordCount > 0xFFFFFFFFu || !in.Fits(static_cast<uint32_t>(recordCount), 16)) return false;
  std::vector<Record> records(static_cast<size_t>(recordCount));
  for (Record& r : records) {
    for (uint32_t& w : r.words) w = in.U32();
  }
  // Ok() covers the reads above whose results were not tested one by one; the tree is built only
  // from fully read records.
  return in.Ok() && TreeBuilder(a, records, dataEnd).Build();
}

bool xk_WAD_KeepVerifiedFile(WadArchive* a, FileHandle* h, uint8_t signedDigest[32]) {
  if (!h->stream || h->length < kWadSignatureBytes) return false; // not a disk file: nothing to hold on to
  // The duplicate stays open after the caller closes h, and keeps referring to the same file even
  // if its name is later given to another. On a failure further down it stays in the archive for
  // xk_WAD_FreeArchive to close.
  a->descriptor = fcntl(fileno(h->stream), F_DUPFD_CLOEXEC, 0);
  if (a->descriptor < 0) return false;
  a->fileLength = h->length;
  const int64_t dataEnd = a->fileLength - kWadSignatureBytes;
  a->block.resize(static_cast<size_t>(kWadVerifiedBlock));
  const int64_t blocks = (a->fileLength + kWadVerifiedBlock - 1) / kWadVerifiedBlock;
  a->blockDigests.resize(static_cast<size_t>(blocks));
  Sha256 whole;
  xk_Sha256_Init(&whole);
  for (int64_t b = 0; b < blocks; ++b) {
    const int64_t start = b * kWadVerifiedBlock;
    const size_t bytes = BlockBytes(a, b);
    if (!ReadAt(a->descriptor, start, a->block.data(), bytes)) return false;
    BlockDigest(a->block.data(), bytes, a->blockDigests[static_cast<size_t>(b)].data());
    // Block digests cover the whole file, but the signed digest must stop where the signature
    // begins. With blocks of 100 bytes, a length of 250 and a signature of 30, dataEnd is 220 and
    // the blocks contribute 100, 100 and 20 bytes.
    if (start < dataEnd) xk_Sha256_Update(&whole, a->block.data(), static_cast<size_t>(std::min<int64_t>(bytes, dataEnd - start)));
    xk_Loading_Tick();
  }
  xk_Sha256_Final(&whole, signedDigest);
  // Marks the buffer as empty, so the first read served loads its block again and compares it with
  // the digest.
  a->blockIndex = -1;
  return true;
}

// Copies bytes out of whole blocks, each compared with its digest after loading. The last block
// stays in the buffer, so small reads in a row digest it once. When the result is false, out may
// already be partly filled.
bool xk_WAD_ReadVerified(WadArchive* a, int64_t offset, void* out, size_t bytes) {
  if (a->changed || a->descriptor < 0 || offset < 0 || offset + static_cast<int64_t>(bytes) > a->fileLength) return false;
  auto* at = static_cast<uint8_t*>(out);
  while (bytes > 0) {
    const int64_t index = offset / kWadVerifiedBlock;
    if (index != a->blockIndex) {
      const size_t count = BlockBytes(a, index);
      uint8_t digest[32];
      // Cleared before the buffer is overwritten: if the read or comparison fails, no later call
      // can take the contents for a checked block.
      a->blockIndex = -1;
      if (!ReadAt(a->descriptor, index * kWadVerifiedBlock, a->block.data(), count)) return false;
      BlockDigest(a->block.data(), count, digest);
      if (std::memcmp(digest, a->blockDigests[static_cast<size_t>(index)].data(), 32) != 0) {
        // Never cleared here, so one mismatch stops all further reads from this archive, including
        // blocks that would still match.
        a->changed = true;
        xk_Log_Printf("WAD: [%s] archive changed since its signature was checked; its entries are no longer served",
                      a->fileName.c_str());
        return false;
      }
      a->blockIndex = index;
    }
    const int64_t within = offset - index * kWadVerifiedBlock;
    // With blocks of 100 bytes, 30 bytes from offset 190 are taken as 10 from block 1 and 20 from
    // block 2.
    const size_t take = std::min(bytes, static_cast<size_t>(kWadVerifiedBlock - within));
    std::memcpy(at, a->block.data() + within, take);
    at += take;
    offset += static_cast<int64_t>(take);
    bytes -= take;
  }
  return true;
}

// Picks the first listed copy at or after lastOffset, otherwise the first copy. With copies at
// 100, 500 and 900, a lastOffset of 400 gives 500 and one of 1000 gives 100. The indexes were
// checked by FileFits when the tree was built.
uint32_t xk_WAD_FileOffset(const WadArchive* a, const WadFileNode* node) {
  if (a->version < 0x200) return node->location;
  const Copies copies = CopiesOf(*node);
  for (uint32_t c = 0; c < copies.count; ++c) {
    if (a->copyOffsets[copies.first + c] >= a->lastOffset) return a->copyOffsets[copies.first + c];
  }
  return a->copyOffsets[copies.first];
}

// Walks the path from the root, whose name must be its first part. Empty parts are skipped, so
// doubled or leading separators do no harm; a path without any part gives -1. Names are compared
// with case.
int xk_WAD_FindDirectoryInArchive(const WadArchive* a, const std::string& directory) {
  size_t start = 0;
  int current = -1;
  while (start < directory.size()) {
    size_t end = directory.find_first_of("\\/", start);
    if (end == std::string::npos) end = directory.size();
    const std::string part = directory.substr(start, end - start);
    start = end + 1;
    if (part.empty()) continue;
    if (current < 0) {
      if (part != a->directories[0].name) return -1;
      current = 0;
      continue;
    }
    current = Subdirectory(a, current, part);
    if (current < 0) return -1;
  }
  return current;
}

const WadFileNode* xk_WAD_FindFileInArchive(const WadArchive* a, const char* path) {
  std::vector<std::string> parts;
  for (const char* p = path; *p;) {
    const char* end = p + std::strcspn(p, "\\/");
    parts.emplace_back(p, end);
    p = *end ? end + 1 : end;
  }
  for (;;) {
    // Tested again after each restart, since removing a ".." may have taken the root's name away.
    // Empty parts are kept here, unlike in the directory lookup.
    if (parts.size() < 2 || parts[0] != a->directories[0].name) return nullptr;
    int current = 0;
    bool restarted = false;
    for (size_t i = 1; i + 1 < parts.size(); ++i) {
      const int found = Subdirectory(a, current, parts[i]);
      if (found < 0 && parts[i] == "..") {
        // Drops the ".." and the part before it, then starts over: DATA, MAPS, .., X.TXT becomes
        // DATA, X.TXT. Each restart shortens the list by two, so the loop ends. The walk must
        // first have found the folder being left.
        parts.erase(parts.begin() + static_cast<long>(i) - 1, parts.begin() + static_cast<long>(i) + 1);
        restarted = true;
        break;
      }
      if (found < 0) return nullptr;
      current = found;
    }
    if (restarted) continue;
    // The first match wins, and files were inserted at the front, so of equal names the one latest
    // in the archive is returned. The pointer is into the archive and ends with it.
    for (int f : a->directories[static_cast<size_t>(current)].files) {
      if (parts.back() == a->files[static_cast<size_t>(f)].name) return &a->files[static_cast<size_t>(f)];
    }
    return nullptr;
  }
}

} // namespace XK

namespace {

// A signed file that is no archive, or of a later version, is refused with its reason.
bool HeaderFits(const uint8_t header[4]) {
  const uint16_t magic = static_cast<uint16_t>(header[0] | header[1] << 8);
  const uint16_t version = static_cast<uint16_t>(header[2] | header[3] << 8);
  if (magic != 0x1234) {
    xk_Log_Printf("WAD: [Wad file failure.] The opened file is not a wad file.");
    return false;
  }
  if (version > 0x201) {
    xk_Log_Printf("WAD: [Wad file failure.] Opened wad file is wrong version");
    return false;
  }
  return true;
}

// The magic and version at the start of an open file; its position is kept.
bool HeaderAtStart(XK::FileHandle* file) {
  const XK::FileFunctions& f = xk_FileIO_Functions();
  const long position = f.Ftell(file);
  uint8_t header[4] = {};
  const bool read = f.Fseek(file, 0, SEEK_SET) == 0 && xk_File_Read(header, 4, file) == 4;
  // Runs whether or not the read succeeded, so the caller's position is put back either way.
  f.Fseek(file, position, SEEK_SET);
  return read && HeaderFits(header);
}

} // namespace

bool xk_WAD_CheckHeader(XK::FileHandle* file) {
  uint8_t digest[32];
  if (!file) return false;
  const XK::FileFunctions& f = xk_FileIO_Functions();
  const long position = f.Ftell(file);
  const bool signedFile = xk_WAD_VerifySignedDigest(file, digest);
  // Must come before HeaderAtStart, which saves and restores whatever position it finds.
  f.Fseek(file, position, SEEK_SET);
  return signedFile && HeaderAtStart(file);
}

XK::WadArchive* xk_WAD_OpenArchive(const char* fileName) {
  if (!fileName) return nullptr;
  // Mounted archives are bypassed for this open, as the archive itself has to come from disk. The
  // bypass ends before the null test, so the early return cannot leave it on.
  xk_WAD_BeginDiskOnly();
  XK::FileHandle* h = xk_File_Open(fileName, "rb");
  xk_WAD_EndDiskOnly();
  if (!h) return nullptr;
  auto archive = std::make_unique<XK::WadArchive>();
  archive->fileName = fileName;
  // One pass over the kept file digests each block and everything the signature covers; the
  // signature is then checked against that digest, so the blocks served later are the ones
  // it signed.
  uint8_t digest[32];
  bool ok = XK::xk_WAD_KeepVerifiedFile(archive.get(), h, digest) && xk_WAD_VerifyDigestSignature(h, digest) &&
            HeaderAtStart(h);
  if (!ok) {
    xk_Log_Printf("WAD: [%s] not a signed archive; archive skipped", fileName);
  } else if (!(ok = XK::xk_WAD_ReadTables(archive.get()))) {
    xk_Log_Printf("WAD: [%s] damaged or not an archive; archive skipped", fileName);
  }
  xk_fclose(h);
  if (!ok) {
    // Goes through xk_WAD_FreeArchive so that the descriptor kept for the archive is closed as
    // well.
    xk_WAD_FreeArchive(archive.release());
    return nullptr;
  }
  return archive.release();
}

void xk_WAD_FreeArchive(XK::WadArchive* archive) {
  if (archive && archive->descriptor >= 0) close(archive->descriptor);
  delete archive;
}
