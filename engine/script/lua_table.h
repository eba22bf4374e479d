// Script tables seen from native code.
//
// XK::LuaTable is a handle that keeps one table alive on a child thread of its
// own (the table is the only value on that thread's stack). XK::LuaTableField
// names one entry of such a table by key, reads and writes it, and walks the
// table in the order of Lua's next. A typed read of a missing or mistyped entry
// logs it and gives 0 (or null), since the handle's thread has no protected call
// to raise into; GetBool reads a missing entry as false. Releasing a handle runs a full
// collection. Handles are used on the thread that runs their Lua state.
#pragma once

#include <cstdint>

class IStack;
struct lua_State;

namespace XK {

class CLuaState;
class CLuaStack;
class LuaTableField;

class LuaTable {
public:
    LuaTable() = default;
    ~LuaTable() { Release(*this); }
    LuaTable(const LuaTable&) = delete;
    LuaTable& operator=(const LuaTable&) = delete;

    // A new empty table on a new child thread of the stream's thread.
    static void Create(IStack& stream, LuaTable& handle);
    // Gives the handle a new child thread of the stream's thread (releasing the old one).
    static void Attach(LuaTable& handle, IStack& stream);
    static void Release(LuaTable& handle);
    // Pushes the handle's table onto another stream of the same Lua state.
    static void CopyTo(LuaTable& handle, IStack& stream);
    // The table's border; 0 for an empty handle.
    static int Length(LuaTable& handle);
    // Points the field at the first key of the table's traversal (kind None when empty).
    static void FirstField(LuaTable& handle, LuaTableField& field);
    static void Noop() {}

    CLuaState* GetState() const { return m_state; }

private:
    friend class LuaTableField;
    lua_State* Thread() const;
    CLuaState* m_state = nullptr;
};

class LuaTableField {
public:
    enum class KeyKind : std::int32_t { None = 0, String = 1, Integer = 2, Pointer = 3 };

    static void InitName(LuaTableField& field, LuaTable& handle, const char* name);
    void SetName(const char* name);
    void SetIndex(std::int32_t index);
    void SetPointer(void* pointer);

    // Moves on to the next key; kind None at the end or at a key that is not a
    // string, integral number or light userdata.
    void Next();

    const char* GetString();
    float GetFloat();
    std::int32_t GetInt();
    std::uint32_t GetUInt();
    // True only for the boolean true.
    bool GetBool();
    LuaTableField& SetString(const char* text);
    LuaTableField& SetInt(std::int32_t value);
    // Makes the other handle refer to this entry when it is a table (nil otherwise).
    void GetTable(LuaTable& other);

    KeyKind GetKind() const { return m_kind; }
    const char* GetKeyName() const { return m_kind == KeyKind::String ? m_name : nullptr; }
    std::int32_t GetKeyIndex() const { return m_kind == KeyKind::Integer ? m_index : 0; }
    void* GetKeyPointer() const { return m_kind == KeyKind::Pointer ? m_pointer : nullptr; }

private:
    friend class LuaTable;
    void PushKey();
    // Pushes the entry onto the handle's thread.
    void PushEntry();
    // Pushes the entry and reads it with the peek; logs a missing or mistyped entry.
    template <class T>
    T Read(bool (CLuaStack::*peek)(int, T*), const char* typeName);

    CLuaState* m_state = nullptr;
    union {
        const char* m_name;
        std::int32_t m_index;
        void* m_pointer = nullptr;
    };
    KeyKind m_kind = KeyKind::None;
};

}  // namespace XK

// Pushes a copy of the table on the top of `from` onto `to` (nil when the top is
// not a table); the two streams belong to one Lua state.
void xk_Lua_PushTableTo(IStack& from, IStack& to);
