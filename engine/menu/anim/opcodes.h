// The opcode set of menu animation data: the operations a timeline record names.
//
// An opcode's name is also the name of the script method that carries it out on the part the
// record addresses, so a part kind maps opcodes to its methods by name. Opcodes are 7-bit; the
// table ends with the row {kLubeOpcodeCount, "BAD_OPCODE!"}.
#pragma once

#include <cstdint>

namespace XK {

struct LubeOpcodeRow {
    int number;
    const char* name;
};

inline constexpr int kLubeOpcodeCount = 128;

// Opcodes the animation player runs itself rather than handing them to a part.
enum LubeOpcode : int {
    kOpShow = 8,
    kOpHide = 9,
    kOpCreateParticles = 30,
    kOpWait = 60,
    kOpAudioLoad = 65,
    kOpAudioPlay = 66,
    kOpCreateAnimation = 70,
    kOpCreateGraphic = 80,
    kOpBringToFront = 91,
    kOpTriggerPoint = 95,
    kOpTriggerPointSimple = 96,
    kOpContentEnd = 100,
    kOpTimelineEnd = 101,
    kOpStop = 110,
    kOpPlay = 111,
};

// The 69 opcode rows and the closing row, in number order.
extern const LubeOpcodeRow kLubeOpcodes[];

// The name of an opcode number, or null when no row has it.
const char* xk_LubeOpcode_Name(int number);
// The number of an opcode name (exact match), or -1.
int xk_LubeOpcode_Find(const char* name);
// Whether an opcode ends a layer.
inline bool xk_LubeOpcode_EndsLayer(int number) { return number == kOpContentEnd || number == kOpTimelineEnd; }

}  // namespace XK
