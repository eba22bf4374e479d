#pragma once
// Path and 8-bit string helpers shared by the file code and its callers.
//
// Paths use '\' as the separator ('/' is accepted too). The split helpers return their
// part in a per-thread buffer that stays valid until the next call of the same helper on
// that thread; the buffers grow with the path, so long paths are never cut.

#include <string>
#include <string_view>

const char* xk_Path_GetDrive(const char* path);             // "C:" or ""
const char* xk_Path_GetDirectory(const char* path);         // up to and including the last separator
const char* xk_Path_GetName(const char* path);              // file name without extension
const char* xk_Path_GetNameWithExtension(const char* path);
const char* xk_Path_GetExtension(const char* path);         // with its leading '.', or ""
void xk_Path_AddSeparator(std::string& path);               // appends '\' unless empty or ending in '\' or '/'
void xk_Path_StripExtension(std::string& path);
void xk_Path_ToBackslashes(std::string& path);
void xk_Path_Split(const char* path, std::string* drive, std::string* directory, std::string* name,
                   std::string* extension);

const char* xk_StrFindNoCase(const char* text, const char* sought); // null when absent
char* xk_StrUpper(char* text);                                      // in place
std::string xk_StrUpperCopy(std::string text);
// A copy in a new engine block (free with xk_Mem_Free); null in gives null.
char* xk_StrDup(const char* text);
char* xk_StrDupUpper(const char* text); // the same, upper-cased
const char* xk_StrFindChar(const char* text, int c); // the first c, or null
// Copies a wide text and its terminator; characters above 255 become ' '.
void xk_WideToAscii(char* out, const char16_t* in);
// Copies at most size - 1 bytes of `text` and a terminating zero; nothing when size <= 0.
void xk_StrCopyBounded(char* out, int size, std::string_view text);
