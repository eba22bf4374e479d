/*
 * A file layer in the shape of C stdio, over a fixed pool of handles. Calls go through the table
 * g_functions, whose defaults map names to disk paths and use stdio streams, and whose entries can
 * be replaced at run time. Each handle keeps its own position and length, which the seek, tell and
 * read-error logic rely on instead of asking the stream. The typed read and write helpers at the
 * end sit on top of the table.
 */
#include "engine/foundation/files/file_io.h"

#include "engine/foundation/core/error.h"
#include "engine/foundation/core/fatal.h"
#include "engine/foundation/core/memory.h"
#include "engine/foundation/files/disk_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace {

// A fixed array, so a handle's address stays valid for the whole run. g_handleLock guards the
// claiming and releasing of slots.
XK::FileHandle g_handles[XK::kFileHandleCount];
std::mutex g_handleLock;
void (*g_loadingTick)() = nullptr;
// Set while xk_File_CheckReadError probes a file, so that a check started from within its own
// reads on the same thread returns at once.
thread_local bool g_checkingRead = false;

void ReleaseHandle(XK::FileHandle* handle) {
  std::lock_guard<std::mutex> lock(g_handleLock);
  handle->inUse = 0;
}

// Wraps an open stream in a free handle, or closes it when none is left.
XK::FileHandle* AdoptStream(FILE* stream) {
  // The slot arrives reset, so position starts at 0, and length stays 0 if fstat fails.
  XK::FileHandle* handle = xk_FileIO_AllocHandle();
  if (!handle) {
    std::fclose(stream);
    return nullptr;
  }
  handle->stream = stream;
  struct stat st = {};
  if (fstat(fileno(stream), &st) == 0) {
    // Files longer than the 32-bit field can hold are recorded as INT32_MAX.
    handle->length = static_cast<int32_t>(std::min<off_t>(st.st_size, INT32_MAX));
  }
  return handle;
}

XK::FileHandle* Default_fopen(const char* name, const char* mode) {
  if (!name || !mode) return nullptr;
  std::string disk;
  // The result is ignored because a write mode may create the file; `disk` then holds the resolved
  // folder and the name as given. A read mode simply fails in fopen.
  xk_DiskPath_Resolve(name, &disk);
  FILE* stream = std::fopen(disk.c_str(), mode);
  if (!stream) return nullptr;
  // The open may have created the file, so the folder's index is dropped, even if no handle turns
  // out to be free.
  if (xk_File_IsWriteMode(mode)) xk_DiskPath_Forget(disk);
  return AdoptStream(stream);
}

XK::FileHandle* Default_freopen(const char* name, const char* mode, XK::FileHandle* handle) {
  if (!handle || !handle->stream || !name || !mode) return nullptr;
  std::string disk;
  xk_DiskPath_Resolve(name, &disk);
  FILE* stream = std::freopen(disk.c_str(), mode, handle->stream);
  if (!stream) {
    // freopen closes the old stream even when it fails, so the pointer is cleared to keep
    // Default_fclose from closing it twice. The handle itself stays taken until then.
    handle->stream = nullptr;
    return nullptr;
  }
  handle->stream = stream;
  handle->position = 0;
  return handle;
}

int Default_fclose(XK::FileHandle* handle) {
  if (!handle) return EOF;
  int result = handle->stream ? std::fclose(handle->stream) : 0;
  // Cleared before the release, since another thread may claim the slot as soon as inUse is 0.
  handle->stream = nullptr;
  ReleaseHandle(handle);
  return result;
}

// A null handle flushes every open output stream, as in C.
int Default_fflush(XK::FileHandle* handle) { return handle ? std::fflush(handle->stream) : std::fflush(nullptr); }

int Default_remove(const char* name) {
  std::string disk;
  if (!xk_DiskPath_Resolve(name, &disk)) return -1;
  int result = std::remove(disk.c_str());
  xk_DiskPath_Forget(disk);
  return result;
}

int Default_rename(const char* oldName, const char* newName) {
  std::string from, to;
  if (!xk_DiskPath_Resolve(oldName, &from)) return -1;
  // The target usually does not exist yet, so only the source has to resolve.
  xk_DiskPath_Resolve(newName, &to);
  int result = std::rename(from.c_str(), to.c_str());
  // Both folders change in a rename, so both indexes go.
  xk_DiskPath_Forget(from);
  xk_DiskPath_Forget(to);
  return result;
}

XK::FileHandle* Default_tmpfile() {
  FILE* stream = std::tmpfile();
  if (!stream) return nullptr;
  XK::FileHandle* handle = AdoptStream(stream);
  if (handle) handle->length = 0;
  return handle;
}

// tmpnam's name can be taken by another process before it is opened; the name returned here
// belongs to a file already created for the caller.
char* Default_tmpnam(char* buffer) {
  static char shared[L_tmpnam + 32];
  char* out = buffer ? buffer : shared;
  std::string pattern = "/tmp/xkXXXXXX";
  // A caller's buffer is only expected to hold L_tmpnam characters; this name needs 14 with its
  // terminator.
  if (pattern.size() >= L_tmpnam) return nullptr;
  // mkstemp creates the file and writes the chosen name over the X's in `pattern`, which is why
  // the copy comes afterwards.
  int fd = mkstemp(pattern.data());
  if (fd < 0) return nullptr;
  close(fd);
  std::memcpy(out, pattern.c_str(), pattern.size() + 1);
  return out;
}

int Default_setvbuf(XK::FileHandle* h, char* buffer, int mode, size_t size) {
  return std::setvbuf(h->stream, buffer, mode, size);
}
void Default_setbuf(XK::FileHandle* h, char* buffer) { std::setbuf(h->stream, buffer); }
int Default_fgetc(XK::FileHandle* h) { return std::fgetc(h->stream); }
char* Default_fgets(char* buffer, int count, XK::FileHandle* h) { return std::fgets(buffer, count, h->stream); }
int Default_fputc(int c, XK::FileHandle* h) { return std::fputc(c, h->stream); }
int Default_fputs(const char* text, XK::FileHandle* h) { return std::fputs(text, h->stream); }
int Default_getchar() { return std::getchar(); }
char* Default_gets(char* buffer, int size) {
  if (!buffer || size <= 0 || !std::fgets(buffer, size, stdin)) return nullptr;
  // fgets keeps the newline, which gets would drop. Without one, strcspn stops at the terminator
  // and the write changes nothing.
  buffer[std::strcspn(buffer, "\n")] = 0;
  return buffer;
}
int Default_putchar(int c) { return std::putchar(c); }
int Default_puts(const char* text) { return std::puts(text); }
int Default_ungetc(int c, XK::FileHandle* h) { return std::ungetc(c, h->stream); }

size_t Default_fread(void* buffer, size_t size, size_t count, XK::FileHandle* h) {
  size_t items = std::fread(buffer, size, count, h->stream);
  // Only whole items count. Asking for one 100-byte item with 60 bytes left returns 0 and leaves
  // the position unmoved.
  h->position += static_cast<int32_t>(size * items);
  return items;
}

size_t Default_fwrite(const void* buffer, size_t size, size_t count, XK::FileHandle* h) {
  return std::fwrite(buffer, size, count, h->stream);
}

int Default_fseek(XK::FileHandle* h, long offset, int origin) {
  // Runs first so that an unknown origin is refused before the stream is touched.
  if (!xk_File_TrackSeek(h, offset, origin)) return -1;
  return std::fseek(h->stream, offset, origin);
}

// Answers from the handle's own count, not from the stream.
long Default_ftell(XK::FileHandle* h) { return h->position; }

void Default_rewind(XK::FileHandle* h) {
  h->position = 0;
  std::fseek(h->stream, 0, SEEK_SET);
  std::clearerr(h->stream);
}

int Default_fgetpos(XK::FileHandle* h, fpos_t* pos) { return std::fgetpos(h->stream, pos); }

// Positions are tracked by the handle; a system position would bypass that bookkeeping.
int Default_fsetpos(XK::FileHandle*, const fpos_t*) {
  XK_FATAL("file error", "Default_fsetpos obsolete.");
  return -1;
}

void Default_clearerr(XK::FileHandle* h) { std::clearerr(h->stream); }
int Default_feof(XK::FileHandle* h) { return std::feof(h->stream); }
int Default_ferror(XK::FileHandle* h) { return std::ferror(h->stream); }

int Default_mkdir(const char* path) {
  std::string disk;
  // A folder about to be made is normally not found, so the result is ignored and the path is used
  // as built.
  xk_DiskPath_Resolve(path, &disk);
  int result = ::mkdir(disk.c_str(), 0777);
  xk_DiskPath_Forget(disk);
  return result;
}

int Default_chdir(const char* path) {
  std::string disk;
  xk_DiskPath_Resolve(path, &disk);
  int result = ::chdir(disk.c_str());
  // Indexes of relative folders, the one under "" among them, would now describe other
  // directories.
  xk_DiskPath_ForgetAll();
  return result;
}

int Default_vfprintf(XK::FileHandle* h, const char* format, va_list arguments) {
  return std::vfprintf(h->stream, format, arguments);
}

int Default_fscanf(XK::FileHandle*, const char*, ...) {
  XK_FATAL("file error", "Default_fscanf obsolete.");
  return EOF;
}

// The entries are matched by position, so their order must follow the members of FileFunctions.
// Default_fgetc and Default_fputc each fill two slots.
constexpr XK::FileFunctions kDefaults = {
  Default_fopen, Default_freopen, Default_fclose, Default_fflush, Default_remove, Default_rename,
  Default_tmpfile, Default_tmpnam, Default_setvbuf, Default_setbuf, Default_fgetc, Default_fgets,
  Default_fputc, Default_fputs, Default_fgetc, Default_getchar, Default_gets, Default_fputc,
  Default_putchar, Default_puts, Default_ungetc, Default_fread, Default_fwrite, Default_fseek,
  Default_ftell, Default_rewind, Default_fgetpos, Default_fsetpos, Default_clearerr, Default_feof,
  Default_ferror, Default_mkdir, Default_chdir, Default_vfprintf, Default_fscanf,
};

// Constant-initialised: the table is usable before xk_FileIO_Init and during static
// initialisation (tools, tests and start-up code that open files early).
constinit XK::FileFunctions g_functions = kDefaults;

// Writes the value's bytes as they lie in memory, so the file takes the machine's byte order.
// Returns the size written, or 0.
template <typename T>
int WriteValue(const T& value, XK::FileHandle* handle) {
  return xk_File_Write(&value, sizeof(T), handle);
}

template <typename T>
T ReadValue(XK::FileHandle* handle) {
  xk_Loading_Tick();
  // Starts at 0 so that a read with nothing left returns 0. The handle goes straight to Fread and
  // must not be null.
  T value = 0;
  if (g_functions.Fread(&value, sizeof(T), 1, handle) != 1) {
    xk_File_CheckReadError(sizeof(T), 1, handle);
  }
  return value;
}

} // namespace

void xk_FileIO_Init() {
  std::lock_guard<std::mutex> lock(g_handleLock);
  // A handle still open stays as it is: the log may have opened its file before start-up,
  // and freeing its handle would let the next open reuse it under the log's feet.
  for (XK::FileHandle& h : g_handles) {
    if (!h.inUse) h = XK::FileHandle{};
  }
  // Also undoes earlier replacements, so xk_FileIO_SetFunctions has to be called after this.
  g_functions = kDefaults;
}

void xk_FileIO_SetFunctions(const XK::FileFunctions* functions) {
  auto* to = reinterpret_cast<void**>(&g_functions);
  auto* from = reinterpret_cast<void* const*>(functions);
  // Walks the table as an array of 35 pointers, the number listed in kDefaults; a new member means
  // changing both. Null entries keep the function already set, so a caller may replace just a few.
  for (int i = 0; i < 35; ++i) {
    if (from[i]) to[i] = from[i];
  }
}

void xk_FileIO_GetFunctions(XK::FileFunctions* out) { *out = g_functions; }
const XK::FileFunctions& xk_FileIO_Functions() { return g_functions; }

XK::FileHandle* xk_FileIO_AllocHandle() {
  std::lock_guard<std::mutex> lock(g_handleLock);
  for (XK::FileHandle& h : g_handles) {
    if (!h.inUse) {
      // The slot is reset and claimed under the lock, so two threads cannot get the same one. Null
      // means that all are taken.
      h = XK::FileHandle{};
      h.inUse = 1;
      return &h;
    }
  }
  return nullptr;
}

void xk_FileIO_SetLoadingTick(void (*tick)()) { g_loadingTick = tick; }
// Called on each xk_File_Open and on the reads below, on the calling thread, so a callback must
// cope with every thread that uses files.
void xk_Loading_Tick() {
  if (g_loadingTick) g_loadingTick();
}

XK::FileHandle* xk_File_Open(const char* name, const char* mode) {
  if (!name || !mode) return nullptr;
  char binaryMode[256];
  std::snprintf(binaryMode, sizeof binaryMode, "%s", mode);
  // Text modes are opened as binary: "rt" becomes "rb", and "RT" becomes "RB" here and "rb" after
  // the lower-casing.
  if (char* t = std::strchr(binaryMode, 't')) *t = 'b';
  if (char* t = std::strchr(binaryMode, 'T')) *t = 'B';
  // The C library takes only lower-case modes.
  for (char* c = binaryMode; *c; ++c) *c = static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
  xk_Loading_Tick();
  return g_functions.Fopen(name, binaryMode);
}

// Takes over the descriptor. It is closed here if no stream can be made, and together with the
// stream otherwise, also when no handle is free.
XK::FileHandle* xk_File_OpenDescriptor(int fd, const char* mode) {
  FILE* stream = ::fdopen(fd, mode);
  if (!stream) {
    ::close(fd);
    return nullptr;
  }
  return AdoptStream(stream);
}

// The plus sign counts too, since "r+" opens for writing as well.
bool xk_File_IsWriteMode(const char* mode) { return std::strpbrk(mode, "wWaA+") != nullptr; }

// Computes the position without clamping it. With length 100, SEEK_END and offset -10 give 90.
bool xk_File_TrackSeek(XK::FileHandle* handle, long offset, int origin) {
  switch (origin) {
  case SEEK_SET: handle->position = static_cast<int32_t>(offset); return true;
  case SEEK_CUR: handle->position = static_cast<int32_t>(handle->position + offset); return true;
  case SEEK_END: handle->position = static_cast<int32_t>(handle->length + offset); return true;
  default: return false;
  }
}

XK::FileHandle* xk_File_OpenWithExtension(const char* path, const char* extension, const char* mode) {
  if (!path || !extension) return nullptr;
  std::string full(path);
  const size_t slash = full.find_last_of('\\');
  const size_t dot = full.find_last_of('.');
  // Only a dot after the last backslash starts an extension: "a.b\map" with "txt" becomes
  // "a.b\map.txt", and "x\map.old" with ".new" becomes "x\map.new".
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) full.erase(dot);
  if (extension[0] != '.') full += '.';
  full += extension;
  return xk_File_Open(full.c_str(), mode);
}

int xk_File_Exists(const char* name) {
  if (!name) return 0;
  // Existence is tested by opening, so files supplied by a replaced Fopen are found as well.
  XK::FileHandle* handle = xk_File_Open(name, "r");
  if (!handle) return 0;
  g_functions.Fclose(handle);
  return 1;
}

int xk_File_Read(void* buffer, int size, XK::FileHandle* handle) {
  xk_Loading_Tick();
  if (size <= 0 || !handle) return 0;
  // Reads one item of the whole size, so the caller gets `size` or 0, never a partial count.
  size_t items = g_functions.Fread(buffer, static_cast<size_t>(size), 1, handle);
  if (items == 0) {
    xk_File_CheckReadError(static_cast<size_t>(size), 1, handle);
  }
  return size * static_cast<int>(items);
}

int xk_File_CheckReadError(size_t size, size_t count, XK::FileHandle* handle) {
  if (size * count == 0 || g_checkingRead) return 0;
  if (!handle) {
    xk_SetLastError(20);
    return 0;
  }
  // A failed read at or past the known end is an ordinary end of file, not an error.
  if (handle->position >= handle->length) return 0;
  g_checkingRead = true;
  const long remembered = handle->position;
  uint8_t probe = 0;
  // Reading the first byte tells a request that ran over the end from a file that can no longer be
  // read. The seek back then restores both the stream and the tracked position, which the probe
  // moved.
  bool readable = g_functions.Fseek(handle, 0, SEEK_SET) == 0 && g_functions.Fread(&probe, 1, 1, handle) == 1;
  if (readable) readable = g_functions.Fseek(handle, remembered, SEEK_SET) == 0;
  g_checkingRead = false;
  if (readable) return 0;
  std::fprintf(stderr, "FILEIO: File Read Error\n");
  xk_SetLastError(kFileReadError);
  return kFileReadError;
}

uint16_t xk_File_ReadU16(XK::FileHandle* handle) { return ReadValue<uint16_t>(handle); }
uint32_t xk_File_ReadU32(XK::FileHandle* handle) { return ReadValue<uint32_t>(handle); }
int32_t xk_File_ReadS32(XK::FileHandle* handle) { return static_cast<int32_t>(ReadValue<uint32_t>(handle)); }

uint8_t* xk_File_ReadWhole(XK::FileHandle* handle, int* outLength) {
  if (outLength) *outLength = 0;
  const int length = handle ? handle->length : 0;
  if (length <= 0) return nullptr;
  // One byte more than the file, set to 0 below, lets callers treat the block as a C string. That
  // byte is not part of outLength.
  auto* block = static_cast<uint8_t*>(xk_Mem_AllocPlain(static_cast<size_t>(length) + 1));
  if (!block) {
    xk_SetLastError(14);
    return nullptr;
  }
  // Reads the full length from the current position, so the handle has to stand at the start of
  // the file.
  if (xk_File_Read(block, length, handle) != length) {
    xk_Mem_Free(block);
    xk_SetLastError(15);
    return nullptr;
  }
  block[length] = 0;
  if (outLength) *outLength = length;
  return block;
}

uint8_t* xk_File_LoadWhole(const char* name, int* outLength) {
  if (outLength) *outLength = 0;
  XK::FileHandle* handle = xk_File_Open(name, "rb");
  if (!handle) return nullptr;
  // xk_File_ReadWhole returns null for an empty file without setting an error, so it is set here.
  if (handle->length <= 0) xk_SetLastError(20);
  uint8_t* block = xk_File_ReadWhole(handle, outLength);
  g_functions.Fclose(handle);
  return block;
}

// Blocks come from xk_Mem_AllocPlain, so they go back through xk_Mem_Free and not through free or
// delete.
void xk_File_FreeWhole(uint8_t* block) { xk_Mem_Free(block); }

int xk_File_Write(const void* buffer, int size, XK::FileHandle* handle) {
  if (!handle || size <= 0) return 0;
  // The default Fwrite leaves the position alone, so it is advanced here.
  handle->position += size;
  return size * static_cast<int>(g_functions.Fwrite(buffer, static_cast<size_t>(size), 1, handle));
}

int xk_File_WritePadding(int count, XK::FileHandle* handle) {
  static const uint8_t kZeros[1024] = {};
  // At most 1024 bytes are written per call: 2000 writes 1024, and a negative count writes
  // nothing. Longer padding needs several calls.
  return xk_File_Write(kZeros, std::clamp(count, 0, 1024), handle);
}

int xk_fprintf(XK::FileHandle* handle, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  int result = g_functions.Vfprintf(handle, format, arguments);
  va_end(arguments);
  return result;
}

int xk_File_WriteU8(uint8_t value, XK::FileHandle* handle) { return WriteValue(value, handle); }
int xk_File_WriteU16(uint16_t value, XK::FileHandle* handle) { return WriteValue(value, handle); }
int xk_File_WriteU32(uint32_t value, XK::FileHandle* handle) { return WriteValue(value, handle); }
int xk_File_WriteArray16(const uint16_t* values, int count, XK::FileHandle* handle) {
  return xk_File_Write(values, count * 2, handle);
}
int xk_File_WriteArray32(const uint32_t* values, int count, XK::FileHandle* handle) {
  return xk_File_Write(values, count * 4, handle);
}
int xk_File_WriteString(const char* text, XK::FileHandle* handle) {
  // The added 1 writes the terminating zero, which marks the end of the string in the file.
  return xk_File_Write(text, static_cast<int>(std::strlen(text)) + 1, handle);
}
int xk_File_WriteVector(const float* v3, XK::FileHandle* handle) { return xk_File_Write(v3, 12, handle); }
int xk_File_WriteVector2(const float* v2, XK::FileHandle* handle) { return xk_File_Write(v2, 8, handle); }
int xk_File_WriteMatrix(const float* m34, XK::FileHandle* handle) {
  int written = 0;
  // The matrix is 12 floats in four rows of three, so a full write returns 48.
  for (int row = 0; row < 4; ++row) written += xk_File_WriteVector(m34 + row * 3, handle);
  return written;
}

void xk_Mem_ReadVector(float* out3, const uint8_t** cursor) {
  // memcpy allows the cursor to stand at an unaligned address. The caller must make sure 12 bytes
  // remain, as nothing here knows where the block ends.
  std::memcpy(out3, *cursor, 12);
  *cursor += 12;
}
void xk_Mem_ReadMatrix(float* out12, const uint8_t** cursor) {
  for (int row = 0; row < 4; ++row) xk_Mem_ReadVector(out12 + row * 3, cursor);
}
void xk_Mem_ReadArray32(uint32_t* out, int count, const uint8_t** cursor) {
  // Reads count * 4 bytes without a bounds check, so a count taken from a file has to be checked
  // by the caller.
  std::memcpy(out, *cursor, static_cast<size_t>(count) * 4);
  *cursor += static_cast<size_t>(count) * 4;
}
void xk_Mem_ReadArray16(uint16_t* out, int count, const uint8_t** cursor) {
  std::memcpy(out, *cursor, static_cast<size_t>(count) * 2);
  *cursor += static_cast<size_t>(count) * 2;
}

int xk_fclose(XK::FileHandle* handle) { return g_functions.Fclose(handle); }
int xk_fseek(XK::FileHandle* handle, long offset, int origin) { return g_functions.Fseek(handle, offset, origin); }
long xk_ftell(XK::FileHandle* handle) { return g_functions.Ftell(handle); }
int xk_rename(const char* oldName, const char* newName) { return g_functions.Rename(oldName, newName); }
int xk_chdir(const char* path) { return g_functions.Chdir(path); }
// The operating system's current directory, for a path already on disk (no engine mapping).
int xk_SetCurrentDirectory(const char* path) { return path && ::chdir(path) == 0 ? 0 : -1; }
int xk_mkdir(const char* path) { return g_functions.Mkdir(path); }

long xk_File_GetLength(XK::FileHandle* handle) {
  if (!handle || !handle->stream) return 0;
  struct stat st = {};
  // Asks the system for the size now, whereas handle->length dates from the opening. Bytes still
  // in the stream's buffer are not included.
  return fstat(fileno(handle->stream), &st) == 0 ? static_cast<long>(st.st_size) : 0;
}

int xk_File_HandleLength(XK::FileHandle* handle) {
  if (!handle) {
    xk_SetLastError(20);
    return 0;
  }
  return handle->length;
}

int64_t xk_File_GetWriteTime(const char* name) {
  std::string disk;
  if (!name || !xk_DiskPath_Resolve(name, &disk)) return 0;
  struct stat st = {};
  if (stat(disk.c_str(), &st) != 0) return 0;
  // Nanoseconds since the epoch: 2 s and 5 ns give 2000000005. A missing file gives 0, which
  // xk_File_CompareTimes ranks before later times.
  return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

int xk_File_CompareTimes(int64_t a, int64_t b) { return a < b ? -1 : (a > b ? 1 : 0); }
