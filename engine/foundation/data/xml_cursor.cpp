/*
 * Filters a document's text into logical characters, with xk_XML_NextChar at the centre: it takes
 * raw units and loops until one survives as a character. It and xk_XML_ReadReference call each
 * other, the latter to step past a reference it does not know. The skip functions read raw text
 * and ignore the quote and CDATA flags. A cursor only points at the document's text, so the
 * document must outlive it.
 */
#include "engine/foundation/data/xml_cursor.h"

#include "engine/foundation/data/xml.h"

#include <algorithm>
#include <cstring>

namespace {

// True when the text at the cursor starts with s.
bool At(const XK::XMLCursor* c, const char* s) {
  // Peek gives 0 past the end, so a word cut off by the end does not match.
  for (int32_t i = 0; s[i]; ++i) {
    if (xk_XML_CursorPeek(c, i) != static_cast<char16_t>(s[i])) return false;
  }
  return true;
}

// Does not check the bounds; callers must test for the end first.
char16_t Take(XK::XMLCursor* c) { return (*c->text)[static_cast<size_t>(c->pos++)]; }

char16_t NumericReference(XK::XMLCursor* c) {
  const char16_t x = xk_XML_CursorPeek(c, 0);
  const bool hex = x == u'x' || x == u'X';
  if (hex) ++c->pos;
  uint32_t value = 0;
  for (;;) {
    const char16_t d = xk_XML_CursorPeek(c, 0);
    int digit = -1;
    if (d >= u'0' && d <= u'9') digit = d - u'0';
    else if (hex && d >= u'a' && d <= u'f') digit = d - u'a' + 10;
    else if (hex && d >= u'A' && d <= u'F') digit = d - u'A' + 10;
    if (digit < 0) break;
    value = value * (hex ? 16 : 10) + static_cast<uint32_t>(digit);
    // A value over 0xFFFF is pinned to 0xFFFD, and further digits push it over again, so it stays
    // there and cannot overflow: hex 1F600 reaches 0x1F60, then 0xFFFD.
    if (value > 0xFFFF) value = 0xFFFD;
    ++c->pos;
  }
  if (xk_XML_CursorPeek(c, 0) == u';') ++c->pos;
  // Lets the parser tell a decoded '<' from one that opens a tag.
  c->fromReference = true;
  return static_cast<char16_t>(value);
}

} // namespace

XK::XMLCursor* xk_XML_NewCursor(const XK::XMLDocument* document, int32_t offset) {
  if (!document) return nullptr;
  auto* cursor = new XK::XMLCursor{&document->text, 0, document->length, false, true, true, false};
  xk_XML_CursorSeek(cursor, offset);
  return cursor;
}

void xk_XML_FreeCursor(XK::XMLCursor* cursor) { delete cursor; }

int32_t xk_XML_CursorOffset(const XK::XMLCursor* cursor) { return cursor->pos; }

// Clamps to end, not to the text's length, so a narrowed end must be set first.
void xk_XML_CursorSeek(XK::XMLCursor* cursor, int32_t offset) { cursor->pos = std::clamp(offset, 0, cursor->end); }

bool xk_XML_CursorAtEnd(const XK::XMLCursor* cursor) { return cursor->pos >= cursor->end; }

char16_t xk_XML_CursorPeek(const XK::XMLCursor* cursor, int32_t distance) {
  if (distance < 0 || distance >= cursor->end - cursor->pos) return 0;
  return (*cursor->text)[static_cast<size_t>(cursor->pos + distance)];
}

void xk_XML_SkipTo(XK::XMLCursor* cursor, char16_t c) {
  while (!xk_XML_CursorAtEnd(cursor) && Take(cursor) != c) {
  }
}

void xk_XML_SkipToTagEnd(XK::XMLCursor* cursor) { xk_XML_SkipTo(cursor, u'>'); }

void xk_XML_SkipComment(XK::XMLCursor* cursor) {
  while (!xk_XML_CursorAtEnd(cursor) && !At(cursor, "-->")) ++cursor->pos;
  cursor->pos = std::min(cursor->pos + 3, cursor->end);
}

char16_t xk_XML_ReadReference(XK::XMLCursor* cursor) {
  if (xk_XML_CursorPeek(cursor, 0) == u'#') {
    ++cursor->pos;
    return NumericReference(cursor);
  }
  static const struct {
    const char* name;
    char16_t c;
  } kNames[] = {{"amp", u'&'}, {"lt", u'<'}, {"gt", u'>'}, {"apos", u'\''}, {"quot", u'"'}};
  for (const auto& n : kNames) {
    if (At(cursor, n.name)) {
      // The extra 1 steps over the ';', and the minimum holds when the text ends right after the
      // name.
      cursor->pos = std::min<int32_t>(cursor->end, cursor->pos + static_cast<int32_t>(std::strlen(n.name)) + 1);
      cursor->fromReference = true;
      return n.c;
    }
  }
  xk_XML_SkipTo(cursor, u';');
  return xk_XML_NextChar(cursor);
}

char16_t xk_XML_NextChar(XK::XMLCursor* cursor) {
  for (;;) {
    if (xk_XML_CursorAtEnd(cursor)) return 0;
    if (cursor->inCData) {
      if (At(cursor, "]]>")) {
        cursor->pos += 3;
        cursor->inCData = false;
        continue;
      }
      return Take(cursor);
    }
    cursor->fromReference = false;
    const char16_t c = Take(cursor);
    if ((c == u'"' && cursor->doubleQuotes) || (c == u'\'' && cursor->singleQuotes)) {
      xk_XML_SkipTo(cursor, c);
      return c;
    }
    if (c == u'&') return xk_XML_ReadReference(cursor);
    if (c == u'<') {
      if (At(cursor, "!--")) {
        xk_XML_SkipComment(cursor);
        continue;
      }
      if (At(cursor, "![CDATA[")) {
        cursor->pos += 8;
        cursor->inCData = true;
        continue;
      }
      // This must follow the two tests above, since a comment or CDATA section also begins with
      // '!' and would be cut at its first '>'.
      if (At(cursor, "?") || At(cursor, "!")) {
        xk_XML_SkipToTagEnd(cursor);
        continue;
      }
    }
    return c;
  }
}

void xk_XML_QuotesOn(XK::XMLCursor* cursor) { cursor->doubleQuotes = cursor->singleQuotes = true; }

void xk_XML_QuotesOff(XK::XMLCursor* cursor) { cursor->doubleQuotes = cursor->singleQuotes = false; }
