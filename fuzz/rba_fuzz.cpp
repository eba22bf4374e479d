// Keyframe animation files: any bytes through the RBA reader; what it accepts is bound to a small
// hierarchy, posed at a few times (hierarchy keys re-parent the lumps) and freed again.

#include "engine/physics/rba.h"
#include "engine/physics/writer/anim_writer.h"
#include "engine/scene/lump.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <string>

// Seeds the corpus folder (the last argument) with a file of every kept track kind.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    XK::RbaKeySource rotation{0, 0, {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0.2f, 0.3f}};
    XK::RbaKeySource turned{1, 0, {0, 0.7071f, 0, 0.7071f, 0, 0.7071f, 0, 0.7071f, 0, 0.7071f, 0, 0.7071f, 0, 0}};
    XK::RbaKeySource move{0.5f, 0, {1, 2, 3, 0, 0, 0, 1, 1, 1}};
    XK::RbaKeySource parent{0, 0, {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 0}};
    const XK::RbaSource source{2,
                               {{"body", {{2, 3, {rotation, turned}}, {1, 2, {move}}}},
                                {"lid", {{3, 4, {parent}}, {6, 7, {XK::RbaKeySource{0.25f, 9, {}}}}}}}};
    std::vector<uint8_t> bytes;
    std::string error;
    if (XK::xk_RBA_Write(source, &bytes, &error) && *argc > 1 && (*argv)[*argc - 1][0] != '-')
        std::ofstream(std::string((*argv)[*argc - 1]) + "/seed-rba", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    xkRBAAnim* anim = xk_RBA_Parse(data, size);
    if (!anim)
        return 0;
    auto* root = new XK::Lump(XK::XK_LUMP_TYPE_NULL, "root");
    for (uint32_t i = 0; i < anim->nameCount && i < 8; ++i)
        XK::Lump_AttachAsLastChild(new XK::Lump(XK::XK_LUMP_TYPE_NULL, anim->names[i]), root);
    xkRBAInstance* instance = xk_RBA_CreateInstance(anim, root);
    for (float t : {-1.0f, 0.0f, 0.37f, 1.0f, 1000.0f})
        xk_RBA_SetTime(instance, t);
    instance->flags = XK::RBA_PLAY_ONCE;
    instance->speed = 1.0f;
    xk_RBA_UpdateAllBy(0.5f);
    xk_RBA_Free(anim);
    delete root;
    return 0;
}
