// Where a part's local point (0, 0) was last drawn, in the menu's screen coordinates: the parts
// that report it store it when they are drawn and hand it to scripts as two numbers.
#pragma once

#include "engine/maths/types.h"
#include "engine/script/stack.h"

namespace XK {

struct LubeScreenPoint {
    float x = 0.0f;
    float y = 0.0f;

    // The translation of the world transform is the image of the local origin.
    void Store(const xkM23& world)
    {
        x = world.tx;
        y = world.ty;
    }
    int Push(IStack& stream) const
    {
        stream.PushScalar(x).PushScalar(y);
        return 2;
    }
};

}  // namespace XK
