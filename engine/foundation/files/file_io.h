#pragma once
// The engine's file layer.
//
// Every file access of the engine and the game goes through one replaceable table of
// stdio-style operations (XK::FileFunctions) and the engine file handles it hands out.
// The defaults forward to the C library on the local disk; the WAD layer saves the table
// and installs its own open, close, read, seek, tell and rewind so the same calls read
// archive entries.
//
// Engine paths use '\' and upper case. On disk the layer maps them to '/' and finds loose
// files without regard to case (see disk_path.h), so content may use any case.
//
// Position bookkeeping: fread advances a handle's tracked position, fwrite does not; every
// engine writer (xk_File_Write and the typed writers) advances the position itself before
// it writes.
//
// Threads: allocating handles is locked; a handle belongs to one thread at a time.

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace XK {

struct WadFileNode;
struct WadArchive;

// Handle flag bits.
constexpr uint32_t kFileFlagEnciphered = 1u << 0;  // entry of an archive whose text is enciphered
constexpr uint32_t kFileFlagCompressed = 1u << 28; // zlib-compressed archive entry

// One engine file handle: a disk stream or an archive entry.
struct FileHandle {
  FILE* stream;              // system stream; null for an archive entry
  int32_t length;            // disk: size when opened; entry: unpacked length
  uint8_t inUse;             // 1 while allocated
  int32_t position;          // tracked position reported by ftell
  const WadFileNode* entry;  // archive entry, null for a disk file
  uint32_t storedSize;       // entry size as stored in the archive
  uint32_t flags;            // kFileFlag* bits
  WadArchive* archive;       // archive the entry belongs to (reads never mix archives)
  int64_t entryOffset;       // file offset of the entry's data in its archive
};

constexpr int kFileHandleCount = 32;

// The 35 file operations, in their fixed order. Replacement tables use the same layout;
// a null slot in a replacement keeps the current operation.
struct FileFunctions {
  FileHandle* (*Fopen)(const char* name, const char* mode);
  FileHandle* (*Freopen)(const char* name, const char* mode, FileHandle* handle);
  int (*Fclose)(FileHandle* handle);
  int (*Fflush)(FileHandle* handle);
  int (*Remove)(const char* name);
  int (*Rename)(const char* oldName, const char* newName);
  FileHandle* (*Tmpfile)();
  char* (*Tmpnam)(char* buffer); // buffer of at least L_tmpnam bytes; the file is created
  int (*Setvbuf)(FileHandle* handle, char* buffer, int mode, size_t size);
  void (*Setbuf)(FileHandle* handle, char* buffer);
  int (*Fgetc)(FileHandle* handle);
  char* (*Fgets)(char* buffer, int count, FileHandle* handle);
  int (*Fputc)(int character, FileHandle* handle);
  int (*Fputs)(const char* text, FileHandle* handle);
  int (*Getc)(FileHandle* handle);
  int (*Getchar)();
  char* (*Gets)(char* buffer, int size); // bounded: at most size - 1 characters and a zero
  int (*Putc)(int character, FileHandle* handle);
  int (*Putchar)(int character);
  int (*Puts)(const char* text);
  int (*Ungetc)(int character, FileHandle* handle);
  size_t (*Fread)(void* buffer, size_t size, size_t count, FileHandle* handle);
  size_t (*Fwrite)(const void* buffer, size_t size, size_t count, FileHandle* handle);
  int (*Fseek)(FileHandle* handle, long offset, int origin);
  long (*Ftell)(FileHandle* handle);
  void (*Rewind)(FileHandle* handle);
  int (*Fgetpos)(FileHandle* handle, fpos_t* pos);
  int (*Fsetpos)(FileHandle* handle, const fpos_t* pos);
  void (*Clearerr)(FileHandle* handle);
  int (*Feof)(FileHandle* handle);
  int (*Ferror)(FileHandle* handle);
  int (*Mkdir)(const char* path);
  int (*Chdir)(const char* path);
  int (*Vfprintf)(FileHandle* handle, const char* format, va_list arguments);
  int (*Fscanf)(FileHandle* handle, const char* format, ...);
};
static_assert(sizeof(FileFunctions) == 35 * sizeof(void*));

} // namespace XK

// Table and handles.
void xk_FileIO_Init();                                    // all handles free, defaults installed
void xk_FileIO_SetFunctions(const XK::FileFunctions* functions); // replaces the non-null slots
void xk_FileIO_GetFunctions(XK::FileFunctions* out);      // copies the current slots
const XK::FileFunctions& xk_FileIO_Functions();           // the current table
XK::FileHandle* xk_FileIO_AllocHandle();                  // null when all 32 are taken; any thread
// The loading-progress hook called before opens and reads (engine start-up registers it).
void xk_FileIO_SetLoadingTick(void (*tick)());
void xk_Loading_Tick();

// Opening and reading. Modes are always binary ('t' becomes 'b').
XK::FileHandle* xk_File_Open(const char* name, const char* mode);
XK::FileHandle* xk_File_OpenWithExtension(const char* path, const char* extension, const char* mode);
// Wraps a descriptor the caller opened itself (which the handle then owns); null, the descriptor
// closed, when it cannot.
XK::FileHandle* xk_File_OpenDescriptor(int fd, const char* mode);
int xk_File_Exists(const char* name); // 1 when the name opens for reading (archives included)
bool xk_File_IsWriteMode(const char* mode); // 'w', 'a' or '+' anywhere in the mode
// Moves the handle's tracked position as fseek would move the file's; false for an unknown origin.
bool xk_File_TrackSeek(XK::FileHandle* handle, long offset, int origin);
// Reads one item of size bytes: size, or 0 at the end of the file or on a read error.
int xk_File_Read(void* buffer, int size, XK::FileHandle* handle);
// 0 when a short read is the end of the file; kFileReadError when the file can no longer be
// read (it logs "File Read Error" and records the error).
int xk_File_CheckReadError(size_t size, size_t count, XK::FileHandle* handle);
constexpr int kFileReadError = 15;
uint16_t xk_File_ReadU16(XK::FileHandle* handle);
uint32_t xk_File_ReadU32(XK::FileHandle* handle);
int32_t xk_File_ReadS32(XK::FileHandle* handle);
// A new block of length + 1 bytes ending in 0, or null; the caller frees it with xk_File_FreeWhole.
uint8_t* xk_File_LoadWhole(const char* name, int* outLength);
// The same for a file already open: null for an empty file (no error recorded) and on the errors
// of a failed allocation (14) or read (15). Reads from the handle's current position.
uint8_t* xk_File_ReadWhole(XK::FileHandle* handle, int* outLength);
void xk_File_FreeWhole(uint8_t* block);

// Writing. Each writer advances the handle's position by what it writes.
int xk_File_Write(const void* buffer, int size, XK::FileHandle* handle);
int xk_File_WritePadding(int count, XK::FileHandle* handle); // count at most 1024
int xk_fprintf(XK::FileHandle* handle, const char* format, ...) __attribute__((format(printf, 2, 3)));
int xk_File_WriteU8(uint8_t value, XK::FileHandle* handle);
int xk_File_WriteU16(uint16_t value, XK::FileHandle* handle);
int xk_File_WriteU32(uint32_t value, XK::FileHandle* handle);
int xk_File_WriteArray16(const uint16_t* values, int count, XK::FileHandle* handle);
int xk_File_WriteArray32(const uint32_t* values, int count, XK::FileHandle* handle);
int xk_File_WriteString(const char* text, XK::FileHandle* handle);
int xk_File_WriteVector(const float* v3, XK::FileHandle* handle);
int xk_File_WriteVector2(const float* v2, XK::FileHandle* handle);
int xk_File_WriteMatrix(const float* m34, XK::FileHandle* handle);

// Reading from memory: each read copies and advances the cursor.
void xk_Mem_ReadVector(float* out3, const uint8_t** cursor);
void xk_Mem_ReadMatrix(float* out12, const uint8_t** cursor);
void xk_Mem_ReadArray32(uint32_t* out, int count, const uint8_t** cursor);
void xk_Mem_ReadArray16(uint16_t* out, int count, const uint8_t** cursor);

// Thin wrappers over the table.
int xk_fclose(XK::FileHandle* handle);
int xk_fseek(XK::FileHandle* handle, long offset, int origin);
long xk_ftell(XK::FileHandle* handle);
int xk_rename(const char* oldName, const char* newName);
int xk_chdir(const char* path);
int xk_SetCurrentDirectory(const char* path); // 0, or -1 when the directory cannot be entered
int xk_mkdir(const char* path);
long xk_File_GetLength(XK::FileHandle* handle);  // system length of a disk stream
int xk_File_HandleLength(XK::FileHandle* handle); // the handle's length field

// File times (disk only): nanoseconds since the epoch, 0 when the file cannot be read.
int64_t xk_File_GetWriteTime(const char* name);
int xk_File_CompareTimes(int64_t a, int64_t b); // -1, 0 or 1
