#include "engine/script/lua_class.h"

#include "engine/script/lua_hosts.h"
#include "engine/script/lua_registry.h"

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

// Upvalues: the row index, and the class metatable, against which the thunk
// checks the object's userdata so that a method of one class is never run on
// an object of another (obj.method(other) instead of obj:method()).
void PushMethodClosure(lua_State* L, int row, lua_CFunction thunk, int metatable)
{
    lua_pushinteger(L, row);
    lua_pushvalue(L, metatable);
    lua_pushcclosure(L, thunk, 2);
}

}  // namespace

void xk_Lua_RegisterClass(lua_State* L, const char* typeName, const char* (*rowName)(int row), lua_CFunction thunk)
{
    xk_Lua_NewMetatable(L, typeName);
    const int metatable = lua_gettop(L);
    bool ownIndex = false;
    for (int row = 0; const char* name = rowName(row); ++row) {
        if (!IsMetamethodName(name))
            continue;
        ownIndex = ownIndex || std::strcmp(name, "__index") == 0;
        PushMethodClosure(L, row, thunk, metatable);
        lua_setfield(L, -2, name);
    }
    if (!ownIndex) {
        lua_newtable(L);
        for (int row = 0; const char* name = rowName(row); ++row) {
            if (IsMetamethodName(name))
                continue;
            PushMethodClosure(L, row, thunk, metatable);
            lua_setfield(L, -2, name);
        }
        lua_setfield(L, -2, "__index");
    }
    lua_pop(L, 1);
}

void xk_Lua_PushNewObject(lua_State* L, XK::CLuaClassBase* object, const char* typeName)
{
    lua_newtable(L);
    auto* block = static_cast<XK::CLuaClassBase**>(lua_newuserdata(L, sizeof(XK::CLuaClassBase*)));
    *block = object;
    xk_Lua_GetMetatable(L, typeName);
    lua_pushvalue(L, -1);
    lua_setmetatable(L, -3);
    lua_setmetatable(L, -3);
    lua_rawseti(L, -2, 0);
}

void xk_Lua_PushObject(lua_State* L, XK::CLuaClassBase* object, const char* typeName)
{
    xk_Lua_PushObjectCache(L);
    lua_pushlightuserdata(L, object);
    lua_rawget(L, -2);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        xk_Lua_PushNewObject(L, object, typeName);
        lua_pushlightuserdata(L, object);
        lua_pushvalue(L, -2);
        lua_rawset(L, -4);
    }
    lua_remove(L, -2);
}

XK::CLuaClassBase* xk_Lua_TakeSelf(lua_State* L, int* rowOut)
{
    *rowOut = static_cast<int>(lua_tointeger(L, lua_upvalueindex(1)));
    if (lua_gettop(L) == 0)
        luaL_error(L, "attempt to index a nil value");
    if (lua_istable(L, 1))
        lua_rawgeti(L, 1, 0);
    else {
        lua_pushinteger(L, 0);
        lua_gettable(L, 1);
    }
    XK::CLuaClassBase* self = nullptr;
    if (lua_type(L, -1) == LUA_TUSERDATA && lua_getmetatable(L, -1)) {
        if (lua_rawequal(L, -1, lua_upvalueindex(2)))
            self = *static_cast<XK::CLuaClassBase**>(lua_touserdata(L, -2));
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    lua_remove(L, 1);
    return self;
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
