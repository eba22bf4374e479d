// Recorded animation files: any bytes through the .RB2 reader; what it accepts is bound to a
// small hierarchy, posed at a few times and freed again.

#include "engine/physics/rb2.h"
#include "engine/scene/lump.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    xkRB2Anim* anim = xk_RB2_Parse(data, size);
    if (!anim)
        return 0;
    auto* root = new XK::Lump(XK::XK_LUMP_TYPE_NULL, anim->nameCount > 0 ? anim->names[0] : "root");
    xkRB2Instance* instance = xk_RB2_CreateInstance(anim, root);
    for (float t : {-1.0f, 0.0f, 0.37f, 1.0f, 1000.0f})
        xk_RB2_SetInstanceTime(instance, t);
    xk_RB2_SetInstanceFlags(instance, XK::RB2_PLAY_ONCE);
    xk_RB2_SetInstanceTime(instance, 1000.0f);
    xk_RB2_Free(anim);
    delete root;
    return 0;
}
