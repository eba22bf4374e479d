#include "engine/physics/rba.h"

#include "engine/physics/anim_keys.h"
#include "engine/maths/matrix.h"
#include "engine/maths/quat.h"
#include "engine/scene/lump.h"

using XK::xkM33;
using XK::xkM34;
using XK::xkQuat;
using XK::xkV3;

namespace {

const xkRBAValueFormat& FormatOf(const xkRBATrack& track) { return xkRBAValueFormats[xk_RBA_FormatOfSlot(track.slot)]; }

const void* ValueAt(const xkRBATrack& track, int key)
{
    return static_cast<const uint8_t*>(track.values) + size_t(key) * FormatOf(track).memorySize;
}

// True when candidate is the lump or lies in its subtree.
bool InSubtree(const XK::Lump* candidate, const XK::Lump* lump)
{
    for (const XK::Lump* at = candidate; at; at = at->parent) {
        if (at == lump)
            return true;
    }
    return false;
}

// Re-parents the lump under the key's parent object when it hangs elsewhere, then applies the
// key's matrix after the lump's own. A parent inside the lump's own subtree would close a loop in
// the tree: the lump stays where it is.
void ApplyHierarchyKey(XK::Lump* lump, const xkRBAHierarchyKey& key, XK::Lump* const* boundLumps)
{
    XK::Lump* parent = boundLumps[key.parent];
    if (parent && lump->parent != parent && !InSubtree(parent, lump))
        XK::Lump_AttachToParent(lump, parent);
    xkM34 local;
    XK::xk_M34_Mul(&local, lump->local, key.matrix);
    lump->local = local;
}

} // namespace

bool xk_RBA_EvaluateTrack(const xkRBATrack& track, float t, void* out)
{
    if (track.keyCount == 0)
        return false;
    int lower = 0, upper = 0;
    float u = 0.0f;
    XK::xk_Anim_FindKeys(track.times, track.keyCount, t, &lower, &upper, &u);
    FormatOf(track).interpolate(ValueAt(track, lower), ValueAt(track, upper), u, out);
    return true;
}

void xk_RBA_PoseLump(XK::Lump* lump, const xkRBAObject& object, float t, XK::Lump* const* boundLumps)
{
    if (!lump)
        return;
    // With a hierarchy track the pose is rebuilt from the key each frame: a part no track sets
    // starts from identity instead of compounding the previous frame's product.
    if (object.hierarchy) {
        if (!object.rotation)
            static_cast<xkM33&>(lump->local) = *static_cast<const xkM33*>(XK::xk_M34_GetIdentity());
        if (!object.translation)
            lump->local.t = xkV3{0.0f, 0.0f, 0.0f};
    }
    xkQuat q;
    if (object.rotation && xk_RBA_EvaluateTrack(*object.rotation, t, &q))
        XK::xk_Quat_ToM33(&lump->local, q);
    xkV3 position;
    if (object.translation && xk_RBA_EvaluateTrack(*object.translation, t, &position))
        lump->local.t = position;
    xkRBAHierarchyKey key;
    if (object.hierarchy && xk_RBA_EvaluateTrack(*object.hierarchy, t, &key))
        ApplyHierarchyKey(lump, key, boundLumps);
    if ((lump->flags & XK::XK_LUMP_FLAG_WORLD_SPACE) && lump->parent) {
        xkM34 world;
        XK::xk_M34_Mul(&world, lump->local, lump->parent->world);
        lump->local = world;
    }
}

void xk_RBA_FireEvents(const xkRBATrack& track, float previous, float t, xkRBAEventCallback callback, void* user)
{
    const float lo = previous < t ? previous : t;
    const float hi = previous < t ? t : previous;
    const bool forward = previous < t;
    const int n = track.keyCount;
    int k = 0;
    while (k + 4 <= n && track.times[k + 3] < lo)
        k += 4;
    while (k < n && track.times[k] < lo)
        ++k;
    for (; k < n && track.times[k] < hi; ++k)
        callback(ValueAt(track, k), track.slot, forward, user);
}
