/*
 * Parses small XML documents from memory and reads elements, text and attributes back. The parser
 * hands out a document that holds its elements, or null when it refuses the input, so the checks
 * start from that pointer and a smart pointer frees it. One test covers UTF-8 decoding alone, and
 * the last one damages a valid document at random and walks whatever still parses.
 */
#include "engine/foundation/data/xml.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using DocPtr = std::unique_ptr<XK::XMLDocument, void (*)(XK::XMLDocument*)>;

DocPtr Parse(const std::string& text) {
  return DocPtr(xk_XML_LoadMemory(text.data(), static_cast<int>(text.size())), xk_XML_Free);
}

std::string Text(const XK::XMLElement* el, const XK::XMLDocument* doc) {
  return xk_XML_Narrow(xk_XML_ElementText(el, doc));
}

TEST(XML, PrologIsRequiredAtTheStart) {
  // A blank or a byte order mark in front of the prolog is enough for a refusal, while the word
  // xml itself is matched in either case.
  EXPECT_EQ(Parse(" <?xml version='1.0'?><a/>"), nullptr);
  EXPECT_EQ(Parse("\xEF\xBB\xBF<?xml version='1.0'?><a/>"), nullptr);
  EXPECT_NE(Parse("<?xml version='1.0'?><a/>"), nullptr);
  EXPECT_NE(Parse("<?XML version='1.0'?><a/>"), nullptr);
}

TEST(XML, DecodeUtf8ReplacesMalformedSequencesAndResynchronises) {
  struct Case {
    const char* bytes;
    std::u16string text;
  };
  // C3 needs a continuation byte and A is none, so one replacement stands for C3 and A is read
  // normally. The literals are split before A because it would count as a further hex digit.
  const Case cases[] = {
      {"a\xC3\xA9\xE2\x82\xAC", u"a\u00E9\u20AC"},
      {"\xF0\x9F\x98\x80", u"\U0001F600"},
      {"\xC3" "A", u"\uFFFDA"},           // the byte that breaks a sequence starts the next one
      {"\xE2\x82" "A", u"\uFFFDA"},
      {"\x80\xBF", u"\uFFFD\uFFFD"},    // stray continuation bytes
      {"\xF8\x80", u"\uFFFD\uFFFD"},    // no such lead byte
      {"\xF4\x90\x80\x80", u"\uFFFD"}, // above U+10FFFF
      {"\xC0\x80", u"\uFFFD"},           // an overlong zero never becomes a terminator
      {"x\xE2\x82", u"x\uFFFD"},         // cut short at the end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    const std::string bytes = c.bytes;
    EXPECT_EQ(xk_XML_DecodeUtf8(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), c.text);
  }
}

TEST(XML, ElementTextDecodesReferencesAndDropsComments) {
  DocPtr doc = Parse("<?xml?><r><a>x &lt;b&gt; &#65;&#x41; <!-- gone -->y</a><c><![CDATA[&<raw>]]></c>"
                     "<d>  <e/></d><f><g/>after</f><h>abcde</h></r>");
  ASSERT_NE(doc, nullptr);
  XK::XMLElement* root = xk_XML_FindElement("r", doc.get(), nullptr, nullptr);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(xk_XML_FindElement("a", doc.get(), nullptr, nullptr), nullptr) << "no parent: only the root";
  EXPECT_EQ(Text(xk_XML_FindElement("a", doc.get(), root, nullptr), doc.get()), "x <b> AA y");
  EXPECT_EQ(Text(xk_XML_FindElement("c", doc.get(), root, nullptr), doc.get()), "&<raw>");
  EXPECT_EQ(Text(xk_XML_FindElement("d", doc.get(), root, nullptr), doc.get()), "  ");
  // The child comes first here, so the text is taken from behind it; for d the blanks before the
  // child are the text.
  EXPECT_EQ(Text(xk_XML_FindElement("f", doc.get(), root, nullptr), doc.get()), "after");
  char buffer[4];
  // The limit counts characters without the terminator, so 3 fits a buffer of 4; false reports
  // that the text was cut.
  EXPECT_FALSE(xk_XML_ReadString(buffer, xk_XML_FindElement("h", doc.get(), root, nullptr), doc.get(), 3));
  EXPECT_STREQ(buffer, "abc");
  const std::u16string e = u"e";
  // The element e lies two levels below r, and of these two searches the one with the flag set
  // goes that deep.
  EXPECT_NE(xk_XML_FindElementInTree(doc.get(), root, nullptr, &e, true, nullptr), nullptr);
  EXPECT_EQ(xk_XML_FindElementInTree(doc.get(), root, nullptr, &e, false, nullptr), nullptr);
}

TEST(XML, AttributesKeepPrefixesAndRawValues) {
  DocPtr doc = Parse("<?xml?><Row ss:Index=\"4\" v='a&amp;b' t=\"x:y\" n = '7' f=\"2.5\">z</Row>");
  ASSERT_NE(doc, nullptr);
  XK::XMLElement* row = doc->first;
  XK::XMLAttribute* index = xk_XML_FindAttribute("Index", row, doc.get());
  ASSERT_NE(index, nullptr);
  EXPECT_EQ(*xk_XML_AttributePrefix(index), u"ss");
  EXPECT_EQ(xk_XML_ReadInt(index), 4);
  // Attribute values keep their references as written, unlike element text.
  EXPECT_EQ(*xk_XML_AttributeValue(xk_XML_FindAttribute("v", row, doc.get())), u"a&amp;b");
  EXPECT_EQ(*xk_XML_AttributeValue(xk_XML_FindAttribute("t", row, doc.get())), u"x:y");
  EXPECT_EQ(xk_XML_ReadInt(xk_XML_FindAttribute("n", row, doc.get())), 7);
  EXPECT_FLOAT_EQ(xk_XML_ReadFloat(xk_XML_FindAttribute("f", row, doc.get())), 2.5f);
  EXPECT_EQ(xk_XML_FindAttribute("index", row, doc.get()), nullptr);
  EXPECT_EQ(Text(row, doc.get()), "z");
}

TEST(XML, SurvivesMutatedAndDeepInput) {
  EXPECT_EQ(Parse("<?xml?>" + [] {
    std::string deep;
    for (int i = 0; i < 5000; ++i) deep += "<a>";
    return deep;
  }()), nullptr);
  const std::string seed = "<?xml?><a x='1'><b>t&amp;<!--c--></b><![CDATA[z]]><c y=\"2\"/></a>";
  uint32_t state = 99;
  auto next = [&state] { return state = state * 1664525u + 1013904223u; };
  for (int round = 0; round < 3000; ++round) {
    std::string text = seed;
    for (int e = 0; e < 4 && text.size() > 8; ++e) {
      // The first 7 characters, the prolog, stay intact, since without them the parser would
      // refuse the text at once. A size above 8 keeps the divisor at 2 or more.
      const size_t at = 7 + next() % (text.size() - 7);
      if (next() % 2) text[at] = "<>/&;'\"!-[]x"[next() % 12];
      else text.resize(at);
    }
    DocPtr doc = Parse(text);
    if (!doc) continue;
    for (XK::XMLElement& el : doc->elements) {
      xk_XML_ElementText(&el, doc.get());
      // Null asks for the first attribute; the rest follow through next.
      for (XK::XMLAttribute* a = xk_XML_NextAttribute(doc.get(), &el, nullptr); a; a = a->next) xk_XML_ReadInt(a);
      char name[16];
      xk_XML_ReadName(&el, sizeof name, name, doc.get());
    }
  }
}

} // namespace
