/*
 * Decodes UTF-8 bytes to UTF-16 and builds a linked tree whose elements hold offsets into that
 * text. Loads from file and from memory meet in LoadText, which checks the prolog, runs the
 * recursive xk_XML_ParseElement over one cursor and hands the caller a document to release with
 * xk_XML_Free. The find and read functions later cut names and text out of the document, so an
 * element means nothing without its document. Attributes are parsed on the first request, so even
 * a lookup may modify the tree.
 */
#include "engine/foundation/data/xml.h"

#include "engine/foundation/core/utf8.h"
#include "engine/foundation/data/xml_cursor.h"
#include "engine/foundation/files/file_io.h"
#include "engine/foundation/files/path.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

namespace {

constexpr int kMaxDepth = 256; // deeper documents are refused rather than overflow the stack

int Depth(const XK::XMLElement* parent) {
  int depth = 0;
  for (; parent; parent = parent->parent) ++depth;
  return depth;
}

bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

std::u16string Slice(const XK::XMLDocument* doc, int32_t from, int32_t to) {
  from = std::clamp(from, 0, doc->length);
  to = std::clamp(to, from, doc->length);
  return doc->text.substr(static_cast<size_t>(from), static_cast<size_t>(to - from));
}

std::u16string WidenName(const char* name) {
  std::u16string out;
  for (const char* c = name; *c; ++c) out += static_cast<char16_t>(static_cast<unsigned char>(*c));
  return out;
}

void CopyNarrow(const std::u16string& text, char* buffer, int size) {
  xk_StrCopyBounded(buffer, size, xk_XML_Narrow(text));
}

// A null prefix or name accepts anything; an empty prefix asks for an element written without one.
bool Matches(const XK::XMLDocument* doc, const XK::XMLElement* el, const std::u16string* prefix,
             const std::u16string* name) {
  if (prefix && (el->prefixStart == 0 && el->prefixEnd == 0 ? !prefix->empty()
                                                            : Slice(doc, el->prefixStart, el->prefixEnd) != *prefix)) {
    return false;
  }
  return !name || Slice(doc, el->nameStart, el->nameEnd) == *name;
}

// Depth-first in document order; el itself is not tested. LoadText's depth limit also bounds this
// recursion.
XK::XMLElement* SearchSubtree(XK::XMLDocument* doc, XK::XMLElement* el, const std::u16string* prefix,
                              const std::u16string* name) {
  for (XK::XMLElement* child = el->firstChild; child; child = child->next) {
    if (Matches(doc, child, prefix, name)) return child;
    if (XK::XMLElement* found = SearchSubtree(doc, child, prefix, name)) return found;
  }
  return nullptr;
}

} // namespace

std::u16string xk_XML_DecodeUtf8(const uint8_t* b, size_t n) {
  std::u16string out;
  out.reserve(n);
  const uint8_t* at = b;
  const uint8_t* const end = b + n;
  while (at < end) {
    const uint8_t* const start = at;
    uint32_t cp = 0xFFFD;
    if (*start >= 0xF8) {
      at = start + 1;
    } else {
      cp = xk_Utf8_Decode(&at, end);
      // Zero from a non-zero first byte means a malformed sequence; a real zero byte is kept as a
      // character.
      if (cp == 0 && *start != 0) {
        // Malformed: the byte that broke the sequence is read again as the start of the next one.
        if (at - start > 1 && (at[-1] & 0xC0) != 0x80) --at;
        cp = 0xFFFD;
      } else if (cp > 0x10FFFF) {
        cp = 0xFFFD;
      }
    }
    // U+1F600 leaves 0xF600, which splits into 0xD83D and 0xDE00.
    if (cp > 0xFFFF) {
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

int xk_XML_HasProlog(const std::u16string& text) {
  static const char16_t kProlog[] = u"<?XML";
  for (size_t i = 0; i + 5 <= text.size(); ++i) {
    size_t k = 0;
    while (k < 5 && (text[i + k] == kProlog[k] || (kProlog[k] >= u'A' && text[i + k] == kProlog[k] + 32))) ++k;
    if (k == 5) return static_cast<int>(i);
  }
  return -1;
}

// Reads one level of siblings and recurses for an element's content. It returns with the cursor
// just after the '/' of an end tag, or at the end of the text, and the caller derives the parent's
// offsets from there. End tag names are not compared: any end tag closes the innermost open
// element.
XK::XMLElement* xk_XML_ParseElement(XK::XMLDocument* doc, XK::XMLElement* parent, XK::XMLCursor* cursor) {
  // An element on level 257 is still created, but reading its content finds Depth 257 and fails,
  // so only an empty-element tag passes there.
  if (Depth(parent) > kMaxDepth) {
    doc->tooDeep = true;
    // At the end of the text every outer call reads 0 and unwinds.
    xk_XML_CursorSeek(cursor, cursor->end);
    return nullptr;
  }
  XK::XMLElement* first = nullptr;
  XK::XMLElement* previous = nullptr;
  for (;;) {
    char16_t c = xk_XML_NextChar(cursor);
    if (c == 0) return first;
    // A '<' out of CDATA or a reference is text, not markup.
    if (c != u'<' || cursor->inCData || cursor->fromReference) continue;
    const int32_t tagStart = cursor->pos - 1;
    // A quoted run must be skipped whole, or a '>' in an attribute value would end the tag.
    xk_XML_QuotesOn(cursor);
    c = xk_XML_NextChar(cursor);
    if (c == u'/' || c == 0) return first;
    // A deque keeps its nodes in place when it grows at the end, so the raw next, parent and
    // firstChild pointers stay valid.
    XK::XMLElement* el = &doc->elements.emplace_back();
    *el = XK::XMLElement{};
    (previous ? previous->next : first) = el;
    previous = el;
    el->parent = parent;
    el->tagStart = tagStart;
    el->nameStart = cursor->pos - 1;
    el->nameEnd = -1;
    for (;;) {
      // With the '<' at 0, x:item gets the prefix range 1 to 2 and a name starting at 3.
      if (c == u':' && !cursor->inCData) {
        el->prefixStart = el->nameStart;
        el->prefixEnd = cursor->pos - 1;
        el->nameStart = cursor->pos;
      } else if (IsSpace(c) || ((c == u'>' || c == u'/') && !cursor->fromReference)) {
        el->nameEnd = cursor->pos - 1;
        break;
      }
      c = xk_XML_NextChar(cursor);
      if (c == 0) break;
    }
    if (el->nameEnd < 0) el->nameEnd = cursor->pos;
    for (;;) {
      if (c == 0) {
        el->elementEnd = std::max(el->nameEnd, cursor->pos - 2);
        return first;
      }
      if (c == u'>' && !cursor->inCData) {
        el->contentStart = cursor->pos;
        // In content, quotes are plain text; with the flags left on, an apostrophe would swallow
        // the tags up to the next one.
        xk_XML_QuotesOff(cursor);
        el->firstChild = xk_XML_ParseElement(doc, el, cursor);
        xk_XML_QuotesOn(cursor);
        // The nested call consumed '<' and '/', hence the 2. An element a holding the text hi at
        // offset 0 gets contentStart 3, contentEnd 5 and elementEnd 9.
        el->contentEnd = std::max(el->contentStart, cursor->pos - 2);
        xk_XML_SkipToTagEnd(cursor);
        el->elementEnd = cursor->pos;
        break;
      }
      // contentStart stays 0, which xk_XML_TextRange and xk_XML_ParseAttributes take as the mark
      // of an empty-element tag.
      if (c == u'/' && xk_XML_CursorPeek(cursor, 0) == u'>') {
        ++cursor->pos;
        el->elementEnd = cursor->pos;
        xk_XML_QuotesOff(cursor);
        break;
      }
      c = xk_XML_NextChar(cursor);
    }
    xk_XML_QuotesOff(cursor);
  }
}

namespace {

XK::XMLDocument* LoadText(std::u16string text) {
  // The prolog must come first; even one blank before it fails the load.
  if (xk_XML_HasProlog(text) != 0) return nullptr;
  auto* doc = new XK::XMLDocument{};
  doc->text = std::move(text);
  doc->length = static_cast<int32_t>(doc->text.size());
  XK::XMLCursor* cursor = xk_XML_NewCursor(doc, 0);
  doc->first = xk_XML_ParseElement(doc, nullptr, cursor);
  xk_XML_FreeCursor(cursor);
  if (doc->tooDeep) {
    std::fprintf(stderr, "XML: document nested too deeply\n");
    delete doc;
    return nullptr;
  }
  return doc;
}

} // namespace

XK::XMLDocument* xk_XML_LoadMemory(const void* bytes, int length) {
  if (!bytes || length <= 0) return nullptr;
  return LoadText(xk_XML_DecodeUtf8(static_cast<const uint8_t*>(bytes), static_cast<size_t>(length)));
}

std::optional<std::u16string> xk_XML_ReadFileText(const char* name) {
  if (!name) return std::nullopt;
  int length = 0;
  uint8_t* bytes = xk_File_LoadWhole((std::string(name) + ".XML").c_str(), &length);
  if (!bytes) return std::nullopt;
  std::u16string text = xk_XML_DecodeUtf8(bytes, static_cast<size_t>(length));
  xk_File_FreeWhole(bytes);
  return text;
}

XK::XMLDocument* xk_XML_Load(const char* name) {
  std::optional<std::u16string> text = xk_XML_ReadFileText(name);
  return text ? LoadText(std::move(*text)) : nullptr;
}

void xk_XML_Free(XK::XMLDocument* document) { delete document; }

// Siblings are walked only under a parent. With a null parent the first top-level element is
// returned once, and any current ends the walk.
XK::XMLElement* xk_XML_NextElement(XK::XMLElement* current, XK::XMLElement* parent, XK::XMLDocument* document) {
  if (parent) return current ? current->next : parent->firstChild;
  return current || !document ? nullptr : document->first;
}

// With a null parent only the first top-level element is searched, plus its subtree when
// recursive. The search resumes at after->next, so a match found deeper continues among its own
// siblings and does not climb back to parent's children.
XK::XMLElement* xk_XML_FindElementInTree(XK::XMLDocument* doc, XK::XMLElement* parent, const std::u16string* prefix,
                                         const std::u16string* name, bool recursive, XK::XMLElement* after) {
  if (!doc) return nullptr;
  XK::XMLElement* candidate = nullptr;
  if (parent) {
    candidate = after ? after->next : parent->firstChild;
  } else {
    if (after) return nullptr;
    candidate = doc->first;
  }
  for (; candidate; candidate = parent ? candidate->next : nullptr) {
    if (Matches(doc, candidate, prefix, name)) return candidate;
    if (recursive) {
      if (XK::XMLElement* found = SearchSubtree(doc, candidate, prefix, name)) return found;
    }
  }
  return nullptr;
}

XK::XMLElement* xk_XML_FindElement(const char* name, XK::XMLDocument* doc, XK::XMLElement* parent,
                                   XK::XMLElement* after) {
  if (!name) return xk_XML_FindElementInTree(doc, parent, nullptr, nullptr, false, after);
  const std::u16string wide = WidenName(name);
  return xk_XML_FindElementInTree(doc, parent, nullptr, &wide, false, after);
}

void xk_XML_ReadName(const XK::XMLElement* el, int size, char* buffer, const XK::XMLDocument* doc) {
  if (el && doc) CopyNarrow(Slice(doc, el->nameStart, el->nameEnd), buffer, size);
}

bool xk_XML_TextRange(const XK::XMLElement* el, const XK::XMLDocument* doc, int32_t* start, int32_t* end) {
  if (!el || !doc || el->contentStart == 0) return false;
  *start = el->contentStart;
  // Children that begin exactly at start are stepped over to reach the text behind them. If the
  // first child is an empty-element tag from 3 to 7 and hi follows, start moves to 7 and end
  // becomes 9. Blanks count as text.
  for (const XK::XMLElement* child = el->firstChild; child; child = child->next) {
    if (child->tagStart > *start) {
      *end = child->tagStart;
      return true;
    }
    if (child->tagStart == *start) *start = child->elementEnd;
  }
  *end = el->contentEnd;
  return *start < el->elementEnd;
}

std::u16string xk_XML_ElementText(const XK::XMLElement* el, const XK::XMLDocument* doc) {
  int32_t start = 0, end = 0;
  if (!xk_XML_TextRange(el, doc, &start, &end)) return {};
  XK::XMLCursor* cursor = xk_XML_NewCursor(doc, 0);
  // The end is narrowed before seeking, because the seek clamps to it; the cursor then yields 0
  // there, which stops the loop.
  cursor->end = std::clamp(end, 0, doc->length);
  xk_XML_CursorSeek(cursor, start);
  xk_XML_QuotesOff(cursor);
  std::u16string out;
  while (char16_t c = xk_XML_NextChar(cursor)) out += c;
  xk_XML_FreeCursor(cursor);
  return out;
}

// Each 16-bit unit narrows to one byte, so the text's size tells whether it was cut. A null
// element gives an empty text and true.
bool xk_XML_ReadString(char* buffer, const XK::XMLElement* el, const XK::XMLDocument* doc, int maxCharacters) {
  if (!buffer || maxCharacters < 0) return false;
  const std::u16string text = xk_XML_ElementText(el, doc);
  CopyNarrow(text, buffer, maxCharacters + 1);
  return text.size() <= static_cast<size_t>(maxCharacters);
}

bool xk_XML_ReadElementInt(const XK::XMLElement* el, int* out, const XK::XMLDocument* doc) {
  char buffer[65];
  // 64 characters and the zero fill the buffer. sscanf skips leading blanks and ignores what
  // follows the digits, so 12px reads as 12.
  xk_XML_ReadString(buffer, el, doc, 64);
  if (std::sscanf(buffer, "%d", out) == 1) return true;
  *out = 0;
  return false;
}

// Runs once per element. open is null between attributes; with open set, nameSet tells a name
// being read from a wait for the value, and quote marks a value being read.
void xk_XML_ParseAttributes(XK::XMLDocument* doc, XK::XMLElement* el) {
  if (!doc || !el || el->attributesParsed) return;
  el->attributesParsed = true;
  // Stops before the '>' of a start tag, or before the closing '/' and '>' of an empty-element
  // tag: elementEnd 10 gives 8.
  int32_t areaEnd = el->contentStart ? el->contentStart - 1 : el->elementEnd - 2;
  areaEnd = std::clamp(areaEnd, 0, doc->length);
  XK::XMLAttribute* open = nullptr;
  XK::XMLAttribute* last = nullptr;
  bool nameSet = false;
  char16_t quote = 0;
  int32_t run = 0;
  for (int32_t i = std::max(el->nameEnd, 0); i < areaEnd; ++i) {
    const char16_t c = doc->text[static_cast<size_t>(i)];
    if (quote) {
      if (c == quote) {
        open->value = Slice(doc, run, i);
        open->hasValue = true;
        open = nullptr;
        quote = 0;
      }
      continue;
    }
    if (!open) {
      if (IsSpace(c) || c == u'=') continue;
      open = &doc->attributes.emplace_back();
      *open = XK::XMLAttribute{};
      open->element = el;
      (last ? last->next : el->firstAttribute) = open;
      last = open;
      nameSet = false;
      run = i;
      continue;
    }
    if (!nameSet && (c == u'=' || IsSpace(c))) {
      open->name = Slice(doc, run, i);
      nameSet = true;
    } else if (!nameSet && c == u':') {
      open->prefix = Slice(doc, run, i);
      open->hasPrefix = true;
      run = i + 1;
    } else if (c == u'"' || c == u'\'') {
      if (!nameSet) open->name = Slice(doc, run, i);
      nameSet = true;
      quote = c;
      run = i + 1;
    }
  }
  if (open && !nameSet) open->name = Slice(doc, run, areaEnd);
}

XK::XMLAttribute* xk_XML_FindAttribute(const char* name, XK::XMLElement* el, XK::XMLDocument* doc) {
  if (!name || !el) return nullptr;
  xk_XML_ParseAttributes(doc, el);
  const std::u16string wide = WidenName(name);
  for (XK::XMLAttribute* a = el->firstAttribute; a; a = a->next) {
    if (a->name == wide) return a;
  }
  return nullptr;
}

XK::XMLAttribute* xk_XML_NextAttribute(XK::XMLDocument* doc, XK::XMLElement* el, XK::XMLAttribute* attribute) {
  if (!el) return nullptr;
  xk_XML_ParseAttributes(doc, el);
  return attribute ? attribute->next : el->firstAttribute;
}

const std::u16string* xk_XML_AttributeName(const XK::XMLAttribute* a) { return a ? &a->name : nullptr; }
const std::u16string* xk_XML_AttributePrefix(const XK::XMLAttribute* a) {
  return a && a->hasPrefix ? &a->prefix : nullptr;
}
// Null means that no value was written, while an empty string is a value of two adjacent quotes.
const std::u16string* xk_XML_AttributeValue(const XK::XMLAttribute* a) {
  return a && a->hasValue ? &a->value : nullptr;
}

void xk_XML_ReadAttributeName(const XK::XMLAttribute* a, char* buffer, int size) {
  CopyNarrow(a ? a->name : std::u16string(), buffer, std::min(size, 255));
}

void xk_XML_ReadAttributeValue(const XK::XMLAttribute* a, char* buffer, int size) {
  CopyNarrow(a && a->hasValue ? a->value : std::u16string(), buffer, size);
}

int xk_XML_ReadInt(const XK::XMLAttribute* a) {
  int value = 0;
  if (a && a->hasValue && std::sscanf(xk_XML_Narrow(a->value).c_str(), "%d", &value) == 1) return value;
  return 0;
}

float xk_XML_ReadFloat(const XK::XMLAttribute* a) {
  float value = 0.0f;
  if (a && a->hasValue && std::sscanf(xk_XML_Narrow(a->value).c_str(), "%f", &value) == 1) return value;
  return 0.0f;
}

// Ordered like strcmp despite the name: 0 is a match, so a plain truth test would be inverted. A
// null name compares as empty.
int xk_XML_NameEquals(const std::u16string& text, const char* name) {
  const std::u16string wide = WidenName(name ? name : "");
  return text == wide ? 0 : (text < wide ? -1 : 1);
}

std::string xk_XML_Narrow(const std::u16string& text) {
  std::string out;
  out.reserve(text.size());
  // One byte per 16-bit unit keeps the lengths equal; a surrogate pair becomes two spaces.
  for (char16_t c : text) out += c >= 255 ? ' ' : static_cast<char>(c);
  return out;
}
