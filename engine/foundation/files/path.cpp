/*
 * Cuts paths into drive, directory, name and extension, and supplies small helpers for text case,
 * search and copying. One splitter serves all the path getters and drops no character, so the four
 * parts joined in order give the path back. Each getter returns a pointer into its own per-thread
 * string, which holds until that getter runs again on the same thread.
 */
#include "engine/foundation/files/path.h"

#include "engine/foundation/core/memory.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

// "C:\DATA\A.B.TXT" gives "C:", "\DATA\", "A.B" and ".TXT". A null path counts as empty, and null
// outputs are skipped.
void SplitInto(const char* path, std::string* drive, std::string* directory, std::string* name,
               std::string* extension) {
  std::string p = path ? path : "";
  size_t start = 0;
  std::string d;
  if (p.size() >= 2 && p[1] == ':') {
    d = p.substr(0, 2);
    start = 2;
  }
  const size_t slash = p.find_last_of("\\/");
  // A slash before start would make the directory length below wrap around, so it is ignored.
  const size_t nameStart = (slash == std::string::npos || slash < start) ? start : slash + 1;
  std::string base = p.substr(nameStart);
  // Searching only the last component keeps a dot in a directory name from starting an extension:
  // "A.B\C" has none.
  const size_t dot = base.find_last_of('.');
  if (drive) *drive = d;
  if (directory) *directory = p.substr(start, nameStart - start);
  if (name) *name = dot == std::string::npos ? base : base.substr(0, dot);
  if (extension) *extension = dot == std::string::npos ? std::string() : base.substr(dot);
}

} // namespace

const char* xk_Path_GetDrive(const char* path) {
  thread_local std::string out;
  SplitInto(path, &out, nullptr, nullptr, nullptr);
  return out.c_str();
}

const char* xk_Path_GetDirectory(const char* path) {
  thread_local std::string out;
  SplitInto(path, nullptr, &out, nullptr, nullptr);
  return out.c_str();
}

const char* xk_Path_GetName(const char* path) {
  thread_local std::string out;
  SplitInto(path, nullptr, nullptr, &out, nullptr);
  return out.c_str();
}

const char* xk_Path_GetNameWithExtension(const char* path) {
  thread_local std::string out;
  std::string ext;
  SplitInto(path, nullptr, nullptr, &out, &ext);
  out += ext;
  return out.c_str();
}

const char* xk_Path_GetExtension(const char* path) {
  thread_local std::string out;
  SplitInto(path, nullptr, nullptr, nullptr, &out);
  return out.c_str();
}

void xk_Path_AddSeparator(std::string& path) {
  // An empty path means the current directory; a lone separator would turn it into the root.
  if (path.empty() || path.back() == '\\' || path.back() == '/') return;
  path += '\\';
}

void xk_Path_StripExtension(std::string& path) {
  // This reuses the getter's buffer, so a pointer obtained earlier from xk_Path_GetExtension on
  // this thread is no longer valid.
  const size_t extension = std::strlen(xk_Path_GetExtension(path.c_str()));
  path.resize(path.size() - extension);
}

void xk_Path_ToBackslashes(std::string& path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
}

void xk_Path_Split(const char* path, std::string* drive, std::string* directory, std::string* name,
                   std::string* extension) {
  SplitInto(path, drive, directory, name, extension);
}

const char* xk_StrFindNoCase(const char* text, const char* sought) {
  if (!text || !sought) return nullptr;
  const size_t n = std::strlen(sought);
  for (const char* t = text; *t; ++t) {
    size_t i = 0;
    // The test of t[i] stops the comparison at the end of text when sought is longer than what
    // remains.
    while (i < n && t[i] && std::toupper(static_cast<unsigned char>(t[i])) ==
                                 std::toupper(static_cast<unsigned char>(sought[i]))) {
      ++i;
    }
    if (i == n) return t;
  }
  // Reached with n of 0 only when text is empty too, since the loop never ran.
  return n == 0 ? text : nullptr;
}

char* xk_StrUpper(char* text) {
  // toupper is undefined for negative values, hence the unsigned cast. Null passes through, which
  // lets xk_StrDupUpper chain a failed copy.
  for (char* c = text; c && *c; ++c) *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
  return text;
}

std::string xk_StrUpperCopy(std::string text) {
  xk_StrUpper(text.data());
  return text;
}

char* xk_StrDup(const char* text) {
  if (!text) return nullptr;
  const size_t bytes = std::strlen(text) + 1;
  auto* copy = static_cast<char*>(xk_Mem_AllocPlain(bytes));
  if (copy) std::memcpy(copy, text, bytes);
  return copy;
}

char* xk_StrDupUpper(const char* text) { return xk_StrUpper(xk_StrDup(text)); }

const char* xk_StrFindChar(const char* text, int c) { return text ? std::strchr(text, c) : nullptr; }

// The zero is copied before it is tested, so out needs one byte per input unit, terminator
// included. A surrogate pair becomes two spaces.
void xk_WideToAscii(char* out, const char16_t* in) {
  do {
    *out++ = *in > 255 ? ' ' : static_cast<char>(*in);
  } while (*in++);
}

void xk_StrCopyBounded(char* out, int size, std::string_view text) {
  if (!out || size <= 0) return;
  // size includes the terminator: "HELLO" with size 4 is cut to "HEL".
  const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
  std::memcpy(out, text.data(), n);
  out[n] = 0;
}
