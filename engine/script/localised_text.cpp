/*
 * Resolves each key against whichever text table is current at the call, caching nothing.
 */
#include "engine/script/localised_text.h"

#include "engine/foundation/data/text_table.h"

const xkText* xk_Lua_LookupLocalisedText(const xkText& key)
{
    XK::TextTable* table = xk_TextTable_Current();
    return table ? xk_TextTable_Lookup(table, &key) : nullptr;
}
