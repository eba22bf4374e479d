// Class binding: native classes whose objects scripts hold and call.
//
// A bound class T derives from CLuaClass<T> (as its first base) and declares
//     static const char* const kLuaTypeName;               // e.g. "XK_LubeMenu"
//     static const XK::LuaMethodRow<T> kLuaMethods[];      // ended by a null name
// Each method pops its arguments from the stream, pushes its results and returns
// how many it pushed. Rows named "__..." go on the class metatable; the others
// go on its __index table unless the class has an "__index" row of its own.
//
// Each object is one script table per state (cached in the registry, the same
// table on every push) holding at key 0 a userdata with the object's address.
// Destroying a bound object forgets it in every host owned by this thread or by
// none and clears the address in its table: later calls through a table a
// script kept raise a script error instead of touching freed memory.
//
// A C++ exception thrown by a method becomes a script error at the thunk. All
// functions run on the thread that runs the script state.
#pragma once

#include "engine/script/lua_stack.h"

#include <lua5.1/lua.hpp>

#include <array>
#include <exception>
#include <utility>

struct lua_State;

namespace XK {

template <class T>
struct LuaMethodRow {
    const char* name;
    int (T::*method)(IStack& stream);
};

class CLuaClassBase {
public:
    CLuaClassBase() = default;
    CLuaClassBase(const CLuaClassBase&) : CLuaClassBase() {}
    CLuaClassBase& operator=(const CLuaClassBase&) { return *this; }
    virtual ~CLuaClassBase();

    // Set once the object has been handed to scripts.
    bool m_bound = false;
};

// What the userdata at key 0 of an object's table holds: the object's address
// (cleared when the object is forgotten) and its class tag.
struct LuaObjectBlock {
    CLuaClassBase* object;
    const void* classTag;
};

}  // namespace XK

// Most method rows a bound class may have: room for the largest of the game's
// tables (the HUD object's 322 rows). Each class instantiates a thunk a row.
inline constexpr int kLuaMaxMethodRows = 336;

// Registers a class metatable from its row names (see above; rowName answers
// null after the last row), with rowThunk(row) as each row's function. Called
// on an empty stack, leaves it empty.
void xk_Lua_RegisterClass(lua_State* L, const char* typeName, const char* (*rowName)(int row),
                          lua_CFunction (*rowThunk)(int row));
// Pushes a new script table for the object. The class tag (any address unique
// to the class) is kept beside the object's address, so a method only ever runs
// on an object of its own class. The first table of an object in a state is
// cached; later ones share its address block. Marks the object bound: its death
// clears the address in every table a script holds.
void xk_Lua_PushNewObject(lua_State* L, XK::CLuaClassBase* object, const char* typeName, const void* classTag);
// Pushes the cached script table for the object, making and caching it first.
void xk_Lua_PushObject(lua_State* L, XK::CLuaClassBase* object, const char* typeName, const void* classTag);
// The thunk's first half when self is not the table a method copy belongs to
// (see CallMethod): the object behind self (Lua index 1) when it is of the
// tagged class, else null. The stack is left as it was: the method's stream
// starts above self (index 2), so nothing is shifted.
XK::CLuaClassBase* xk_Lua_FindSelf(lua_State* L, const void* classTag);
// Reads an object argument at the stream's bottom and removes it: the object of a bound
// object's table (of any class), null for any other value or an empty stream. A table without a
// live object raises "Invalid object reference passed to C++".
XK::CLuaClassBase* xk_Lua_PopObject(XK::CLuaStack& stream);
// Raises the thunk's errors through the stream.
[[noreturn]] void xk_Lua_RaiseNullObject(XK::CLuaStack& stream, const char* method, const char* typeName);
[[noreturn]] void xk_Lua_RaiseCountMismatch(XK::CLuaStack& stream, const char* method, const char* typeName);
[[noreturn]] void xk_Lua_RaiseNativeException(XK::CLuaStack& stream, const char* method, const char* typeName,
                                              const char* what);

namespace XK {

template <class T>
class CLuaClass : public CLuaClassBase {
public:
    static void Register(lua_State* L) { xk_Lua_RegisterClass(L, T::kLuaTypeName, &RowName, &RowThunk); }

    static void PushNew(lua_State* L, T* object) { xk_Lua_PushNewObject(L, object, T::kLuaTypeName, T::kLuaMethods); }

    static void Push(lua_State* L, T* object) { xk_Lua_PushObject(L, object, T::kLuaTypeName, T::kLuaMethods); }

    // Pushes the object's table (nil for null).
    static IStack& PushObject(IStack& stream, T* object)
    {
        if (!object)
            return stream.PushNil(), stream;
        Push(static_cast<CLuaStack&>(stream).GetLuaState(), object);
        return stream;
    }
    // The game's name for PushObject: methods return instances with it.
    static IStack& PushOrNil(IStack& stream, T* object) { return PushObject(stream, object); }

private:
    // Each row has a thunk of its own, so a call knows its row without reading
    // anything a script could change (such as an upvalue).
    template <int Row>
    static int CallRow(lua_State* L)
    {
        return CallMethod(L, Row);
    }

    template <int... Rows>
    static constexpr std::array<lua_CFunction, sizeof...(Rows)> MakeThunks(std::integer_sequence<int, Rows...>)
    {
        return {&CallRow<Rows>...};
    }

    static lua_CFunction RowThunk(int row)
    {
        static constexpr auto kThunks = MakeThunks(std::make_integer_sequence<int, kLuaMaxMethodRows>{});
        return row >= 0 && row < kLuaMaxMethodRows ? kThunks[row] : nullptr;
    }

    // One copy a class, which every row thunk calls: inlined into the 320 thunks of each class,
    // with the sanitizers' checks, it cost a source that registers a few classes minutes to
    // compile. The hot path of every script call into the game: a method copy called on the
    // table it belongs to carries that table and its block as upvalues (C upvalues are out of
    // scripts' reach), so its object is found without a call out.
    [[gnu::noinline]] static int CallMethod(lua_State* L, int row)
    {
        CLuaClassBase* self = lua_rawequal(L, 1, lua_upvalueindex(1))
                                  ? static_cast<const LuaObjectBlock*>(lua_touserdata(L, lua_upvalueindex(2)))->object
                                  : xk_Lua_FindSelf(L, T::kLuaMethods);
        CLuaStack stream(L, 2);
        const LuaMethodRow<T>& method = T::kLuaMethods[row];
        if (!self) {
            // The collector finalises blocks of objects that are already gone: nothing to do.
            if (IsFinaliser(method.name))
                return 0;
            xk_Lua_RaiseNullObject(stream, method.name, T::kLuaTypeName);
        }
        int results = 0;
        const char* failure = nullptr;
        char what[256];
        try {
            results = (static_cast<T*>(self)->*method.method)(stream);
        } catch (const std::exception& exception) {
            CopyWhat(what, sizeof what, exception.what());
            failure = what;
        }
        if (failure)
            xk_Lua_RaiseNativeException(stream, method.name, T::kLuaTypeName, failure);
        if (results != stream.Size())
            xk_Lua_RaiseCountMismatch(stream, method.name, T::kLuaTypeName);
        return results;
    }

    static const char* RowName(int row) { return T::kLuaMethods[row].name; }

    static bool IsFinaliser(const char* name)
    {
        return name[0] == '_' && name[1] == '_' && name[2] == 'g' && name[3] == 'c' && name[4] == 0;
    }

    static void CopyWhat(char* buffer, std::size_t size, const char* what)
    {
        std::size_t i = 0;
        for (; what && what[i] && i + 1 < size; ++i)
            buffer[i] = what[i];
        buffer[i] = 0;
    }
};

}  // namespace XK
