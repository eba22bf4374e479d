// Opcodes through which the data players drive parts, and the per-kind index from an opcode to a
// row of the kind's script method table.
//
// A kind that dispatches opcodes builds its index once when it is registered
// (xk_Lube_BuildOpcodeIndex<Kind>()) and answers ExecuteOpcode with xk_Lube_RunOpcode: the
// method runs with the stream exactly as a script call would. Opcode numbers are below 128.
#pragma once

#include "engine/menu/anim/opcodes.h"
#include "engine/script/lua_class.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace XK {

using LubeOpcodeIndex = std::array<std::int16_t, kLubeOpcodeCount>;

// Every entry -1, then each opcode takes the first method row of its name.
template <class Kind>
LubeOpcodeIndex xk_Lube_BuildOpcodeIndex()
{
    LubeOpcodeIndex index;
    index.fill(-1);
    for (int row = 0; Kind::kLuaMethods[row].name; ++row) {
        for (const LubeOpcodeRow* op = kLubeOpcodes; op->number < kLubeOpcodeCount; ++op) {
            if (index[op->number] == -1 && std::strcmp(op->name, Kind::kLuaMethods[row].name) == 0)
                index[op->number] = static_cast<std::int16_t>(row);
        }
    }
    return index;
}

template <class Kind>
void xk_Lube_RunOpcode(Kind& part, const LubeOpcodeIndex& index, int opcode, IStack& stream)
{
    if (opcode < 0 || opcode >= kLubeOpcodeCount || index[opcode] < 0)
        return;
    (part.*Kind::kLuaMethods[index[opcode]].method)(stream);
}

}  // namespace XK
