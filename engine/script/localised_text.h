// The localised text behind the stream's PushLocalisedText.
#pragma once

#include "engine/foundation/core/text.h"

// The current text table's text for the key (the table keeps it), or null when
// no text table is loaded.
xkText* xk_Lua_LookupLocalisedText(const xkText& key);
