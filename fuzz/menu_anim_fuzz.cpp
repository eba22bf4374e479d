// Menu animation data: any bytes through the ".BIN" reader; what it accepts is walked record by
// record from its first layer to the end of the array, reading every string argument.

#include "engine/menu/anim/animation_data.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

// Seeds the corpus folder (the last argument) with a file of strings, an inline and a stored
// number, a string list and two layers.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static const std::uint8_t kSeed[] = {2,   4,    'i', ':', 'a', 0, 2, 'b', 0, 7, 3, 1, 5, 0, 0, 0, 64, 64,
                                         11,  2,    5,   0x80, 0x81, 101, 0, 0, 9, 8, 0, 1, 100, 0, 0};
    if (*argc > 1 && (*argv)[*argc - 1][0] != '-')
        std::ofstream(std::string((*argv)[*argc - 1]) + "/seed-bin", std::ios::binary)
            .write(reinterpret_cast<const char*>(kSeed), sizeof kSeed);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    XK::CLubeAnimationData set;
    if (!set.Parse(data, size))
        return 0;
    for (const std::uint32_t* record = set.First(); record; record = set.Next(record)) {
        if (XK::xk_LubeRecord_IsInline(*record)) {
            if (XK::xk_LubeRecord_Flags(*record) & XK::kLubeRecordInlineString)
                set.GetArgumentString(int(XK::xk_LubeRecord_InlineValue(*record)), "IMG");
            continue;
        }
        const std::uint32_t* argument = record + 1;
        for (std::uint32_t i = XK::xk_LubeRecord_Count(*record); i > 0; --i)
            argument += *argument ? (set.GetArgumentString(int(*argument & 0x7F), ""), 1) : 2;
    }
    for (int layer = 0; layer < 256; ++layer)
        set.FindLayer(layer);
    return 0;
}
