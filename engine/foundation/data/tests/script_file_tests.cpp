/*
 * Checks the script reader and writer through their public functions. One test runs a table of
 * cases, each a piece of text and a function that reads it through a fresh reader; the order of
 * calls matters there, because reads and searches share one cursor. Separate tests cover
 * enciphered text, a file written and read back, and randomly damaged text, where the calls simply
 * have to return.
 */
#include "engine/foundation/data/script_file.h"

#include "engine/foundation/data/rc4.h"
#include "engine/foundation/files/file_io.h"
#include "engine/foundation/files/text_key.h"

#include "testsupport/temp_dir.h"

#include "engine/foundation/core/error.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace {

using ReaderPtr = std::unique_ptr<XK::ScriptFile, void (*)(XK::ScriptFile*)>;

ReaderPtr Reader(const std::string& text, uint32_t flags = 0) {
  return ReaderPtr(xk_Script_CreateFromMemory(text.data(), static_cast<int>(text.size()), flags), xk_Script_Close);
}

struct Case {
  const char* name;
  std::string text;
  std::function<void(XK::ScriptFile*)> check;
};

// Turns a null result into a marker text, since a std::string must not be built from a null
// pointer and the checks compare strings.
std::string Read(XK::ScriptFile* r) {
  const char* v = xk_Script_ReadLine(r);
  return v ? v : "<null>";
}

const Case kCases[] = {
  {"commented header is no section", "[A]\n// [B]\n[C]\n",
   [](XK::ScriptFile* r) {
     EXPECT_EQ(xk_Script_CountSections(r), 2);
     EXPECT_TRUE(xk_Script_FindSection(r, "a", false));
     EXPECT_TRUE(xk_Script_FindSection(r, "C", false));
     EXPECT_FALSE(xk_Script_FindSection(r, "B", false));
     char name[16];
     // The name walk below has to start at the top, wherever the searches above left the cursor.
     xk_Script_Rewind(r);
     ASSERT_TRUE(xk_Script_ReadSectionName(name, sizeof name, r));
     EXPECT_STREQ(name, "[A]");
     ASSERT_TRUE(xk_Script_ReadSectionName(name, sizeof name, r));
     EXPECT_STREQ(name, "[C]");
     EXPECT_FALSE(xk_Script_ReadSectionName(name, sizeof name, r));
   }},
  {"section search is case blind and lands on the value", "[UNITS]\n  // note\n  42\n",
   [](XK::ScriptFile* r) {
     ASSERT_TRUE(xk_Script_FindSection(r, "units", false));
     int v = 0;
     EXPECT_TRUE(xk_Script_ReadInt(r, &v));
     EXPECT_EQ(v, 42);
   }},
  {"numeric and string fields", "12, 7 // comment\nRed Army , x\n1\t2\n",
   [](XK::ScriptFile* r) {
     int a = 0, b = 0;
     EXPECT_TRUE(xk_Script_ReadInt2(r, &a, &b));
     // 12 * 100 + 7 = 1207 checks both values at once; swapped values would give 712.
     EXPECT_EQ(a * 100 + b, 1207);
     char s[32];
     EXPECT_TRUE(xk_Script_ReadString(r, s, sizeof s));
     // The comma ends the field, but the blank before it stays. The rest of that line is dropped,
     // as the next read already gives 1.
     EXPECT_STREQ(s, "Red Army ");
     EXPECT_EQ(Read(r), "1");
     EXPECT_EQ(Read(r), "2");
     EXPECT_EQ(Read(r), "<null>");
   }},
  {"a non-number fails and keeps the output", "abc\n1, x\n",
   [](XK::ScriptFile* r) {
     int a = 5, b = 6;
     EXPECT_FALSE(xk_Script_ReadInt(r, &a));
     EXPECT_EQ(a, 5);
     EXPECT_FALSE(xk_Script_ReadInt2(r, &a, &b));
     // 5 * 10 + 6 = 56 shows both presets untouched: a failed pair read must not store half a
     // result.
     EXPECT_EQ(a * 10 + b, 56);
   }},
  {"tag search stops at a section and at a bracket in a value", "[S]\nv [x]\n<T>\n1\n[U]\n<W>\n",
   [](XK::ScriptFile* r) {
     ASSERT_TRUE(xk_Script_FindSection(r, "S", false));
     // The bracket in the value "v [x]" already ends the search, although the tag stands before
     // the next real header.
     EXPECT_FALSE(xk_Script_FindTag(r, "T"));
     ASSERT_TRUE(xk_Script_FindSection(r, "S", false));
     EXPECT_FALSE(xk_Script_FindTag(r, "W"));
   }},
  {"blocks are stepped over", "[S]\n{ a { b } { c <X> } }\n<T>\n3\n",
   [](XK::ScriptFile* r) {
     ASSERT_TRUE(xk_Script_FindSection(r, "S", false));
     // The tag X lies two braces deep, and a block is passed over as a whole together with its
     // nested blocks.
     EXPECT_FALSE(xk_Script_FindTag(r, "X"));
     ASSERT_TRUE(xk_Script_FindSection(r, "S", false));
     ASSERT_TRUE(xk_Script_NextTag(r));
     char tag[8];
     ASSERT_TRUE(xk_Script_ReadTagName(tag, sizeof tag, r));
     EXPECT_STREQ(tag, "<T>");
     EXPECT_EQ(xk_Script_ReadIntOr(r), 3);
   }},
  {"unbalanced braces give an error", "[S]\n{ a { b }\n<T>\n",
   [](XK::ScriptFile* r) {
     ASSERT_TRUE(xk_Script_FindSection(r, "S", false));
     // Two braces open and one closes, so the block has no end and the tag behind it stays out of
     // reach.
     EXPECT_FALSE(xk_Script_NextTag(r));
     EXPECT_FALSE(xk_Script_FindTag(r, "T"));
   }},
  {"colour, floats and matrix", "255, 128, 0, 64\n1.5 2 -3\n1 0 0\n0 1 0\n0 0 1\n4 5 6\n256,0,0,0\n",
   [](XK::ScriptFile* r) {
     uint32_t colour = 0;
     EXPECT_TRUE(xk_Script_ReadColour(r, &colour));
     // The fourth value goes into the top byte and the first three follow in order: 64 is 0x40,
     // 255 is 0xFF, 128 is 0x80 and 0 is 0x00.
     EXPECT_EQ(colour, 0x40FF8000u);
     float v[3];
     EXPECT_TRUE(xk_Script_ReadVector(r, v));
     EXPECT_FLOAT_EQ(v[0] + v[1] + v[2], 0.5f);
     float m[12];
     EXPECT_TRUE(xk_Script_ReadMatrix(r, m));
     EXPECT_FLOAT_EQ(m[11], 6.0f);
     EXPECT_FALSE(xk_Script_ReadColour(r, &colour)) << "components above 255 are refused";
   }},
  {"tag line: IntOr sentinel, PeekEnd puts back", "<TAG>\n<TAG>\n9\n",
   [](XK::ScriptFile* r) {
     // Two tag lines are needed: this read uses up the first and ReadBool the second, while
     // PeekEnd stays put, so the final read gets 9.
     EXPECT_EQ(xk_Script_ReadIntOr(r), kScriptIntOrMissing);
     EXPECT_EQ(xk_Script_PeekEnd(r), nullptr);
     EXPECT_EQ(r->text[r->cursor], '<');
     bool b = true;
     EXPECT_FALSE(xk_Script_ReadBool(r, &b));
     EXPECT_EQ(xk_Script_ReadIntOr(r), 9);
   }},
  {"booleans", "TRUE\nfalse\n2\nmaybe\n",
   [](XK::ScriptFile* r) {
     bool b = false;
     EXPECT_TRUE(xk_Script_ReadBool(r, &b) && b);
     EXPECT_TRUE(xk_Script_ReadBool(r, &b) && !b);
     EXPECT_TRUE(xk_Script_ReadBool(r, &b) && b);
     EXPECT_FALSE(xk_Script_ReadBool(r, &b));
   }},
  {"value length limit", std::string(1022, 'v') + "\n" + std::string(1023, 'w') + "\n",
   [](XK::ScriptFile* r) {
     EXPECT_EQ(Read(r).size(), 1022u);
     // The refused line of 1023 characters must leave the cursor where it was, so the position is
     // kept for comparison.
     const int before = xk_Script_Tell(r);
     EXPECT_EQ(xk_Script_ReadLine(r), nullptr);
     EXPECT_EQ(xk_LastError(), 14);
     EXPECT_EQ(xk_Script_Tell(r), before);
   }},
  {"strings are bounded and terminated", "a long string value\n",
   [](XK::ScriptFile* r) {
     char small[5];
     std::memset(small, 'z', sizeof small);
     EXPECT_TRUE(xk_Script_ReadString(r, small, sizeof small));
     EXPECT_STREQ(small, "a lo");
   }},
  {"size 0 copies the whole field", "a long string value, second\n",
   [](XK::ScriptFile* r) {
     char whole[64];
     // Size 0 sets no limit, so the buffer has to be big enough by itself: 19 characters and the
     // terminator go into 64 bytes.
     EXPECT_TRUE(xk_Script_ReadString(r, whole, 0));
     EXPECT_STREQ(whole, "a long string value");
   }},
  {"truncated file: header and tag without closing bracket", "[SEC",
   [](XK::ScriptFile* r) {
     EXPECT_EQ(xk_Script_CountSections(r), 0);
     EXPECT_FALSE(xk_Script_FindSection(r, "SEC", false));
     EXPECT_FALSE(xk_Script_NextTag(r));
     EXPECT_EQ(Read(r), "[SEC");
   }},
  {"markup brackets are no headers", "@C(3)[X]@@ text\n[Y]\n",
   [](XK::ScriptFile* r) { EXPECT_EQ(xk_Script_CountSections(r), 2); }},
};

// A failed ASSERT inside a check ends that function and not the loop, so the next row still runs;
// the trace puts the row's name into the message.
TEST(ScriptFile, Cases) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ReaderPtr r = Reader(c.text);
    ASSERT_NE(r, nullptr);
    c.check(r.get());
  }
}

TEST(ScriptFile, EncipheredTextReadsLikePlainText) {
  const std::string plain = "[A]\n// [B]\n<T>\n12, 7\n";
  const uint8_t key[] = {'k', 'e', 'y', '1'};
  // The text key is shared state outside the reader: it is set before the reader is made and
  // cleared at the end, so that other tests do not see it.
  xk_WAD_SetTextKey(key, sizeof key);
  std::string enciphered = plain;
  xk_RC4_Apply(key, sizeof key, reinterpret_cast<uint8_t*>(enciphered.data()), enciphered.size());
  // The published RC4 test vector: key "Key", text "Plaintext".
  const uint8_t vectorKey[] = {'K', 'e', 'y'};
  // Checked on its own, because enciphering and deciphering with the same function would agree
  // even if the cipher were wrong.
  uint8_t text[] = {'P', 'l', 'a', 'i', 'n', 't', 'e', 'x', 't'};
  xk_RC4_Apply(vectorKey, 3, text, sizeof text);
  const uint8_t expected[] = {0xBB, 0xF3, 0x16, 0xE8, 0xD9, 0x40, 0xAF, 0x0A, 0xD3};
  EXPECT_EQ(std::memcmp(text, expected, sizeof text), 0);
  ReaderPtr r = Reader(enciphered, XK::kFileFlagEnciphered);
  ASSERT_TRUE(xk_Script_FindSection(r.get(), "A", false));
  EXPECT_FALSE(xk_Script_FindSection(r.get(), "B", false));
  ASSERT_TRUE(xk_Script_FindSection(r.get(), "A", false));
  ASSERT_TRUE(xk_Script_FindTag(r.get(), "T"));
  int a = 0, b = 0;
  EXPECT_TRUE(xk_Script_ReadInt2(r.get(), &a, &b));
  EXPECT_EQ(a * 100 + b, 1207);
  xk_WAD_SetTextKey(nullptr, 0);
}

TEST(ScriptFile, WrittenFileReadsBackAndOpenFallsBackToTxt) {
  XK::Test::TempDir dir;
  const std::string base = dir.Path().string() + "/SETTINGS";
  XK::FileHandle* w = xk_Script_CreateForWrite((base + ".TXT").c_str());
  ASSERT_NE(w, nullptr);
  xk_Script_WriteSection(w, "DISPLAY");
  xk_Script_WriteInt(w, -3);
  xk_Script_WriteUnsigned(w, 4000000000u);
  xk_Script_CloseWrite(w);

  ReaderPtr r(xk_Script_Open(base.c_str()), xk_Script_Close);
  ASSERT_NE(r, nullptr);
  ASSERT_TRUE(xk_Script_FindSection(r.get(), "DISPLAY", false));
  int i = 0;
  unsigned u = 0;
  EXPECT_TRUE(xk_Script_ReadInt(r.get(), &i));
  EXPECT_TRUE(xk_Script_ReadUnsigned(r.get(), &u));
  EXPECT_EQ(i, -3);
  EXPECT_EQ(u, 4000000000u);

  dir.Write("empty.txt", "");
  EXPECT_EQ(xk_Script_Open((dir.Path().string() + "/EMPTY").c_str()), nullptr);
  EXPECT_EQ(xk_Script_Open(""), nullptr);
}

// Seeded random mutations of valid files: every operation stays inside the text.
TEST(ScriptFile, SurvivesMutatedInput) {
  const std::string seed = "[MAP]\n<NAME>\nWorld, big\n{ nested { x } }\n<SIZE>\n10 20\n[B] // c\n1.5 2 3\n@C(1)x\n";
  uint32_t state = 12345;
  auto next = [&state] { return state = state * 1664525u + 1013904223u; };
  for (int round = 0; round < 2000; ++round) {
    std::string text = seed;
    const int edits = 1 + static_cast<int>(next() % 6);
    for (int e = 0; e < edits; ++e) {
      const size_t at = next() % text.size();
      switch (next() % 3) {
      // The literal has 15 characters, so index 15 picks its terminator and puts a zero byte into
      // the text.
      case 0: text[at] = "[]{}<>/\n\t ,@)x0"[next() % 16]; break;
      case 1: text.erase(at, 1 + next() % 4); break;
      default: text.resize(at + 1); break;
      }
      // An erase can take the last character, and the next edit takes a remainder by the size,
      // which must not be zero.
      if (text.empty()) text = "x";
    }
    ReaderPtr r = Reader(text);
    char name[64];
    while (xk_Script_ReadSectionName(name, sizeof name, r.get())) {
      while (xk_Script_ReadTagName(name, sizeof name, r.get())) {
        float v[3];
        xk_Script_ReadVector(r.get(), v);
        xk_Script_ReadString(r.get(), name, sizeof name);
      }
      if (!xk_Script_ReadLine(r.get())) break;
    }
    xk_Script_FindSection(r.get(), "MAP", false);
    xk_Script_FindTag(r.get(), "SIZE");
    xk_Script_CountSections(r.get());
  }
}

} // namespace
