/*
 * Lets files packed inside WAD archives be opened and read with the same calls as files on disk.
 * xk_WAD_Init mounts archives, saves the current file function table and installs the Wad_
 * functions in its place; xk_WAD_Shutdown puts the saved table back. An open searches the mounted
 * groups and fills a handle whose entry field marks it as archive data, and the other calls pass
 * any handle without that mark to the saved table. Compressed data goes through a single
 * forward-only inflater, shared by all handles and bound to one at a time.
 */
#include "engine/foundation/files/wad_local.h"

#include "engine/foundation/core/error.h"
#include "engine/foundation/core/memory.h"
#include "engine/foundation/files/file_io.h"
#include "engine/foundation/files/path.h"
#include "engine/foundation/log/log.h"

#include <dirent.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr size_t kInputBytes = 8192;
constexpr size_t kSkipBytes = 65536;

struct Inflater {
  z_stream stream = {};
  bool active = false;
  const XK::FileHandle* handle = nullptr;
  uint32_t fed = 0;       // input bytes fed so far
  int64_t totalOut = 0;   // output bytes produced so far
  uint8_t input[kInputBytes];
  uint8_t skip[kSkipBytes];
};

struct Layer {
  bool active = false;
  bool diskFirst = false;
  bool archivesOnly = false;
  bool profiling = false;
  bool listWadOnly = false;
  // A depth, not a flag, so disk-only sections can nest; archive lookups for opening resume when
  // it returns to 0.
  int bypass = 0;
  int openCount = 0;
  // The table that was installed before the layer, used for every handle that is not an archive
  // entry.
  XK::FileFunctions saved = {};
  std::vector<XK::WadGroup*> groups; // newest first
  XK::WadArchive* current = nullptr;
  std::string profileName;
  std::vector<std::string> profile;
};

Layer g_layer;
Inflater* g_inflater = nullptr;

struct Found {
  XK::WadArchive* archive = nullptr;
  const XK::WadFileNode* node = nullptr;
};

// The first match decides: newest group first, then the group's archives in descending name order.
// A match in an archive that cannot be selected ends the search with nothing found, without trying
// older groups. A hit also moves the archive's lastOffset, which steers which copy of a file the
// next lookup picks.
Found Find(const char* path) {
  const std::string upper = xk_StrUpperCopy(path ? path : "");
  for (XK::WadGroup* group : g_layer.groups) {
    for (XK::WadArchive* archive : group->archives) {
      if (const XK::WadFileNode* node = XK::xk_WAD_FindFileInArchive(archive, upper.c_str())) {
        if (!xk_WAD_SelectArchive(archive)) return {};
        archive->lastOffset = XK::xk_WAD_FileOffset(archive, node);
        return {archive, node};
      }
    }
  }
  return {};
}

void EndInflate() {
  if (g_inflater && g_inflater->active) inflateEnd(&g_inflater->stream);
  if (g_inflater) {
    g_inflater->active = false;
    g_inflater->handle = nullptr;
  }
}

// Binds the shared inflater to h at output offset 0, dropping whatever entry it was decoding. The
// Inflater object is kept between entries, and only its zlib state is rebuilt.
bool StartInflate(const XK::FileHandle* h) {
  EndInflate();
  if (!g_inflater) g_inflater = new Inflater;
  Inflater& z = *g_inflater;
  // Also zeroes avail_in, so input left over from the previous entry is not decoded as part of
  // this one.
  z.stream = z_stream{};
  z.stream.zalloc = xk_Zlib_Alloc;
  z.stream.zfree = xk_Zlib_Free;
  // Negative window bits select raw deflate, without header or checksum handling; Produce
  // therefore starts reading past the 2-byte zlib header.
  if (inflateInit2(&z.stream, -MAX_WBITS) != Z_OK) return false;
  z.active = true;
  z.handle = h;
  z.fed = 0;
  z.totalOut = 0;
  return true;
}

// Inflates into out until `bytes` more have been produced; false on damaged or short data.
bool Produce(XK::FileHandle* h, uint8_t* out, size_t bytes) {
  Inflater& z = *g_inflater;
  const uint32_t inputSize = h->storedSize >= 2 ? h->storedSize - 2 : 0; // less the 2-byte zlib header
  z.stream.next_out = out;
  z.stream.avail_out = static_cast<uInt>(bytes);
  while (z.stream.avail_out > 0) {
    if (z.stream.avail_in == 0) {
      // Cannot wrap, because each piece taken is at most what was left. With storedSize 10002
      // there are 10000 input bytes, fed as 8192 and then 1808.
      const uint32_t left = inputSize - z.fed;
      if (left == 0) return false;
      const size_t take = std::min<size_t>(kInputBytes, left);
      // The data begins 6 bytes into the entry: 4 for the unpacked length, then 2 for the zlib
      // header.
      if (!XK::xk_WAD_ReadVerified(h->archive, h->entryOffset + 4 + 2 + z.fed, z.input, take)) return false;
      z.fed += static_cast<uint32_t>(take);
      z.stream.next_in = z.input;
      z.stream.avail_in = static_cast<uInt>(take);
    }
    const uInt before = z.stream.avail_out;
    const int result = inflate(&z.stream, Z_NO_FLUSH);
    z.totalOut += before - z.stream.avail_out;
    if (result == Z_DATA_ERROR || result == Z_MEM_ERROR || result == Z_NEED_DICT) return false;
    // The stream ended before the requested bytes were made, so the entry is shorter than its
    // stated length.
    if (result == Z_STREAM_END && z.stream.avail_out > 0) return false;
    // Z_BUF_ERROR means no progress was possible. With the input used up that is normal and the
    // loop fetches more; with input still waiting it counts as damage.
    if (result == Z_BUF_ERROR && z.stream.avail_in > 0) return false;
  }
  return true;
}

} // namespace

size_t xk_WAD_ReadCompressed(XK::FileHandle* h, uint8_t* out, size_t bytes) {
  // The inflater cannot go backwards, so a position before totalOut restarts from the beginning of
  // the entry, as does a switch to another handle. Alternating reads on two compressed handles
  // thus decode from the start each time.
  if (!g_inflater || !g_inflater->active || g_inflater->handle != h || h->position < g_inflater->totalOut) {
    if (!StartInflate(h)) return 0;
  }
  Inflater& z = *g_inflater;
  bool ok = true;
  // A forward seek is made good by decoding and discarding: from 0 to position 100000 takes one
  // round of 65536 bytes and one of 34464.
  while (ok && z.totalOut < h->position) {
    ok = Produce(h, z.skip, static_cast<size_t>(std::min<int64_t>(kSkipBytes, h->position - z.totalOut)));
  }
  if (ok) ok = Produce(h, out, bytes);
  if (!ok) {
    // Dropping the stream makes the next read start afresh instead of continuing from a
    // half-decoded state.
    EndInflate();
    xk_SetLastError(XK::ERR_BAD_DATA);
    xk_Log_Printf("WAD: [%s] compressed entry is damaged", h->archive->fileName.c_str());
    return 0;
  }
  return bytes;
}

namespace {

bool IsEntry(const XK::FileHandle* h) { return h && h->entry; }

} // namespace

XK::FileHandle* xk_WAD_OpenEntry(const char* name, const char* mode) {
  if (g_layer.bypass > 0 || !mode || (mode[0] != 'r' && mode[0] != 'R')) return nullptr;
  if (!name || std::strlen(name) > 511) return nullptr;
  const Found found = Find(name);
  if (!found.node) return nullptr;
  XK::FileHandle* h = xk_FileIO_AllocHandle();
  if (!h) return nullptr;
  XK::WadArchive* a = found.archive;
  h->entry = found.node;
  h->archive = a;
  h->entryOffset = a->lastOffset;
  h->storedSize = found.node->size;
  // Handle lengths are signed 32-bit, so a larger stored size is capped here, while an unpacked
  // length that large is refused below.
  h->length = static_cast<int32_t>(std::min<uint32_t>(found.node->size, INT32_MAX));
  if (a->flags & XK::kWadEnciphered) h->flags |= XK::kFileFlagEnciphered;
  if (a->flags & XK::kWadCompressed) {
    h->flags |= XK::kFileFlagCompressed;
    uint8_t b[4];
    if (!XK::xk_WAD_ReadVerified(a, h->entryOffset, b, 4)) {
      h->inUse = 0;
      return nullptr;
    }
    const uint32_t unpacked = XK::xk_WAD_ReadU32(b);
    // This marker in place of a length means the entry is stored as is. Clearing the flag sends
    // reads down the direct path, which still has to step over these 4 bytes.
    if (unpacked == XK::kWadRawEntry) {
      h->flags &= ~XK::kFileFlagCompressed;
    } else if (unpacked > INT32_MAX) {
      h->inUse = 0;
      return nullptr;
    } else {
      h->length = static_cast<int32_t>(unpacked);
    }
  }
  return h;
}

namespace {

void RecordOpen(const char* name, const char* mode) {
  ++g_layer.openCount;
  if (mode[0] == 'r' || mode[0] == 'R') xk_WAD_RecordProfile(name);
}

// Write modes are never met by an archive, so they reach the disk even in archives-only mode. Only
// a failed read open is kept from the disk there, and not while a disk-only section is active.
XK::FileHandle* Wad_fopen(const char* name, const char* mode) {
  const bool writeMode = xk_File_IsWriteMode(mode);
  XK::FileHandle* h = nullptr;
  if (g_layer.diskFirst) {
    h = g_layer.saved.Fopen(name, mode);
    if (!h) h = xk_WAD_OpenEntry(name, mode);
  } else {
    h = xk_WAD_OpenEntry(name, mode);
    if (!h && !(g_layer.archivesOnly && g_layer.bypass == 0 && !writeMode)) h = g_layer.saved.Fopen(name, mode);
  }
  if (h) RecordOpen(name, mode);
  return h;
}

size_t Wad_fread(void* buffer, size_t size, size_t count, XK::FileHandle* h) {
  if (size == 0 || count == 0) return 0;
  if (!IsEntry(h)) return g_layer.saved.Fread(buffer, size, count, h);
  if (h->position < 0 || h->position >= h->length) return 0;
  // Only whole items are delivered: at position 4 of a 10-byte entry with size 4, one item is read
  // and the last 2 bytes stay unread. The limit also keeps size * count from overflowing.
  count = std::min<size_t>(count, static_cast<size_t>(h->length - h->position) / size);
  if (count == 0) return 0;
  const size_t bytes = size * count;
  size_t done = 0;
  if (h->flags & XK::kFileFlagCompressed) {
    done = xk_WAD_ReadCompressed(h, static_cast<uint8_t*>(buffer), bytes);
  } else {
    const int64_t start = h->entryOffset + ((h->archive->flags & XK::kWadCompressed) ? 4 : 0) + h->position;
    done = XK::xk_WAD_ReadVerified(h->archive, start, buffer, bytes) ? bytes : 0;
  }
  const size_t items = done / size;
  // A failed read gives 0 items and leaves the position where it was.
  h->position += static_cast<int32_t>(items * size);
  return items;
}

int Wad_fseek(XK::FileHandle* h, long offset, int origin) {
  if (!IsEntry(h)) return g_layer.saved.Fseek(h, offset, origin);
  return xk_File_TrackSeek(h, offset, origin) ? 0 : -1;
}

long Wad_ftell(XK::FileHandle* h) { return IsEntry(h) ? h->position : g_layer.saved.Ftell(h); }

void Wad_rewind(XK::FileHandle* h) {
  if (IsEntry(h)) {
    // Enough for compressed entries too, since the next read sees a position behind the inflater
    // and restarts it.
    h->position = 0;
  } else {
    g_layer.saved.Rewind(h);
  }
}

int Wad_fclose(XK::FileHandle* h) {
  if (!h) return EOF;
  // The inflater recognises its handle by address alone, so it must let go before the handle can
  // be reused for another file.
  if (g_inflater && g_inflater->handle == h) EndInflate();
  if (!h->inUse) return 0;
  --g_layer.openCount;
  if (IsEntry(h)) {
    h->entry = nullptr;
    h->archive = nullptr;
    h->inUse = 0;
    return 0;
  }
  return g_layer.saved.Fclose(h);
}

bool HasExtension(const char* name) { return *xk_Path_GetExtension(name) != 0; }

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Open entry handles hold plain pointers to the archive and its file node, so they must be closed
// before their group is freed.
void FreeGroup(XK::WadGroup* group) {
  for (XK::WadArchive* a : group->archives) {
    if (g_layer.current == a) g_layer.current = nullptr;
    xk_WAD_FreeArchive(a);
  }
  delete group;
}

} // namespace

void xk_WAD_Init(const char* archiveName, const char* profileName, bool diskFirst, bool archivesOnly,
                 bool profiling) {
  // Must come before the table is saved below: with an earlier layer still installed, saved would
  // hold Wad_fopen itself and the disk fallback would recurse without end.
  xk_WAD_Shutdown();
  g_layer = Layer{};
  g_layer.diskFirst = diskFirst && !archivesOnly;
  g_layer.archivesOnly = archivesOnly;
  if (profileName && profiling) {
    g_layer.profiling = true;
    g_layer.profileName = profileName;
  }
  // A failed mount does not stop the layer from being installed; opens then simply find no entry.
  if (archiveName) xk_WAD_Mount(archiveName);
  xk_FileIO_GetFunctions(&g_layer.saved);
  XK::FileFunctions layer = {};
  layer.Fopen = Wad_fopen;
  layer.Fclose = Wad_fclose;
  layer.Fread = Wad_fread;
  layer.Fseek = Wad_fseek;
  layer.Ftell = Wad_ftell;
  layer.Rewind = Wad_rewind;
  xk_FileIO_SetFunctions(&layer);
  g_layer.active = true;
}

void xk_WAD_Shutdown() {
  EndInflate();
  delete g_inflater;
  g_inflater = nullptr;
  // Without an active layer the saved table is empty or stale, so restoring it would overwrite the
  // functions in use. The test also makes repeated calls harmless.
  if (g_layer.active) xk_FileIO_SetFunctions(&g_layer.saved);
  for (XK::WadGroup* group : g_layer.groups) FreeGroup(group);
  g_layer.groups.clear();
  g_layer.current = nullptr;
  g_layer.active = false;
}

// Takes a name without extension, or a wildcard pattern matched without regard to case against the
// current directory. The group is registered, ahead of all earlier ones, only if at least one
// archive opens; otherwise the result is null and nothing is mounted.
XK::WadGroup* xk_WAD_Mount(const char* name) {
  if (!name || !*name) return nullptr;
  if (HasExtension(name)) {
    xk_Log_Printf("WAD: unexpected extension: filename = '%s'", name);
    xk_SetLastError(XK::ERR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* group = new XK::WadGroup{name, {}};
  std::vector<std::string> files;
  if (std::strpbrk(name, "*?/;[")) {
    const std::string pattern = Lower(std::string(name) + ".wad");
    if (DIR* d = opendir(".")) {
      while (dirent* e = readdir(d)) {
        const std::string lower = Lower(e->d_name);
        if (lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".wad") == 0 &&
            xk_WildcardMatch(lower.c_str(), pattern.c_str())) {
          // The name is kept in its original case, because the file system may distinguish case;
          // only the comparison uses lower case.
          files.emplace_back(e->d_name);
        }
      }
      closedir(d);
    }
  } else {
    files.push_back(std::string(name) + ".WAD");
  }
  for (const std::string& file : files) {
    if (XK::WadArchive* archive = xk_WAD_OpenArchive(file.c_str())) {
      // Inserting before the first smaller name keeps descending order, so DATA2.WAD is searched
      // before DATA1.WAD and its files take precedence.
      auto at = std::find_if(group->archives.begin(), group->archives.end(),
                             [&](const XK::WadArchive* a) { return a->fileName < archive->fileName; });
      group->archives.insert(at, archive);
    }
  }
  if (group->archives.empty()) {
    delete group;
    return nullptr;
  }
  XK::xk_WAD_AddGroup(group);
  return group;
}

// On refusal the previously selected archive stays current.
bool xk_WAD_SelectArchive(XK::WadArchive* archive) {
  // Every archive keeps its verified file open, so choosing one opens nothing; a file that
  // changed since it was verified is never chosen.
  if (!archive || archive->changed || archive->descriptor < 0) return false;
  g_layer.current = archive;
  return true;
}

void XK::xk_WAD_AddGroup(WadGroup* group) { g_layer.groups.insert(g_layer.groups.begin(), group); }

const std::vector<XK::WadGroup*>& XK::xk_WAD_GroupList() { return g_layer.groups; }

const XK::WadFileNode* xk_WAD_FindFile(const char* path) { return Find(path).node; }
int xk_WAD_FindFileByString(const char* path) { return xk_WAD_FindFile(path) ? 0 : XK::ERR_FILE_NOT_FOUND; }

void xk_WAD_BeginDiskOnly() { ++g_layer.bypass; }
// Stops at 0, so an unmatched end cannot cancel a later begin.
void xk_WAD_EndDiskOnly() { g_layer.bypass = std::max(0, g_layer.bypass - 1); }
void xk_WAD_SetListWadOnly(bool on) { g_layer.listWadOnly = on; }
bool xk_WAD_GetListWadOnly() { return g_layer.listWadOnly; }
bool xk_WAD_IsWadFirst() { return !g_layer.diskFirst; }
bool xk_WAD_IsActive() { return g_layer.active && g_layer.bypass == 0; }
bool xk_WAD_IsArchivesOnly() { return g_layer.archivesOnly && g_layer.bypass == 0; }
bool xk_WAD_IsCompressedEntry(const XK::FileHandle* h) {
  return IsEntry(h) && (h->flags & XK::kFileFlagCompressed) && g_layer.current;
}

// Returns the entry still compressed, as raw deflate data without the length and zlib header, and
// leaves the handle's position alone. The caller owns the block; *outLength is the packed size,
// and 0 on failure.
uint8_t* xk_WAD_ReadEntryWhole(XK::FileHandle* h, int* outLength) {
  if (outLength) *outLength = 0;
  if (!xk_WAD_IsCompressedEntry(h) || h->storedSize < 2) return nullptr;
  const uint32_t bytes = h->storedSize - 2;
  // At least one byte is requested, so an entry with no data after its header still gives a
  // non-null block with length 0.
  auto* block = static_cast<uint8_t*>(xk_Mem_AllocPlain(bytes ? bytes : 1));
  if (!block) return nullptr;
  for (uint32_t done = 0; done < bytes;) {
    // Reads at most 1 MiB at a time so the loading tick runs in between; 2.5 MiB takes three
    // rounds.
    const uint32_t piece = std::min<uint32_t>(bytes - done, 1u << 20);
    if (!XK::xk_WAD_ReadVerified(h->archive, h->entryOffset + 6 + done, block + done, piece)) {
      xk_Mem_Free(block);
      return nullptr;
    }
    done += piece;
    xk_Loading_Tick();
  }
  if (outLength) *outLength = static_cast<int>(bytes);
  return block;
}

// Keeps each name once, in upper case and in order of first opening; the archives themselves are
// left out.
void xk_WAD_RecordProfile(const char* name) {
  if (!g_layer.profiling || !name) return;
  const std::string upper = xk_StrUpperCopy(name);
  if (upper.size() >= 4 && upper.compare(upper.size() - 4, 4, ".WAD") == 0) return;
  if (std::find(g_layer.profile.begin(), g_layer.profile.end(), upper) == g_layer.profile.end()) {
    g_layer.profile.push_back(upper);
  }
}

void xk_WAD_WriteProfile() {
  if (!g_layer.profiling) return;
  XK::FileHandle* h = xk_File_Open(g_layer.profileName.c_str(), "wb");
  if (!h) return;
  // 17 bytes are the 16 characters of the text plus its terminating zero, which is part of the
  // file.
  xk_File_Write("WAD PROFILE V2.0", 17, h);
  for (const std::string& name : g_layer.profile) {
    xk_File_Write(name.c_str(), static_cast<int>(name.size()), h);
    xk_File_Write("\r\n", 2, h);
  }
  xk_fclose(h);
}
