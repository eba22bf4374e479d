// XK::CLuaStack: the parameter stream over one Lua thread. It owns nothing: it
// is built on the native stack around the thread a bound method runs on, or
// embedded in an XK::CLuaState. All operations run on that thread.
//
// The stream's values run from its bottom index to the top of the thread's
// stack; stream indices and positions count from that bottom. A stream over a
// whole thread has its bottom at 1 and removes what it pops. A stream over the
// frame of a native function call (the thunk of a bound method) starts above
// the values it must not see (self) and pops by moving its bottom up instead of
// shifting the stack: the popped values stay in the frame until the call
// returns.
//
// Every operation, and GetLuaState, first checks that the calling thread may
// use the thread's state (script_owner.h).
#pragma once

#include "engine/script/script_owner.h"
#include "engine/script/stack.h"

#include <lua5.1/lua.hpp>

namespace XK {

class CLuaStack : public IStack {
public:
    CLuaStack() = default;
    explicit CLuaStack(lua_State* L) : m_L(L) {}
    // A stream over the current native call's frame, from the Lua index bottom.
    CLuaStack(lua_State* L, int bottom) : m_L(L), m_bottom(bottom), m_inFrame(true) {}

    // The thread the stream works on (a checked use: callers work it directly).
    lua_State* GetLuaState() const { return Lua(); }
    // The Lua index of the stream's bottom value.
    int Bottom() const { return m_bottom; }

    IStack& PushPointer(void* value) override;
    IStack& PushBool(const bool& value) override;
    IStack& PushText(const xkText& value) override;
    IStack& PushString(const xkText& value) override;
    IStack& PushWideChars(const char16_t* value) override;
    IStack& PushCString(const char* value) override;
    IStack& PushU8(const std::uint8_t& value) override;
    IStack& PushS8(const std::int8_t& value) override;
    IStack& PushU16(const std::uint16_t& value) override;
    IStack& PushS16(const std::int16_t& value) override;
    IStack& PushU32(const std::uint32_t& value) override;
    IStack& PushS32(const std::int32_t& value) override;
    IStack& PushDouble(const double& value) override;
    IStack& PushScalar(const float& value) override;
    IStack& PopPointer(void*& out) override;
    IStack& PopText(xkText& out) override;
    IStack& PopStringObject(xkText*& out) override;
    IStack& PopWideChars(const char16_t*& out) override;
    IStack& PopCStringCopy(char*& out) override;
    IStack& PopCString(const char*& out) override;
    IStack& PopBool(bool& out) override;
    IStack& PopU8(std::uint8_t& out) override;
    IStack& PopS8(std::int8_t& out) override;
    IStack& PopU16(std::uint16_t& out) override;
    IStack& PopS16(std::int16_t& out) override;
    IStack& PopU32(std::uint32_t& out) override;
    IStack& PopS32(std::int32_t& out) override;
    IStack& PopDouble(double& out) override;
    IStack& PopScalar(float& out) override;
    bool GetGlobalBool(const char* name, bool* out) override;
    bool PeekBool(int position, bool* out) override;
    bool GetGlobalFloat(const char* name, float* out) override;
    bool PeekFloat(int position, float* out) override;
    bool GetGlobalDouble(const char* name, double* out) override;
    bool PeekDouble(int position, double* out) override;
    bool GetGlobalScalar(const char* name, float* out) override;
    bool PeekScalar(int position, float* out) override;
    bool GetGlobalSingle(const char* name, float* out) override;
    bool PeekSingle(int position, float* out) override;
    bool GetGlobalS32(const char* name, std::int32_t* out) override;
    bool PeekS32(int position, std::int32_t* out) override;
    bool GetGlobalU32(const char* name, std::uint32_t* out) override;
    bool PeekU32(int position, std::uint32_t* out) override;
    bool GetGlobalS16(const char* name, std::int16_t* out) override;
    bool PeekS16(int position, std::int16_t* out) override;
    bool GetGlobalU16(const char* name, std::uint16_t* out) override;
    bool PeekU16(int position, std::uint16_t* out) override;
    bool GetGlobalS8(const char* name, std::int8_t* out) override;
    bool PeekS8(int position, std::int8_t* out) override;
    bool GetGlobalU8(const char* name, std::uint8_t* out) override;
    bool PeekU8(int position, std::uint8_t* out) override;
    bool GetGlobalCStringCopy(const char* name, char** out) override;
    bool GetGlobalCString(const char* name, const char** out) override;
    bool PeekCStringCopy(int position, char** out) override;
    bool PeekCString(int position, const char** out) override;
    bool GetGlobalWideChars(const char* name, const char16_t** out) override;
    bool PeekWideChars(int position, const char16_t** out) override;
    bool GetGlobalStringObject(const char* name, xkText** out) override;
    bool PeekStringObject(int position, xkText** out) override;
    bool PeekPointer(int position, void** out) override;
    bool PushGlobal(const char* name) override;
    bool PopToGlobal(const char* name) override;
    bool TryPopBool(bool& out) override;
    bool TryPopFloat(float& out) override;
    bool TryPopDouble(double& out) override;
    bool TryPopScalar(float& out) override;
    bool TryPopSingle(float& out) override;
    bool TryPopS32(std::int32_t& out) override;
    bool TryPopU32(std::uint32_t& out) override;
    bool TryPopS16(std::int16_t& out) override;
    bool TryPopU16(std::uint16_t& out) override;
    bool TryPopS8(std::int8_t& out) override;
    bool TryPopU8(std::uint8_t& out) override;
    bool TryPopCString(const char*& out) override;
    bool TryPopCStringPtr(const char*& out) override;
    bool TryPopWideChars(const char16_t*& out) override;
    bool TryPopStringObject(xkText*& out) override;
    bool TryPopPointer(void*& out) override;
    bool TryPushBool(const bool& value) override;
    bool TryPushFloat(const float& value) override;
    bool TryPushDouble(const double& value) override;
    bool TryPushScalar(const float& value) override;
    bool TryPushSingle(const float& value) override;
    bool TryPushS32(const std::int32_t& value) override;
    bool TryPushU32(const std::uint32_t& value) override;
    bool TryPushS16(const std::int16_t& value) override;
    bool TryPushU16(const std::uint16_t& value) override;
    bool TryPushS8(const std::int8_t& value) override;
    bool TryPushU8(const std::uint8_t& value) override;
    bool TryPushCString(const char* value) override;
    bool TryPushWideChars(const char16_t* value) override;
    bool TryPushText(const xkText& value) override;
    bool PushLocalisedText(const xkText& key) override;
    bool PushLocalisedTextByName(const char* key) override;
    bool TryPushPointer(void* value) override;
    bool PushNil() override;
    bool SetGlobalBool(const char* name, const bool& value) override;
    bool SetGlobalFloat(const char* name, const float& value) override;
    bool SetGlobalDouble(const char* name, const double& value) override;
    bool SetGlobalScalar(const char* name, const float& value) override;
    bool SetGlobalSingle(const char* name, const float& value) override;
    bool SetGlobalS32(const char* name, const std::int32_t& value) override;
    bool SetGlobalU32(const char* name, const std::uint32_t& value) override;
    bool SetGlobalS16(const char* name, const std::int16_t& value) override;
    bool SetGlobalU16(const char* name, const std::uint16_t& value) override;
    bool SetGlobalS8(const char* name, const std::int8_t& value) override;
    bool SetGlobalU8(const char* name, const std::uint8_t& value) override;
    bool SetGlobalCString(const char* name, const char* value) override;
    bool SetGlobalWideChars(const char* name, const char16_t* value) override;
    bool SetGlobalText(const char* name, const xkText& value) override;
    bool IsBool(int index) override;
    bool IsFloat(int index) override;
    bool IsDouble(int index) override;
    bool IsScalar(int index) override;
    bool IsSingle(int index) override;
    bool IsS32(int index) override;
    bool IsU32(int index) override;
    bool IsS16(int index) override;
    bool IsU16(int index) override;
    bool IsS8(int index) override;
    bool IsU8(int index) override;
    bool IsString(int index) override;
    bool IsWideString(int index) override;
    bool IsText(int index) override;
    bool IsNil(int index) override;
    bool IsTable(int index) override;
    bool IsUserDataOfType(const char* typeName, int index) override;
    bool IsPointerEqual(const void* pointer, int index) override;
    bool IsPointer(int index) override;
    const char* ToCString(int index) override;
    IStack& IndexBottomTable(int key) override;
    IStack& FieldBottomTable(const char* name) override;
    IStack& IndexTopTable(int key) override;
    IStack& FieldTopTable(const char* name) override;
    std::size_t TopLength() override;
    IStack& CallTableFunctionNoArgs(const char* path) override;
    int CallTableFunction(const char* path, const char* name) override;
    int CallGlobalFunction(const char* name) override;
    int CallReference(int reference) override;
    int ReferenceTableFunction(const char* path, const char* name) override;
    int ReferenceGlobalFunction(const char* name) override;
    bool HasTableFunction(const char* path, const char* name) override;
    IStack& GetGlobal(const char* name) override;
    IStack& SetGlobal(const char* name) override;
    void ForgetObject(const void* object) override;
    void ClearGlobal(const char* name) override;
    void CollectGarbage() override;
    void SetGlobalIndex(int key) override;
    void PushRegistryValue(int key) override;
    void MoveFrom(IStack& other, int count) override;
    void DuplicateBottom(int count) override;
    void CopyFrom(IStack& other, int count) override;
    void RotateTopToBottom(int count) override;
    void SetTop(int count) override;
    void DropBottom(int count) override;
    void Clear() override;
    int Size() override { return lua_gettop(Lua()) - m_bottom + 1; }
    [[noreturn]] void Error(const char* format, ...) override;
    [[noreturn]] void ErrorV(const char* format, va_list arguments) override;
    void Dump() override;
    void DebugBreak() override;
    void PopToString() override;
    void PrintCallStack() override;
    int MemoryUsed() override;
    lua_State* GetGCThreshold() override;

protected:
    // The thread, once the calling thread is found to be one that may use it.
    lua_State* Lua() const
    {
        xk_Lua_CheckUse(m_L);
        return m_L;
    }

    lua_State* m_L = nullptr;

private:
    // Empties the stack and raises a Lua error with the message.
    [[noreturn]] void Raise(const char* message);
    // The Lua index of a stream index (1 is the bottom, -1 the top).
    int At(int index) const { return index > 0 ? m_bottom + index - 1 : index; }
    // Pops the bottom value of a stream that holds one.
    void PopBottom()
    {
        if (m_inFrame)
            ++m_bottom;
        else
            lua_remove(Lua(), m_bottom);
    }

    template <class T>
    IStack& PopInteger(T& out, const char* typeName);
    template <class T>
    IStack& PopWith(bool (CLuaStack::*peek)(int, T*), T& out, const char* typeName);
    template <class T>
    bool GetGlobalWith(bool (CLuaStack::*peek)(int, T*), const char* name, T* out);
    template <class T>
    bool GetGlobalWideWith(IStack& (CLuaStack::*pop)(T&), const char* name, T* out);
    template <class T>
    bool PeekIntegerAt(int position, T* out);
    template <class T>
    bool SetGlobalWith(IStack& (CLuaStack::*push)(const T&), const char* name, const T& value);
    bool IsValidIndex(int index) const;
    bool IsNumberAt(int index);
    void PushGlobalValue(const char* name);
    void StoreTopInGlobal(const char* name);
    int StackCall();
    bool PushPath(const char* path);
    int ReferenceTop();
    void MoveOrCopyFrom(IStack& other, int count, bool remove);

    int m_bottom = 1;
    bool m_inFrame = false;
};

}  // namespace XK
