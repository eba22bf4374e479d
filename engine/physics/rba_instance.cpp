/*
 * Keeps the playing instances in a linked list and moves them through time. The frame update
 * scales its step by each instance's speed and hands the new time to xk_RBA_SetTime, which poses
 * the bound lumps, and then steps the camera sequence. Instances point at an animation they do not
 * own, so freeing an animation first frees the instances that use it.
 */
#include "engine/physics/rba.h"
#include "engine/physics/rba_local.h"

#include "engine/physics/anim_keys.h"
#include "engine/physics/rba_camera.h"
#include "engine/foundation/core/memory.h"
#include "engine/foundation/time/clock.h"
#include "engine/scene/lump.h"

namespace {

xkRBAInstance* g_instances = nullptr; // newest first

} // namespace

void xk_RBA_Free(xkRBAAnim* animation)
{
    if (!animation)
        return;
    for (xkRBAInstance* instance = g_instances; instance;) {
        // Read before the free, which would take the link with it.
        xkRBAInstance* next = instance->next;
        if (instance->animation == animation)
            xk_RBA_FreeInstance(instance);
        instance = next;
    }
    Rba_FreeAnimation(animation);
}

xkRBAInstance* xk_RBA_CreateInstance(xkRBAAnim* animation, XK::Lump* root)
{
    if (!animation)
        return nullptr;
    auto* instance = static_cast<xkRBAInstance*>(xk_Mem_Alloc(sizeof(xkRBAInstance), XK::MEM_ZERO));
    if (!instance)
        return nullptr;
    instance->animation = animation;
    instance->owner = root;
    if (animation->nameCount > 0) {
        instance->boundLumps =
            static_cast<XK::Lump**>(xk_Mem_Alloc(sizeof(XK::Lump*) * animation->nameCount, XK::MEM_ZERO));
        if (!instance->boundLumps) {
            xk_Mem_Free(instance);
            return nullptr;
        }
        for (uint32_t i = 0; i < animation->nameCount; ++i)
            instance->boundLumps[i] = XK::Lump_FindByName(root, animation->names[i]);
    }
    // Linked only once both allocations have succeeded, so the failure paths have nothing to take
    // out of the list.
    instance->next = g_instances;
    g_instances = instance;
    return instance;
}

bool xk_RBA_UnlinkInstance(xkRBAInstance* instance)
{
    // Walks the addresses of the links, so removing the head needs no special case.
    for (xkRBAInstance** link = &g_instances; *link; link = &(*link)->next) {
        if (*link == instance) {
            *link = instance->next;
            instance->next = nullptr;
            return true;
        }
    }
    return false;
}

void xk_RBA_FreeInstance(xkRBAInstance* instance)
{
    if (!instance || xk_Mem_IsShutDown())
        return;
    // The result is ignored, so an instance that was already unlinked can still be freed here.
    xk_RBA_UnlinkInstance(instance);
    xk_Mem_FreeIfSet(instance->boundLumps);
    xk_Mem_Free(instance);
}

void xk_RBA_ForgetLump(const XK::Lump* lump)
{
    for (xkRBAInstance* instance = g_instances; instance;) {
        xkRBAInstance* next = instance->next;
        if (instance->owner == lump) {
            xk_RBA_FreeInstance(instance);
        } else {
            for (uint32_t i = 0; i < instance->animation->nameCount; ++i) {
                if (instance->boundLumps[i] == lump)
                    instance->boundLumps[i] = nullptr;
            }
        }
        instance = next;
    }
}

xkRBAInstance* xk_RBA_FirstInstance() { return g_instances; }

bool xk_RBA_SetTime(xkRBAInstance* instance, float time)
{
    if (!instance)
        return false;
    const xkRBAAnim& anim = *instance->animation;
    time = XK::xk_Anim_NormaliseTime(time, anim.duration, (instance->flags & XK::RBA_PLAY_ONCE) != 0);
    for (uint32_t i = 0; i < anim.objectCount; ++i) {
        // One index serves objects and bound lumps, which holds because the parser insists on
        // equal object and name counts.
        XK::Lump* lump = instance->boundLumps[i];
        // Skipping a lump leaves only its pose behind; the instance's time still moves on.
        if (!lump || ((instance->flags & XK::RBA_VISIBLE_ONLY) && !XK::xk_Anim_DrawnLastFrame(lump)))
            continue;
        xk_RBA_PoseLump(lump, anim.objects[i], time, instance->boundLumps);
    }
    instance->time = time;
    return anim.duration > time;
}

bool xk_RBA_AddTime(xkRBAInstance* instance, float delta)
{
    return instance && xk_RBA_SetTime(instance, instance->time + delta);
}

void xk_RBA_Reset(xkRBAInstance* instance)
{
    if (instance) {
        instance->time = 0.0f;
        instance->speed = 0.0f;
    }
}

void xk_RBA_SetStopped(xkRBAInstance* instance, bool stopped)
{
    if (instance)
        instance->flags = stopped ? (instance->flags | XK::RBA_STOPPED) : (instance->flags & ~XK::RBA_STOPPED);
}

void xk_RBA_SetSpeed(xkRBAInstance* instance, float speed)
{
    if (instance)
        instance->speed = speed;
}

void xk_RBA_UpdateAll() { xk_RBA_UpdateAllBy(XK::xk_Time_FrameSeconds()); }

void xk_RBA_UpdateAllBy(float dt)
{
    if (dt == 0.0f)
        return;
    for (xkRBAInstance* instance = g_instances; instance; instance = instance->next) {
        if (instance->speed == 0.0f || (instance->flags & XK::RBA_STOPPED))
            continue;
        // A negative speed plays backwards. At time 1, speed 2 and dt 0.5 the time asked for is 2,
        // before it is normalised.
        xk_RBA_SetTime(instance, instance->time + dt * instance->speed);
        // Exact comparison works because clamping stores the limit itself: with duration 2, a time
        // of 2.1 becomes 2. The test for 0 catches backward play reaching the start.
        if ((instance->flags & XK::RBA_PLAY_ONCE) &&
            (instance->time == 0.0f || instance->time == instance->animation->duration))
            instance->flags |= XK::RBA_STOPPED;
    }
    // Runs after the list, so the sequence's pose wins where both move the same lump. It gets the
    // plain dt, not scaled by an instance's speed.
    xkRBACameraSequence* sequence = xk_RBA_GetCameraSequence();
    if (sequence && sequence->active && !sequence->paused)
        xk_RBA_AdvanceCameraSequence(sequence, dt);
}
