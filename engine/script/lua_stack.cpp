/*
 * Treats the part of a Lua stack from m_bottom upward as a parameter stream: plain pushes append
 * at the top and typed pops read at m_bottom, so values come out in the order they went in. Peeks
 * count positions from 0, while type tests count from 1 at the bottom or from -1 at the top. Typed
 * pops and global reads share templates built on the peeks, which hold the conversion rules. A
 * call takes the whole stream as arguments and leaves its results there. A mismatch in a pop
 * raises a Lua error and does not return.
 */
#include "engine/script/lua_stack.h"

#include "engine/foundation/core/memory.h"

#include "engine/script/localised_text.h"
#include "engine/script/lua_registry.h"
#include "engine/script/lua_report.h"
#include "engine/script/lua_runtime.h"
#include "engine/script/wide_string.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace XK {

namespace {

constexpr const char* kMismatch = " parameter mismatch or too few parameters [expected %s]";
constexpr const char* kMissingText = "** MISSING ** - ";

// Truncates toward zero into 64 bits; NaN gives 0 and out-of-range values clamp,
// so the low bits a narrower read keeps are always defined.
std::int64_t TruncateNumber(lua_Number number)
{
    // NaN compares false with both bounds below and would otherwise reach the cast, which is
    // undefined for it.
    if (std::isnan(number))
        return 0;
    // The bound lies a little under 2^63 (about 9.223e18), so whatever passes both tests fits the
    // cast. A number such as 1e19 clamps to INT64_MAX, whose low 32 bits read as -1 in a signed
    // 32-bit integer.
    if (number >= 9.2e18)
        return INT64_MAX;
    if (number <= -9.2e18)
        return INT64_MIN;
    // Narrower readers keep only the low bits of this result: 300.7 becomes 300 here and 44 when
    // read as an unsigned byte.
    return static_cast<std::int64_t>(number);
}

// The caller owns the copy, which comes from the engine allocator. The size is taken from Lua
// rather than from a terminator, so zeros inside the string are kept; null means the allocation
// failed.
char* CopyCString(const char* text, std::size_t size)
{
    char* copy = static_cast<char*>(xk_Mem_Alloc(size + 1, 0));
    if (copy) {
        std::memcpy(copy, text, size);
        copy[size] = 0;
    }
    return copy;
}

}  // namespace

// With m_bottom at 3 and a Lua top of 5 the stream holds three values, so 1 to 3 and -1 to -3 are
// valid. Zero never is, and a negative index cannot reach the values below m_bottom.
bool CLuaStack::IsValidIndex(int index) const
{
    const int size = lua_gettop(Lua()) - m_bottom + 1;
    return (index > 0 && index <= size) || (index < 0 && -index <= size);
}

// lua_isnumber also accepts strings that convert to a number, so "12" counts as a number in the
// tests, peeks and pops built on it.
bool CLuaStack::IsNumberAt(int index)
{
    return IsValidIndex(index) && lua_isnumber(Lua(), At(index));
}


template <class T>
bool CLuaStack::PeekIntegerAt(int position, T* out)
{
    // Position 0 is the value at m_bottom, which is index 1 for the validity check, hence the
    // added one. On failure the output is left as it was.
    if (!out || !IsNumberAt(position + 1))
        return false;
    *out = static_cast<T>(TruncateNumber(lua_tonumber(Lua(), At(position + 1))));
    return true;
}

template <class T>
IStack& CLuaStack::PopInteger(T& out, const char* typeName)
{
    // The bottom index is always acceptable, so an empty stream simply has no
    // number there. Only a zero can be a value that is not a number.
    const lua_Number number = lua_tonumber(Lua(), m_bottom);
    // The string "0" also gives zero but passes, because lua_isnumber accepts it. A nil or "abc"
    // ends in Error, which does not return, so the lines below run only with a real number.
    if (number == 0 && !lua_isnumber(Lua(), m_bottom))
        CLuaStack::Error(kMismatch, typeName);
    out = static_cast<T>(TruncateNumber(number));
    PopBottom();
    return *this;
}

template <class T>
IStack& CLuaStack::PopWith(bool (CLuaStack::*peek)(int, T*), T& out, const char* typeName)
{
    // The peek at position 0 decides what is acceptable and converts it; this template only turns
    // a refusal into an error and then drops the value.
    if (!(this->*peek)(0, &out))
        Error(kMismatch, typeName);
    if (Size() > 0)
        PopBottom();
    return *this;
}

template <class T>
bool CLuaStack::GetGlobalWith(bool (CLuaStack::*peek)(int, T*), const char* name, T* out)
{
    if (!name || !out)
        return false;
    PushGlobalValue(name);
    // The global now lies on top of the stream, and Size() - 1 is its position: with two values
    // there before, the size is 3 and the position 2. The pop that follows restores the stream
    // whether or not the peek succeeded.
    const bool ok = (this->*peek)(Size() - 1, out);
    lua_pop(Lua(), 1);
    return ok;
}

void CLuaStack::PushGlobalValue(const char* name)
{
    xk_Lua_PushThreadGlobals(Lua());
    // lua_getfield honours __index, so a name missing from a child host's own table is looked up
    // in its parent's.
    lua_getfield(Lua(), -1, name);
    lua_remove(Lua(), -2);
}

void CLuaStack::StoreTopInGlobal(const char* name)
{
    xk_Lua_PushThreadGlobals(Lua());
    // The globals table has to lie below the value for lua_setfield, which then consumes the
    // value. The write goes to the thread's own table, so a child host setting a name leaves its
    // parent's value alone.
    lua_insert(Lua(), -2);
    lua_setfield(Lua(), -2, name);
    lua_pop(Lua(), 1);
}

// ---- pushes returning the stream

IStack& CLuaStack::PushPointer(void* value)
{
    // A null pointer is pushed as a null light userdata, not as nil; IsPointer answers false for
    // it.
    lua_pushlightuserdata(Lua(), value);
    return *this;
}

IStack& CLuaStack::PushBool(const bool& value)
{
    lua_pushboolean(Lua(), value ? 1 : 0);
    return *this;
}

IStack& CLuaStack::PushText(const xkText& value)
{
    xk_Lua_PushWideStr(*this, xk_WideStr_NewCopy(value.data(), value.size()));
    return *this;
}

IStack& CLuaStack::PushString(const xkText& value)
{
    return PushText(value);
}

IStack& CLuaStack::PushWideChars(const char16_t* value)
{
    // A null text is passed on with a count of 0, whereas PushCString turns null into nil.
    const std::size_t count = value ? std::char_traits<char16_t>::length(value) : 0;
    xk_Lua_PushWideStr(*this, xk_WideStr_NewCopy(value, count));
    return *this;
}

IStack& CLuaStack::PushCString(const char* value)
{
    // Null still pushes one value, so the number and order of parameters in the stream do not
    // shift.
    if (value)
        lua_pushstring(Lua(), value);
    else
        lua_pushnil(Lua());
    return *this;
}

// lua_Number is a double in a stock Lua 5.1, so integers of up to 32 bits, signed or not, are
// stored exactly.
IStack& CLuaStack::PushU8(const std::uint8_t& value) { lua_pushnumber(Lua(), value); return *this; }
IStack& CLuaStack::PushS8(const std::int8_t& value) { lua_pushnumber(Lua(), value); return *this; }
IStack& CLuaStack::PushU16(const std::uint16_t& value) { lua_pushnumber(Lua(), value); return *this; }
IStack& CLuaStack::PushS16(const std::int16_t& value) { lua_pushnumber(Lua(), value); return *this; }
IStack& CLuaStack::PushU32(const std::uint32_t& value) { lua_pushnumber(Lua(), value); return *this; }
IStack& CLuaStack::PushS32(const std::int32_t& value) { lua_pushnumber(Lua(), value); return *this; }
IStack& CLuaStack::PushDouble(const double& value) { lua_pushnumber(Lua(), value); return *this; }
IStack& CLuaStack::PushScalar(const float& value) { lua_pushnumber(Lua(), value); return *this; }

// ---- checked pops

IStack& CLuaStack::PopPointer(void*& out) { return PopWith(&CLuaStack::PeekPointer, out, "xkText&"); }

// Copies the characters into the caller's object, whereas PopStringObject hands out the holder's
// own text, which the caller shares with the script value.
IStack& CLuaStack::PopText(xkText& out)
{
    xkText* text = nullptr;
    PopStringObject(text);
    if (text)
        out = *text;
    return *this;
}

IStack& CLuaStack::PopStringObject(xkText*& out)
{
    WideStrHolder* holder = nullptr;
    if (!xk_Lua_PeekWideStr(Lua(), m_bottom, &holder))
        Error(kMismatch, "xkText&");
    xk_Lua_CheckWideStr(*this, holder);
    out = holder->text;
    return *this;
}

IStack& CLuaStack::PopWideChars(const char16_t*& out)
{
    xkText* text = nullptr;
    PopStringObject(text);
    out = text->c_str();
    return *this;
}

// A failed allocation ends in the same mismatch error, because PeekCStringCopy reports it as
// false.
IStack& CLuaStack::PopCStringCopy(char*& out) { return PopWith(&CLuaStack::PeekCStringCopy, out, "xkText*"); }
IStack& CLuaStack::PopCString(const char*& out) { return PopWith(&CLuaStack::PeekCString, out, "xkText&"); }
IStack& CLuaStack::PopBool(bool& out) { return PopWith(&CLuaStack::PeekBool, out, "xkBool"); }
IStack& CLuaStack::PopU8(std::uint8_t& out) { return PopInteger(out, "xkU8"); }
IStack& CLuaStack::PopS8(std::int8_t& out) { return PopInteger(out, "xkS8"); }
IStack& CLuaStack::PopU16(std::uint16_t& out) { return PopInteger(out, "xkU16"); }
IStack& CLuaStack::PopS16(std::int16_t& out) { return PopInteger(out, "xkS16"); }
IStack& CLuaStack::PopU32(std::uint32_t& out) { return PopInteger(out, "xkU32"); }
IStack& CLuaStack::PopS32(std::int32_t& out) { return PopInteger(out, "xkS32"); }
IStack& CLuaStack::PopDouble(double& out) { return PopWith(&CLuaStack::PeekDouble, out, "xkDouble"); }
IStack& CLuaStack::PopScalar(float& out) { return PopWith(&CLuaStack::PeekScalar, out, "xkScalar"); }

// ---- global reads and peeks

bool CLuaStack::GetGlobalBool(const char* name, bool* out)
{
    if (!name || !out)
        return false;
    PushGlobalValue(name);
    // Only a real boolean counts here. A global holding 1 is refused, although PeekBool would
    // accept the same value, so this read does not go through GetGlobalWith.
    const bool ok = lua_isboolean(Lua(), -1);
    if (ok)
        *out = lua_toboolean(Lua(), -1) != 0;
    lua_pop(Lua(), 1);
    return ok;
}

bool CLuaStack::PeekBool(int position, bool* out)
{
    if (!out || !IsValidIndex(position + 1))
        return false;
    if (lua_isboolean(Lua(), At(position + 1))) {
        *out = lua_toboolean(Lua(), At(position + 1)) != 0;
        return true;
    }
    // Numbers are accepted after booleans and are cut to a 32-bit integer before the test against
    // zero: 2 gives true, but 0.5 truncates to 0 and gives false. Other values, nil included,
    // return false and leave the output unchanged.
    if (!lua_isnumber(Lua(), At(position + 1)))
        return false;
    *out = static_cast<std::int32_t>(TruncateNumber(lua_tonumber(Lua(), At(position + 1)))) != 0;
    return true;
}

bool CLuaStack::GetGlobalFloat(const char* name, float* out) { return GetGlobalWith(&CLuaStack::PeekFloat, name, out); }
bool CLuaStack::PeekFloat(int position, float* out) { return PeekScalar(position, out); }

bool CLuaStack::GetGlobalDouble(const char* name, double* out) { return GetGlobalWith(&CLuaStack::PeekDouble, name, out); }

bool CLuaStack::PeekDouble(int position, double* out)
{
    float single = 0.0f;
    if (!out || !PeekScalar(position, &single))
        return false;
    *out = single;
    return true;
}

bool CLuaStack::GetGlobalScalar(const char* name, float* out) { return GetGlobalWith(&CLuaStack::PeekScalar, name, out); }

// PeekFloat, PeekSingle and PeekDouble all end up here, so they share its rules: numeric strings
// are converted, and the result has float precision, so 16777217 reads as 16777216.
bool CLuaStack::PeekScalar(int position, float* out)
{
    if (!out || !IsNumberAt(position + 1))
        return false;
    *out = static_cast<float>(lua_tonumber(Lua(), At(position + 1)));
    return true;
}

bool CLuaStack::GetGlobalSingle(const char* name, float* out) { return GetGlobalWith(&CLuaStack::PeekSingle, name, out); }
bool CLuaStack::PeekSingle(int position, float* out) { return PeekScalar(position, out); }
bool CLuaStack::GetGlobalS32(const char* name, std::int32_t* out) { return GetGlobalWith(&CLuaStack::PeekS32, name, out); }
bool CLuaStack::PeekS32(int position, std::int32_t* out) { return PeekIntegerAt(position, out); }
bool CLuaStack::GetGlobalU32(const char* name, std::uint32_t* out) { return GetGlobalWith(&CLuaStack::PeekU32, name, out); }
bool CLuaStack::PeekU32(int position, std::uint32_t* out) { return PeekIntegerAt(position, out); }
bool CLuaStack::GetGlobalS16(const char* name, std::int16_t* out) { return GetGlobalWith(&CLuaStack::PeekS16, name, out); }
// Out-of-range numbers are not refused but wrap to the width of the type: 40000 read as a signed
// 16-bit integer gives -25536.
bool CLuaStack::PeekS16(int position, std::int16_t* out) { return PeekIntegerAt(position, out); }
bool CLuaStack::GetGlobalU16(const char* name, std::uint16_t* out) { return GetGlobalWith(&CLuaStack::PeekU16, name, out); }
bool CLuaStack::PeekU16(int position, std::uint16_t* out) { return PeekIntegerAt(position, out); }
bool CLuaStack::GetGlobalS8(const char* name, std::int8_t* out) { return GetGlobalWith(&CLuaStack::PeekS8, name, out); }
bool CLuaStack::PeekS8(int position, std::int8_t* out) { return PeekIntegerAt(position, out); }
bool CLuaStack::GetGlobalU8(const char* name, std::uint8_t* out) { return GetGlobalWith(&CLuaStack::PeekU8, name, out); }
bool CLuaStack::PeekU8(int position, std::uint8_t* out) { return PeekIntegerAt(position, out); }
bool CLuaStack::GetGlobalCStringCopy(const char* name, char** out) { return GetGlobalWith(&CLuaStack::PeekCStringCopy, name, out); }
bool CLuaStack::GetGlobalCString(const char* name, const char** out) { return GetGlobalWith(&CLuaStack::PeekCString, name, out); }

// The copy no longer depends on the Lua value, so it may outlive it, and the caller has to free
// it.
bool CLuaStack::PeekCStringCopy(int position, char** out)
{
    if (!out || !IsValidIndex(position + 1) || !lua_isstring(Lua(), At(position + 1)))
        return false;
    std::size_t size = 0;
    // A number passes the check above too, and lua_tolstring then turns that stack slot into a
    // string in place, so later type checks on it see a string.
    const char* text = lua_tolstring(Lua(), At(position + 1), &size);
    *out = CopyCString(text, size);
    return *out != nullptr;
}

// The pointer refers to Lua's own memory and stays good only while the string is still referenced,
// for example from the stack. PeekCStringCopy is the choice for text that must last longer.
bool CLuaStack::PeekCString(int position, const char** out)
{
    if (!out || !IsValidIndex(position + 1) || !lua_isstring(Lua(), At(position + 1)))
        return false;
    *out = lua_tostring(Lua(), At(position + 1));
    return true;
}

template <class T>
bool CLuaStack::GetGlobalWideWith(IStack& (CLuaStack::*pop)(T&), const char* name, T* out)
{
    if (!name || !out)
        return false;
    PushGlobalValue(name);
    // Tested before the pop, since the pop would raise an error on a wrong type while this
    // function is expected to answer false for a missing or different global.
    if (!IsWideString(-1)) {
        lua_pop(Lua(), 1);
        return false;
    }
    // The pop functions read at m_bottom, so the global has to move from the top to there first.
    lua_insert(Lua(), m_bottom);
    (this->*pop)(*out);
    return true;
}

bool CLuaStack::GetGlobalWideChars(const char* name, const char16_t** out)
{
    return GetGlobalWideWith(&CLuaStack::PopWideChars, name, out);
}

bool CLuaStack::PeekWideChars(int position, const char16_t** out)
{
    xkText* text = nullptr;
    if (!out || !PeekStringObject(position, &text))
        return false;
    *out = text->c_str();
    return true;
}

bool CLuaStack::GetGlobalStringObject(const char* name, xkText** out)
{
    return GetGlobalWideWith(&CLuaStack::PopStringObject, name, out);
}

// Answers false for a wrong type or a missing holder, where PopStringObject calls Error. The
// result points at the holder's own text.
bool CLuaStack::PeekStringObject(int position, xkText** out)
{
    WideStrHolder* holder = nullptr;
    if (!out || !IsValidIndex(position + 1) || !xk_Lua_PeekWideStr(Lua(), At(position + 1), &holder) || !holder)
        return false;
    *out = holder->text;
    return true;
}

// Only light userdata is accepted. A full userdata is refused here even though IsPointer answers
// true for it.
bool CLuaStack::PeekPointer(int position, void** out)
{
    if (!out || !IsValidIndex(position + 1) || !lua_islightuserdata(Lua(), At(position + 1)))
        return false;
    *out = lua_touserdata(Lua(), At(position + 1));
    return true;
}

// Unlike GetGlobal, this puts the value at the bottom, so the next pop reads it before what was
// already in the stream. A null name still adds a value, a nil, and returns false.
bool CLuaStack::PushGlobal(const char* name)
{
    if (name)
        PushGlobalValue(name);
    else
        lua_pushnil(Lua());
    lua_insert(Lua(), m_bottom);
    return name != nullptr;
}

bool CLuaStack::PopToGlobal(const char* name)
{
    if (name) {
        // StoreTopInGlobal consumes the top value, so the bottom one is copied up first; the
        // original is dropped below, and that happens for a null name too.
        lua_pushvalue(Lua(), m_bottom);
        StoreTopInGlobal(name);
    }
    if (Size() > 0)
        PopBottom();
    return name != nullptr;
}

// ---- pops that return true

bool CLuaStack::TryPopBool(bool& out) { PopBool(out); return true; }
// As in the rest of this group, true is the only answer: a mismatch raises an error inside the
// wrapped pop, so the result cannot be used to detect a wrong type.
bool CLuaStack::TryPopFloat(float& out) { PopScalar(out); return true; }
bool CLuaStack::TryPopDouble(double& out) { PopDouble(out); return true; }
bool CLuaStack::TryPopScalar(float& out) { PopScalar(out); return true; }
bool CLuaStack::TryPopSingle(float& out) { PopScalar(out); return true; }
bool CLuaStack::TryPopS32(std::int32_t& out) { PopS32(out); return true; }
bool CLuaStack::TryPopU32(std::uint32_t& out) { PopU32(out); return true; }
bool CLuaStack::TryPopS16(std::int16_t& out) { PopS16(out); return true; }
bool CLuaStack::TryPopU16(std::uint16_t& out) { PopU16(out); return true; }
bool CLuaStack::TryPopS8(std::int8_t& out) { PopS8(out); return true; }
bool CLuaStack::TryPopU8(std::uint8_t& out) { PopU8(out); return true; }
bool CLuaStack::TryPopCString(const char*& out) { PopCString(out); return true; }
bool CLuaStack::TryPopCStringPtr(const char*& out) { PopCString(out); return true; }
bool CLuaStack::TryPopWideChars(const char16_t*& out) { PopWideChars(out); return true; }
bool CLuaStack::TryPopStringObject(xkText*& out) { PopStringObject(out); return true; }
bool CLuaStack::TryPopPointer(void*& out) { PopPointer(out); return true; }

// ---- pushes that return true

bool CLuaStack::TryPushBool(const bool& value) { PushBool(value); return true; }
bool CLuaStack::TryPushFloat(const float& value) { PushScalar(value); return true; }
bool CLuaStack::TryPushDouble(const double& value) { PushDouble(value); return true; }
bool CLuaStack::TryPushScalar(const float& value) { PushScalar(value); return true; }
bool CLuaStack::TryPushSingle(const float& value) { PushScalar(value); return true; }
bool CLuaStack::TryPushS32(const std::int32_t& value) { PushS32(value); return true; }
bool CLuaStack::TryPushU32(const std::uint32_t& value) { PushU32(value); return true; }
bool CLuaStack::TryPushS16(const std::int16_t& value) { PushS16(value); return true; }
bool CLuaStack::TryPushU16(const std::uint16_t& value) { PushU16(value); return true; }
bool CLuaStack::TryPushS8(const std::int8_t& value) { PushS8(value); return true; }
bool CLuaStack::TryPushU8(const std::uint8_t& value) { PushU8(value); return true; }
bool CLuaStack::TryPushCString(const char* value) { PushCString(value); return true; }
bool CLuaStack::TryPushWideChars(const char16_t* value) { PushWideChars(value); return true; }
bool CLuaStack::TryPushText(const xkText& value) { PushString(value); return true; }

// Exactly one value is pushed either way; the result only tells whether the text was found. A
// missing key "Quit" leaves "** MISSING ** - Quit" in the stream, so the gap shows up wherever the
// text is displayed.
bool CLuaStack::PushLocalisedText(const xkText& key)
{
    // A copy: the table frees its texts when it is cleared or changes language,
    // while scripts may keep the value.
    const xkText* found = xk_Lua_LookupLocalisedText(key);
    // An empty entry is treated like a missing one.
    if (found && !found->empty()) {
        xk_Lua_PushWideStr(*this, xk_WideStr_NewCopy(found->data(), found->size()));
        return true;
    }
    xkText missing;
    xk_Text_AssignAscii(&missing, kMissingText);
    missing += key;
    PushText(missing);
    return false;
}

bool CLuaStack::PushLocalisedTextByName(const char* key)
{
    // The lookup takes wide keys, so the name is widened first; a null name is looked up as an
    // empty text.
    xkText wide;
    xk_Text_AssignAscii(&wide, key ? key : "");
    return PushLocalisedText(wide);
}

bool CLuaStack::TryPushPointer(void* value) { PushPointer(value); return true; }
bool CLuaStack::PushNil() { lua_pushnil(Lua()); return true; }

// ---- global writes

template <class T>
bool CLuaStack::SetGlobalWith(IStack& (CLuaStack::*push)(const T&), const char* name, const T& value)
{
    // Checked before the push, so a refused call leaves nothing behind in the stream.
    if (!name)
        return false;
    (this->*push)(value);
    StoreTopInGlobal(name);
    return true;
}

bool CLuaStack::SetGlobalBool(const char* name, const bool& value) { return SetGlobalWith(&CLuaStack::PushBool, name, value); }
bool CLuaStack::SetGlobalFloat(const char* name, const float& value) { return SetGlobalWith(&CLuaStack::PushScalar, name, value); }
bool CLuaStack::SetGlobalDouble(const char* name, const double& value) { return SetGlobalWith(&CLuaStack::PushDouble, name, value); }
bool CLuaStack::SetGlobalScalar(const char* name, const float& value) { return SetGlobalWith(&CLuaStack::PushScalar, name, value); }
bool CLuaStack::SetGlobalSingle(const char* name, const float& value) { return SetGlobalWith(&CLuaStack::PushScalar, name, value); }
bool CLuaStack::SetGlobalS32(const char* name, const std::int32_t& value) { return SetGlobalWith(&CLuaStack::PushS32, name, value); }
bool CLuaStack::SetGlobalU32(const char* name, const std::uint32_t& value) { return SetGlobalWith(&CLuaStack::PushU32, name, value); }
bool CLuaStack::SetGlobalS16(const char* name, const std::int16_t& value) { return SetGlobalWith(&CLuaStack::PushS16, name, value); }
bool CLuaStack::SetGlobalU16(const char* name, const std::uint16_t& value) { return SetGlobalWith(&CLuaStack::PushU16, name, value); }
bool CLuaStack::SetGlobalS8(const char* name, const std::int8_t& value) { return SetGlobalWith(&CLuaStack::PushS8, name, value); }
bool CLuaStack::SetGlobalU8(const char* name, const std::uint8_t& value) { return SetGlobalWith(&CLuaStack::PushU8, name, value); }
bool CLuaStack::SetGlobalText(const char* name, const xkText& value) { return SetGlobalWith(&CLuaStack::PushString, name, value); }

bool CLuaStack::SetGlobalCString(const char* name, const char* value)
{
    // A null value is refused rather than stored as the nil PushCString would push, so this call
    // cannot remove a global by accident; ClearGlobal is the way to do that.
    if (!name || !value)
        return false;
    PushCString(value);
    StoreTopInGlobal(name);
    return true;
}

bool CLuaStack::SetGlobalWideChars(const char* name, const char16_t* value)
{
    if (!name || !value)
        return false;
    PushWideChars(value);
    StoreTopInGlobal(name);
    return true;
}

// ---- type tests

bool CLuaStack::IsBool(int index) { return IsValidIndex(index) && lua_isboolean(Lua(), At(index)); }
// The numeric tests share one check and do not look at range, sign or fraction: -1.5 and "12" pass
// IsU8 as well as IsDouble.
bool CLuaStack::IsFloat(int index) { return IsNumberAt(index); }
bool CLuaStack::IsDouble(int index) { return IsNumberAt(index); }
bool CLuaStack::IsScalar(int index) { return IsNumberAt(index); }
bool CLuaStack::IsSingle(int index) { return IsNumberAt(index); }
bool CLuaStack::IsS32(int index) { return IsNumberAt(index); }
bool CLuaStack::IsU32(int index) { return IsNumberAt(index); }
bool CLuaStack::IsS16(int index) { return IsNumberAt(index); }
bool CLuaStack::IsU16(int index) { return IsNumberAt(index); }
bool CLuaStack::IsS8(int index) { return IsNumberAt(index); }
bool CLuaStack::IsU8(int index) { return IsNumberAt(index); }
// True for numbers as well, because lua_isstring accepts whatever converts to a string.
bool CLuaStack::IsString(int index) { return IsValidIndex(index) && lua_isstring(Lua(), At(index)); }
bool CLuaStack::IsWideString(int index) { return IsUserDataOfType(kWideStrTypeName, index); }
bool CLuaStack::IsText(int index) { return IsUserDataOfType(kWideStrTypeName, index); }
bool CLuaStack::IsNil(int index) { return IsValidIndex(index) && lua_isnil(Lua(), At(index)); }
bool CLuaStack::IsTable(int index) { return IsValidIndex(index) && lua_istable(Lua(), At(index)); }

bool CLuaStack::IsUserDataOfType(const char* typeName, int index)
{
    // The index is validated before At translates it, so an index outside the stream answers
    // false.
    return typeName && IsValidIndex(index) && xk_Lua_IsUserDataOfType(Lua(), typeName, At(index));
}

// For a full userdata the address of its memory block is compared. Whatever is not a userdata,
// including nil and an invalid index, counts as the null pointer.
bool CLuaStack::IsPointerEqual(const void* pointer, int index)
{
    if (IsValidIndex(index) && lua_isuserdata(Lua(), At(index)))
        return lua_touserdata(Lua(), At(index)) == pointer;
    return pointer == nullptr;
}

bool CLuaStack::IsPointer(int index)
{
    if (!IsValidIndex(index))
        return false;
    // A light userdata holding null does not count as a pointer, while a full userdata does
    // whatever it contains.
    if (lua_islightuserdata(Lua(), At(index)))
        return lua_touserdata(Lua(), At(index)) != nullptr;
    return lua_type(Lua(), At(index)) == LUA_TUSERDATA;
}

const char* CLuaStack::ToCString(int index)
{
    // Numbers get through and are converted to strings in place on the stack; other types give
    // null.
    if (!IsValidIndex(index) || !lua_isstring(Lua(), At(index)))
        return nullptr;
    return lua_tostring(Lua(), At(index));
}

// ---- tables, calls, globals and references

IStack& CLuaStack::IndexBottomTable(int key)
{
    // Replaces the table with one of its fields, but at the other end: the stream t, a becomes a,
    // t[key]. With the table alone in the stream, the field takes its place, so calls can be
    // chained to walk nested tables.
    lua_pushinteger(Lua(), key);
    lua_gettable(Lua(), m_bottom);
    PopBottom();
    return *this;
}

IStack& CLuaStack::FieldBottomTable(const char* name)
{
    lua_getfield(Lua(), m_bottom, name);
    PopBottom();
    return *this;
}

IStack& CLuaStack::IndexTopTable(int key)
{
    // Reads from the same bottom table as IndexBottomTable but keeps it: t, a becomes t[key], t,
    // a. The next pop takes the field, after which the table is at the bottom again.
    lua_pushinteger(Lua(), key);
    lua_gettable(Lua(), m_bottom);
    lua_insert(Lua(), m_bottom);
    return *this;
}

IStack& CLuaStack::FieldTopTable(const char* name)
{
    lua_getfield(Lua(), m_bottom, name);
    lua_insert(Lua(), m_bottom);
    return *this;
}

std::size_t CLuaStack::TopLength()
{
    if (Size() <= 0)
        return 0;
    switch (lua_type(Lua(), -1)) {
    case LUA_TSTRING:
    case LUA_TNUMBER:
    case LUA_TTABLE:
    case LUA_TUSERDATA:
        // The meaning depends on the type: bytes of a string, the raw length of a table, the block
        // size of a userdata. A number is first converted to a string in place, so 125 gives 3.
        return lua_objlen(Lua(), -1);
    default:
        return 0;
    }
}

bool CLuaStack::PushPath(const char* path)
{
    xk_Lua_PushPath(Lua(), path);
    if (!lua_isnil(Lua(), -1))
        return true;
    // The nil is removed, so on failure the stream is as it was before the call.
    lua_pop(Lua(), 1);
    return false;
}

// Expects the function on top with its arguments below. The stream then holds only the results,
// and their number is returned. Zero can mean a value that is not a function, a failed call, or a
// function that returned nothing; in each case the stream ends up empty.
int CLuaStack::StackCall()
{
    if (!lua_isfunction(Lua(), -1)) {
        Clear();
        return 0;
    }
    // Lua wants the function below its arguments: a, b, f becomes f, a, b, and Size() - 1 then
    // gives the two arguments.
    lua_insert(Lua(), m_bottom);
    if (lua_pcall(Lua(), Size() - 1, LUA_MULTRET, 0) != 0) {
        xk_Lua_ReportError(Lua());
        // Also removes a nil error value, which xk_Lua_ReportError leaves on the stack.
        Clear();
        return 0;
    }
    return Size();
}

IStack& CLuaStack::CallTableFunctionNoArgs(const char* path)
{
    // With no separate name, the last part of the path is the function itself. Values already in
    // the stream are still passed to it as arguments by StackCall.
    CallTableFunction(path, nullptr);
    return *this;
}

int CLuaStack::CallTableFunction(const char* path, const char* name)
{
    if (!PushPath(path))
        return 0;
    if (name) {
        lua_getfield(Lua(), -1, name);
        // Drops the table so that only the function lies above the arguments, as StackCall
        // requires.
        lua_remove(Lua(), -2);
    }
    return StackCall();
}

int CLuaStack::CallGlobalFunction(const char* name)
{
    PushGlobalValue(name);
    return StackCall();
}

int CLuaStack::CallReference(int reference)
{
    lua_rawgeti(Lua(), LUA_REGISTRYINDEX, kLuaRegistryReferences);
    // A number that was never given out yields nil, and 0, the failure result of ReferenceTop,
    // yields the stored counter. Neither is a function, so StackCall returns 0 for both.
    lua_rawgeti(Lua(), -1, reference);
    lua_remove(Lua(), -2);
    return StackCall();
}

// Stores the function under the next number and returns it, removing the function from the stream.
// Being held in the registry, the function stays alive after its script variable is gone. A value
// that is not a function is dropped and gives 0, which is never a valid reference.
int CLuaStack::ReferenceTop()
{
    if (!lua_isfunction(Lua(), -1)) {
        lua_pop(Lua(), 1);
        return 0;
    }
    lua_rawgeti(Lua(), LUA_REGISTRYINDEX, kLuaRegistryReferences);
    lua_insert(Lua(), -2);
    lua_rawgeti(Lua(), -2, 0);
    // Key 0 holds the last number given out: if it is 4, the function goes to 5 and key 0 becomes
    // 5. With no counter yet, numbering starts at 1.
    const int reference = lua_isnumber(Lua(), -1) ? static_cast<int>(lua_tointeger(Lua(), -1)) + 1 : 1;
    lua_pop(Lua(), 1);
    lua_rawseti(Lua(), -2, reference);
    lua_pushinteger(Lua(), reference);
    lua_rawseti(Lua(), -2, 0);
    lua_pop(Lua(), 1);
    return reference;
}

int CLuaStack::ReferenceTableFunction(const char* path, const char* name)
{
    if (!PushPath(path))
        return 0;
    lua_getfield(Lua(), -1, name);
    lua_remove(Lua(), -2);
    return ReferenceTop();
}

int CLuaStack::ReferenceGlobalFunction(const char* name)
{
    PushGlobalValue(name);
    return ReferenceTop();
}

bool CLuaStack::HasTableFunction(const char* path, const char* name)
{
    if (!PushPath(path))
        return false;
    lua_getfield(Lua(), -1, name);
    const bool found = !lua_isnil(Lua(), -1);
    Clear();
    return found;
}

// The value goes on top, not to the bottom as with PushGlobal. CLua::DoFile relies on this when it
// pushes the path right after the function and calls the pair.
IStack& CLuaStack::GetGlobal(const char* name)
{
    PushGlobalValue(name);
    return *this;
}

IStack& CLuaStack::SetGlobal(const char* name)
{
    // Takes the value at the top, whereas PopToGlobal takes the one at the bottom.
    StoreTopInGlobal(name);
    return *this;
}

void CLuaStack::ForgetObject(const void* object) { xk_Lua_ForgetObject(object, Lua()); }

void CLuaStack::ClearGlobal(const char* name)
{
    // Removes the name only from the thread's own table; if a parent host defines the same name,
    // reads find the parent's value again.
    lua_pushnil(Lua());
    StoreTopInGlobal(name);
}

void CLuaStack::CollectGarbage() { lua_gc(Lua(), LUA_GCCOLLECT, 0); }

void CLuaStack::SetGlobalIndex(int key)
{
    xk_Lua_PushThreadGlobals(Lua());
    lua_insert(Lua(), -2);
    // A raw write, so no metamethod takes part. Key 4096 of this table holds the host pointer that
    // xk_Lua_HostOf reads and must not be overwritten with something else.
    lua_rawseti(Lua(), -2, key);
    lua_pop(Lua(), 1);
}

void CLuaStack::PushRegistryValue(int key)
{
    xk_Lua_PushThreadGlobals(Lua());
    // Reads the table that SetGlobalIndex writes, the thread's globals, and not LUA_REGISTRYINDEX.
    // The raw access means that integer keys are not inherited from a parent host.
    lua_rawgeti(Lua(), -1, key);
    lua_remove(Lua(), -2);
}

// ---- housekeeping and diagnostics

void CLuaStack::MoveOrCopyFrom(IStack& other, int count, bool remove)
{
    auto* source = dynamic_cast<CLuaStack*>(&other);
    // All or nothing: if the source holds fewer values than asked for, none are transferred. Two
    // streams on the same Lua thread are refused, since lua_xmove does nothing between a thread
    // and itself.
    if (!source || source->Lua() == Lua() || count <= 0 || source->Size() < count)
        return;
    lua_checkstack(source->Lua(), count);
    for (int i = 0; i < count; ++i)
        lua_pushvalue(source->Lua(), source->m_bottom + i);
    // Takes the copies off the source and puts them on this stack in the same order. lua_xmove
    // requires both threads to belong to the same Lua state.
    lua_xmove(source->Lua(), Lua(), count);
    if (remove)
        for (int i = 0; i < count; ++i)
            source->PopBottom();
    // Brings the new values in front of the existing ones without reversing them: x, a, b becomes
    // b, x, a and then a, b, x.
    for (int i = 0; i < count; ++i)
        lua_insert(Lua(), m_bottom);
}

void CLuaStack::MoveFrom(IStack& other, int count) { MoveOrCopyFrom(other, count, true); }
void CLuaStack::CopyFrom(IStack& other, int count) { MoveOrCopyFrom(other, count, false); }

void CLuaStack::DuplicateBottom(int count)
{
    if (count <= 0 || Size() < count)
        return;
    // The copies go on top and the originals stay: a, b, c with a count of 2 becomes a, b, c, a,
    // b.
    lua_checkstack(Lua(), count);
    for (int i = 0; i < count; ++i)
        lua_pushvalue(Lua(), m_bottom + i);
}

void CLuaStack::RotateTopToBottom(int count)
{
    if (Size() <= 0)
        return;
    // Each pass moves the top value to the bottom: a, b, c becomes c, a, b after one and b, c, a
    // after two. As many passes as there are values restore the original order.
    for (int i = 0; i < count; ++i)
        lua_insert(Lua(), m_bottom);
}

void CLuaStack::SetTop(int count) { lua_concat(Lua(), count); }

void CLuaStack::DropBottom(int count)
{
    // Limited to what the stream holds, so too large a count just empties it; a negative one drops
    // nothing.
    const int dropped = std::min(count, Size());
    for (int i = 0; i < dropped; ++i)
        PopBottom();
}

// Values below m_bottom are not part of the stream and stay.
void CLuaStack::Clear() { lua_settop(Lua(), m_bottom - 1); }

void CLuaStack::Error(const char* format, ...)
{
    // The message is formatted and the argument list closed before the error leaves the function.
    char message[512];
    va_list arguments;
    va_start(arguments, format);
    // Longer messages are cut to 511 characters plus the terminator.
    std::vsnprintf(message, sizeof message, format, arguments);
    va_end(arguments);
    Raise(message);
}

void CLuaStack::ErrorV(const char* format, va_list arguments)
{
    char message[512];
    std::vsnprintf(message, sizeof message, format, arguments);
    Raise(message);
}

void CLuaStack::Raise(const char* message)
{
    // Empties the whole Lua stack, including what lies below m_bottom. The message survives
    // because Error and ErrorV pass a local buffer, not a string held on that stack.
    lua_settop(Lua(), 0);
    luaL_error(Lua(), "\n%s\n\n", message);
    std::abort();  // luaL_error does not return
}

void CLuaStack::Dump() {}

// Goes through StackCall, so the current stream becomes the arguments of the script function and
// is replaced by its results.
void CLuaStack::DebugBreak() { CallGlobalFunction("dbg_break"); }

void CLuaStack::PopToString() {}

void CLuaStack::PrintCallStack()
{
    lua_Debug info;
    // Level 0 is the function running now, so the listing starts with its caller and ends when Lua
    // has no further level.
    for (int level = 1; lua_getstack(Lua(), level, &info); ++level) {
        if (!lua_getinfo(Lua(), "Slun", &info))
            break;
        std::string line;
        char part[64];
        std::snprintf(part, sizeof part, "%4s ", info.what ? info.what : "");
        // Only short, bounded pieces go through the fixed buffer; names and sources can be of any
        // length and are appended to the string directly.
        line += part;
        if (info.namewhat && *info.namewhat)
            line.append(info.namewhat).append(" ");
        if (info.name)
            line.append(info.name).append(" ");
        // C functions have no script source to show, so it is left out for them.
        if (info.what && info.what[0] != 'C')
            line.append(info.source).append(" ");
        // Lua reports -1 when it has no line information for a level.
        if (info.currentline != -1) {
            std::snprintf(part, sizeof part, "line %d", info.currentline);
            line += part;
        }
        xk_Lua_LogLine(line.c_str());
    }
}

int CLuaStack::MemoryUsed()
{
    // Lua reports whole kilobytes and the remaining bytes separately: 3 and 100 give 3 * 1024 +
    // 100 = 3172 bytes.
    return lua_gc(Lua(), LUA_GCCOUNT, 0) * 1024 + lua_gc(Lua(), LUA_GCCOUNTB, 0);
}

lua_State* CLuaStack::GetGCThreshold() { return xk_Lua_MainThread(Lua()); }

}  // namespace XK
