// IStack: the typed parameter stream between native code and scripts.
//
// A script-bound method receives an IStack, pops its arguments bottom first,
// pushes its results and returns how many it pushed. Native code uses the same
// stream to call scripts, to read and write script globals and to walk tables.
//
// Positions: pushes add at the top; pops take the bottom value (the first
// argument) and remove it; peeks take a zero-based position from the bottom and
// change nothing; type tests take a Lua index (1 bottom, -1 top).
//
// Checked pops (group two and the TryPop family) raise a script error naming
// the expected type (" parameter mismatch or too few parameters [expected xkU8]")
// when the bottom value does not qualify; the error unwinds, as a C++
// exception, to the innermost protected call. Peeks, global reads and writes
// and type tests never raise. A stream is used only on the thread that runs its
// script thread and holds no lock.
#pragma once

#include "engine/foundation/core/text.h"

#include <cstdarg>
#include <cstdint>

struct lua_State;

class IStack {
public:
    // Pushes that return the stream, so that pushes chain.
    virtual IStack& PushPointer(void* value) = 0;
    virtual IStack& PushBool(const bool& value) = 0;
    virtual IStack& PushText(const xkText& value) = 0;
    virtual IStack& PushString(const xkText& value) = 0;
    virtual IStack& PushWideChars(const char16_t* value) = 0;
    virtual IStack& PushCString(const char* value) = 0;
    virtual IStack& PushU8(const std::uint8_t& value) = 0;
    virtual IStack& PushS8(const std::int8_t& value) = 0;
    virtual IStack& PushU16(const std::uint16_t& value) = 0;
    virtual IStack& PushS16(const std::int16_t& value) = 0;
    virtual IStack& PushU32(const std::uint32_t& value) = 0;
    virtual IStack& PushS32(const std::int32_t& value) = 0;
    virtual IStack& PushDouble(const double& value) = 0;
    virtual IStack& PushScalar(const float& value) = 0;

    // Checked pops. The text pops: PopText copies into the caller's text;
    // PopStringObject and PopWideChars point into the script value (valid while
    // it lives); PopCString points into the script string; PopCStringCopy
    // allocates a copy the caller frees with xk_Mem_Free.
    virtual IStack& PopPointer(void*& out) = 0;
    virtual IStack& PopText(xkText& out) = 0;
    virtual IStack& PopStringObject(xkText*& out) = 0;
    virtual IStack& PopWideChars(const char16_t*& out) = 0;
    virtual IStack& PopCStringCopy(char*& out) = 0;
    virtual IStack& PopCString(const char*& out) = 0;
    virtual IStack& PopBool(bool& out) = 0;
    virtual IStack& PopU8(std::uint8_t& out) = 0;
    virtual IStack& PopS8(std::int8_t& out) = 0;
    virtual IStack& PopU16(std::uint16_t& out) = 0;
    virtual IStack& PopS16(std::int16_t& out) = 0;
    virtual IStack& PopU32(std::uint32_t& out) = 0;
    virtual IStack& PopS32(std::int32_t& out) = 0;
    virtual IStack& PopDouble(double& out) = 0;
    virtual IStack& PopScalar(float& out) = 0;

    // Global reads (name, destination) and peeks (zero-based position,
    // destination): true when the value qualified and was written.
    virtual bool GetGlobalBool(const char* name, bool* out) = 0;
    virtual bool PeekBool(int position, bool* out) = 0;
    virtual bool GetGlobalFloat(const char* name, float* out) = 0;
    virtual bool PeekFloat(int position, float* out) = 0;
    virtual bool GetGlobalDouble(const char* name, double* out) = 0;
    virtual bool PeekDouble(int position, double* out) = 0;
    virtual bool GetGlobalScalar(const char* name, float* out) = 0;
    virtual bool PeekScalar(int position, float* out) = 0;
    virtual bool GetGlobalSingle(const char* name, float* out) = 0;
    virtual bool PeekSingle(int position, float* out) = 0;
    virtual bool GetGlobalS32(const char* name, std::int32_t* out) = 0;
    virtual bool PeekS32(int position, std::int32_t* out) = 0;
    virtual bool GetGlobalU32(const char* name, std::uint32_t* out) = 0;
    virtual bool PeekU32(int position, std::uint32_t* out) = 0;
    virtual bool GetGlobalS16(const char* name, std::int16_t* out) = 0;
    virtual bool PeekS16(int position, std::int16_t* out) = 0;
    virtual bool GetGlobalU16(const char* name, std::uint16_t* out) = 0;
    virtual bool PeekU16(int position, std::uint16_t* out) = 0;
    virtual bool GetGlobalS8(const char* name, std::int8_t* out) = 0;
    virtual bool PeekS8(int position, std::int8_t* out) = 0;
    virtual bool GetGlobalU8(const char* name, std::uint8_t* out) = 0;
    virtual bool PeekU8(int position, std::uint8_t* out) = 0;
    virtual bool GetGlobalCStringCopy(const char* name, char** out) = 0;
    virtual bool GetGlobalCString(const char* name, const char** out) = 0;
    virtual bool PeekCStringCopy(int position, char** out) = 0;
    virtual bool PeekCString(int position, const char** out) = 0;
    virtual bool GetGlobalWideChars(const char* name, const char16_t** out) = 0;
    virtual bool PeekWideChars(int position, const char16_t** out) = 0;
    virtual bool GetGlobalStringObject(const char* name, xkText** out) = 0;
    virtual bool PeekStringObject(int position, xkText** out) = 0;
    virtual bool PeekPointer(int position, void** out) = 0;
    // Pushes the global (nil when absent) to the bottom, so the next pop reads it.
    virtual bool PushGlobal(const char* name) = 0;
    // Stores the bottom value into the global and removes it.
    virtual bool PopToGlobal(const char* name) = 0;

    // Checked pops that return true (they raise exactly as the checked pops do).
    virtual bool TryPopBool(bool& out) = 0;
    virtual bool TryPopFloat(float& out) = 0;
    virtual bool TryPopDouble(double& out) = 0;
    virtual bool TryPopScalar(float& out) = 0;
    virtual bool TryPopSingle(float& out) = 0;
    virtual bool TryPopS32(std::int32_t& out) = 0;
    virtual bool TryPopU32(std::uint32_t& out) = 0;
    virtual bool TryPopS16(std::int16_t& out) = 0;
    virtual bool TryPopU16(std::uint16_t& out) = 0;
    virtual bool TryPopS8(std::int8_t& out) = 0;
    virtual bool TryPopU8(std::uint8_t& out) = 0;
    virtual bool TryPopCString(const char*& out) = 0;
    virtual bool TryPopCStringPtr(const char*& out) = 0;
    virtual bool TryPopWideChars(const char16_t*& out) = 0;
    virtual bool TryPopStringObject(xkText*& out) = 0;
    virtual bool TryPopPointer(void*& out) = 0;

    // Pushes that return true. PushLocalisedText pushes the current text table's
    // text for the key (true), or "** MISSING ** - " and the key (false).
    virtual bool TryPushBool(const bool& value) = 0;
    virtual bool TryPushFloat(const float& value) = 0;
    virtual bool TryPushDouble(const double& value) = 0;
    virtual bool TryPushScalar(const float& value) = 0;
    virtual bool TryPushSingle(const float& value) = 0;
    virtual bool TryPushS32(const std::int32_t& value) = 0;
    virtual bool TryPushU32(const std::uint32_t& value) = 0;
    virtual bool TryPushS16(const std::int16_t& value) = 0;
    virtual bool TryPushU16(const std::uint16_t& value) = 0;
    virtual bool TryPushS8(const std::int8_t& value) = 0;
    virtual bool TryPushU8(const std::uint8_t& value) = 0;
    virtual bool TryPushCString(const char* value) = 0;
    virtual bool TryPushWideChars(const char16_t* value) = 0;
    virtual bool TryPushText(const xkText& value) = 0;
    virtual bool PushLocalisedText(const xkText& key) = 0;
    virtual bool PushLocalisedTextByName(const char* key) = 0;
    virtual bool TryPushPointer(void* value) = 0;
    virtual bool PushNil() = 0;

    // Global writes through the host's environment: false for a null name.
    virtual bool SetGlobalBool(const char* name, const bool& value) = 0;
    virtual bool SetGlobalFloat(const char* name, const float& value) = 0;
    virtual bool SetGlobalDouble(const char* name, const double& value) = 0;
    virtual bool SetGlobalScalar(const char* name, const float& value) = 0;
    virtual bool SetGlobalSingle(const char* name, const float& value) = 0;
    virtual bool SetGlobalS32(const char* name, const std::int32_t& value) = 0;
    virtual bool SetGlobalU32(const char* name, const std::uint32_t& value) = 0;
    virtual bool SetGlobalS16(const char* name, const std::int16_t& value) = 0;
    virtual bool SetGlobalU16(const char* name, const std::uint16_t& value) = 0;
    virtual bool SetGlobalS8(const char* name, const std::int8_t& value) = 0;
    virtual bool SetGlobalU8(const char* name, const std::uint8_t& value) = 0;
    virtual bool SetGlobalCString(const char* name, const char* value) = 0;
    virtual bool SetGlobalWideChars(const char* name, const char16_t* value) = 0;
    virtual bool SetGlobalText(const char* name, const xkText& value) = 0;

    // Type tests on a Lua index; they never change the stack (ToCString converts
    // a number in place).
    virtual bool IsBool(int index) = 0;
    virtual bool IsFloat(int index) = 0;
    virtual bool IsDouble(int index) = 0;
    virtual bool IsScalar(int index) = 0;
    virtual bool IsSingle(int index) = 0;
    virtual bool IsS32(int index) = 0;
    virtual bool IsU32(int index) = 0;
    virtual bool IsS16(int index) = 0;
    virtual bool IsU16(int index) = 0;
    virtual bool IsS8(int index) = 0;
    virtual bool IsU8(int index) = 0;
    virtual bool IsString(int index) = 0;
    virtual bool IsWideString(int index) = 0;
    virtual bool IsText(int index) = 0;
    virtual bool IsNil(int index) = 0;
    virtual bool IsTable(int index) = 0;
    virtual bool IsUserDataOfType(const char* typeName, int index) = 0;
    virtual bool IsPointerEqual(const void* pointer, int index) = 0;
    virtual bool IsPointer(int index) = 0;
    virtual const char* ToCString(int index) = 0;

    // Tables, calls, globals and references. The calls never raise: a failing
    // function gives 0 results and an empty stream.
    virtual IStack& IndexBottomTable(int key) = 0;
    virtual IStack& FieldBottomTable(const char* name) = 0;
    virtual IStack& IndexTopTable(int key) = 0;
    virtual IStack& FieldTopTable(const char* name) = 0;
    virtual std::size_t TopLength() = 0;
    virtual IStack& CallTableFunctionNoArgs(const char* path) = 0;
    virtual int CallTableFunction(const char* path, const char* name) = 0;
    virtual int CallGlobalFunction(const char* name) = 0;
    virtual int CallReference(int reference) = 0;
    virtual int ReferenceTableFunction(const char* path, const char* name) = 0;
    virtual int ReferenceGlobalFunction(const char* name) = 0;
    virtual bool HasTableFunction(const char* path, const char* name) = 0;
    virtual IStack& GetGlobal(const char* name) = 0;
    virtual IStack& SetGlobal(const char* name) = 0;
    virtual void ForgetObject(const void* object) = 0;
    virtual void ClearGlobal(const char* name) = 0;
    virtual void CollectGarbage() = 0;
    virtual void SetGlobalIndex(int key) = 0;
    virtual void PushRegistryValue(int key) = 0;

    // Housekeeping and diagnostics.
    virtual void MoveFrom(IStack& other, int count) = 0;
    virtual void DuplicateBottom(int count) = 0;
    virtual void CopyFrom(IStack& other, int count) = 0;
    virtual void RotateTopToBottom(int count) = 0;
    virtual void SetTop(int count) = 0;
    virtual void DropBottom(int count) = 0;
    virtual void Clear() = 0;
    virtual int Size() = 0;
    // Raise a script error "\n<message>\n\n" (at most 511 characters) after
    // emptying the current frame; they do not return.
    [[noreturn]] virtual void Error(const char* format, ...) = 0;
    [[noreturn]] virtual void ErrorV(const char* format, va_list arguments) = 0;
    virtual void Dump() = 0;
    virtual void DebugBreak() = 0;
    virtual void PopToString() = 0;
    virtual void PrintCallStack() = 0;
    virtual int MemoryUsed() = 0;
    // The main thread of the state behind the stream.
    virtual lua_State* GetGCThreshold() = 0;
    virtual ~IStack() = default;
};
