// CLubeMIPDataStack: the parameter stream that hands a part method the arguments of a data
// player's current record, so one method serves a script call and a timeline record alike.
//
// It answers the reads part methods use (numbers, booleans, strings, the number and nil tests and
// the count of values left); every other operation of the stream leaves it untouched. Each pop
// takes exactly one argument: a number read as a string, or a string read as a number, gives ""
// or 0 and still moves on by one argument, and reads past the record's last value give 0, false
// or "" without moving. Error does not return: it throws LubeDataStackError, which the caller
// of a part's ExecuteOpcode catches, so a method that refuses its arguments changes nothing.
// Owned by its data player; main thread only.
#pragma once

#include "engine/script/stack.h"

#include <stdexcept>

namespace XK {

class CLubeMIPDataPlayer;

// A type of its own, so a handler can catch a refused argument list without also catching other
// runtime errors. The inherited constructors take the finished message, which what() returns.
class LubeDataStackError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Keeps no read position of its own: the cursor and the count live in the player, so when the
// player moves to another record the next pop reads from that one. The overrides with bodies in
// data_stack.cpp are the ones that consult the record; the inline ones below give fixed answers.
class CLubeMIPDataStack final : public IStack {
public:
    // The pointer is stored unchecked and the record reads dereference it, so it must not be null
    // and the player must outlive this object.
    explicit CLubeMIPDataStack(CLubeMIPDataPlayer* player) : m_player(player) {}

    // The pops return the stream so that calls can be chained; arguments come out in record order,
    // whichever types are asked for.
    IStack& PopCString(const char*& out) override;
    IStack& PopBool(bool& out) override;
    IStack& PopU32(std::uint32_t& out) override;
    IStack& PopScalar(float& out) override;
    // IsU32 and IsNil ignore the index and look at the next argument, so a method cannot use them
    // to look further ahead.
    bool IsU32(int index) override;
    bool IsNil(int index) override;
    int Size() override;
    // Marked noreturn, so code after a call needs no fallback path; the exception unwinds through
    // the part method that made the call.
    [[noreturn]] void Error(const char* format, ...) override;
    [[noreturn]] void ErrorV(const char* format, va_list arguments) override;
    // A record holds numbers and strings only, never a table.
    bool IsTable(int) override { return false; }

    // The operations below do nothing here.
    IStack& PushPointer(void*) override { return *this; }
    // Pushed results are dropped. A getter such as CLubeMIPFrame::ScriptGetTileSize runs normally,
    // but its two values go nowhere and Size() still counts only the record's arguments.
    IStack& PushBool(const bool&) override { return *this; }
    IStack& PushText(const xkText&) override { return *this; }
    IStack& PushString(const xkText&) override { return *this; }
    IStack& PushWideChars(const char16_t*) override { return *this; }
    IStack& PushCString(const char*) override { return *this; }
    IStack& PushU8(const std::uint8_t&) override { return *this; }
    IStack& PushS8(const std::int8_t&) override { return *this; }
    IStack& PushU16(const std::uint16_t&) override { return *this; }
    IStack& PushS16(const std::int16_t&) override { return *this; }
    IStack& PushU32(const std::uint32_t&) override { return *this; }
    IStack& PushS32(const std::int32_t&) override { return *this; }
    IStack& PushDouble(const double&) override { return *this; }
    IStack& PushScalar(const float&) override { return *this; }
    // The pops from here to PopDouble neither take an argument nor write to their output, so the
    // caller's variable keeps its earlier value and must be initialised. PopS32 into a field
    // holding 3 leaves 3 there, and the next PopScalar still reads the argument PopS32 was meant
    // for. PopU32, PopBool, PopScalar and PopCString are the ones that read the record.
    IStack& PopPointer(void*&) override { return *this; }
    IStack& PopText(xkText&) override { return *this; }
    IStack& PopStringObject(xkText*&) override { return *this; }
    IStack& PopWideChars(const char16_t*&) override { return *this; }
    IStack& PopCStringCopy(char*&) override { return *this; }
    IStack& PopU8(std::uint8_t&) override { return *this; }
    IStack& PopS8(std::int8_t&) override { return *this; }
    IStack& PopU16(std::uint16_t&) override { return *this; }
    IStack& PopS16(std::int16_t&) override { return *this; }
    IStack& PopS32(std::int32_t&) override { return *this; }
    IStack& PopDouble(double&) override { return *this; }
    // The global and peek reads report success but write nothing, so a true result does not mean
    // that the output was filled in.
    bool GetGlobalBool(const char*, bool*) override { return true; }
    bool PeekBool(int, bool*) override { return true; }
    bool GetGlobalFloat(const char*, float*) override { return true; }
    bool PeekFloat(int, float*) override { return true; }
    bool GetGlobalDouble(const char*, double*) override { return true; }
    bool PeekDouble(int, double*) override { return true; }
    bool GetGlobalScalar(const char*, float*) override { return true; }
    bool PeekScalar(int, float*) override { return true; }
    bool GetGlobalSingle(const char*, float*) override { return true; }
    bool PeekSingle(int, float*) override { return true; }
    bool GetGlobalS32(const char*, std::int32_t*) override { return true; }
    bool PeekS32(int, std::int32_t*) override { return true; }
    bool GetGlobalU32(const char*, std::uint32_t*) override { return true; }
    bool PeekU32(int, std::uint32_t*) override { return true; }
    bool GetGlobalS16(const char*, std::int16_t*) override { return true; }
    bool PeekS16(int, std::int16_t*) override { return true; }
    bool GetGlobalU16(const char*, std::uint16_t*) override { return true; }
    bool PeekU16(int, std::uint16_t*) override { return true; }
    bool GetGlobalS8(const char*, std::int8_t*) override { return true; }
    bool PeekS8(int, std::int8_t*) override { return true; }
    bool GetGlobalU8(const char*, std::uint8_t*) override { return true; }
    bool PeekU8(int, std::uint8_t*) override { return true; }
    bool GetGlobalCStringCopy(const char*, char**) override { return true; }
    bool GetGlobalCString(const char*, const char**) override { return true; }
    bool PeekCStringCopy(int, char**) override { return true; }
    bool PeekCString(int, const char**) override { return true; }
    bool GetGlobalWideChars(const char*, const char16_t**) override { return true; }
    bool PeekWideChars(int, const char16_t**) override { return true; }
    bool GetGlobalStringObject(const char*, xkText**) override { return true; }
    bool PeekStringObject(int, xkText**) override { return true; }
    bool PeekPointer(int, void**) override { return true; }
    // No global is read or stored by these two, and the argument count stays as it was.
    bool PushGlobal(const char*) override { return true; }
    bool PopToGlobal(const char*) override { return true; }
    // The TryPop calls answer true without taking an argument or setting the output. A loop that
    // runs until one of them fails would never end on this stream; loop on Size() with the plain
    // pops instead.
    bool TryPopBool(bool&) override { return true; }
    bool TryPopFloat(float&) override { return true; }
    bool TryPopDouble(double&) override { return true; }
    bool TryPopScalar(float&) override { return true; }
    bool TryPopSingle(float&) override { return true; }
    bool TryPopS32(std::int32_t&) override { return true; }
    bool TryPopU32(std::uint32_t&) override { return true; }
    bool TryPopS16(std::int16_t&) override { return true; }
    bool TryPopU16(std::uint16_t&) override { return true; }
    bool TryPopS8(std::int8_t&) override { return true; }
    bool TryPopU8(std::uint8_t&) override { return true; }
    bool TryPopCString(const char*&) override { return true; }
    bool TryPopCStringPtr(const char*&) override { return true; }
    bool TryPopWideChars(const char16_t*&) override { return true; }
    bool TryPopStringObject(xkText*&) override { return true; }
    bool TryPopPointer(void*&) override { return true; }
    // Success is reported although nothing is stored, so a method that checks its pushes carries
    // on as it would in a script call.
    bool TryPushBool(const bool&) override { return true; }
    bool TryPushFloat(const float&) override { return true; }
    bool TryPushDouble(const double&) override { return true; }
    bool TryPushScalar(const float&) override { return true; }
    bool TryPushSingle(const float&) override { return true; }
    bool TryPushS32(const std::int32_t&) override { return true; }
    bool TryPushU32(const std::uint32_t&) override { return true; }
    bool TryPushS16(const std::int16_t&) override { return true; }
    bool TryPushU16(const std::uint16_t&) override { return true; }
    bool TryPushS8(const std::int8_t&) override { return true; }
    bool TryPushU8(const std::uint8_t&) override { return true; }
    bool TryPushCString(const char*) override { return true; }
    bool TryPushWideChars(const char16_t*) override { return true; }
    bool TryPushText(const xkText&) override { return true; }
    bool PushLocalisedText(const xkText&) override { return true; }
    bool PushLocalisedTextByName(const char*) override { return true; }
    bool TryPushPointer(void*) override { return true; }
    bool PushNil() override { return true; }
    // The values are discarded; no script global changes when a record runs a method.
    bool SetGlobalBool(const char*, const bool&) override { return true; }
    bool SetGlobalFloat(const char*, const float&) override { return true; }
    bool SetGlobalDouble(const char*, const double&) override { return true; }
    bool SetGlobalScalar(const char*, const float&) override { return true; }
    bool SetGlobalSingle(const char*, const float&) override { return true; }
    bool SetGlobalS32(const char*, const std::int32_t&) override { return true; }
    bool SetGlobalU32(const char*, const std::uint32_t&) override { return true; }
    bool SetGlobalS16(const char*, const std::int16_t&) override { return true; }
    bool SetGlobalU16(const char*, const std::uint16_t&) override { return true; }
    bool SetGlobalS8(const char*, const std::int8_t&) override { return true; }
    bool SetGlobalU8(const char*, const std::uint8_t&) override { return true; }
    bool SetGlobalCString(const char*, const char*) override { return true; }
    bool SetGlobalWideChars(const char*, const char16_t*) override { return true; }
    bool SetGlobalText(const char*, const xkText&) override { return true; }
    // These type tests answer true for any index, even with no arguments left. A method that picks
    // a branch with IsString or IsFloat therefore takes that branch every time here; IsU32 is the
    // test that tells a number from a string.
    bool IsBool(int) override { return true; }
    bool IsFloat(int) override { return true; }
    bool IsDouble(int) override { return true; }
    bool IsScalar(int) override { return true; }
    bool IsSingle(int) override { return true; }
    bool IsS32(int) override { return true; }
    bool IsS16(int) override { return true; }
    bool IsU16(int) override { return true; }
    bool IsS8(int) override { return true; }
    bool IsU8(int) override { return true; }
    bool IsString(int) override { return true; }
    bool IsWideString(int) override { return true; }
    bool IsText(int) override { return true; }
    // True although a record cannot hold an object; PopPointer then leaves the caller's pointer as
    // it was, so that pointer needs a null start and a check.
    bool IsUserDataOfType(const char*, int) override { return true; }
    bool IsPointerEqual(const void*, int) override { return true; }
    bool IsPointer(int) override { return true; }
    // Null, where PopCString gives an empty string, so the result must be checked before use.
    const char* ToCString(int) override { return nullptr; }
    // Table steps return the stream unchanged, which keeps a chain of calls valid, but pops that
    // follow still read the record's own arguments.
    IStack& IndexBottomTable(int) override { return *this; }
    IStack& FieldBottomTable(const char*) override { return *this; }
    IStack& IndexTopTable(int) override { return *this; }
    IStack& FieldTopTable(const char*) override { return *this; }
    // Zero, so a loop over the elements of a table runs no times.
    std::size_t TopLength() override { return 0; }
    IStack& CallTableFunctionNoArgs(const char*) override { return *this; }
    // No script function is run, and the result is 0 whatever the name.
    int CallTableFunction(const char*, const char*) override { return 0; }
    int CallGlobalFunction(const char*) override { return 0; }
    int CallReference(int) override { return 0; }
    // No reference is created; the 0 returned refers to nothing held by this stream.
    int ReferenceTableFunction(const char*, const char*) override { return 0; }
    int ReferenceGlobalFunction(const char*) override { return 0; }
    // True for any name, though CallTableFunction runs nothing, so it cannot be used to find out
    // whether a script handler exists.
    bool HasTableFunction(const char*, const char*) override { return true; }
    IStack& GetGlobal(const char*) override { return *this; }
    IStack& SetGlobal(const char*) override { return *this; }
    void ForgetObject(const void*) override {}
    void ClearGlobal(const char*) override {}
    void CollectGarbage() override {}
    void SetGlobalIndex(int) override {}
    void PushRegistryValue(int) override {}
    // Neither this stream nor the other one changes; no values pass between them.
    void MoveFrom(IStack&, int) override {}
    void DuplicateBottom(int) override {}
    void CopyFrom(IStack&, int) override {}
    void RotateTopToBottom(int) override {}
    // Does not shorten the record: Size() goes on reporting the arguments left.
    void SetTop(int) override {}
    // Does not skip an argument. CLubeMIPFrame::SetFrameImage calls it only when Size() is above 0
    // and IsNil(1) is true, which cannot both hold on this stream, so that path is for script
    // calls.
    void DropBottom(int) override {}
    // Arguments not yet read stay available to later pops.
    void Clear() override {}
    void Dump() override {}
    void DebugBreak() override {}
    void PopToString() override {}
    void PrintCallStack() override {}
    int MemoryUsed() override { return 0; }
    // Null, as there is no Lua state behind a record; the result must not be dereferenced.
    lua_State* GetGCThreshold() override { return nullptr; }

private:
    // One decoded argument. The number flag decides which of the other two fields counts, and the
    // defaults describe an argument that has not been read.
    struct Argument {
        bool number = false;
        // Meaningful only when number is true; an inline string also leaves its index here as a
        // float, so test the flag first.
        float value = 0.0f;
        // Index of the string in the player's data, or -1 for a number.
        int string = -1;
    };
    // Takes the next argument of the player's current record; false when none is left.
    bool TakeArgument(Argument* out);

    // Not deleted here: the player owns this stream, not the other way round.
    CLubeMIPDataPlayer* m_player;
};

}  // namespace XK
