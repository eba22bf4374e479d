/*
 * Exercises the file layer through handles on real temporary files, and the path, string and UTF-8
 * helpers on literals. The fixture closes the log and starts the file layer before each file test,
 * so a test begins with the whole handle table free. Files are written with one spelling and
 * mostly opened with another, so opening also goes through the lookup that ignores case.
 */
#include "engine/foundation/core/memory.h"
#include "engine/foundation/files/file_io.h"
#include "engine/foundation/files/path.h"
#include "engine/foundation/log/log.h"

#include "testsupport/temp_dir.h"

#include "engine/foundation/core/error.h"
#include "engine/foundation/core/utf8.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

class FileIO : public ::testing::Test {
protected:
  // Every handle free: the log may hold one from a line written at static initialisation,
  // and start-up leaves an open handle alone.
  void SetUp() override {
    xk_Log_Close();
    xk_FileIO_Init();
  }
  std::string Full(const char* relative) const { return dir.Path().string() + "/" + relative; }
  XK::Test::TempDir dir;
};

TEST_F(FileIO, TracksPositionsAsTheEngineExpects) {
  dir.Write("hundred.bin", std::string(100, 'h'));
  XK::FileHandle* h = xk_File_Open(Full("HUNDRED.BIN").c_str(), "rt");
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->length, 100);
  const auto& f = xk_FileIO_Functions();
  EXPECT_EQ(f.Fseek(h, -4, SEEK_END), 0);
  EXPECT_EQ(f.Ftell(h), 96);
  char buffer[8];
  // Fread counts items, not bytes: two items of 2 bytes return 2 and move the position by 4, from
  // 96 to the end at 100.
  EXPECT_EQ(f.Fread(buffer, 2, 2, h), 2u);
  EXPECT_EQ(f.Ftell(h), 100);
  // A short read at the exact end is no error.
  EXPECT_EQ(xk_File_Read(buffer, 4, h), 0);
  EXPECT_EQ(xk_File_CheckReadError(4, 1, h), 0);
  xk_fclose(h);

  XK::FileHandle* w = xk_File_Open(Full("out.bin").c_str(), "wT");
  ASSERT_NE(w, nullptr);
  f.Fwrite("abc", 1, 3, w);
  EXPECT_EQ(f.Ftell(w), 0) << "fwrite leaves the position to the engine writers";
  EXPECT_EQ(xk_File_WriteU32(0x01020304u, w), 4);
  EXPECT_EQ(xk_File_WriteString("hi", w), 3);
  // Only the engine writers count: 4 bytes for the number and 3 for "hi" with its zero give 7,
  // although the file holds 10 bytes.
  EXPECT_EQ(f.Ftell(w), 7);
  xk_fclose(w);
  // The explicit length 10 is needed because the expected text holds a zero byte. The number is
  // stored low byte first.
  EXPECT_EQ(dir.Read("out.bin"), std::string("abc\x04\x03\x02\x01hi\0", 10));
}

TEST_F(FileIO, LoadWholeAndErrors) {
  dir.Write("empty.txt", "");
  dir.Write("ten.txt", "0123456789");
  int length = -1;
  // An empty file counts as a failure: no block, and error 20.
  EXPECT_EQ(xk_File_LoadWhole(Full("EMPTY.TXT").c_str(), &length), nullptr);
  EXPECT_EQ(xk_LastError(), 20);
  uint8_t* block = xk_File_LoadWhole(Full("Ten.Txt").c_str(), &length);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(length, 10);
  // The block has a terminating zero after its data that the reported length leaves out, so text
  // can be parsed in place.
  EXPECT_EQ(block[10], 0);
  EXPECT_EQ(std::memcmp(block, "0123456789", 10), 0);
  xk_File_FreeWhole(block);
  EXPECT_EQ(xk_File_LoadWhole(Full("missing.txt").c_str(), &length), nullptr);
  EXPECT_EQ(xk_File_Exists(Full("TEN.TXT").c_str()), 1);
  EXPECT_EQ(xk_File_Exists(nullptr), 0);
}

TEST_F(FileIO, OpenWithExtensionReplacesOnlyTheLastComponentsExtension) {
  dir.Write("maps/world.txt", "w");
  dir.Write("v1.2/name.txt", "n");
  std::string base = dir.Path().string();
  for (char& c : base) c = c == '/' ? '\\' : c;
  XK::FileHandle* a = xk_File_OpenWithExtension((base + "\\MAPS\\WORLD.OLD").c_str(), "TXT", "rb");
  // The dot in V1.2 belongs to a folder, so NAME has no extension and .TXT is appended. The call
  // above gives the extension without a dot and must work alike.
  XK::FileHandle* b = xk_File_OpenWithExtension((base + "\\V1.2\\NAME").c_str(), ".TXT", "rb");
  EXPECT_NE(a, nullptr);
  EXPECT_NE(b, nullptr);
  xk_fclose(a);
  xk_fclose(b);
}

TEST_F(FileIO, The33rdOpenFails) {
  dir.Write("f.bin", "x");
  std::vector<XK::FileHandle*> open;
  // All handles are on the same file, so what runs out is handles, not files. Closing them must
  // make opening possible again.
  for (int i = 0; i < XK::kFileHandleCount; ++i) {
    open.push_back(xk_File_Open(Full("f.bin").c_str(), "rb"));
    ASSERT_NE(open.back(), nullptr);
  }
  EXPECT_EQ(xk_File_Open(Full("f.bin").c_str(), "rb"), nullptr);
  for (XK::FileHandle* h : open) xk_fclose(h);
  XK::FileHandle* again = xk_File_Open(Full("f.bin").c_str(), "rb");
  EXPECT_NE(again, nullptr);
  xk_fclose(again);
}

TEST(Path, SplitsAndDecodes) {
  EXPECT_STREQ(xk_Path_GetDirectory("C:\\DATA\\MAPS\\WORLD.TXT"), "\\DATA\\MAPS\\");
  EXPECT_STREQ(xk_Path_GetDrive("C:\\DATA\\MAPS\\WORLD.TXT"), "C:");
  EXPECT_STREQ(xk_Path_GetName("DATA\\V1.2\\NAME"), "NAME");
  EXPECT_STREQ(xk_Path_GetExtension("DATA\\V1.2\\NAME"), "");
  EXPECT_STREQ(xk_Path_GetNameWithExtension("A\\B.C.TXT"), "B.C.TXT");
  EXPECT_STREQ(xk_Path_GetExtension("A\\B.C.TXT"), ".TXT");
  std::string p = "DATA";
  xk_Path_AddSeparator(p);
  EXPECT_EQ(p, "DATA\\");

  const uint8_t euro[] = {0xE2, 0x82, 0xAC, 0};
  const uint8_t* c = euro;
  // The low bits 2, 2 and 0x2C of the three bytes join as 0x2000 + 0x80 + 0x2C = 0x20AC.
  EXPECT_EQ(xk_Utf8_Decode(&c), 0x20ACu);
  EXPECT_EQ(c, euro + 3);
  const uint8_t bad[] = {0xC3, 0x28, 0};
  c = bad;
  EXPECT_EQ(xk_Utf8_Decode(&c), 0u);
  // 0x28 cannot continue a sequence begun by 0xC3. The result is 0 and both bytes are passed over,
  // so a decoding loop still advances.
  EXPECT_EQ(c, bad + 2);
  EXPECT_STREQ(xk_StrFindNoCase("data_core.wad", "CORE"), "core.wad");

  char* copy = xk_StrDupUpper("Maps\\World.txt");
  EXPECT_STREQ(copy, "MAPS\\WORLD.TXT");
  EXPECT_STREQ(xk_StrFindChar(copy, '\\'), "\\WORLD.TXT");
  xk_Mem_Free(copy);
  EXPECT_EQ(xk_StrDup(nullptr), nullptr);
  char narrow[8];
  xk_WideToAscii(narrow, u"A\u00e9\u20acZ");
  EXPECT_STREQ(narrow, "A\xe9 Z");  // above 255 becomes a space
}

} // namespace
