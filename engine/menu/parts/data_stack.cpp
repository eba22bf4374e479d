/*
 * Decodes the arguments of a data player's current record one at a time. TakeArgument does the
 * decoding and moves the cursor and count held in the player; PopScalar and PopCString build on
 * it, and PopU32 and PopBool build on PopScalar. IsU32, IsNil and Size read the same player state
 * without moving it, so they describe whatever the next pop will take.
 */
#include "engine/menu/parts/data_stack.h"

#include "engine/menu/anim/animation_data.h"
#include "engine/menu/anim/data_manager.h"
#include "engine/menu/parts/data_player.h"

#include <cstdio>
#include <cstring>

namespace XK {

namespace {

// Copies the bytes because reading an integer through a float pointer breaks the aliasing rules;
// 0x3F800000 gives 1.0.
float FloatFromBits(std::uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Longer messages are cut to 511 characters plus the terminator. The exception keeps its own copy,
// so the local buffer may go away.
LubeDataStackError Formatted(const char* format, va_list arguments)
{
    char message[512];
    std::vsnprintf(message, sizeof message, format, arguments);
    return LubeDataStackError(message);
}

}  // namespace

bool CLubeMIPDataStack::TakeArgument(Argument* out)
{
    CLubeMIPDataPlayer& player = *m_player;
    if (!player.HasRecord() || player.m_argumentsLeft <= 0)
        return false;
    const std::uint32_t header = *player.m_current;
    // A reference to the player's own cursor, so advancing it here is what moves the next read on.
    const std::uint32_t*& cursor = player.m_argument;
    // Counted before decoding, so an argument of the wrong type is used up as well.
    --player.m_argumentsLeft;
    // An inline argument sits in the record header itself, so the cursor stays where it is.
    if (xk_LubeRecord_IsInline(header)) {
        out->number = (xk_LubeRecord_Flags(header) & kLubeRecordInlineString) == 0;
        out->value = float(xk_LubeRecord_InlineValue(header));
        out->string = out->number ? -1 : int(xk_LubeRecord_InlineValue(header));
        return true;
    }
    // Out of line, a zero word announces a number whose float bits fill the next word; a non-zero
    // word is itself the string, with its index in the low 7 bits. So 0x85 is string 5, and 0x80
    // can stand for string 0 without looking like a number.
    const std::uint32_t word = *cursor++;
    out->number = word == 0;
    if (out->number)
        out->value = FloatFromBits(*cursor++);
    else
        out->string = int(word & 0x7F);
    return true;
}

IStack& CLubeMIPDataStack::PopScalar(float& out)
{
    Argument argument;
    // TakeArgument must run first, as it fills in the number flag tested after it.
    out = TakeArgument(&argument) && argument.number
              ? argument.value
              : 0.0f;
    return *this;
}

IStack& CLubeMIPDataStack::PopU32(std::uint32_t& out)
{
    // The value passes through a float, so whole numbers above 16777216 may come out rounded. 2.9
    // gives 2 and -3.7 gives 0.
    float value = 0.0f;
    PopScalar(value);
    // Truncated toward zero; values outside the unsigned range saturate.
    out = value >= 4294967295.0f ? 4294967295u : value > 0.0f ? std::uint32_t(value) : 0u;
    return *this;
}

IStack& CLubeMIPDataStack::PopBool(bool& out)
{
    float value = 0.0f;
    PopScalar(value);
    out = value != 0.0f;
    return *this;
}

IStack& CLubeMIPDataStack::PopCString(const char*& out)
{
    Argument argument;
    // Set before any test, so each early return leaves a valid empty string rather than a null
    // pointer.
    out = "";
    if (!TakeArgument(&argument) || argument.number)
        return *this;
    const CLubeMIPDataManager* manager = CLubeMIPDataManager::GetInstance();
    const char* text = m_player->m_data->GetArgumentString(argument.string, manager ? manager->GetImageFolder() : "");
    out = text ? text : "";
    return *this;
}

bool CLubeMIPDataStack::IsU32(int)
{
    // The count is tested before the cursor is read, since past the last argument the cursor no
    // longer points at one. The index is ignored: the test is always on the next argument.
    if (!m_player->HasRecord() || m_player->m_argumentsLeft <= 0)
        return false;
    const std::uint32_t header = *m_player->m_current;
    if (xk_LubeRecord_IsInline(header))
        return (xk_LubeRecord_Flags(header) & kLubeRecordInlineString) == 0;
    // Only the kind is tested, not the value, so a number such as 1.5 also answers true.
    return *m_player->m_argument == 0;
}

// Nil here means that the arguments have run out; a record has no nil value of its own.
bool CLubeMIPDataStack::IsNil(int) { return m_player->m_argumentsLeft <= 0; }

int CLubeMIPDataStack::Size() { return m_player->m_argumentsLeft > 0 ? m_player->m_argumentsLeft : 0; }

void CLubeMIPDataStack::Error(const char* format, ...)
{
    // The message is formatted before the throw so the argument list is closed on every path.
    va_list arguments;
    va_start(arguments, format);
    const LubeDataStackError error = Formatted(format, arguments);
    va_end(arguments);
    throw error;
}

// Ending the argument list is left to whoever started it.
void CLubeMIPDataStack::ErrorV(const char* format, va_list arguments) { throw Formatted(format, arguments); }

}  // namespace XK
