// The localised text behind the stream's PushLocalisedText.
#pragma once

#include "engine/foundation/core/text.h"

// The current text table's text for the key (a key the table lacks gives the
// table's bracketed form of it), or null when no text table is current. The
// table keeps the text only until it is cleared or changes language.
const xkText* xk_Lua_LookupLocalisedText(const xkText& key);
