#pragma once
// The engine's own XML reader.
//
// A document is decoded from UTF-8 into one 16-bit text and parsed into a light tree of
// elements that record only character offsets into that text; names, attribute values and
// element text are cut out on demand. Comments, processing instructions and declarations
// are dropped, CDATA is read raw, and the five named and the numeric character references
// are decoded in element text (attribute values keep references as written). No DTD is
// read and no external entity is ever fetched.
//
// Threads: a document belongs to one thread at a time.

#include <cstdint>
#include <deque>
#include <optional>
#include <string>

namespace XK {

struct XMLCursor;
struct XMLElement;

struct XMLAttribute {
  std::u16string name;
  std::u16string prefix;
  std::u16string value;
  bool hasPrefix;
  bool hasValue;
  XMLElement* element;
  XMLAttribute* next;
};

struct XMLElement {
  int32_t tagStart;     // the '<' of the start tag
  int32_t contentStart; // just after the start tag's '>'; 0 for an empty-element tag
  int32_t contentEnd;   // the '<' of the end tag
  int32_t elementEnd;   // just after the end tag's '>'
  int32_t nameStart;    // the local name, after any prefix and ':'
  int32_t nameEnd;
  int32_t prefixStart;  // 0 without a prefix
  int32_t prefixEnd;    // the ':'
  XMLElement* next;
  XMLElement* firstChild;
  XMLElement* parent;
  XMLAttribute* firstAttribute;
  bool attributesParsed;
};

struct XMLDocument {
  std::u16string text;
  int32_t length;
  XMLElement* first;
  bool tooDeep; // the tree ran past the nesting limit while it was built
  std::deque<XMLElement> elements;     // owns every node
  std::deque<XMLAttribute> attributes; // owns every attribute
};

} // namespace XK

// Loads `name` + ".XML"; null when it cannot be read or does not start with "<?XML" (any case).
XK::XMLDocument* xk_XML_Load(const char* name);
// The text of `name` + ".XML" decoded from UTF-8; nothing when the file cannot be read.
std::optional<std::u16string> xk_XML_ReadFileText(const char* name);
// Builds one level of the tree from the cursor: the elements up to the end of the text or the
// parent's end tag, each with its children; returns the first. Too deep a nesting sets the
// document's tooDeep and ends the text.
XK::XMLElement* xk_XML_ParseElement(XK::XMLDocument* document, XK::XMLElement* parent, XK::XMLCursor* cursor);
XK::XMLDocument* xk_XML_LoadMemory(const void* bytes, int length); // the same for bytes in memory
void xk_XML_Free(XK::XMLDocument* document);
int xk_XML_HasProlog(const std::u16string& text); // index of the first "<?XML", -1 when absent
// Decodes UTF-8 (invalid sequences become U+FFFD, code points above U+FFFF become pairs).
std::u16string xk_XML_DecodeUtf8(const uint8_t* bytes, size_t length);

XK::XMLElement* xk_XML_NextElement(XK::XMLElement* current, XK::XMLElement* parent, XK::XMLDocument* document);
XK::XMLElement* xk_XML_FindElement(const char* name, XK::XMLDocument* document, XK::XMLElement* parent,
                                   XK::XMLElement* after);
XK::XMLElement* xk_XML_FindElementInTree(XK::XMLDocument* document, XK::XMLElement* parent,
                                         const std::u16string* prefix, const std::u16string* name, bool recursive,
                                         XK::XMLElement* after);
// Local name, at most size - 1 characters and a zero.
void xk_XML_ReadName(const XK::XMLElement* element, int size, char* buffer, const XK::XMLDocument* document);
// Element text, at most maxCharacters and a zero (buffer holds maxCharacters + 1); false when cut.
bool xk_XML_ReadString(char* buffer, const XK::XMLElement* element, const XK::XMLDocument* document,
                       int maxCharacters);
// The element's own text range [*start, *end): from its content start to its first child that does
// not start there, or to its content end; false for an empty-element tag or no text.
bool xk_XML_TextRange(const XK::XMLElement* element, const XK::XMLDocument* document, int32_t* start, int32_t* end);
std::u16string xk_XML_ElementText(const XK::XMLElement* element, const XK::XMLDocument* document);
bool xk_XML_ReadElementInt(const XK::XMLElement* element, int* out, const XK::XMLDocument* document);
void xk_XML_ParseAttributes(XK::XMLDocument* document, XK::XMLElement* element);
XK::XMLAttribute* xk_XML_FindAttribute(const char* name, XK::XMLElement* element, XK::XMLDocument* document);
XK::XMLAttribute* xk_XML_NextAttribute(XK::XMLDocument* document, XK::XMLElement* element,
                                       XK::XMLAttribute* attribute);
const std::u16string* xk_XML_AttributeName(const XK::XMLAttribute* attribute);
const std::u16string* xk_XML_AttributePrefix(const XK::XMLAttribute* attribute);
const std::u16string* xk_XML_AttributeValue(const XK::XMLAttribute* attribute);
void xk_XML_ReadAttributeName(const XK::XMLAttribute* attribute, char* buffer, int size);
void xk_XML_ReadAttributeValue(const XK::XMLAttribute* attribute, char* buffer, int size);
int xk_XML_ReadInt(const XK::XMLAttribute* attribute);
float xk_XML_ReadFloat(const XK::XMLAttribute* attribute);
int xk_XML_NameEquals(const std::u16string& text, const char* name); // 0 when equal
// 8-bit copy of a text: characters of 255 and above become spaces.
std::string xk_XML_Narrow(const std::u16string& text);
