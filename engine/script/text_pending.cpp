/*
 * Finds no text for any key, and widens bytes to code units one for one.
 */
#include "engine/script/text_pending.h"
xkText* xk_Script_LookupText(const xkText&) { return nullptr; }
xkText xk_Script_WidenText(const char* text)
{
    xkText out;
    // Without the cast a signed char would be sign-extended: byte 0xE9 would become 0xFFE9.
    for (; *text; ++text) out.push_back(static_cast<unsigned char>(*text));
    return out;
}
