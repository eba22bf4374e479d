#pragma once
// Localised text tables: text keys mapped to the chosen language's texts.
//
// The program registers the base names of its text files and chooses a language; the table
// then loads each name from its binary file (base + "_" + three-digit language + ".bsf",
// falling back to language 1) or, when there is none, from the XML spreadsheet base + ".XML"
// that holds every language in columns. Keys for this platform lose their "PC_" prefix; keys
// for other platforms are dropped.
//
// Lookups return texts owned by the table: a stored text stays valid until the table is
// cleared, and the bracketed form "[" + key + "]" of a missing key stays valid as long as the
// table, whatever is looked up later.
//
// Threads: built and read on the main thread.

#include "engine/foundation/core/text.h"

#include <map>
#include <string>
#include <vector>

namespace XK {

struct TextTable {
  std::map<xkText, xkText> maps[3]; // searched in order
  int currentMap = 0;
  std::vector<std::string> names;   // registered base names, upper-cased
  int language = 0;
  std::map<xkText, xkText> missing; // bracketed keys of missed lookups
};

} // namespace XK

void xk_TextTable_Construct(XK::TextTable* table); // becomes the current table
void xk_TextTable_Destroy(XK::TextTable* table);
XK::TextTable* xk_TextTable_Current();
void xk_TextTable_Clear(XK::TextTable* table);
bool xk_TextTable_AddFile(const char* baseName);       // on the current table; true when already there
void xk_Text_SetLanguage(int language);                 // on the current table
void xk_TextTable_SetLanguage(XK::TextTable* table, int language);
bool xk_TextTable_LoadBsf(XK::TextTable* table, const char* baseName);
bool xk_TextTable_LoadBsfMemory(XK::TextTable* table, const uint8_t* bytes, size_t length);
bool xk_TextTable_LoadXml(XK::TextTable* table, const char* baseName);
const xkText* xk_TextTable_Lookup(XK::TextTable* table, const xkText* key);
const xkText* xk_TextTable_LookupAscii(XK::TextTable* table, const char* key);
bool xk_TextTable_HasKey(XK::TextTable* table, const char* key);
// A new text holding the current table's text for key; the caller deletes it.
xkText* xk_Text_Lookup(const char* key);
// The spreadsheet column (1-based) that holds a language.
int xk_TextTable_LanguageColumn(int language);
