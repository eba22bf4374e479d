#include "game/script/localised_text.h"

#include "engine/foundation/data/text_table.h"

const xkText* GetLocalisedText(const char* textId)
{
  // The table's own text (valid as long as the table): a copy here would be the caller's to
  // delete, and no caller does.
  XK::TextTable* table = xk_TextTable_Current();
  return table ? xk_TextTable_LookupAscii(table, textId) : nullptr;
}
