// The "widestr" script type: a userdata that refers to an engine wide text and
// behaves like a string for concatenation, comparison, length and conversion.
// Every root host registers it and makes the global "T" an alias of its
// constructor "widestr". Values are made afresh on every push (no cache); the
// collector frees the holder and the text it owns.
#pragma once

#include "engine/foundation/core/text.h"

#include <cstddef>

struct lua_State;

namespace XK {

class CLuaStack;

// What a widestr value refers to: text is the text in use; owned is the text the
// holder owns (equal to text) or null when the text belongs to someone else (a
// localised text table).
struct WideStrHolder {
    xkText* text;
    xkText* owned;
};

}  // namespace XK

// Script type name of the widestr metatable.
inline constexpr const char* kWideStrTypeName = "widestr";

// Registers the type and the global constructor "widestr" in the state.
void xk_Lua_RegisterWideStr(lua_State* L);

// Holders from the engine allocator; null when memory runs out. A holder that
// refers to a text does not free it.
XK::WideStrHolder* xk_WideStr_NewCopy(const char16_t* chars, std::size_t count);
XK::WideStrHolder* xk_WideStr_NewRef(xkText* text);
// Frees the holder and its owned text; null is ignored.
void xk_WideStr_Delete(XK::WideStrHolder* holder);

// Pushes a new widestr value that takes over the holder (nil for null).
void xk_Lua_PushWideStr(XK::CLuaStack& stream, XK::WideStrHolder* holder);
// Pops the bottom value: nil gives null; otherwise as xk_Lua_CheckWideStr.
void xk_Lua_PopWideStr(XK::CLuaStack& stream, XK::WideStrHolder*& out);
// Pops the bottom value: a userdata gives its holder (raising "Invalid object
// reference passed to C++" when it holds none); any other value gives null.
void xk_Lua_CheckWideStr(XK::CLuaStack& stream, XK::WideStrHolder*& out);

// Reads the holder of the widestr value at a Lua index without changing the
// stack: false when the value is not a widestr; *out may then be null when the
// value holds no holder.
bool xk_Lua_PeekWideStr(lua_State* L, int index, XK::WideStrHolder** out);
