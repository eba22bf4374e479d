#include "game/script/localised_text.h"

#include "engine/foundation/data/text_table.h"

const xkText* GetLocalisedText(const char* textId)
{
  // The table's own text (valid as long as the table): a copy here would be the caller's to
  // delete, and no caller does.
  XK::TextTable* table = xk_TextTable_Current();
  return table ? xk_TextTable_LookupAscii(table, textId) : nullptr;
}

std::string InTheRunningLanguage(const std::string& key, const std::string& fallback)
{
  XK::TextTable* table = xk_TextTable_Current();
  const xkText* text = table && xk_TextTable_HasKey(table, key.c_str()) ? GetLocalisedText(key.c_str()) : nullptr;
  if (!text)
    return fallback;
  // The game's names are 8-bit texts, as the menus read them.
  std::string bytes;
  xk_Text_ToString(text, &bytes);
  return bytes;
}
