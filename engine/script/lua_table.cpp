/*
 * Lets native code hold and edit Lua tables through a private child thread whose stack keeps the
 * table in slot 1. A handle owns that thread; a field only borrows it, so the handle must stay
 * attached while the field is used. Reads and writes push a key, let Lua replace or consume it,
 * and leave the stack as they found it. Walking passes the field's current key to Lua's next.
 */
#include "engine/script/lua_table.h"

#include "engine/script/lua_report.h"
#include "engine/script/lua_runtime.h"
#include "engine/script/lua_state.h"

#include <cmath>
#include <cstdio>
#include <new>

namespace XK {

namespace {

lua_State* ThreadOf(IStack& stream)
{
    return static_cast<CLuaStack&>(stream).GetLuaState();
}

// Moves the top value of one thread onto another of the same state; on the
// same thread it stays where it is.
void MoveTop(lua_State* from, lua_State* to)
{
    if (from != to)
        lua_xmove(from, to, 1);
}

}  // namespace

lua_State* LuaTable::Thread() const
{
    return m_state ? m_state->GetLuaState() : nullptr;
}

void LuaTable::Create(IStack& stream, LuaTable& handle)
{
    Attach(handle, stream);
    // Attach leaves a fresh thread with an empty stack, so the new table lands in slot 1, where
    // field access looks for it.
    lua_newtable(handle.Thread());
}

void LuaTable::Attach(LuaTable& handle, IStack& stream)
{
    // The old thread goes first, so the stream must not be the handle's own state.
    Release(handle);
    handle.m_state = new CLuaState(static_cast<CLuaStack&>(stream));
}

void LuaTable::Release(LuaTable& handle)
{
    delete handle.m_state;
    handle.m_state = nullptr;
}

void LuaTable::CopyTo(LuaTable& handle, IStack& stream)
{
    if (handle.m_state)
        xk_Lua_PushTableTo(*handle.m_state, stream);
    else
        stream.PushNil();
}

int LuaTable::Length(LuaTable& handle)
{
    lua_State* L = handle.Thread();
    return L && lua_istable(L, 1) ? static_cast<int>(lua_objlen(L, 1)) : 0;
}

void LuaTable::FirstField(LuaTable& handle, LuaTableField& field)
{
    field.m_state = handle.m_state;
    field.m_kind = LuaTableField::KeyKind::None;
    // With kind None PushKey supplies nil, which lua_next takes as a request for the first key.
    field.Next();
}

void LuaTableField::InitName(LuaTableField& field, LuaTable& handle, const char* name)
{
    field.m_state = handle.m_state;
    field.SetName(name);
}

void LuaTableField::SetName(const char* name)
{
    // Only the pointer is kept, so the text must outlive the field's use of it.
    m_name = name;
    m_kind = KeyKind::String;
}

void LuaTableField::SetIndex(std::int32_t index)
{
    m_index = index;
    m_kind = KeyKind::Integer;
}

void LuaTableField::SetPointer(void* pointer)
{
    m_pointer = pointer;
    m_kind = KeyKind::Pointer;
}

void LuaTableField::PushKey()
{
    lua_State* L = m_state->GetLuaState();
    switch (m_kind) {
    case KeyKind::String: lua_pushstring(L, m_name); break;
    case KeyKind::Integer: lua_pushinteger(L, m_index); break;
    case KeyKind::Pointer: lua_pushlightuserdata(L, m_pointer); break;
    case KeyKind::None: lua_pushnil(L); break;
    }
}

void LuaTableField::PushEntry()
{
    lua_State* L = m_state->GetLuaState();
    if (m_kind == KeyKind::None || !lua_istable(L, 1)) {
        lua_pushnil(L);
        return;
    }
    PushKey();
    lua_gettable(L, 1);
}

void LuaTableField::Next()
{
    if (!m_state)
        return;
    lua_State* L = m_state->GetLuaState();
    if (!lua_istable(L, 1)) {
        m_kind = KeyKind::None;
        return;
    }
    PushKey();
    // lua_next consumes the key and pushes the next key and value, or nothing at the end, so this
    // exit has nothing to pop.
    if (lua_next(L, 1) == 0) {
        m_kind = KeyKind::None;
        return;
    }
    lua_pop(L, 1);
    switch (lua_type(L, -1)) {
    case LUA_TLIGHTUSERDATA:
        SetPointer(lua_touserdata(L, -1));
        break;
    case LUA_TNUMBER: {
        // Only integral keys can be handed back to next; a fractional key ends
        // the walk like a key of any other unnamed type.
        const lua_Number number = lua_tonumber(L, -1);
        // For example 3.0 becomes index 3, while 2.5 or 2147483648.0 ends the walk, the latter
        // because it does not fit an int32.
        if (number == std::trunc(number) && std::fabs(number) < 2147483648.0)
            SetIndex(static_cast<std::int32_t>(number));
        else
            m_kind = KeyKind::None;
        break;
    }
    case LUA_TSTRING:
        // The key string stays alive while it is a key of the table.
        SetName(lua_tostring(L, -1));
        break;
    default:
        m_kind = KeyKind::None;
        break;
    }
    lua_pop(L, 1);
}

template <class T>
T LuaTableField::Read(bool (CLuaStack::*peek)(int, T*), const char* typeName)
{
    lua_State* L = m_state->GetLuaState();
    PushEntry();
    T value{};
    // With the table in slot 1 and the entry in slot 2, the peek is given 2 - 1 = 1, a position
    // counted from zero.
    if (!(m_state->*peek)(lua_gettop(L) - 1, &value)) {
        char line[160];
        std::snprintf(line, sizeof line, "table entry %s%s is missing or not a %s",
                      m_kind == KeyKind::String ? m_name : "#",
                      m_kind == KeyKind::String ? "" : std::to_string(m_index).c_str(), typeName);
        xk_Lua_LogLine(line);
        value = T{};
    }
    lua_pop(L, 1);
    return value;
}

const char* LuaTableField::GetString() { return Read<const char*>(&CLuaStack::PeekCString, "xkText&"); }
float LuaTableField::GetFloat() { return Read<float>(&CLuaStack::PeekScalar, "xkScalar"); }
std::int32_t LuaTableField::GetInt() { return Read<std::int32_t>(&CLuaStack::PeekS32, "xkS32"); }
std::uint32_t LuaTableField::GetUInt() { return Read<std::uint32_t>(&CLuaStack::PeekU32, "xkU32"); }

bool LuaTableField::GetBool()
{
    lua_State* L = m_state->GetLuaState();
    PushEntry();
    // lua_toboolean alone would also take 0 and an empty string as true, hence the type test.
    const bool value = lua_isboolean(L, -1) && lua_toboolean(L, -1);
    lua_pop(L, 1);
    return value;
}

LuaTableField& LuaTableField::SetString(const char* text)
{
    lua_State* L = m_state->GetLuaState();
    // The field needs a key by now: kind None pushes nil, and storing under nil in a plain table
    // raises a Lua error.
    PushKey();
    m_state->PushCString(text);
    lua_settable(L, 1);
    return *this;
}

LuaTableField& LuaTableField::SetInt(std::int32_t value)
{
    lua_State* L = m_state->GetLuaState();
    PushKey();
    m_state->PushS32(value);
    lua_settable(L, 1);
    return *this;
}

void LuaTableField::GetTable(LuaTable& other)
{
    lua_State* target = other.Thread();
    if (!target || target == m_state->GetLuaState())
        return;
    // Emptying the target puts the result in slot 1; the test above keeps this from dropping the
    // field's own table.
    lua_settop(target, 0);
    PushEntry();
    lua_State* L = m_state->GetLuaState();
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_pushnil(target);
        return;
    }
    lua_xmove(L, target, 1);
}

}  // namespace XK

void xk_Lua_PushTableTo(IStack& from, IStack& to)
{
    lua_State* source = XK::ThreadOf(from);
    lua_State* target = XK::ThreadOf(to);
    if (lua_gettop(source) > 0 && lua_istable(source, -1)) {
        // The duplicate is what moves, so the source keeps its value; both refer to the same
        // table.
        lua_pushvalue(source, -1);
        XK::MoveTop(source, target);
    } else {
        lua_pushnil(target);
    }
}
