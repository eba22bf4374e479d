#include "engine/script/lua_class.h"

#include "engine/foundation/core/asserts.h"

#include "engine/script/lua_hosts.h"
#include "engine/script/lua_registry.h"

#include <algorithm>
#include <cstring>

namespace XK {

CLuaClassBase::~CLuaClassBase()
{
    if (m_bound)
        xk_LuaStates_ForgetObjectIfAny(this);
}

}  // namespace XK

namespace {

bool IsMetamethodName(const char* name)
{
    return name[0] == '_' && name[1] == '_';
}

using XK::LuaObjectBlock;

// The object of the block at the index when it is of the tagged class, else
// null. Scripts cannot make userdata: one of the object block's size is an
// object block, and its tag tells whether it is of this class. (A light
// userdata has no size.)
XK::CLuaClassBase* BlockObject(lua_State* L, int index, const void* classTag)
{
    const auto* block = static_cast<const LuaObjectBlock*>(lua_touserdata(L, index));
    if (block && lua_objlen(L, index) == sizeof(LuaObjectBlock) && block->classTag == classTag)
        return block->object;
    return nullptr;
}

// Gives the object table (at -3, its metatable at -2, its address block on
// the top) a copy of each method of the class's __index table, bound to the
// table and the block. A script call then finds the method in the object's own
// table, as it finds a plain function field, and the dispatch learns the
// object from the copy's upvalues instead of looking up key 0 of self. The
// copies still check self (see xk_Lua_FindSelf), so a dot call or a call on
// another object behaves as through the class's own methods. A class with an
// __index row of its own gets no copies.
void CopyMethods(lua_State* L)
{
    lua_getfield(L, -2, "__index");
    if (lua_istable(L, -1)) {
        for (lua_pushnil(L); lua_next(L, -2); lua_pop(L, 1)) {
            lua_CFunction thunk = lua_tocfunction(L, -1);
            if (!thunk)
                continue;
            lua_pushvalue(L, -2);
            lua_pushvalue(L, -7);
            lua_pushvalue(L, -6);
            lua_pushcclosure(L, thunk, 2);
            lua_rawset(L, -8);
        }
    }
    lua_pop(L, 1);
}

}  // namespace

void xk_Lua_RegisterClass(lua_State* L, const char* typeName, const char* (*rowName)(int row),
                          lua_CFunction (*rowThunk)(int row))
{
    int rows = 0;
    while (rowName(rows))
        ++rows;
    XK_ASSERT(rows <= kLuaMaxMethodRows);
    rows = std::min(rows, kLuaMaxMethodRows);

    xk_Lua_NewMetatable(L, typeName);
    bool ownIndex = false;
    for (int row = 0; row < rows; ++row) {
        const char* name = rowName(row);
        if (!IsMetamethodName(name))
            continue;
        ownIndex = ownIndex || std::strcmp(name, "__index") == 0;
        lua_pushcfunction(L, rowThunk(row));
        lua_setfield(L, -2, name);
    }
    if (!ownIndex) {
        lua_newtable(L);
        for (int row = 0; row < rows; ++row) {
            const char* name = rowName(row);
            if (IsMetamethodName(name))
                continue;
            lua_pushcfunction(L, rowThunk(row));
            lua_setfield(L, -2, name);
        }
        lua_setfield(L, -2, "__index");
    }
    lua_pop(L, 1);
}

void xk_Lua_PushNewObject(lua_State* L, XK::CLuaClassBase* object, const char* typeName, const void* classTag)
{
    object->m_bound = true;
    xk_Lua_PushObjectCache(L);
    lua_pushlightuserdata(L, object);
    lua_rawget(L, -2);
    const bool cached = lua_istable(L, -1);
    lua_newtable(L);
    xk_Lua_GetMetatable(L, typeName);
    // Every table of one object shares its cached table's block, so forgetting
    // the object clears the address in all of them.
    if (cached) {
        lua_rawgeti(L, -3, 0);
    } else {
        auto* block = static_cast<LuaObjectBlock*>(lua_newuserdata(L, sizeof(LuaObjectBlock)));
        *block = LuaObjectBlock{object, classTag};
        lua_pushvalue(L, -2);
        lua_setmetatable(L, -2);
    }
    CopyMethods(L);
    lua_rawseti(L, -3, 0);
    lua_setmetatable(L, -2);
    if (!cached) {
        lua_pushlightuserdata(L, object);
        lua_pushvalue(L, -2);
        lua_rawset(L, -5);
    }
    lua_replace(L, -3);
    lua_pop(L, 1);
}

void xk_Lua_PushObject(lua_State* L, XK::CLuaClassBase* object, const char* typeName, const void* classTag)
{
    xk_Lua_PushObjectCache(L);
    lua_pushlightuserdata(L, object);
    lua_rawget(L, -2);
    lua_remove(L, -2);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        xk_Lua_PushNewObject(L, object, typeName, classTag);
    }
}

XK::CLuaClassBase* xk_Lua_FindSelf(lua_State* L, const void* classTag)
{
    switch (lua_type(L, 1)) {
    case LUA_TTABLE:
        lua_rawgeti(L, 1, 0);
        break;
    case LUA_TNONE:
        luaL_error(L, "attempt to index a nil value");
        break;
    case LUA_TUSERDATA:
        // The object block itself (a finaliser or metamethod reached through it): never index
        // it, its metatable would call back here.
        lua_pushvalue(L, 1);
        break;
    default:
        lua_pushinteger(L, 0);
        lua_gettable(L, 1);
        break;
    }
    XK::CLuaClassBase* self = BlockObject(L, -1, classTag);
    lua_settop(L, -2);
    return self;
}

XK::CLuaClassBase* xk_Lua_PopObject(XK::CLuaStack& stream)
{
    if (stream.Size() <= 0)
        return nullptr;
    lua_State* L = stream.GetLuaState();
    const int bottom = stream.Bottom();
    XK::CLuaClassBase* object = nullptr;
    if (lua_istable(L, bottom)) {
        lua_rawgeti(L, bottom, 0);
        const auto* block = static_cast<const LuaObjectBlock*>(lua_touserdata(L, -1));
        if (block && lua_objlen(L, -1) == sizeof(LuaObjectBlock))
            object = block->object;
        lua_pop(L, 1);
        if (!object)
            stream.CLuaStack::Error("Invalid object reference passed to C++");
    }
    lua_remove(L, bottom);
    return object;
}

void xk_Lua_RaiseNullObject(XK::CLuaStack& stream, const char* method, const char* typeName)
{
    stream.CLuaStack::Error("Attempt to call null object (did you type '.' instead of ':') method %s in class %s?", method,
                 typeName);
}

void xk_Lua_RaiseCountMismatch(XK::CLuaStack& stream, const char* method, const char* typeName)
{
    stream.CLuaStack::Error("call parameter mismatch - too many or too few a parameter count declared, method %s in class %s",
                 method, typeName);
}

void xk_Lua_RaiseNativeException(XK::CLuaStack& stream, const char* method, const char* typeName, const char* what)
{
    stream.CLuaStack::Error("native exception in method %s of class %s: %s", method, typeName, what);
}
