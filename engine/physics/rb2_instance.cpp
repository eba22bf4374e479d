/*
 * Owns the list of playing instances and moves them through time. CreateInstance links an instance
 * and resolves the animation's names to lumps once; from then on UpdateAllBy advances the time and
 * SetInstanceTime poses through those stored pointers. Because the pointers are kept, ForgetLump
 * has to run before a lump's memory goes, and an animation must outlive its instances, which
 * xk_RB2_Free ensures by freeing them first.
 */
#include "engine/physics/rb2.h"
#include "engine/physics/rb2_local.h"
#include "engine/physics/anim_keys.h"

#include "engine/foundation/core/memory.h"
#include "engine/foundation/time/clock.h"
#include "engine/scene/lump.h"

namespace {

xkRB2Instance* g_instances = nullptr; // newest first
bool g_paused = false;

} // namespace

void xk_RB2_Free(xkRB2Anim* animation)
{
    if (!animation)
        return;
    for (xkRB2Instance* instance = g_instances; instance;) {
        // The successor is read first because freeing the instance releases the memory that holds
        // its link.
        xkRB2Instance* next = instance->next;
        if (instance->animation == animation)
            xk_RB2_FreeInstance(instance);
        instance = next;
    }
    Rb2_FreeAnimation(animation);
}

xkRB2Instance* xk_RB2_CreateInstance(xkRB2Anim* animation, XK::Lump* root)
{
    // Zeroed memory supplies the idle state: time 0, speed 0, no flags and no previous neighbour.
    auto* instance = static_cast<xkRB2Instance*>(xk_Mem_Alloc(sizeof(xkRB2Instance), XK::MEM_ZERO));
    if (!instance)
        return nullptr;
    instance->next = g_instances;
    if (g_instances)
        g_instances->previous = instance;
    // The instance joins the list before its names are bound, so the failure path below can use
    // the ordinary FreeInstance, which expects a linked one.
    g_instances = instance;
    instance->animation = animation;
    if (animation->nameCount > 0) {
        instance->boundLumps = static_cast<XK::Lump**>(
            xk_Mem_Alloc(sizeof(XK::Lump*) * animation->nameCount, XK::MEM_ZERO));
        if (!instance->boundLumps) {
            xk_RB2_FreeInstance(instance);
            return nullptr;
        }
        for (uint32_t i = 0; i < animation->nameCount; ++i)
            instance->boundLumps[i] = XK::Lump_FindByName(root, animation->names[i]);
    }
    instance->root = root;
    return instance;
}

void xk_RB2_FreeInstance(xkRB2Instance* instance)
{
    // Once the memory system has shut down nothing is touched, not even the list links.
    if (!instance || xk_Mem_IsShutDown())
        return;
    // No previous neighbour means this is the head, so the global pointer moves on instead.
    if (instance->previous)
        instance->previous->next = instance->next;
    else
        g_instances = instance->next;
    if (instance->next)
        instance->next->previous = instance->previous;
    xk_Mem_FreeIfSet(instance->boundLumps);
    xk_Mem_Free(instance);
}

bool xk_RB2_SetInstanceTime(xkRB2Instance* instance, float time)
{
    const xkRB2Anim& anim = *instance->animation;
    // Unlink-at-end clamps like play-once, since a wrapping time could pass the end without ever
    // equalling it.
    time = XK::xk_Anim_NormaliseTime(time, anim.duration,
                                     (instance->flags & (XK::RB2_PLAY_ONCE | XK::RB2_UNLINK_AT_END)) != 0);
    if (instance->boundLumps) {
        for (uint32_t i = 0; i < anim.objectCount && i < anim.nameCount; ++i) {
            // Entry i of the bound lumps, the names and the channel sets all describe the same
            // object.
            XK::Lump* lump = instance->boundLumps[i];
            // A lump skipped for not being drawn keeps its old pose, but the time still advances,
            // so it resumes at the right place.
            if (!lump || ((instance->flags & XK::RB2_VISIBLE_ONLY) && !XK::xk_Anim_DrawnLastFrame(lump)))
                continue;
            xk_RB2_PoseLump(lump, anim.channelSets[i], time);
        }
    }
    instance->time = time;
    return anim.duration > time;
}

void xk_RB2_ForgetLump(const XK::Lump* lump)
{
    for (xkRB2Instance* instance = g_instances; instance;) {
        xkRB2Instance* next = instance->next;
        if (instance->root == lump) {
            xk_RB2_FreeInstance(instance);
        } else {
            for (uint32_t i = 0; i < instance->animation->nameCount; ++i) {
                // A cleared entry is skipped when posing, so the rest of the hierarchy plays on.
                if (instance->boundLumps[i] == lump)
                    instance->boundLumps[i] = nullptr;
            }
        }
        instance = next;
    }
}

float xk_RB2_GetInstanceTime(const xkRB2Instance* instance) { return instance->time; }
void xk_RB2_SetInstanceFlags(xkRB2Instance* instance, uint32_t flags) { instance->flags |= flags; }
void xk_RB2_ClearInstanceFlags(xkRB2Instance* instance, uint32_t flags) { instance->flags &= ~flags; }
void xk_RB2_SetInstanceSpeed(xkRB2Instance* instance, float speed) { instance->speed = speed; }
xkRB2Instance* xk_RB2_FirstInstance() { return g_instances; }

void xk_RB2_SetPaused(bool paused) { g_paused = paused; }
bool xk_RB2_IsPaused() { return g_paused; }

void xk_RB2_UpdateAll() { xk_RB2_UpdateAllBy(XK::xk_Time_FrameSeconds()); }

void xk_RB2_UpdateAllBy(float dt)
{
    if (dt == 0.0f || g_paused)
        return;
    for (xkRB2Instance* instance = g_instances; instance; instance = instance->next) {
        if (instance->speed == 0.0f || (instance->flags & XK::RB2_STOPPED))
            continue;
        // A negative speed plays backwards. With play-once and a duration of 2, time 1.9 at speed
        // 2 and dt 0.1 reaches 2.1 and is clamped to 2.
        xk_RB2_SetInstanceTime(instance, instance->time + instance->speed * dt);
        const uint32_t ends = XK::RB2_PLAY_ONCE | XK::RB2_UNLINK_AT_END;
        if (!(instance->flags & ends))
            continue;
        // Exact comparison works because clamping stores the limit itself; 0 is the end for
        // backward play.
        if (instance->time == 0.0f || instance->time == instance->animation->duration) {
            // The flag stays set until a caller clears it, so later updates pass this instance by
            // and the unlink is not repeated.
            instance->flags |= XK::RB2_STOPPED;
            if ((instance->flags & XK::RB2_UNLINK_AT_END) && instance->root)
                XK::Lump_Unlink(instance->root);
        }
    }
}
