/*
 * Plays one camera sequence at a time from a global slot and reports its tint strength through a
 * callback. Each advance works out the new time, then poses the instance, aims the camera, sets
 * the lens, tints and fires events, all for that time. The time is stored last. Stopping rewinds
 * the sequence and puts the saved object back.
 */
#include "engine/physics/rba_camera.h"

#include "engine/maths/matrix.h"
#include "engine/scene/camera.h"
#include "engine/scene/lump.h"

namespace {

xkRBACameraSequence* g_sequence = nullptr;
void (*g_tint)(uint32_t colour, float strength) = nullptr;

constexpr uint32_t kBlack = 0xFF000000u;

void Tint(float strength)
{
    if (g_tint)
        g_tint(kBlack, strength);
}

void LookAtTarget(XK::Lump* camera, const XK::Lump* target)
{
    const XK::xkV3 from = camera->local.t;
    const XK::xkV3 to = target->world.t;
    const XK::xkV3 direction{to.x - from.x, to.y - from.y, to.z - from.z};
    // With the camera exactly on the target there is no direction to look along, so the posed
    // rotation stays.
    if (direction.x == 0.0f && direction.y == 0.0f && direction.z == 0.0f)
        return;
    XK::xk_M34_LookAlong(&camera->local, XK::xkV3{0.0f, 1.0f, 0.0f}, direction, false);
}

} // namespace

void xk_RBA_SetCameraSequence(xkRBACameraSequence* sequence) { g_sequence = sequence; }
xkRBACameraSequence* xk_RBA_GetCameraSequence() { return g_sequence; }
void xk_RBA_SetScreenTintHook(void (*tint)(uint32_t colour, float strength)) { g_tint = tint; }

void xk_RBA_StopCameraSequence(xkRBACameraSequence* sequence)
{
    if (!sequence)
        return;
    if (sequence->instance) {
        sequence->instance->time = 0.0f;
        sequence->instance->speed = 0.0f;
    }
    if (sequence->restoreLump)
        XK::Lump_SetObject(sequence->restoreLump, sequence->savedObject);
    sequence->time = 0.0f;
    sequence->active = 0;
    Tint(0.0f);
    if (g_sequence == sequence)
        g_sequence = nullptr;
}

void xk_RBA_AdvanceCameraSequence(xkRBACameraSequence* sequence, float dt)
{
    const float t = sequence->time + dt;
    // A step that lands exactly on the duration is still posed; only a later time ends the
    // sequence.
    if (!sequence->animation || t > sequence->animation->duration) {
        xk_RBA_StopCameraSequence(sequence);
        return;
    }
    // Posing comes before aiming, because the aim starts from the position this call gives the
    // camera.
    xk_RBA_SetTime(sequence->instance, t);
    XK::Lump* camera = sequence->camera;
    if (camera && sequence->target)
        LookAtTarget(camera, sequence->target);
    auto* lens = camera ? dynamic_cast<XK::Camera*>(camera->GetObject()) : nullptr;
    if (lens && sequence->fieldOfViewTrack) {
        // Starts from the lens's present value, so a track without keys leaves the field of view
        // unchanged.
        float degrees = lens->fieldOfView;
        xk_RBA_EvaluateTrack(*sequence->fieldOfViewTrack, t, &degrees);
        XK::xk_Camera_SetFieldOfView(lens, degrees);
    }
    float strength = 0.0f;
    if (sequence->tintTrack && xk_RBA_EvaluateTrack(*sequence->tintTrack, t, &strength))
        Tint(strength);
    if (sequence->eventTrack && sequence->eventCallback)
        xk_RBA_FireEvents(*sequence->eventTrack, sequence->time, t, sequence->eventCallback, sequence);
    // Stored after the events have fired, since they need the old time as the start of their span.
    sequence->time = t;
}
