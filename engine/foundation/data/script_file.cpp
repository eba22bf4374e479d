/*
 * Scans game text held whole in memory through one cursor that the section, tag and value calls
 * share and move. Opening resolves a name through the data paths, reads the file, deciphers it
 * when flagged and gives the buffer to the reader, which frees it on close. A caller normally
 * finds a section, which fixes where tag searches start, then a tag, then reads the values after
 * it. Values are copied into a per-thread buffer and parsed from there.
 */
#include "engine/foundation/data/script_file.h"

#include "engine/foundation/core/error.h"
#include "engine/foundation/core/memory.h"
#include "engine/foundation/data/data_path.h"
#include "engine/foundation/data/rc4.h"
#include "engine/foundation/files/file_io.h"
#include "engine/foundation/files/path.h"
#include "engine/foundation/files/text_key.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

namespace {

constexpr int kOutOfMemory = 14;
constexpr int kFileNotFound = 20;
constexpr int kBadDataFormat = 60;

thread_local char g_value[kScriptValueMax + 2];

using Reader = XK::ScriptFile;

// The bound on at + 1 keeps a lone '/' at the end of the text from causing a read past it.
bool IsComment(const Reader* r, int at) {
  return at + 1 < r->length && r->text[at] == '/' && r->text[at + 1] == '/';
}

// Stops on the line break itself, not past it, or at the end of the text.
int LineEnd(const Reader* r, int at) {
  while (at < r->length && r->text[at] != '\r' && r->text[at] != '\n') ++at;
  return at;
}

void SkipWhiteAndComments(Reader* r) {
  // Loops because white space after one comment may lead to another; it ends on a byte that is
  // neither, or at the end of the text.
  for (;;) {
    while (r->cursor < r->length && r->text[r->cursor] <= 0x20) ++r->cursor;
    if (!IsComment(r, r->cursor)) return;
    r->cursor = LineEnd(r, r->cursor);
  }
}

// The offset just past the '}' matching the '{' at `open`, or -1 when the text ends first.
int BlockEnd(const Reader* r, int open) {
  // In "{a{b}c}" the depth goes 1, 2, 1, 0, and 7 is returned for an open of 0. Braces are counted
  // wherever they stand, comments included.
  int depth = 0;
  for (int at = open; at < r->length; ++at) {
    if (r->text[at] == '{') ++depth;
    if (r->text[at] == '}' && --depth == 0) return at + 1;
  }
  return -1;
}

// The offset of `close` on the line starting at `open`, before any byte below 0x20 or above
// 0x7F; -1 when there is none.
int CloseOnLine(const Reader* r, int open, uint8_t close) {
  for (int at = open + 1; at < r->length; ++at) {
    const uint8_t c = r->text[at];
    if (c == close) return at;
    // A tab or line break is below 0x20, so a name holding one does not count as bracketed.
    if (c < 0x20 || c > 0x7F) return -1;
  }
  return -1;
}

// Moves the cursor just past the first match of token, ignoring case. Comments and whole blocks
// met on the way are jumped, so their contents cannot match. On failure the cursor stays where the
// search gave up, not where it began.
bool FindToken(Reader* r, const std::string& token, const char* stops) {
  const int n = static_cast<int>(token.size());
  while (r->cursor + n <= r->length) {
    while (r->cursor < r->length && r->text[r->cursor] <= 0x20) ++r->cursor;
    // Skipping white space may have used up the room the token needs, so the bound is tested again
    // before the compare.
    if (r->cursor + n > r->length) break;
    if (IsComment(r, r->cursor)) {
      r->cursor = LineEnd(r, r->cursor);
      continue;
    }
    const uint8_t c = r->text[r->cursor];
    if (c == '{') {
      const int end = BlockEnd(r, r->cursor);
      if (end < 0) return false;
      r->cursor = end;
      continue;
    }
    // Tested before the compare, so a token that begins with a stop byte could never match.
    // Section searches therefore stop only at '}', while tag searches also stop at '[' and so stay
    // within their section.
    if (std::strchr(stops, c)) return false;
    if (strncasecmp(reinterpret_cast<const char*>(r->text + r->cursor), token.c_str(), static_cast<size_t>(n)) == 0) {
      r->cursor += n;
      return true;
    }
    ++r->cursor;
  }
  return false;
}

// Copies the bracketed name at the cursor into out (bounded), then moves past its line.
bool CopyBracketed(Reader* r, uint8_t close, char* out, int size) {
  const int end = CloseOnLine(r, r->cursor, close);
  if (end < 0 || size <= 0) return false;
  // Both brackets are part of the copy: the name of section MAP comes out as "[MAP]".
  xk_StrCopyBounded(out, size, {reinterpret_cast<const char*>(r->text + r->cursor), static_cast<size_t>(end + 1 - r->cursor)});
  // Drops whatever follows the bracket on its line. After "<A> 5" the 5 is lost here, whereas
  // xk_Script_FindTag leaves the cursor on it.
  r->cursor = LineEnd(r, end);
  SkipWhiteAndComments(r);
  return true;
}

// What a walk does at one byte: ends it, found or not; steps past the byte; or goes on from
// where the look moved the cursor.
enum class Look { Found, Stop, Pass, Moved };

// Walks the text from the cursor, stepping over white space first and comments throughout, and
// asks `look` about every other byte. True when the look finds what it seeks.
template <typename LookAt>
bool Walk(Reader* r, LookAt look) {
  if (!r) return false;
  SkipWhiteAndComments(r);
  while (r->cursor < r->length) {
    if (IsComment(r, r->cursor)) {
      r->cursor = LineEnd(r, r->cursor);
      continue;
    }
    switch (look(r->text[r->cursor])) {
    case Look::Found: return true;
    case Look::Stop: return false;
    case Look::Pass: ++r->cursor; break;
    // The look must have moved the cursor forward itself, or this loop would not end.
    case Look::Moved: break;
    }
  }
  return false;
}

// Moves to the next bracketed name with `next` and copies it into out (emptied first).
bool ReadBracketedName(Reader* r, bool (*next)(Reader*), uint8_t close, char* out, int size) {
  if (out && size > 0) out[0] = 0;
  // `next` leaves the cursor on the opening bracket, where the copy starts. If the copy is
  // refused, the cursor stays there.
  return next(r) && CopyBracketed(r, close, out, size);
}

// The next value, bounded and zero-terminated, or null.
const char* NextValue(Reader* r) {
  SkipWhiteAndComments(r);
  // Kept so that xk_Script_PeekEnd can put the cursor back on the value's first byte.
  r->valueStart = r->cursor;
  if (r->cursor >= r->length) return nullptr;
  // A value may hold spaces, and those before a comment stay in it: "ROCK // big" gives "ROCK "
  // with its last space.
  int end = r->cursor;
  while (end < r->length && r->text[end] >= 0x20 && !IsComment(r, end)) ++end;
  const int n = end - r->cursor;
  // A value of 1022 bytes fits and one of 1023 fails. The cursor is left at its start, so reading
  // again fails the same way.
  if (n > kScriptValueMax) {
    xk_SetLastError(kOutOfMemory);
    return nullptr;
  }
  std::memcpy(g_value, r->text + r->cursor, static_cast<size_t>(n));
  g_value[n] = 0;
  r->cursor = end;
  SkipWhiteAndComments(r);
  return g_value;
}

// The refused leads mark a tag or header standing where a value was wanted. NextValue has already
// moved past it by now, and a refusal does not move the cursor back. An empty value would be
// refused too, as strchr also matches the terminating zero.
bool Refused(const char* value, const char* refusedLeads) {
  return !value || std::strchr(refusedLeads, value[0]);
}

// Overloads choose the sscanf conversion from the output's type, so the two cannot disagree.
// Reading another number type needs another overload here.
const char* ScanFormat(const int*) { return "%d"; }
const char* ScanFormat(const unsigned*) { return "%u"; }
const char* ScanFormat(const float*) { return "%f"; }

// Splits a value into fields at runs of the separators.
class Fields {
public:
  // Keeps the pointer without copying the text, so no other value may be read on this thread while
  // the fields are in use. Runs of separators count as one: "1,,2" has two fields, not an empty
  // one between.
  Fields(const char* value, const char* separators) : m_at(value), m_separators(separators) {}

  // The next field, or false when there is none.
  bool Next(std::string* field) {
    while (*m_at && std::strchr(m_separators, *m_at)) ++m_at;
    if (!*m_at) return false;
    const char* start = m_at;
    while (*m_at && !std::strchr(m_separators, *m_at)) ++m_at;
    field->assign(start, m_at);
    return true;
  }

  template <typename T>
  bool NextNumber(T* out) {
    std::string field;
    // sscanf needs only a leading number: "12abc" read as an int gives 12, while "abc" fails.
    return Next(&field) && std::sscanf(field.c_str(), ScanFormat(out), out) == 1;
  }

private:
  const char* m_at;
  const char* m_separators;
};

constexpr const char* kNumberSeparators = ", \t";
constexpr const char* kStringSeparators = ",\t";

constexpr int kNumbersMax = 6; // the most numbers one value holds

// Reads `count` numbers from one value; `out` is written only when all are present.
template <typename T>
bool ReadNumbers(Reader* r, T* out, int count, const char* refusedLeads) {
  const char* value = NextValue(r);
  if (Refused(value, refusedLeads)) return false;
  Fields fields(value, kNumberSeparators);
  // Bounds count: asking for more than kNumbersMax would overrun this array. Fields beyond count
  // are ignored, so asking "1, 2, 3" for two numbers gives 1 and 2, and the 3 is passed over with
  // the rest of the value.
  T values[kNumbersMax];
  for (int i = 0; i < count; ++i) {
    if (!fields.NextNumber(&values[i])) return false;
  }
  std::copy_n(values, count, out);
  return true;
}

// Gathers the numbers first and then scatters them, so a missing one leaves all the callers'
// variables as they were.
bool ReadInts(Reader* r, int* const* outs, int count) {
  int values[kNumbersMax];
  if (!ReadNumbers(r, values, count, "<")) return false;
  for (int i = 0; i < count; ++i) *outs[i] = values[i];
  return true;
}

// XORs the text in place, so a second call with the same key would encipher it again. With no key
// set the text stays as it is and the reader is still created.
void Decipher(Reader* r) {
  const uint8_t* key = nullptr;
  int keyLength = 0;
  xk_WAD_GetTextKey(&key, &keyLength);
  if (keyLength > 0) {
    xk_RC4_Apply(key, keyLength, r->text, static_cast<size_t>(r->length));
  } else {
    std::fprintf(stderr, "SCRIPT: [%s] enciphered text and no text key set\n", r->name ? r->name : "?");
  }
}

} // namespace

uint8_t* xk_Script_AllocText(int length) {
  // At least one byte is asked for, so that an empty file gets a real buffer and null can mean
  // failure.
  return static_cast<uint8_t*>(xk_Mem_Alloc(static_cast<size_t>(length > 0 ? length : 1), XK::MEM_ZERO));
}

XK::ScriptFile* xk_Script_Create(uint8_t* text, int length, uint32_t flags) {
  auto* r = static_cast<Reader*>(xk_Mem_Alloc(sizeof(Reader), XK::MEM_ZERO));
  if (!r) {
    // The text belongs to this function from the call on, even when it fails, so the caller must
    // not free it.
    xk_Mem_Free(text);
    xk_SetLastError(kOutOfMemory);
    return nullptr;
  }
  r->text = text;
  // With null text the length is forced to 0, which keeps every scan from touching the pointer.
  r->length = text ? length : 0;
  r->flags = flags;
  if (flags & XK::kFileFlagEnciphered) Decipher(r);
  return r;
}

XK::ScriptFile* xk_Script_CreateFromMemory(const void* bytes, int length, uint32_t flags) {
  if (length < 0) return nullptr;
  uint8_t* text = xk_Script_AllocText(length);
  if (!text) {
    xk_SetLastError(kOutOfMemory);
    return nullptr;
  }
  if (length > 0) std::memcpy(text, bytes, static_cast<size_t>(length));
  return xk_Script_Create(text, length, flags);
}

XK::ScriptFile* xk_Script_OpenExact(const char* name) {
  if (!name || !*name) {
    xk_SetLastError(kFileNotFound);
    return nullptr;
  }
  // Starts as the given name, which is what gets opened when there is no data-path instance.
  std::string path = name;
  if (XK::ApplicationInfo* info = xk_DataPath_GetInstance()) {
    xk_DataPath_FindData(info, path, name, nullptr);
  }
  XK::FileHandle* handle = xk_File_Open(path.c_str(), "rb");
  if (!handle) return nullptr;
  int length = 0;
  uint8_t* text = xk_File_ReadWhole(handle, &length);
  // Taken before the handle is closed; the flags decide whether the text is deciphered.
  const uint32_t flags = handle->flags;
  xk_fclose(handle);
  if (!text) return nullptr;
  XK::ScriptFile* r = xk_Script_Create(text, length, flags);
  if (r) {
    const size_t n = std::strlen(name) + 1;
    r->name = static_cast<char*>(xk_Mem_Alloc(n, XK::MEM_COPY, name));
  }
  return r;
}

XK::ScriptFile* xk_Script_Open(const char* name) {
  if (XK::ScriptFile* r = xk_Script_OpenExact(name)) return r;
  // The suffix is not tried for these: a null cannot become a std::string, and an empty name would
  // turn into ".TXT".
  if (!name || !*name) return nullptr;
  return xk_Script_OpenExact((std::string(name) + ".TXT").c_str());
}

void xk_Script_Close(XK::ScriptFile* r) {
  if (!r) return;
  xk_Mem_Free(r->text);
  xk_Mem_Free(r->name);
  xk_Mem_Free(r);
}

// Takes the name without brackets. Passing fromCursor goes on from the current place, which is how
// a later section of the same name is reached. A failed search leaves sectionStart alone but may
// have moved the cursor.
bool xk_Script_FindSection(XK::ScriptFile* r, const char* name, bool fromCursor) {
  if (!r || !name) return false;
  if (!fromCursor) r->cursor = 0;
  if (!FindToken(r, "[" + std::string(name) + "]", "}")) return false;
  SkipWhiteAndComments(r);
  r->sectionStart = r->cursor;
  return true;
}

bool xk_Script_FindTag(XK::ScriptFile* r, const char* name) {
  if (!r || !name) return false;
  // Each search starts over at the section's body, so tags can be fetched in any order, but of two
  // tags with the same name this finds the first. Before any section is found the start is 0.
  r->cursor = r->sectionStart;
  if (!FindToken(r, "<" + std::string(name) + ">", "[}")) return false;
  SkipWhiteAndComments(r);
  return true;
}

bool xk_Script_NextSection(XK::ScriptFile* r) {
  return Walk(r, [r](uint8_t c) {
    if (c == '@') {
      // Text markup: "@@" is a pair, "@x...)" runs to the next ')'.
      if (r->cursor + 1 < r->length && r->text[r->cursor + 1] == '@') {
        // Both are stepped over, or the second '@' would be taken as the start of a run to the
        // next ')'.
        r->cursor += 2;
      } else {
        while (r->cursor < r->length && r->text[r->cursor] != ')') ++r->cursor;
        if (r->cursor < r->length) ++r->cursor;
      }
      return Look::Moved;
    }
    if (c == '[' && CloseOnLine(r, r->cursor, ']') >= 0) {
      // The cursor stays on the '[', so calling again without moving it finds the same header.
      // This start lies just inside the bracket, where xk_Script_FindSection sets it after the
      // header.
      r->sectionStart = r->cursor + 1;
      return Look::Found;
    }
    return Look::Pass;
  });
}

bool xk_Script_ReadSectionName(char* out, int size, XK::ScriptFile* r) {
  return ReadBracketedName(r, xk_Script_NextSection, ']', out, size);
}

// Leaves the cursor on the '<' found, which xk_Script_ReadTagName then consumes; without a move
// the same tag is found again. A '[' or '}' ends the search with the cursor on it, and value text
// is passed over.
bool xk_Script_NextTag(XK::ScriptFile* r) {
  return Walk(r, [r](uint8_t c) {
    if (c == '{') {
      const int end = BlockEnd(r, r->cursor);
      if (end < 0) {
        std::fprintf(stderr, "SCRIPT: [%s] Unmatched curly brackets\n", r->name ? r->name : "?");
        xk_SetLastError(kBadDataFormat);
        // Going to the end makes later calls fail quietly instead of reporting the same block
        // again.
        r->cursor = r->length;
        return Look::Stop;
      }
      r->cursor = end;
      SkipWhiteAndComments(r);
      return Look::Moved;
    }
    if (c == '<') {
      if (CloseOnLine(r, r->cursor, '>') >= 0) return Look::Found;
      // A '<' that is not closed on its line is no tag, and the rest of that line is skipped with
      // it, including any '{' or '['.
      ++r->cursor;
      while (r->cursor < r->length && r->text[r->cursor] >= 0x20 && r->text[r->cursor] <= 0x7F) ++r->cursor;
      return Look::Moved;
    }
    return c == '[' || c == '}' ? Look::Stop : Look::Pass;
  });
}

bool xk_Script_ReadTagName(char* out, int size, XK::ScriptFile* r) {
  return ReadBracketedName(r, xk_Script_NextTag, '>', out, size);
}

int xk_Script_CountSections(XK::ScriptFile* r) {
  if (!r) return 0;
  const int cursor = r->cursor;
  const int sectionStart = r->sectionStart;
  int count = 0;
  r->cursor = 0;
  while (xk_Script_NextSection(r)) {
    ++count;
    // Steps off the '[' so the same header is not counted for ever. In "[A]\n[B]" headers are
    // found at 0 and 4, giving 2.
    ++r->cursor;
  }
  // Both are put back because the walk changes both, so counting does not disturb a read in
  // progress.
  r->cursor = cursor;
  r->sectionStart = sectionStart;
  return count;
}

// Clamps to 0 through length, where length means the end of the text. sectionStart is untouched,
// so tag searches still use the last section found.
void xk_Script_Seek(XK::ScriptFile* r, int offset) {
  if (r) r->cursor = offset < 0 ? 0 : (offset > r->length ? r->length : offset);
}
int xk_Script_Tell(const XK::ScriptFile* r) { return r ? r->cursor : 0; }
void xk_Script_Rewind(XK::ScriptFile* r) { xk_Script_Seek(r, 0); }

// Refuses no lead, so a tag or header line comes back as a value; xk_Script_PeekEnd is the call
// that stops at those.
const char* xk_Script_ReadLine(XK::ScriptFile* r) { return r ? NextValue(r) : nullptr; }

bool xk_Script_ReadInt(XK::ScriptFile* r, int* out) {
  int* outs[] = {out};
  return r && ReadInts(r, outs, 1);
}

bool xk_Script_ReadUnsigned(XK::ScriptFile* r, unsigned* out) {
  const char* value = r ? NextValue(r) : nullptr;
  return value && Fields(value, kNumberSeparators).NextNumber(out);
}

bool xk_Script_ReadBool(XK::ScriptFile* r, bool* out) {
  const char* value = r ? NextValue(r) : nullptr;
  if (Refused(value, "<")) return false;
  std::string field;
  if (!Fields(value, kNumberSeparators).Next(&field)) return false;
  // The words match in any case; otherwise a number is needed, where 0 is false and others are
  // true. "YES" fails and leaves out unchanged.
  if (strcasecmp(field.c_str(), "TRUE") == 0 || strcasecmp(field.c_str(), "FALSE") == 0) {
    *out = strcasecmp(field.c_str(), "TRUE") == 0;
    return true;
  }
  int number = 0;
  if (std::sscanf(field.c_str(), "%d", &number) != 1) return false;
  *out = number != 0;
  return true;
}

bool xk_Script_ReadInt2(XK::ScriptFile* r, int* a, int* b) {
  int* outs[] = {a, b};
  return r && ReadInts(r, outs, 2);
}

bool xk_Script_ReadInt4(XK::ScriptFile* r, int* a, int* b, int* c, int* d) {
  int* outs[] = {a, b, c, d};
  return r && ReadInts(r, outs, 4);
}

bool xk_Script_ReadInt6(XK::ScriptFile* r, int* a, int* b, int* c, int* d, int* e, int* f) {
  int* outs[] = {a, b, c, d, e, f};
  return r && ReadInts(r, outs, 6);
}

bool xk_Script_ReadColour(XK::ScriptFile* r, uint32_t* out) {
  int red, green, blue, alpha;
  if (!xk_Script_ReadInt4(r, &red, &green, &blue, &alpha)) return false;
  // The range check keeps a component from spilling into its neighbour's bits. The text order is
  // red, green, blue, alpha, but alpha is packed on top: "255, 128, 0, 64" gives 0x40FF8000.
  for (int component : {red, green, blue, alpha}) {
    if (component < 0 || component > 255) return false;
  }
  *out = static_cast<uint32_t>(alpha) << 24 | static_cast<uint32_t>(red) << 16 | static_cast<uint32_t>(green) << 8 |
         static_cast<uint32_t>(blue);
  return true;
}

bool xk_Script_ReadFloat(XK::ScriptFile* r, float* out) { return r && ReadNumbers(r, out, 1, "<["); }

float xk_Script_GetFloat(XK::ScriptFile* r) {
  float value = 0.0f;
  // A stored 0 looks the same as a refused value; xk_Script_ReadFloat tells them apart.
  return xk_Script_ReadFloat(r, &value) ? value : 0.0f;
}

bool xk_Script_ReadFloat3(XK::ScriptFile* r, float* x, float* y, float* z) {
  float v[3];
  if (!xk_Script_ReadVector(r, v)) return false;
  *x = v[0];
  *y = v[1];
  *z = v[2];
  return true;
}

bool xk_Script_ReadVector(XK::ScriptFile* r, float* out3) { return r && ReadNumbers(r, out3, 3, "<"); }

bool xk_Script_ReadMatrix(XK::ScriptFile* r, float* out12) {
  // Four values of three numbers each are collected here first. If the third fails, out12 is
  // untouched, though the cursor has passed the earlier rows.
  float rows[12];
  for (int row = 0; row < 4; ++row) {
    if (!xk_Script_ReadVector(r, rows + row * 3)) return false;
  }
  std::memcpy(out12, rows, sizeof rows);
  return true;
}

int xk_Script_ReadIntOr(XK::ScriptFile* r) {
  int value = kScriptIntOrMissing;
  return xk_Script_ReadInt(r, &value) ? value : kScriptIntOrMissing;
}

bool xk_Script_ReadString(XK::ScriptFile* r, char* out, int size) {
  const char* value = r ? NextValue(r) : nullptr;
  if (!value || !out || size < 0) return false;
  std::string field;
  // Spaces do not split strings, so "Big Rock, 2" gives "Big Rock". A value of separators alone
  // gives an empty string and still succeeds.
  Fields(value, kStringSeparators).Next(&field);
  if (size == 0) {
    // Size 0: the caller's buffer holds any field of the file.
    std::memcpy(out, field.c_str(), field.size() + 1);
    return true;
  }
  xk_StrCopyBounded(out, size, field);
  return true;
}

// Affects only the calling thread's buffer.
void xk_Script_FreeLineBuffer() {
  // The value buffer is a fixed array per thread, so nothing is released: it is emptied, and a
  // value read before shut-down reads as empty after it.
  g_value[0] = 0;
}

// Lets a caller read lines until the next tag, header or block end and then search from there.
// Null also means the end of the text or an overlong value.
const char* xk_Script_PeekEnd(XK::ScriptFile* r) {
  const char* value = r ? NextValue(r) : nullptr;
  if (value && std::strchr("<[}", value[0])) {
    r->cursor = r->valueStart;
    return nullptr;
  }
  return value;
}

XK::FileHandle* xk_Script_CreateForWrite(const char* name) { return xk_File_Open(name, "wb"); }
// Takes the name without brackets, as xk_Script_FindSection does. The leading line break sets the
// header apart from the value before it.
void xk_Script_WriteSection(XK::FileHandle* h, const char* name) { xk_fprintf(h, "\n[%s]\n", name); }
void xk_Script_WriteInt(XK::FileHandle* h, int value) { xk_fprintf(h, "%d\n", value); }
void xk_Script_WriteUnsigned(XK::FileHandle* h, unsigned value) { xk_fprintf(h, "%u\n", value); }
void xk_Script_CloseWrite(XK::FileHandle* h) { xk_fclose(h); }
