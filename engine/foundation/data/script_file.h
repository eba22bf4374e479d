#pragma once
// Tokenised text files: the reader and writer of every game data file.
//
// A file is read whole into memory and scanned with a cursor:
//   [SECTION]        a header on one line; a section's body runs to the next header
//   <TAG>            a tag inside a section body
//   // comment       to the end of the line
//   { ... }          a block; section and tag searches step over it whole
//   value            from the first byte that is not white space or a comment up to the
//                    first byte below 0x20 or the first "//"; at most kScriptValueMax bytes
// Numeric fields inside a value are separated by runs of ',', ' ' or tab; string fields
// by ',' or tab only. Text from an archive flagged as enciphered is deciphered with the
// engine's text key (text_key.h) once, when the reader is created.
//
// Reads return false (or null, or the stated sentinel) when there is no value, when the
// value is refused, or when a field is not a number; outputs are then unchanged.
// A returned value lives in a per-thread buffer until the next read on that thread.
//
// Threads: a reader belongs to one thread at a time.

#include <cstdint>

namespace XK {
struct FileHandle;

struct ScriptFile {
  char* name;         // the name the file was opened with (for messages); may be null
  uint8_t* text;      // length bytes, owned, not zero-terminated
  int32_t length;
  int32_t cursor;
  int32_t valueStart;   // where the last value read began
  int32_t sectionStart; // where the current section's body begins; tag searches start here
  uint32_t flags;       // handle flags of the file it came from
};
} // namespace XK

constexpr int kScriptValueMax = 1022;
constexpr int kScriptIntOrMissing = static_cast<int>(0xFECCFECCu);

// Opening and closing.
XK::ScriptFile* xk_Script_Open(const char* name);      // name, then name + ".TXT"
XK::ScriptFile* xk_Script_OpenExact(const char* name); // resolved through the data paths
// Takes ownership of `text` (allocated with xk_Script_AllocText); null on failure.
XK::ScriptFile* xk_Script_Create(uint8_t* text, int length, uint32_t flags);
// Copies `bytes` into a new reader (for text already in memory).
XK::ScriptFile* xk_Script_CreateFromMemory(const void* bytes, int length, uint32_t flags);
uint8_t* xk_Script_AllocText(int length);
void xk_Script_Close(XK::ScriptFile* reader);
// Engine shut-down: releases the readers' shared value buffer.
void xk_Script_FreeLineBuffer();

// Moving around.
bool xk_Script_FindSection(XK::ScriptFile* reader, const char* name, bool fromCursor);
bool xk_Script_FindTag(XK::ScriptFile* reader, const char* name);
bool xk_Script_NextSection(XK::ScriptFile* reader);
bool xk_Script_ReadSectionName(char* out, int size, XK::ScriptFile* reader); // "[NAME]", bounded
bool xk_Script_NextTag(XK::ScriptFile* reader);
bool xk_Script_ReadTagName(char* out, int size, XK::ScriptFile* reader); // "<NAME>", bounded
int xk_Script_CountSections(XK::ScriptFile* reader);
void xk_Script_Seek(XK::ScriptFile* reader, int offset);
int xk_Script_Tell(const XK::ScriptFile* reader);
void xk_Script_Rewind(XK::ScriptFile* reader);

// Reading values.
const char* xk_Script_ReadLine(XK::ScriptFile* reader);
bool xk_Script_ReadInt(XK::ScriptFile* reader, int* out);
bool xk_Script_ReadUnsigned(XK::ScriptFile* reader, unsigned* out);
bool xk_Script_ReadBool(XK::ScriptFile* reader, bool* out);
bool xk_Script_ReadInt2(XK::ScriptFile* reader, int* a, int* b);
bool xk_Script_ReadInt4(XK::ScriptFile* reader, int* a, int* b, int* c, int* d);
bool xk_Script_ReadInt6(XK::ScriptFile* reader, int* a, int* b, int* c, int* d, int* e, int* f);
bool xk_Script_ReadColour(XK::ScriptFile* reader, uint32_t* out); // r, g, b, a each 0 to 255
bool xk_Script_ReadFloat(XK::ScriptFile* reader, float* out);
float xk_Script_GetFloat(XK::ScriptFile* reader); // 0 when refused
bool xk_Script_ReadFloat3(XK::ScriptFile* reader, float* x, float* y, float* z);
bool xk_Script_ReadVector(XK::ScriptFile* reader, float* out3);
bool xk_Script_ReadMatrix(XK::ScriptFile* reader, float* out12);
int xk_Script_ReadIntOr(XK::ScriptFile* reader); // kScriptIntOrMissing when refused
// The first string field, at most size - 1 bytes and a terminating zero; with size 0 the whole
// field and its zero (the caller's buffer must hold the longest line of the file).
bool xk_Script_ReadString(XK::ScriptFile* reader, char* out, int size);
template <int N>
bool xk_Script_ReadStringUnbounded(XK::ScriptFile* reader, char (&out)[N]) {
  return xk_Script_ReadString(reader, out, N);
}
// The next value, or null with the cursor put back when it begins with '<', '[' or '}'.
const char* xk_Script_PeekEnd(XK::ScriptFile* reader);

// Writing.
XK::FileHandle* xk_Script_CreateForWrite(const char* name);
void xk_Script_WriteSection(XK::FileHandle* handle, const char* name);
void xk_Script_WriteInt(XK::FileHandle* handle, int value);
void xk_Script_WriteUnsigned(XK::FileHandle* handle, unsigned value);
void xk_Script_CloseWrite(XK::FileHandle* handle);
