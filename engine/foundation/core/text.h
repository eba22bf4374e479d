#pragma once
// xkText: the engine's text string of 16-bit characters (char16_t code units; no surrogate pairs
// are formed or interpreted, so every operation counts, compares and indexes code units).
//
// Text records come from the text pool and are held by pointer: whoever creates a text owns it and
// gives it back with xk_Text_Delete. A text embedded in another object or on the stack is an
// ordinary string and never passes through the pool. The character storage comes from the memory
// manager.
//
// Bytes of 8-bit sources are widened unsigned, one byte to one character (0xE9 gives U+00E9).
// Narrowing maps characters that do not fit to a fixed replacement byte, given per operation.
//
// Threads: pool records are taken and returned under the memory manager's lock; a text is not
// shared between threads while it changes. Iterators are created and freed on one thread at a time.

#include "engine/foundation/core/memory.h"

#include <cstdarg>
#include <string>

using xkText = std::basic_string<char16_t, std::char_traits<char16_t>, XK::STL_allocator<char16_t>>;

namespace XK {

// A position inside one text, valid while the text is neither changed nor deleted.
struct TextIter {
    const xkText* text;
    size_t index;
};

// Characters the formatter writes at most; longer output is cut.
inline constexpr size_t TEXT_FORMAT_CAPACITY = 1026;

} // namespace XK

// --- Pools ---------------------------------------------------------------------------------------

// Creates the text pool (128 records a bunch, 4 bunches) and the iterator pool. Engine start-up
// calls it; the first text created before start-up creates them too. Returns 0 or an error code.
int xk_Text_StartUp();
// Destroys both pools (engine shut-down, after every user of texts has ended).
void xk_Text_ShutDown();

// --- Creation (each returns a new text the caller deletes, or null when no record is left) -----

xkText* xk_Text_New();
xkText* xk_Text_NewReserved(size_t capacity);
xkText* xk_Text_NewCopy(const xkText* text);
xkText* xk_Text_NewFromAscii(const char* bytes);
xkText* xk_Text_NewFromWide(const char16_t* characters);
xkText* xk_Text_NewFromWideN(const char16_t* characters, size_t count);
// A new text holding the formatted result (formatter rules in text_format.cpp).
xkText* xk_Text_Format(const char* format, va_list args);
xkText* xk_Text_FormatV(const char* format, ...);
// Destroys the text and returns its record (null does nothing).
void xk_Text_Delete(xkText* text);

// --- Assignment (each replaces the whole content of target) --------------------------------------

void xk_Text_Assign(xkText* target, const xkText* source);
void xk_Text_AssignAscii(xkText* target, const char* bytes);
xkText* xk_Text_AssignAsciiB(xkText* target, const char* bytes);
void xk_Text_FromString(xkText* target, const std::string& bytes);
void xk_Text_AssignWide(xkText* target, const char16_t* characters);
// One character per decoded sequence (the low 16 bits of the code point); a malformed sequence
// gives a 0 character and decoding goes on after the bytes it used.
void xk_Text_AssignUtf8(xkText* target, const char* utf8);
void xk_Text_AssignUtf8N(xkText* target, const char* utf8, size_t byteCount);
void xk_Text_FormatInto(xkText* target, const char* format, ...);
void xk_Text_FormatIntoV(xkText* target, const char* format, va_list args);

// --- Conversion to 8-bit -------------------------------------------------------------------------

// Copies up to size - 1 characters, stopping at a 0 character; characters of 255 and above become
// a space. The buffer is always terminated (when size > 0).
void xk_Text_ToBuffer(const xkText* text, char* buffer, size_t size);
// Every character; characters above 255 become the byte 0xA4.
void xk_Text_ToString(const xkText* text, std::string* bytes);
void xk_Text_ToStringFromWide(const char16_t* characters, std::string* bytes);
// Every character as UTF-8 (one to three bytes each; the text holds no surrogate pairs).
void xk_Text_ToUtf8(const xkText& text, std::string* bytes);

// --- Editing, case and search --------------------------------------------------------------------

// Appends source to target; returns target.
xkText* xk_Text_Append(const xkText* source, xkText* target);
// Removes the characters from first up to, not including, end (both clamped to the length).
xkText* xk_Text_Erase(xkText* text, size_t first, size_t end);
// Folds a-z to A-Z in place; every other character is unchanged.
void xk_Text_ToUpper(xkText* text);
void xk_String_ToUpper(std::string* bytes);
// Replaces every occurrence of pattern that was in the text before the call by replacement. An
// empty pattern changes nothing. Returns text.
xkText* xk_Text_ReplaceAll(xkText* text, const char* pattern, const xkText* replacement);
// Index of the first occurrence of pattern, or -1; a count of 0 or less gives -1. The search is
// case-sensitive only when caseSensitive is exactly 1. An empty pattern matches at 0.
int xk_Text_FindNth(const xkText* text, const xkText* pattern, int count, int caseSensitive);
int xk_Text_FindNthAscii(const xkText* text, const char* pattern, int count, int caseSensitive);
int xk_Text_FindNoCase(const xkText* text, const xkText* pattern);
// -1, 0 or 1 as a sorts before, equal to or after b, by code unit; a shorter prefix sorts first.
int xk_Text_Compare(const xkText* a, const xkText* b, int caseSensitive);

// Characters of a zero-terminated 16-bit string.
size_t xk_WideStrLen(const char16_t* characters);

// --- Iterators -----------------------------------------------------------------------------------

// Places a new iterator at the text's first character into *place; release with xk_TextIter_Free.
void xk_TextIter_Create(const xkText* text, XK::TextIter** place);
void xk_TextIter_Free(XK::TextIter** place);
// The character under the iterator, then moves one on; 0 (without moving) at the end.
char16_t xk_TextIter_Next(XK::TextIter* iter);
char16_t xk_TextIter_Peek(XK::TextIter* iter, const xkText* text);
// The character at index, or 0 at or past the end.
char16_t xk_TextIter_At(const xkText* text, size_t index);
// Moves by count, kept within the text; a step back from the first character or on from the end
// leaves the iterator where it is.
void xk_TextIter_Advance(XK::TextIter* iter, int count, const xkText* text);
// The character count characters after the iterator (without moving), or 0 at or past the end.
char16_t xk_TextIter_Skip(const XK::TextIter* iter, int count, const xkText* text);
// True when the characters from the iterator on equal the bytes (a byte of 0x80 or more matches
// nothing); false when the text ends first.
bool xk_TextIter_MatchAscii(const XK::TextIter* iter, const char* bytes);
// True when pattern occurs in text exactly at the iterator.
bool xk_TextIter_MatchText(const XK::TextIter* iter, const xkText* pattern, const xkText* text);
// Places the iterator at index (clamped to the length).
void xk_TextIter_SetIndex(XK::TextIter* iter, const xkText* text, size_t index);
size_t xk_TextIter_Index(const XK::TextIter* iter, const xkText* text);
