/*
 * Implements the wide string value of scripts: a full userdata storing one pointer to a holder,
 * whose text it either owns or merely refers to. Registration makes one closure of CallMethod per
 * method row. CallMethod finds the object, takes it off the stack and passes the row's function
 * the remaining arguments, which are consumed from the bottom. Results go back through
 * xk_Lua_PushWideStr, which hands the holder to the collector. Each method must leave exactly as
 * many values as it returns.
 */
#include "engine/script/wide_string.h"

#include "engine/script/lua_registry.h"
#include "engine/script/lua_runtime.h"
#include "engine/script/lua_stack.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <utility>

using XK::CLuaStack;
using XK::WideStrHolder;

namespace {

constexpr const char* kInvalidReference = "Invalid object reference passed to C++";

// Frees a holder unless it was handed over; a script error raised while the
// holder is in flight unwinds through here.
struct HolderGuard {
    WideStrHolder* holder;
    ~HolderGuard() { xk_WideStr_Delete(holder); }
    // Leaves null behind, which the delete in the destructor ignores.
    WideStrHolder* Release() { return std::exchange(holder, nullptr); }
};

// Gives null when either allocation fails. If only the holder fails, the text already allocated is
// freed here, since nothing else knows of it yet.
WideStrHolder* NewOwned(xkText&& text)
{
    auto* owned = new (std::nothrow) xkText(std::move(text));
    if (!owned)
        return nullptr;
    auto* holder = new (std::nothrow) WideStrHolder{owned, owned};
    if (!holder)
        delete owned;
    return holder;
}

// A holder of the same text: an owned copy when the source owns its text, a
// reference to the same text otherwise.
WideStrHolder* NewHolderCopy(const WideStrHolder& source)
{
    if (source.owned)
        return NewOwned(xkText(*source.text));
    return xk_WideStr_NewRef(source.text);
}

// Works from the size and not from a terminator, so zero bytes inside a Lua string are kept. The
// cast stops bytes above 0x7F from being sign-extended.
xkText Widen(const char* bytes, std::size_t size)
{
    xkText text;
    text.reserve(size);
    for (std::size_t i = 0; i < size; ++i)
        text.push_back(static_cast<unsigned char>(bytes[i]));
    return text;
}

WideStrHolder* FullUserDataHolder(lua_State* L, int index)
{
    // The size check keeps the pointer read below inside the block, and the type check rules out
    // light userdata, which has no block. A null result can also mean that the block holds a null
    // pointer.
    if (lua_type(L, index) != LUA_TUSERDATA || lua_objlen(L, index) < sizeof(WideStrHolder*))
        return nullptr;
    return *static_cast<WideStrHolder**>(lua_touserdata(L, index));
}

// Converts the bottom value into text and pops it: strings and numbers widen
// byte by byte, a widestr copies its text, a boolean (when allowed) gives
// "true" or "false". Anything else fails and stays.
bool TakeText(CLuaStack& stream, xkText& out, bool allowBoolean)
{
    lua_State* L = stream.GetLuaState();
    if (stream.Size() <= 0)
        return false;
    const int bottom = stream.Bottom();
    WideStrHolder* holder = nullptr;
    if (lua_type(L, bottom) == LUA_TSTRING || lua_type(L, bottom) == LUA_TNUMBER) {
        std::size_t size = 0;
        // For a number this turns the stack value itself into a string, which does no harm as it
        // is dropped below. The bytes belong to that value, so they are widened before the drop.
        const char* bytes = lua_tolstring(L, bottom, &size);
        out = Widen(bytes, size);
    } else if (xk_Lua_PeekWideStr(L, bottom, &holder)) {
        if (!holder)
            stream.Error(kInvalidReference);
        out = *holder->text;
    } else if (allowBoolean && lua_isboolean(L, bottom)) {
        out = Widen(lua_toboolean(L, bottom) ? "true" : "false", lua_toboolean(L, bottom) ? 4 : 5);
    } else {
        return false;
    }
    // Dropping the bottom brings the next argument into its place, so calls in a row read the
    // arguments from left to right.
    stream.DropBottom(1);
    return true;
}

// A null holder from a failed allocation reaches the script as nil.
void PushNew(CLuaStack& stream, WideStrHolder* holder)
{
    xk_Lua_PushWideStr(stream, holder);
}

int Sub(WideStrHolder& self, CLuaStack& stream)
{
    xkText search;
    xkText replacement;
    if (!TakeText(stream, search, false))
        stream.Error("widestr:sub - Bad search parameter, expected string.");
    if (!TakeText(stream, replacement, true))
        stream.Error("widestr:sub - Bad replacement parameter, expected string, number or bool.");
    // find would match an empty search at position 0, so that case is treated as not found.
    const std::size_t at = search.empty() ? xkText::npos : self.text->find(search);
    if (at == xkText::npos || replacement.empty()) {
        PushNew(stream, NewHolderCopy(self));
        return 1;
    }
    xkText result(*self.text);
    // Only the first match changes: in a-b-c the dash is found at 1, one unit is replaced, and the
    // result is a+b-c.
    result.replace(at, search.size(), replacement);
    PushNew(stream, NewOwned(std::move(result)));
    return 1;
}

int ToString(WideStrHolder& self, CLuaStack& stream)
{
    std::string narrow;
    xk_Text_ToString(self.text, &narrow);
    // Pushed with its size, so a zero byte in the text does not cut it short.
    lua_pushlstring(stream.GetLuaState(), narrow.data(), narrow.size());
    return 1;
}

int Length(WideStrHolder& self, CLuaStack& stream)
{
    // Lua 5.1 calls __len with a second operand, nil, which must go for the result count to be
    // right. After s:len() nothing is left to drop, which DropBottom tolerates.
    stream.DropBottom(1);
    stream.PushU32(static_cast<std::uint32_t>(self.text->size()));
    return 1;
}

int Concat(WideStrHolder& self, CLuaStack& stream)
{
    lua_State* L = stream.GetLuaState();
    // CallMethod puts a light pointer to the object at index 1 when the object was the right
    // operand. For 'def' .. T'abc' the stack is then that marker and 'def', and the result is
    // defabc.
    const bool selfOnRight = lua_islightuserdata(L, 1) && lua_touserdata(L, 1) == &self;
    if (selfOnRight)
        lua_remove(L, 1);
    xkText other;
    if (!TakeText(stream, other, true)) {
        other = Widen("**UNKNOWN**", 11);
        // TakeText leaves a value it cannot convert on the stack, so it is removed here to keep
        // the result count right.
        stream.DropBottom(1);
    }
    if (other.empty()) {
        PushNew(stream, NewHolderCopy(self));
        return 1;
    }
    // The order matters because joining is not symmetric; the marker is the only trace of which
    // side the object stood on.
    PushNew(stream, NewOwned(selfOnRight ? other + *self.text : *self.text + other));
    return 1;
}

// -1, 0 or 1 comparing the object's text with the other widestr operand, which
// is popped; code units compare unsigned and a proper prefix sorts first.
int CompareWithOther(WideStrHolder& self, CLuaStack& stream)
{
    WideStrHolder* other = nullptr;
    // A value that is not a widestr comes back as null, which the next check turns into a script
    // error.
    xk_Lua_CheckWideStr(stream, other);
    if (!other)
        stream.Error(kInvalidReference);
    // The other value is already off the stack, so the texts are compared before any Lua call that
    // might collect it. For ab and abc the order is -1.
    const int order = self.text->compare(*other->text);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

int Equal(WideStrHolder& self, CLuaStack& stream)
{
    stream.PushBool(CompareWithOther(self, stream) == 0);
    return 1;
}

int LessOrEqual(WideStrHolder& self, CLuaStack& stream)
{
    stream.PushBool(CompareWithOther(self, stream) <= 0);
    return 1;
}

int Less(WideStrHolder& self, CLuaStack& stream)
{
    stream.PushBool(CompareWithOther(self, stream) < 0);
    return 1;
}

// The message is a template argument so that each refusal is a plain function that fits a Row.
// Error raises and does not come back, which is why no value is returned.
template <const char* Message>
int Refuse(WideStrHolder&, CLuaStack& stream)
{
    stream.CLuaStack::Error("%s", Message);
}

// These are named arrays because a string literal cannot be a template argument.
constexpr char kNewIndex[] = "Attempted new index on string object";
constexpr char kCall[] = "Attempted call on string object";
constexpr char kAdd[] = "Attempted addition on string object";
constexpr char kSubtract[] = "Attempted subtract on string object";
constexpr char kDivide[] = "Attempted division on string object";
constexpr char kModulo[] = "Attempted modulous on string object";
constexpr char kMultiply[] = "Attempted multiply on string object";
constexpr char kPower[] = "Attempted POW on string object";
constexpr char kMinus[] = "Attempted unary minus on string object";

struct Row {
    const char* name;
    // Gets the arguments without the object and returns the number of results, which must equal
    // what is left on the stack.
    int (*method)(WideStrHolder& self, CLuaStack& stream);
};

// Each closure stores its row's index, not its name, so registration and calls must use this same
// array.
constexpr Row kRows[] = {
    {"sub", Sub},
    {"tostring", ToString},
    {"len", Length},
    {"__tostring", ToString},
    {"__len", Length},
    {"__concat", Concat},
    {"__eq", Equal},
    {"__le", LessOrEqual},
    {"__lt", Less},
    {"__newindex", Refuse<kNewIndex>},
    {"__call", Refuse<kCall>},
    {"__add", Refuse<kAdd>},
    {"__sub", Refuse<kSubtract>},
    {"__div", Refuse<kDivide>},
    {"__mod", Refuse<kModulo>},
    {"__mul", Refuse<kMultiply>},
    {"__pow", Refuse<kPower>},
    {"__unm", Refuse<kMinus>},
};

int CallMethod(lua_State* L)
{
    const Row& row = kRows[lua_tointeger(L, lua_upvalueindex(1))];
    CLuaStack stream(L);
    WideStrHolder* self = nullptr;
    bool found = false;
    // The object is taken off so that the methods find their first argument at the bottom.
    if (xk_Lua_PeekWideStr(L, 1, &self)) {
        found = true;
        lua_remove(L, 1);
    } else if (lua_gettop(L) == 2 && xk_Lua_PeekWideStr(L, 2, &self)) {
        found = true;
        lua_remove(L, 2);
        // The marker carries the object's address so that Concat can tell it from an ordinary
        // argument.
        lua_pushlightuserdata(L, self);
        lua_insert(L, 1);
    }
    if (!found)
        stream.Error("Attempt to call null object (did you type '.' instead of ':') ?");
    if (!self)
        stream.Error(kInvalidReference);
    const int results = row.method(*self, stream);
    // Catches surplus arguments as well: for s:len(1, 2) Length drops the 1 and pushes the size,
    // so two values remain against one returned.
    if (results != stream.Size())
        stream.Error("call parameter mismatch - too many or too few a parameter count declared in call back");
    return results;
}

int Collect(lua_State* L)
{
    // The stored pointer is cleared before the delete, so a later look at this userdata finds null
    // and not a freed holder.
    if (WideStrHolder* holder = FullUserDataHolder(L, 1)) {
        *static_cast<WideStrHolder**>(lua_touserdata(L, 1)) = nullptr;
        xk_WideStr_Delete(holder);
    }
    return 0;
}

// The global "widestr": a new value holding the first argument's text (empty
// when there is none or it cannot be converted).
int Construct(lua_State* L)
{
    CLuaStack stream(L);
    xkText text;
    // The outcome is ignored on purpose: when nothing could be converted the text is still empty,
    // and that becomes the value.
    TakeText(stream, text, true);
    PushNew(stream, NewOwned(std::move(text)));
    return 1;
}

}  // namespace

void xk_Lua_RegisterWideStr(lua_State* L)
{
    lua_pushcfunction(L, Construct);
    lua_setglobal(L, "widestr");
    xk_Lua_NewMetatable(L, kWideStrTypeName);
    // This table collects the methods called by name, above the metatable that collects the
    // metamethods.
    lua_newtable(L);
    for (int i = 0; i < static_cast<int>(std::size(kRows)); ++i) {
        const bool metamethod = std::strncmp(kRows[i].name, "__", 2) == 0;
        lua_pushinteger(L, i);
        lua_pushcclosure(L, CallMethod, 1);
        // With the closure on top the method table is at -2 and the metatable at -3. Names
        // starting with two underscores go to the metatable, so sub is reached as s:sub while
        // __sub serves the minus operator.
        lua_setfield(L, metamethod ? -3 : -2, kRows[i].name);
    }
    // Storing the method table also pops it, which puts the metatable on top again for __gc.
    lua_setfield(L, -2, "__index");
    lua_pushcfunction(L, Collect);
    lua_setfield(L, -2, "__gc");
    lua_pop(L, 1);
}

WideStrHolder* xk_WideStr_NewCopy(const char16_t* chars, std::size_t count)
{
    // A null pointer gives an empty text, whatever the count says.
    return NewOwned(chars ? xkText(chars, count) : xkText());
}

// The caller keeps ownership and must keep the text alive as long as the holder is in use. Gives
// null when the allocation fails.
WideStrHolder* xk_WideStr_NewRef(xkText* text)
{
    return new (std::nothrow) WideStrHolder{text, nullptr};
}

void xk_WideStr_Delete(WideStrHolder* holder)
{
    if (!holder)
        return;
    // owned is null for a mere reference, so the text it refers to is left alone.
    delete holder->owned;
    delete holder;
}

// Takes over the holder in every case, even when Lua raises while the value is being built.
void xk_Lua_PushWideStr(CLuaStack& stream, WideStrHolder* holder)
{
    lua_State* L = stream.GetLuaState();
    if (!holder) {
        lua_pushnil(L);
        return;
    }
    // Creating the userdata can raise for lack of memory; the guard then frees the holder, which
    // no Lua value refers to yet. Until the final Release the block holds null, so the holder
    // never has two owners.
    HolderGuard guard{holder};
    auto* block = static_cast<WideStrHolder**>(lua_newuserdata(L, sizeof(WideStrHolder*)));
    *block = nullptr;
    xk_Lua_GetMetatable(L, kWideStrTypeName);
    lua_setmetatable(L, -2);
    *block = guard.Release();
}

void xk_Lua_PopWideStr(CLuaStack& stream, WideStrHolder*& out)
{
    // nil is a valid argument here and gives a null holder, the counterpart of pushing a null
    // holder as nil.
    if (stream.Size() > 0 && lua_isnil(stream.GetLuaState(), stream.Bottom())) {
        stream.DropBottom(1);
        out = nullptr;
        return;
    }
    xk_Lua_CheckWideStr(stream, out);
}

void xk_Lua_CheckWideStr(CLuaStack& stream, WideStrHolder*& out)
{
    // Only widestr values are read: another userdata is never taken for a holder.
    out = nullptr;
    if (stream.Size() <= 0)
        return;
    // Peek tells two cases apart: a value of another type leaves out null and is still popped,
    // while a widestr without a holder raises.
    if (xk_Lua_PeekWideStr(stream.GetLuaState(), stream.Bottom(), &out) && !out)
        stream.Error(kInvalidReference);
    // The holder still belongs to the popped Lua value, so the pointer in out is good only while
    // that value stays reachable.
    stream.DropBottom(1);
}

// True means that the value is a widestr, yet its holder may still be null, so callers check both.
// On false the out pointer is not written and keeps what the caller put there.
bool xk_Lua_PeekWideStr(lua_State* L, int index, WideStrHolder** out)
{
    if (!xk_Lua_IsUserDataOfType(L, kWideStrTypeName, index) || lua_type(L, index) != LUA_TUSERDATA)
        return false;
    *out = FullUserDataHolder(L, index);
    return true;
}
