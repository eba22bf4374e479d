/*
 * Declares a text lookup and a byte-to-wide conversion over UTF-16 strings.
 */
#pragma once
#include <string>
using xkText = std::u16string;
#include <cstddef>
xkText* xk_Script_LookupText(const xkText& key);
/* The text must be zero-terminated and not null. */
xkText xk_Script_WidenText(const char* text);
