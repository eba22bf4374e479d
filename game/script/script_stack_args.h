#pragma once
// The reads and writes every application script row makes on its stack: one value each, the
// row's result count returned by the pushes.

#include "engine/script/stack.h"

#include <cstdint>

inline std::int32_t PopInt(IStack& stream)
{
    std::int32_t value = 0;
    stream.PopS32(value);
    return value;
}

inline int PushInt(IStack& stream, std::int32_t value)
{
    stream.PushS32(value);
    return 1;
}

inline int PushBool(IStack& stream, bool value)
{
    stream.PushBool(value);
    return 1;
}
