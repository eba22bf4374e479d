/*
 * Pins down how texts are created, converted, edited, searched and walked, using short literals
 * whose results can be checked by hand. Pooled texts are mostly held by TextPtr, which gives them
 * back at scope end; the pool test deletes by hand because it compares record addresses. Other
 * texts are plain locals used as sources and targets. The iterator tests pass the text an iterator
 * was created on to the calls that need one, since its position only has meaning there.
 */
#include "engine/foundation/core/text.h"
#include "engine/foundation/core/utf8.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Pool records must go back through xk_Text_Delete; the default deleter would hand pool memory to
// operator delete.
struct TextDeleter {
    void operator()(xkText* text) const { xk_Text_Delete(text); }
};
using TextPtr = std::unique_ptr<xkText, TextDeleter>;

TextPtr Ascii(const char* bytes) { return TextPtr(xk_Text_NewFromAscii(bytes)); }

TEST(Text, CreationFromEachSource)
{
    TextPtr empty(xk_Text_New());
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
    TextPtr reserved(xk_Text_NewReserved(300));
    // A string may round a reservation up, so only the lower bound is checked.
    EXPECT_GE(reserved->capacity(), 300u);
    TextPtr wide(xk_Text_NewFromWide(u"Kraj\u00e9"));
    EXPECT_EQ(*wide, u"Kraj\u00e9");
    TextPtr copy(xk_Text_NewCopy(wide.get()));
    EXPECT_EQ(*copy, *wide);
    // The count is given, so the 0 in the middle is kept as a character. A length taken from the
    // terminator would stop after the a.
    const char16_t withZero[] = {u'a', 0, u'b'};
    TextPtr counted(xk_Text_NewFromWideN(withZero, 3));
    EXPECT_EQ(counted->size(), 3u);
    EXPECT_EQ(xk_WideStrLen(u"four"), 4u);
}

TEST(Text, EightBitBytesWidenUnsigned)
{
    // "é" in Latin-1 is the byte 0xE9 and must stay U+00E9 through every 8-bit entry point.
    TextPtr created = Ascii("caf\xe9");
    EXPECT_EQ(*created, u"caf\u00e9");
    xkText assigned;
    xk_Text_AssignAscii(&assigned, "\xe9\xff");
    EXPECT_EQ(assigned, u"\u00e9\u00ff");
    // 0x80 is the lowest byte that a signed char would turn negative.
    xk_Text_FromString(&assigned, std::string("\x80z"));
    EXPECT_EQ(assigned, u"\u0080z");
    EXPECT_EQ(xk_Text_AssignAsciiB(&assigned, "ok"), &assigned);
    EXPECT_EQ(assigned, u"ok");
}

TEST(Text, NarrowingRules)
{
    const xkText text = u"A\u00ff\u0100\u20ac";
    char buffer[8];
    xk_Text_ToBuffer(&text, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "A   ");  // 255 and above become spaces
    buffer[0] = 'x';
    // With a size of 1 there is room only for the terminator, which overwrites the x.
    xk_Text_ToBuffer(&text, buffer, 1);
    EXPECT_EQ(buffer[0], 0);
    // A size of 3 leaves two characters and the terminator: the A, and a space for U+00FF.
    xk_Text_ToBuffer(&text, buffer, 3);
    EXPECT_STREQ(buffer, "A ");
    // The explicit length keeps the embedded 0 in the text, and the buffer copy stops there.
    const xkText withZero(u"ab\0cd", 5);
    xk_Text_ToBuffer(&withZero, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "ab");

    std::string bytes = "old";
    xk_Text_ToString(&text, &bytes);
    // Here 255 still fits and stays 0xFF; only the two characters above it become 0xA4. The buffer
    // conversion already replaces 255.
    EXPECT_EQ(bytes, std::string("A\xff\xa4\xa4"));
    xk_Text_ToStringFromWide(u"\u00e9!", &bytes);
    EXPECT_EQ(bytes, std::string("\xe9!"));
}

TEST(Text, Utf8Decoding)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::u16string expected;
    };
    // The euro bytes E2 82 AC carry 2, 0x02 and 0x2C, which combine to 0x20AC. In the
    // bad-continuation case C3 and 28 are used up together and give a single 0, so z comes next.
    // The split literal "\x80" "b" keeps the b from being read as another hex digit.
    const Case cases[] = {
        {"ascii and two-byte", "a\xc3\xa9", u"a\u00e9"},
        {"three-byte euro", "\xe2\x82\xac", u"\u20ac"},
        {"four-byte keeps low 16 bits", "\xf0\x9f\x98\x80", std::u16string(1, char16_t(0x1F600 & 0xFFFF))},
        {"bad continuation gives 0 and goes on", "\xc3\x28z", std::u16string(u"\0z", 2)},
        {"stray continuation", "\x80" "b", std::u16string(u"\0b", 2)},
        {"cut off by the end", "ab\xe2\x82", std::u16string(u"ab\0", 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        xkText text;
        xk_Text_AssignUtf8N(&text, c.bytes.data(), c.bytes.size());
        EXPECT_EQ(std::u16string(text.begin(), text.end()), c.expected);
    }
    // One-, two- and three-byte characters encode back to the bytes they came from.
    for (const std::string bytes : {"a\xc3\xa9", "\xe2\x82\xac", "Page pr\xc3\xa9" "c\xc3\xa9" "dente"}) {
        xkText decoded;
        xk_Text_AssignUtf8(&decoded, bytes.c_str());
        // The old content shows that encoding replaces the string and does not append to it.
        std::string encoded = "stale";
        xk_Text_ToUtf8(decoded, &encoded);
        EXPECT_EQ(encoded, bytes);
    }
    // Zero-terminated input never reads past its terminator.
    xkText text;
    xk_Text_AssignUtf8(&text, "x\xe2\x82");
    // The two leftover bytes of the cut sequence give one 0 character, not two.
    EXPECT_EQ(text, xkText(u"x\0", 2));

    const uint8_t euro[] = {0xE2, 0x82, 0xAC};
    const uint8_t* cursor = euro;
    EXPECT_EQ(xk_Utf8_Decode(&cursor, euro + 3), 0x20ACu);
    EXPECT_EQ(cursor, euro + 3);
    const uint8_t bad[] = {0xC3, 0x28, 0};
    cursor = bad;
    // Without an end pointer the decoder still steps over both bytes of the bad pair, leaving the
    // cursor on the terminating 0.
    EXPECT_EQ(xk_Utf8_Decode(&cursor), 0u);
    EXPECT_EQ(cursor, bad + 2);
}

TEST(Text, EditAndCase)
{
    xkText text = u"hello, world";
    xkText tail = u"!";
    // The source comes first and the target second, so text grows and tail is unchanged.
    EXPECT_EQ(xk_Text_Append(&tail, &text), &text);
    EXPECT_EQ(text, u"hello, world!");
    // The end is exclusive: positions 5 to 11 hold ", world", and the exclamation mark at 12
    // stays.
    xk_Text_Erase(&text, 5, 12);
    EXPECT_EQ(text, u"hello!");
    // The end of 100 is clamped to the length of 6, so only "o!" goes.
    xk_Text_Erase(&text, 4, 100);
    EXPECT_EQ(text, u"hell");
    // The brace is the character right after z, so it checks the upper edge of the folded range.
    text = u"abz\u00e9{";
    xk_Text_ToUpper(&text);
    EXPECT_EQ(text, u"ABZ\u00e9{");
    std::string bytes = "ab\xe9z";
    xk_String_ToUpper(&bytes);
    EXPECT_EQ(bytes, "AB\xe9Z");
}

TEST(Text, ReplaceAllInsertsOncePerOriginalOccurrence)
{
    xkText text = u"%0 meets %0";
    const xkText name = u"[%0]";
    // The replacement contains the pattern itself. Searching has to go on behind the inserted
    // text, or the first occurrence would be replaced forever.
    xk_Text_ReplaceAll(&text, "%0", &name);
    EXPECT_EQ(text, u"[%0] meets [%0]");
    const xkText latin = u"\u00e9";
    text = u"caf\u00e9";
    xk_Text_ReplaceAll(&text, "\xe9", &latin);  // the pattern widens unsigned too
    EXPECT_EQ(text, u"caf\u00e9");
    xk_Text_ReplaceAll(&text, "", &name);
    EXPECT_EQ(text, u"caf\u00e9");
}

TEST(Text, FindAndCompare)
{
    const xkText line = u"game.exe -Window -french -window";
    const xkText lower = u"-window";
    EXPECT_EQ(xk_Text_FindNth(&line, &lower, 2, 1), 25);  // the first occurrence, whatever the count
    // Ignoring case, "-Window" at 9 comes before the exact match at 25.
    EXPECT_EQ(xk_Text_FindNth(&line, &lower, 1, 0), 9);
    EXPECT_EQ(xk_Text_FindNth(&line, &lower, 1, 2), 9);  // only exactly 1 means case-sensitive
    EXPECT_EQ(xk_Text_FindNth(&line, &lower, 0, 1), -1);
    EXPECT_EQ(xk_Text_FindNthAscii(&line, "-FRENCH", 1, 0), 17);
    EXPECT_EQ(xk_Text_FindNthAscii(&line, "-german", 1, 0), -1);
    EXPECT_EQ(xk_Text_FindNoCase(&line, &lower), 9);
    const xkText empty;
    EXPECT_EQ(xk_Text_FindNoCase(&line, &empty), 0);

    struct Case {
        const char16_t* a;
        const char16_t* b;
        int caseSensitive;
        int expected;
    };
    // The first row folds to ABC against ABD, hence -1. With case kept, a (0x61) sorts after A
    // (0x41), and U+00E9 sorts after z because order follows code units, not an alphabet.
    const Case cases[] = {
        {u"abc", u"ABD", 0, -1}, {u"ab", u"abc", 1, -1}, {u"abc", u"ABC", 0, 0}, {u"abc", u"ABC", 1, 1},
        {u"b", u"a", 1, 1},      {u"\u00e9", u"z", 1, 1}, {u"", u"", 1, 0},
    };
    for (const Case& c : cases) {
        const xkText a = c.a, b = c.b;
        EXPECT_EQ(xk_Text_Compare(&a, &b, c.caseSensitive), c.expected);
    }
}

TEST(Text, PoolRecordsAreReused)
{
    // The length forces separate character storage, so deletion has more to release than the
    // record itself.
    xkText* first = xk_Text_NewFromAscii("a text longer than the small-string buffer");
    xk_Text_Delete(first);
    xkText* second = xk_Text_New();
    // The freed record is the next one handed out. Only the address of first is compared; its old
    // content is gone.
    EXPECT_EQ(second, first);
    EXPECT_TRUE(second->empty());
    xk_Text_Delete(second);
    xk_Text_Delete(nullptr);
}

TEST(TextIter, WalkPeekSkipAndMatch)
{
    const xkText text = u"<tag attr>";
    XK::TextIter* iter = nullptr;
    xk_TextIter_Create(&text, &iter);
    ASSERT_NE(iter, nullptr);
    EXPECT_EQ(xk_TextIter_Next(iter), u'<');
    // Matching does not move the iterator, so this check and the two below all start at position
    // 1.
    EXPECT_TRUE(xk_TextIter_MatchAscii(iter, "tag"));
    EXPECT_FALSE(xk_TextIter_MatchAscii(iter, "tag attr>!"));  // runs past the end
    EXPECT_FALSE(xk_TextIter_MatchAscii(iter, "t\xe1"));
    const xkText attr = u"attr", longer = u"attr>>";
    // Four characters on from position 1 is position 5, the a of attr. Skip only looks; the
    // Advance below does the moving.
    EXPECT_EQ(xk_TextIter_Skip(iter, 4, &text), u'a');
    xk_TextIter_Advance(iter, 4, &text);
    EXPECT_TRUE(xk_TextIter_MatchText(iter, &attr, &text));
    // Five characters remain from position 5, one fewer than this pattern needs.
    EXPECT_FALSE(xk_TextIter_MatchText(iter, &longer, &text));
    EXPECT_EQ(xk_TextIter_Index(iter, &text), 5u);
    EXPECT_EQ(xk_TextIter_Skip(iter, 5, &text), 0);  // that position is the end
    xk_TextIter_Advance(iter, 100, &text);
    EXPECT_EQ(xk_TextIter_Index(iter, &text), text.size());
    EXPECT_EQ(xk_TextIter_Peek(iter, &text), 0);
    EXPECT_EQ(xk_TextIter_Index(iter, &text), text.size());
    xk_TextIter_Advance(iter, 3, &text);  // on from the end: stays
    EXPECT_EQ(xk_TextIter_Index(iter, &text), text.size());
    xk_TextIter_SetIndex(iter, &text, 0);
    xk_TextIter_Advance(iter, -1, &text);  // back from the first character: stays
    EXPECT_EQ(xk_TextIter_Peek(iter, &text), u'<');
    EXPECT_EQ(xk_TextIter_At(&text, text.size()), 0);
    EXPECT_EQ(xk_TextIter_At(&text, 1), u't');
    xk_TextIter_Free(&iter);
    EXPECT_EQ(iter, nullptr);
}

TEST(TextIter, StaticIteratorFirstThenPooled)
{
    const xkText text = u"ab";
    XK::TextIter* first = nullptr;
    XK::TextIter* second = nullptr;
    xk_TextIter_Create(&text, &first);
    xk_TextIter_Create(&text, &second);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    // Both iterators are live on one text, and moving the second must not move the first.
    EXPECT_EQ(xk_TextIter_Next(second), u'a');
    EXPECT_EQ(xk_TextIter_Next(first), u'a');
    xk_TextIter_Free(&first);
    XK::TextIter* again = nullptr;
    xk_TextIter_Create(&text, &again);
    // A new iterator starts at the first character, even though the one just freed had already
    // moved on.
    EXPECT_EQ(xk_TextIter_Next(again), u'a');
    xk_TextIter_Free(&again);
    xk_TextIter_Free(&second);
}

} // namespace
