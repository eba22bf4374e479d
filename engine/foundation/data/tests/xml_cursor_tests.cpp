/*
 * Drives the character cursor of the XML reader, first over bare text and then over a parsed
 * document. Reading through the cursor turns references into characters and leaves out comments,
 * and offsets count UTF-16 units in the document's text. The later tests use such offsets to find
 * an element's text and to parse an element's children a second time, and the last one decodes a
 * file.
 */
#include "engine/foundation/data/xml.h"
#include "engine/foundation/data/xml_cursor.h"
#include "engine/foundation/files/file_io.h"
#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// A document holding `text` as it stands (no prolog needed), read through one cursor.
struct CursorOver {
  // The cursor reads from doc, so both live in one object; the destructor frees the cursor before
  // the members go.
  explicit CursorOver(const std::u16string& text) : doc{} {
    doc.text = text;
    doc.length = static_cast<int32_t>(text.size());
    cursor = xk_XML_NewCursor(&doc, 0);
  }
  ~CursorOver() { xk_XML_FreeCursor(cursor); }
  // A zero character ends the loop, which is why the test asks afterwards whether the cursor is
  // truly at the end.
  std::u16string ReadAll() {
    std::u16string out;
    while (char16_t c = xk_XML_NextChar(cursor)) out += c;
    return out;
  }
  XK::XMLDocument doc;
  XK::XMLCursor* cursor;
};

TEST(XMLCursor, ReadsLogicalCharacters) {
  struct Case {
    const char16_t* text;
    bool quotes;
    const char16_t* read;
  };
  const Case cases[] = {
      {u"a&lt;b&gt;&amp;&apos;&quot;", false, u"a<b>&'\""},
      {u"&#65;&#x41;&#X4a;", false, u"AAJ"},
      {u"&#99999999;x", false, u"\uFFFDx"},     // too large a value reads as the replacement
      {u"a&nosuch;b", false, u"ab"},            // an unknown reference is dropped up to its ';'
      {u"a<!-- <b> -->c", false, u"ac"},
      {u"<![CDATA[&lt;<x>]]>y", false, u"&lt;<x>y"},
      {u"<?pi x?><!DOCTYPE d>z", false, u"z"},
      {u"\"a>b\"c", true, u"\"c"},                // a quoted run is skipped while quotes are on
      {u"'a\"b'c", true, u"'c"},
      {u"\"a>b\"c", false, u"\"a>b\"c"},
      {u"x&lt", false, u"x<"},                    // a name matches though the text ends before its ';'
      {u"<!-- open", false, u""},
  };
  for (const Case& c : cases) {
    CursorOver over(c.text);
    // A new cursor skips quoted runs, so rows that want quotes read as plain characters have to
    // turn this off.
    if (!c.quotes) xk_XML_QuotesOff(over.cursor);
    EXPECT_EQ(over.ReadAll(), c.read) << xk_XML_Narrow(c.text);
    EXPECT_TRUE(xk_XML_CursorAtEnd(over.cursor));
  }
}

TEST(XMLCursor, PeeksSeeksAndSkipsWithinTheText) {
  CursorOver over(u"<a>bc;d");
  EXPECT_EQ(xk_XML_CursorPeek(over.cursor, 0), u'<');
  EXPECT_EQ(xk_XML_CursorPeek(over.cursor, 6), u'd');
  EXPECT_EQ(xk_XML_CursorPeek(over.cursor, 7), 0);
  EXPECT_EQ(xk_XML_CursorPeek(over.cursor, -1), 0);
  // Both skips stop just behind their character: '>' at 2 gives 3 and ';' at 5 gives 6, while a
  // missing '#' runs to the end.
  xk_XML_SkipToTagEnd(over.cursor);
  EXPECT_EQ(xk_XML_CursorOffset(over.cursor), 3);
  xk_XML_SkipTo(over.cursor, u';');
  EXPECT_EQ(xk_XML_CursorOffset(over.cursor), 6);
  xk_XML_SkipTo(over.cursor, u'#');
  EXPECT_TRUE(xk_XML_CursorAtEnd(over.cursor));
  xk_XML_CursorSeek(over.cursor, 99);
  EXPECT_EQ(xk_XML_CursorOffset(over.cursor), 7);
  xk_XML_CursorSeek(over.cursor, -5);
  EXPECT_EQ(xk_XML_CursorOffset(over.cursor), 0);
}

TEST(XMLCursor, ReferencesAreMarkedSoTheyStartNoTag) {
  CursorOver over(u"&lt;<");
  EXPECT_EQ(xk_XML_NextChar(over.cursor), u'<');
  // The flag belongs to the character read last, so it is checked before the next read.
  EXPECT_TRUE(over.cursor->fromReference);
  EXPECT_EQ(xk_XML_NextChar(over.cursor), u'<');
  EXPECT_FALSE(over.cursor->fromReference);
}

TEST(XMLCursor, TextRangeAndParseElementBuildTheTree) {
  const std::string text = "<?xml?><r><a>  <b/>tail</a></r>";
  std::unique_ptr<XK::XMLDocument, void (*)(XK::XMLDocument*)> doc(
      xk_XML_LoadMemory(text.data(), static_cast<int>(text.size())), xk_XML_Free);
  ASSERT_NE(doc, nullptr);
  XK::XMLElement* a = xk_XML_FindElement("a", doc.get(), doc->first, nullptr);
  ASSERT_NE(a, nullptr);
  int32_t start = 0, end = 0;
  ASSERT_TRUE(xk_XML_TextRange(a, doc.get(), &start, &end));
  // The text is ASCII, so document offsets equal byte offsets. The range is 13 to 15, the two
  // blanks, and stops at the child; the tail is left out.
  EXPECT_EQ(text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start)), "  ");
  EXPECT_FALSE(xk_XML_TextRange(a->firstChild, doc.get(), &start, &end)) << "an empty-element tag has no text";

  XK::XMLCursor* cursor = xk_XML_NewCursor(doc.get(), a->contentStart);
  xk_XML_QuotesOff(cursor);
  XK::XMLElement* children = xk_XML_ParseElement(doc.get(), a, cursor);
  xk_XML_FreeCursor(cursor);
  ASSERT_NE(children, nullptr);
  // Compared by position in the text, so the second parse need not return the same element object.
  EXPECT_EQ(children->tagStart, a->firstChild->tagStart);
  EXPECT_EQ(children->next, nullptr);
}

TEST(XMLCursor, ReadFileTextDecodesTheFile) {
  xk_FileIO_Init();
  XK::Test::TempDir dir;
  dir.Write("doc.XML", "<?xml?><a>\xC3\xA9</a>");
  EXPECT_EQ(xk_XML_ReadFileText((dir.Path() / "doc").string().c_str()), u"<?xml?><a>\u00E9</a>");
  EXPECT_FALSE(xk_XML_ReadFileText((dir.Path() / "missing").string().c_str()).has_value());
}

} // namespace
