/*
 * Loads the string table from hand-built binary data and from a spreadsheet, and checks the
 * spreadsheet cursor by itself. Small builders make the input bytes and the XML; the tests then
 * look keys up, switch languages and step through cells. Other tests feed in damaged or awkward
 * documents, where what counts is that loading returns and brings in no outside text. A table
 * becomes the current one through its construct call, so tables used as scratch skip that call.
 */
#include "engine/foundation/data/text_table.h"
#include "engine/foundation/data/xml_spreadsheet.h"

#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

namespace {

// Lays the data out as the loader expects it: a 16-byte header whose field at byte 8 holds 16, the
// offset of the first entry, then per entry a zero byte, the key length in one byte, the text
// length in two, and both strings in UTF-16. The key BYE with the text Bye takes 4 + 2 * (3 + 3) =
// 16 bytes.
std::string Bsf(const std::vector<std::pair<std::u16string, std::u16string>>& entries) {
  std::string b = "XKBT";
  // The explicit length keeps the zero bytes, at which a plain C string would end.
  b += std::string("\x01\x00\x02\x00\x10\x00\x00\x00\x00\x00\x00\x00", 12);
  auto put16 = [&b](uint32_t v) {
    b += static_cast<char>(v & 0xFF);
    b += static_cast<char>(v >> 8);
  };
  for (const auto& [key, text] : entries) {
    b += '\0';
    b += static_cast<char>(key.size());
    put16(static_cast<uint32_t>(text.size()));
    for (char16_t c : key) put16(c);
    for (char16_t c : text) put16(c);
  }
  return b;
}

// The heading fills row 1, so the caller's rows start at row 2, and the texts start in column 3.
std::string Sheet(const std::string& rows) {
  return "<?xml version=\"1.0\"?>\n<Workbook xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">"
         "<Worksheet ss:Name=\"Text\"><Table ss:ExpandedColumnCount=\"6\">"
         "<Row><Cell><Data>KEY</Data></Cell><Cell><Data>NOTE</Data></Cell><Cell><Data>ENGLISH</Data></Cell></Row>" +
         rows + "</Table></Worksheet></Workbook>";
}

std::string Text(const xkText* t) {
  std::string s;
  xk_Text_ToString(t, &s);
  return s;
}

TEST(TextTable, BinaryEntriesPrefixesAndRepeats) {
  XK::TextTable table;
  xk_TextTable_Construct(&table);
  const std::string bsf = Bsf({{u"PC_TITLE", u"Tolmaran"}, {u"X360_TITLE", u"console"}, {u"pc_TITLE", u"kept"},
                               {u"GREETING", u"Hello"}, {u"GREETING", u""}, {u"BYE", u"Bye"}, {u"BYE", u"Farewell"}});
  ASSERT_TRUE(xk_TextTable_LoadBsfMemory(&table, reinterpret_cast<const uint8_t*>(bsf.data()), bsf.size()));
  EXPECT_EQ(Text(xk_TextTable_LookupAscii(&table, "TITLE")), "Tolmaran");
  // The prefix match is case-sensitive, so this key keeps its lower-case prefix, while PC_TITLE
  // was stored as TITLE.
  EXPECT_EQ(Text(xk_TextTable_LookupAscii(&table, "pc_TITLE")), "kept");
  EXPECT_EQ(Text(xk_TextTable_LookupAscii(&table, "GREETING")), "Hello") << "an empty repeat keeps the text";
  EXPECT_EQ(Text(xk_TextTable_LookupAscii(&table, "BYE")), "Farewell");
  EXPECT_TRUE(xk_TextTable_HasKey(&table, "bye"));
  // HasKey turns its argument into upper case but the lookup does not, so the same word is found
  // above and missed here.
  EXPECT_EQ(Text(xk_TextTable_LookupAscii(&table, "bye")), "[bye]");

  const xkText* first = xk_TextTable_LookupAscii(&table, "MISSING");
  const xkText* second = xk_TextTable_LookupAscii(&table, "OTHER");
  EXPECT_EQ(Text(first), "[MISSING]") << "a later miss leaves earlier results alone";
  EXPECT_EQ(Text(second), "[OTHER]");
  EXPECT_EQ(Text(xk_TextTable_Lookup(&table, nullptr)), "Undefined string *** invalid pointer ***");

  // This lookup goes through the current table and hands back a copy that the caller has to
  // delete.
  xkText* copy = xk_Text_Lookup("TITLE");
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(Text(copy), "Tolmaran");
  xk_Text_Delete(copy);

  // Truncated and damaged files never read past their data.
  for (size_t cut = 0; cut < bsf.size(); ++cut) {
    XK::TextTable scratch;
    xk_TextTable_LoadBsfMemory(&scratch, reinterpret_cast<const uint8_t*>(bsf.data()), cut);
  }
  xk_TextTable_Destroy(&table);
  EXPECT_EQ(xk_TextTable_Current(), nullptr);
}

TEST(TextTable, LanguagesFromBinaryFilesAndTheSpreadsheet) {
  XK::Test::TempDir dir;
  const auto previous = std::filesystem::current_path();
  // The table's file names are relative, so the test moves into its own directory and back again
  // at the end.
  std::filesystem::current_path(dir.Path());
  dir.Write("Text/Menu_001.bsf", Bsf({{u"PLAY", u"Play (fallback)"}}));
  dir.Write("Text/Menu_004.bsf", Bsf({{u"PLAY", u"Jouer"}}));
  dir.Write("Text/Strings.xml",
            Sheet("<Row><Cell><Data>pc_title</Data></Cell><Cell><Data>n</Data></Cell><Cell><Data>Title</Data></Cell>"
                  "<Cell><Data>Titre</Data></Cell><Cell><Data>Titulo</Data></Cell><Cell><Data>Tit</Data><Data>el</Data></Cell></Row>"
                  "<Row><Cell><Data>PS3_TITLE</Data></Cell><Cell ss:Index=\"3\"><Data>console</Data></Cell></Row>"
                  "<Row><Cell><Data>ONLY_ENGLISH</Data></Cell><Cell ss:Index=\"3\"><Data>English only</Data></Cell></Row>"));
  XK::TextTable table;
  xk_TextTable_Construct(&table);
  // False means newly added, true means already listed; names are compared in upper case.
  EXPECT_FALSE(xk_TextTable_AddFile("Text\\Menu"));
  EXPECT_TRUE(xk_TextTable_AddFile("TEXT\\MENU"));
  EXPECT_FALSE(xk_TextTable_AddFile("Text\\Strings"));

  xk_Text_SetLanguage(4);
  EXPECT_EQ(Text(xk_TextTable_LookupAscii(&table, "PLAY")), "Jouer");
  // No binary file exists for Strings, so the sheet is read: language 4 takes column 4, and
  // language 5 below takes column 6.
  EXPECT_EQ(Text(xk_TextTable_LookupAscii(&table, "TITLE")), "Titre");
  // The row ends at column 3, so the key is stored with an empty text and the lookup gives no
  // bracketed name.
  EXPECT_EQ(Text(xk_TextTable_LookupAscii(&table, "ONLY_ENGLISH")), "");
  EXPECT_FALSE(xk_TextTable_HasKey(&table, "PS3_TITLE"));

  xk_Text_SetLanguage(5);
  EXPECT_EQ(Text(xk_TextTable_LookupAscii(&table, "PLAY")), "Play (fallback)") << "no _005 file: _001";
  EXPECT_EQ(Text(xk_TextTable_LookupAscii(&table, "TITLE")), "Titel") << "split character data joins up";
  xk_Text_SetLanguage(3);
  EXPECT_EQ(Text(xk_TextTable_LookupAscii(&table, "ONLY_ENGLISH")), "English only");
  xk_TextTable_Destroy(&table);
  std::filesystem::current_path(previous);
}

TEST(XMLSpreadsheet, CursorAndIndexedCells) {
  XK::XMLSSWorkbook book;
  const std::string xml = Sheet("<Row><Cell><Data>a</Data></Cell> <Cell ss:Index=\"4\"><Data>d</Data></Cell></Row>"
                                "<Row><Cell ss:Index=\"99999999\"><Data>far</Data></Cell></Row>");
  ASSERT_EQ(xk_XMLSS_LoadMemory(&book, xml.data(), xml.size()), 0);
  // The vectors count from 0 and the cursor from 1. Index 4 on the second cell puts empty cells at
  // 2 and 3, which makes four.
  EXPECT_EQ(book.worksheets.at(0).rows.at(1).cells.size(), 4u);
  EXPECT_EQ(book.worksheets.at(0).rows.at(2).cells.size(), static_cast<size_t>(XK::kXMLSSMaxColumns));
  EXPECT_TRUE(xk_XMLSS_SeekCell(&book, 4, 2));
  const xkText* cell = nullptr;
  ASSERT_TRUE(xk_XMLSS_CurrentCell(&book, &cell));
  EXPECT_EQ(Text(cell), "d");
  EXPECT_TRUE(xk_XMLSS_SeekCell(&book, 2, 2));
  ASSERT_TRUE(xk_XMLSS_CurrentCell(&book, &cell));
  EXPECT_EQ(Text(cell), "");
  EXPECT_FALSE(xk_XMLSS_SeekCell(&book, 5, 2));
  // Lands on row 1; of the three rows that leaves two more for the calls with 0, and the next one
  // fails.
  EXPECT_TRUE(xk_XMLSS_NextRow(&book, 1));
  int column = 0, row = 0;
  xk_XMLSS_CellPosition(&book, &column, &row);
  EXPECT_EQ(row, 1);
  EXPECT_TRUE(xk_XMLSS_NextRow(&book, 0));
  EXPECT_TRUE(xk_XMLSS_NextRow(&book, 0));
  EXPECT_FALSE(xk_XMLSS_NextRow(&book, 0));
  EXPECT_FALSE(xk_XMLSS_NextRow(&book, 1)) << "past the last row nothing moves";
  EXPECT_FALSE(xk_XMLSS_SeekCell(&book, 0, 0));

  XK::XMLSSWorkbook broken;
  EXPECT_NE(xk_XMLSS_LoadMemory(&broken, "<?xml version=\"1.0\"?><Workbook><Row>", 36), 0);
  EXPECT_NE(xk_XMLSS_Load(&broken, "no-such-file.xml"), 0);
}

TEST(XMLSpreadsheet, ExternalEntitiesAreNeverRead) {
  XK::Test::TempDir dir;
  dir.Write("secret.txt", "SECRET");
  const std::string xml = "<?xml version=\"1.0\"?><!DOCTYPE Workbook [<!ENTITY x SYSTEM \"file://" +
                          dir.Path().string() + "/secret.txt\">]>"
                          "<Workbook><Worksheet><Table><Row><Cell><Data>&x;</Data></Cell></Row></Table></Worksheet></Workbook>";
  XK::XMLSSWorkbook book;
  // The result is ignored, because refusing the document and loading it without the entity's
  // content both pass.
  xk_XMLSS_LoadMemory(&book, xml.data(), xml.size());
  for (const auto& sheet : book.worksheets) {
    for (const auto& row : sheet.rows) {
      for (const auto& cell : row.cells) EXPECT_EQ(Text(&cell).find("SECRET"), std::string::npos);
    }
  }
}

TEST(TextTable, LoadersSurviveMutatedInput) {
  const std::string sheet = Sheet("<Row><Cell><Data>K</Data></Cell><Cell ss:Index=\"3\"><Data>v</Data></Cell></Row>");
  const std::string bsf = Bsf({{u"A", u"x"}, {u"PC_B", u"yy"}});
  std::mt19937 rng(3);
  for (int round = 0; round < 1500; ++round) {
    std::string s = sheet;
    std::string b = bsf;
    for (int k = 0; k < 3; ++k) {
      s[rng() % s.size()] = "<>/\"=0123456789x"[rng() % 16];
      b[rng() % b.size()] = static_cast<char>(rng());
    }
    XK::XMLSSWorkbook book;
    xk_XMLSS_LoadMemory(&book, s.data(), s.size() - rng() % 20);
    const xkText* cell = nullptr;
    // An empty body is enough, since NextRow moves the cursor and turns false behind the last row.
    while (xk_XMLSS_CurrentCell(&book, &cell) && xk_XMLSS_NextRow(&book, 0)) {
    }
    XK::TextTable table;
    xk_TextTable_LoadBsfMemory(&table, reinterpret_cast<const uint8_t*>(b.data()), b.size());
  }
}

} // namespace
