#pragma once
// The character reader of the engine's XML reader: a cursor over a document's text that yields
// one logical character at a time. While a quote flag is set, a quote of that kind skips its
// whole quoted run and yields the quote alone; references are decoded; comments, declarations and
// processing instructions are dropped; CDATA is passed raw. Each cursor keeps its own flags, so
// documents may be read on several threads at once, one cursor to a thread.

#include <cstdint>
#include <string>

namespace XK {

struct XMLDocument;

struct XMLCursor {
  const std::u16string* text;
  int32_t pos;
  int32_t end;  // reading stops here (the text's length unless narrowed)
  bool inCData;
  bool doubleQuotes;
  bool singleQuotes;
  bool fromReference;  // the last character came from a character reference
};

} // namespace XK

// A cursor at `offset` of the document's text, both quote flags set. Freed with xk_XML_FreeCursor.
XK::XMLCursor* xk_XML_NewCursor(const XK::XMLDocument* document, int32_t offset);
void xk_XML_FreeCursor(XK::XMLCursor* cursor);
int32_t xk_XML_CursorOffset(const XK::XMLCursor* cursor);
void xk_XML_CursorSeek(XK::XMLCursor* cursor, int32_t offset);  // clamped to the text
bool xk_XML_CursorAtEnd(const XK::XMLCursor* cursor);
// The character `distance` ahead of the cursor without moving; 0 past the end.
char16_t xk_XML_CursorPeek(const XK::XMLCursor* cursor, int32_t distance);
// The next logical character; 0 at the end.
char16_t xk_XML_NextChar(XK::XMLCursor* cursor);
// Reads characters of the text until `c` has been read (or the end).
void xk_XML_SkipTo(XK::XMLCursor* cursor, char16_t c);
void xk_XML_SkipToTagEnd(XK::XMLCursor* cursor);
// Inside a comment: skips up to and including the next "-->".
void xk_XML_SkipComment(XK::XMLCursor* cursor);
// After "&": the referenced character (numeric or one of the five names); an unknown reference is
// skipped up to its ';' and the next logical character is returned.
char16_t xk_XML_ReadReference(XK::XMLCursor* cursor);
// Set or clear both quote flags of the cursor.
void xk_XML_QuotesOn(XK::XMLCursor* cursor);
void xk_XML_QuotesOff(XK::XMLCursor* cursor);
