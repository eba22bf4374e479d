#include "engine/script/localised_text.h"

// No localised text table exists in the engine yet, so every key is missing.
xkText* xk_Lua_LookupLocalisedText(const xkText&)
{
    return nullptr;
}
