#pragma once
// WAD archives: signed files holding a directory tree of entries, optionally compressed.
//
// The WAD layer mounts archives and installs itself into the file-function table, so every
// engine open, read, seek and close can be served from an archive entry. An archive whose
// signature does not verify, or whose tables do not fit inside the file, is skipped and the
// loose files on disk are served instead. Each open entry keeps its own archive, so entries
// of several archives can be read side by side. Entries are read only from the file that was
// checked, held open from the check on, and only bytes that still match what was checked are
// served: renaming, replacing or changing the file, or changing directory, serves nothing new.
//
// Threads: mounting and the layer's start and shut-down happen on the main thread while no
// file is open; entries are opened and read by one thread at a time.

#include <cstdint>
#include <string>

namespace XK {
struct FileHandle;
struct WadArchive;
struct WadGroup;

struct WadFileNode {
  const char* name;
  uint32_t location;
  uint32_t size; // stored size (less the 4-byte unpacked size in a compressed archive)
};
} // namespace XK

// Starts the layer: mounts archiveName when given, then installs the layer's file operations.
void xk_WAD_Init(const char* archiveName, const char* profileName, bool diskFirst, bool archivesOnly,
                 bool profiling);
void xk_WAD_Shutdown();
// Mounts "NAME" as NAME.WAD, or every archive matching a wildcard name; null when none opens.
XK::WadGroup* xk_WAD_Mount(const char* name);
// Opens and checks one archive file; null when it is unsigned, damaged or not an archive. The
// archive keeps the checked file open (by descriptor) until it is freed and reads its entries
// only from there; when that file changes on disk, the archive serves nothing more.
XK::WadArchive* xk_WAD_OpenArchive(const char* fileName);
// Checks an open file's signature, then its magic and version (a signed file that is not an
// archive of a known version is logged and refused); the file position is kept.
bool xk_WAD_CheckHeader(XK::FileHandle* file);
// Makes the archive the one whose entries are being read; false once its file has changed.
bool xk_WAD_SelectArchive(XK::WadArchive* archive);
void xk_WAD_FreeArchive(XK::WadArchive* archive);
// The entry for an engine path in any mounted archive (newest group first), or null.
const XK::WadFileNode* xk_WAD_FindFile(const char* path);
int xk_WAD_FindFileByString(const char* path); // 0 when found, else 20

void xk_WAD_BeginDiskOnly();
void xk_WAD_EndDiskOnly();
void xk_WAD_SetListWadOnly(bool on);
bool xk_WAD_GetListWadOnly();
bool xk_WAD_IsWadFirst();
bool xk_WAD_IsActive();       // active and not bypassed
bool xk_WAD_IsArchivesOnly(); // archives-only and not bypassed
bool xk_WAD_IsCompressedEntry(const XK::FileHandle* handle);
// The archive side of fopen: a handle on the entry, or null (not found, bypassed, not a read mode).
XK::FileHandle* xk_WAD_OpenEntry(const char* name, const char* mode);
// Inflates `bytes` of a compressed entry at the handle's position into out; bytes, or 0 on
// damaged data (the position is left to the caller).
size_t xk_WAD_ReadCompressed(XK::FileHandle* handle, uint8_t* out, size_t bytes);

// The raw deflate data of an open compressed entry, for loaders that inflate it themselves;
// free it with xk_File_FreeWhole.
uint8_t* xk_WAD_ReadEntryWhole(XK::FileHandle* handle, int* outLength);

void xk_WAD_RecordProfile(const char* name);
void xk_WAD_WriteProfile();

// Wildcards: '?', '*', [sets] with '~' negation and ranges, '/' escapes, ';' alternatives,
// a leading '~' inverting the result. Case-sensitive.
bool xk_WildcardMatch(const char* name, const char* pattern);

// The public key that archives are checked against: a 2048-bit modulus, little-endian.
// The build compiles its own key in; tests set throw-away keys.
void xk_WAD_SetPublicKey(const uint8_t* modulus, int bytes);
bool xk_WAD_VerifySignature(XK::FileHandle* handle);
// The same, giving the digest of the signed bytes that the signature was checked against.
bool xk_WAD_VerifySignedDigest(XK::FileHandle* handle, uint8_t digest[32]);
// Checks the signature at the end of an open file against `digest`, the digest of everything
// before it as another pass over the file took it.
bool xk_WAD_VerifyDigestSignature(XK::FileHandle* handle, const uint8_t digest[32]);
