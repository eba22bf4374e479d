#pragma once
// The camera sequence of the keyframe animations: a camera lump posed by an RBA instance, turned
// to look at a target, with field-of-view, screen-tint and event tracks. One global slot; the
// per-frame keyframe update advances the sequence in it. Nothing in the game starts one.
// Main thread only.

#include "engine/physics/rba.h"

namespace XK {
class LumpObject;
}

struct xkRBACameraSequence {
    xkRBAAnim* animation;
    xkRBAInstance* instance;
    XK::Lump* camera;
    XK::Lump* target;             // looked at when set
    XK::Lump* restoreLump;        // gets savedObject back when the sequence ends
    XK::LumpObject* savedObject;
    xkRBATrack* tintTrack;        // format 5: black tint strength
    xkRBATrack* fieldOfViewTrack; // format 5: degrees
    xkRBATrack* eventTrack;       // formats 6 and 7
    xkRBAEventCallback eventCallback;
    uint8_t active;
    uint8_t paused;
    float time;
};

// Fills the global slot (null empties it).
void xk_RBA_SetCameraSequence(xkRBACameraSequence* sequence);
xkRBACameraSequence* xk_RBA_GetCameraSequence();
// Where the tint track's strength goes: (colour, strength); null switches tinting off.
void xk_RBA_SetScreenTintHook(void (*tint)(uint32_t colour, float strength));
// Advances the sequence by dt; past its duration it ends (xk_RBA_StopCameraSequence).
void xk_RBA_AdvanceCameraSequence(xkRBACameraSequence* sequence, float dt);
// Ends at once: the instance's time and speed 0, the saved object put back, time 0, inactive,
// tint off, the global slot emptied when it held this sequence.
void xk_RBA_StopCameraSequence(xkRBACameraSequence* sequence);
