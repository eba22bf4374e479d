/*
 * Keeps texts by key for one language at a time, and answers a lookup with a text whether the key
 * is found or not. File names are registered first and read when the language changes: a binary
 * file is tried for each name, then a spreadsheet. Both loaders pass their keys through the same
 * platform filter. Functions without a table argument work on the table constructed last, as long
 * as it has not been destroyed.
 */
#include "engine/foundation/data/text_table.h"

#include "engine/foundation/bits/bit_pack.h"
#include "engine/foundation/data/xml_spreadsheet.h"
#include "engine/foundation/files/file_io.h"
#include "engine/foundation/files/path.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

XK::TextTable* g_current = nullptr;
const char16_t kInvalidKey[] = u"Undefined string *** invalid pointer ***";
const char16_t* const kOtherPlatforms[] = {u"PS2_", u"XBox_", u"X360_", u"PS3_", u"IPAD_"};

bool StartsWith(const xkText& text, const char16_t* prefix) {
  const size_t n = std::char_traits<char16_t>::length(prefix);
  return text.size() >= n && text.compare(0, n, prefix) == 0;
}

// Strips this platform's prefix; false for a key of another platform.
bool KeepKey(xkText* key) {
  if (StartsWith(*key, u"PC_")) {
    key->erase(0, 3);
    return true;
  }
  for (const char16_t* other : kOtherPlatforms) {
    if (StartsWith(*key, other)) return false;
  }
  return true;
}

xkText Widen(const char* ascii) {
  xkText out;
  xk_Text_AssignAscii(&out, ascii);
  return out;
}

// The text of `key` in whichever map holds it, or null.
xkText* Find(XK::TextTable* table, const xkText& key) {
  // The first map that holds the key wins. The result points into that map and is valid until the
  // entry is cleared.
  for (auto& map : table->maps) {
    auto hit = map.find(key);
    if (hit != map.end()) return &hit->second;
  }
  return nullptr;
}

// The length test comes first, since size() - 4 would wrap around for a shorter name.
bool HasXmlExtension(const std::string& name) {
  const std::string upper = xk_StrUpperCopy(name);
  return upper.size() >= 4 && upper.compare(upper.size() - 4, 4, ".XML") == 0;
}

// Callers have checked that the bytes are there.
uint32_t Read16(const uint8_t* p) {
  XK::MemReader reader{p, p + 2};
  return xk_Mem_ReadU16(&reader);
}

uint32_t Read32(const uint8_t* p) {
  XK::MemReader reader{p, p + 4};
  return static_cast<uint32_t>(xk_Mem_ReadInt(&reader));
}

xkText Utf16(const uint8_t* p, size_t count) {
  xkText out(count, u'\0');
  for (size_t i = 0; i < count; ++i) out[i] = static_cast<char16_t>(Read16(p + 2 * i));
  return out;
}

} // namespace

void xk_TextTable_Construct(XK::TextTable* table) {
  *table = XK::TextTable{};
  g_current = table;
}

void xk_TextTable_Destroy(XK::TextTable* table) {
  xk_TextTable_Clear(table);
  table->names.clear();
  table->missing.clear();
  if (g_current == table) g_current = nullptr;
}

XK::TextTable* xk_TextTable_Current() { return g_current; }

// The file names and the texts made for missing keys stay. Language 0 makes the next SetLanguage
// with another number load again.
void xk_TextTable_Clear(XK::TextTable* table) {
  for (auto& map : table->maps) map.clear();
  table->language = 0;
}

// Lists the name without reading it; that happens when the language next changes. False covers a
// new name as well as a missing table or a null name.
bool xk_TextTable_AddFile(const char* baseName) {
  if (!g_current || !baseName) return false;
  const std::string upper = xk_StrUpperCopy(baseName);
  if (std::find(g_current->names.begin(), g_current->names.end(), upper) != g_current->names.end()) return true;
  g_current->names.push_back(upper);
  return false;
}

void xk_Text_SetLanguage(int language) {
  if (g_current) xk_TextTable_SetLanguage(g_current, language);
}

void xk_TextTable_SetLanguage(XK::TextTable* table, int language) {
  if (table->language == language) return;
  // The order matters: clearing sets language to 0, so the new value is stored afterwards, and the
  // loaders then read it from the table.
  xk_TextTable_Clear(table);
  table->language = language;
  for (const std::string& name : table->names) {
    if (!xk_TextTable_LoadBsf(table, name.c_str())) xk_TextTable_LoadXml(table, name.c_str());
  }
}

bool xk_TextTable_LoadBsfMemory(XK::TextTable* table, const uint8_t* b, size_t n) {
  if (n <= 16 || std::memcmp(b, "XKBT", 4) != 0 || Read16(b + 4) != 1 || Read16(b + 6) != 2) return false;
  size_t at = Read32(b + 8);
  while (at < n) {
    if (b[at] != 0) {
      ++at;
      continue;
    }
    if (at + 4 > n) break;
    const size_t keyLength = b[at + 1];
    const size_t textLength = Read16(b + at + 2);
    const size_t end = at + 4 + 2 * (keyLength + textLength);
    if (end > n) break; // an entry running past the data ends the parse
    xkText key = Utf16(b + at + 4, keyLength);
    // Moved on before the platform check, as a dropped key would otherwise be read again without
    // end.
    at = end;
    if (!KeepKey(&key)) continue;
    xkText* text = Find(table, key);
    // Creates the key even if its text is empty, while a repeat with an empty text leaves the
    // earlier one in place.
    if (!text) text = &table->maps[table->currentMap][key];
    if (textLength > 0) *text = Utf16(b + end - 2 * textLength, textLength);
  }
  return true;
}

bool xk_TextTable_LoadBsf(XK::TextTable* table, const char* baseName) {
  if (!table || !baseName) return false;
  std::string base = baseName;
  if (HasXmlExtension(base)) base.resize(base.size() - 4);
  // The first file that can be read decides, even if its content is refused; language 1 steps in
  // when the file for the current language cannot be read. Language 4 gives the suffix _004.bsf.
  for (int language : {table->language, 1}) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "_%03d.bsf", language);
    int length = 0;
    uint8_t* bytes = xk_File_LoadWhole((base + suffix).c_str(), &length);
    if (!bytes) continue;
    const bool ok = xk_TextTable_LoadBsfMemory(table, bytes, static_cast<size_t>(length));
    xk_File_FreeWhole(bytes);
    return ok;
  }
  return false;
}

// Columns count from 1. Languages 5 and 6 cross over to columns 6 and 5, and an unlisted one such
// as 12 falls to column 3.
int xk_TextTable_LanguageColumn(int language) {
  switch (language) {
  case 4: return 4;
  case 5: return 6;
  case 6: return 5;
  case 7: return 7;
  case 9: return 8;
  case 10: return 9;
  case 11: return 10;
  case 17: return 11;
  default: return 3;
  }
}

bool xk_TextTable_LoadXml(XK::TextTable* table, const char* baseName) {
  if (!table || !baseName) return false;
  std::string name = xk_StrUpperCopy(baseName);
  if (!HasXmlExtension(name)) name += ".XML";
  const int column = xk_TextTable_LanguageColumn(table->language);
  XK::XMLSSWorkbook workbook;
  if (xk_XMLSS_Load(&workbook, name.c_str()) != 0) return false;
  xk_XMLSS_SeekCell(&workbook, 1, 1);
  xk_XMLSS_NextRow(&workbook, 0);
  const xkText* cell = nullptr;
  while (xk_XMLSS_CurrentCell(&workbook, &cell)) {
    xkText key = *cell;
    xk_Text_ToUpper(&key);
    if (!key.empty() && KeepKey(&key)) {
      int keyColumn = 0, row = 0;
      xk_XMLSS_CellPosition(&workbook, &keyColumn, &row);
      const xkText* text = nullptr;
      xk_XMLSS_SeekCell(&workbook, column, row);
      xk_XMLSS_CurrentCell(&workbook, &text);
      table->maps[table->currentMap][key] = text ? *text : xkText();
    }
    if (!xk_XMLSS_NextRow(&workbook, 0)) break;
    // Reading the text moved the cursor to the language column, so it goes back to the key column.
    xk_XMLSS_SeekCell(&workbook, 1, 0);
  }
  return true;
}

const xkText* xk_TextTable_Lookup(XK::TextTable* table, const xkText* key) {
  static const xkText kInvalid = kInvalidKey;
  if (!key) return &kInvalid;
  if (xkText* text = Find(table, *key)) return text;
  // The bracketed text is built once and kept in the table, so earlier results stay valid when
  // other keys are missed. A key loaded later still wins, because the maps are searched first.
  auto [slot, added] = table->missing.try_emplace(*key);
  if (added) slot->second = u"[" + *key + u"]";
  return &slot->second;
}

const xkText* xk_TextTable_LookupAscii(XK::TextTable* table, const char* key) {
  if (!key) return xk_TextTable_Lookup(table, nullptr);
  const xkText wide = Widen(key);
  return xk_TextTable_Lookup(table, &wide);
}

bool xk_TextTable_HasKey(XK::TextTable* table, const char* key) {
  if (!table || !key) return false;
  xkText wide = Widen(key);
  xk_Text_ToUpper(&wide);
  return Find(table, wide) != nullptr;
}

// The caller gets a copy, which outlives a language change and has to be released with
// xk_Text_Delete.
xkText* xk_Text_Lookup(const char* key) {
  if (!g_current) return nullptr;
  return xk_Text_NewCopy(xk_TextTable_LookupAscii(g_current, key));
}
