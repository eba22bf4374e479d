#pragma once
// Keyframe animations (RBA): per named object a translation, a rotation and a hierarchy track of
// timed keys, interpolated by the rule of each track's value format, played by posing the lumps
// of a hierarchy whose names match. Times are seconds.
//
// xkRBAAnim is the loaded file (read-only once loaded); xkRBAInstance one playing copy bound to
// one hierarchy. Every live instance is in one global list (newest first) that xk_RBA_UpdateAll
// advances once a frame; instances keep moving while the application is paused. An instance is
// freed with xk_RBA_FreeInstance, with its animation (xk_RBA_Free), or when the lump it was
// created on is destroyed; a destroyed bound lump is simply no longer posed.
// Main thread only: posing keeps the current bound-lump array in a global.

#include "engine/maths/types.h"

#include <cstddef>
#include <cstdint>

namespace XK {
class Lump;
struct ByteReader;

inline constexpr uint16_t RBA_VERSION = 768;
inline constexpr int RBA_NAME_SIZE = 16;      // kept of each 32-byte name in the file
inline constexpr int RBA_FILE_NAME_SIZE = 32;
inline constexpr int RBA_FORMAT_COUNT = 8;    // formats 1 to 7; entry 0 is empty

// Track slots kept by an object, and the value format each slot implies.
inline constexpr uint16_t RBA_SLOT_TRANSLATION = 1;
inline constexpr uint16_t RBA_SLOT_ROTATION = 2;
inline constexpr uint16_t RBA_SLOT_HIERARCHY = 3;

// Value-format kinds.
inline constexpr uint16_t RBA_KIND_NONE = 0;
inline constexpr uint16_t RBA_KIND_INTERPOLATED = 1;
inline constexpr uint16_t RBA_KIND_EVENT = 2;

// Instance flags (the meanings of the recorded animations').
inline constexpr uint32_t RBA_STOPPED = 1;
inline constexpr uint32_t RBA_VISIBLE_ONLY = 2;
inline constexpr uint32_t RBA_PLAY_ONCE = 4;

// An out-tangent of this value marks a step: the key holds until the next one.
inline constexpr float RBA_STEP_TANGENT = 3.4028235e38f;
} // namespace XK

// Key values as they lie in memory, one struct per format.
struct xkRBAScalarKey { float value, inTangent, outTangent; };                 // format 1
struct xkRBAVectorKey { XK::xkV3 value, inTangent, outTangent; };                  // format 2
struct xkRBARotationKey { XK::xkQuat q, a, b; float easeIn, easeOut; uint32_t unused; }; // format 3
struct xkRBAHierarchyKey { uint32_t parent; XK::xkM34 matrix; };                    // format 4

struct xkRBAValueFormat {
    uint16_t valueSize; // in the file
    uint16_t kind;      // XK::RBA_KIND_*
    // Lower value, upper value, fraction, output.
    void (*interpolate)(const void* lower, const void* upper, float fraction, void* out);
    // Reads one value of the file into out; false when the file ends first.
    bool (*read)(void* out, XK::ByteReader* cursor);
    uint16_t memorySize; // one value in a track's value array
};
// Indexed by format number.
extern const xkRBAValueFormat xkRBAValueFormats[XK::RBA_FORMAT_COUNT];
// The format a track of the slot must carry; 0 for slots with none.
uint16_t xk_RBA_FormatOfSlot(uint16_t slot);

struct xkRBATrack {
    uint8_t slot;
    uint16_t keyCount;
    float* times;
    void* values; // keyCount values of the slot's format, memorySize each
};

struct xkRBAObject {
    xkRBATrack* translation;
    xkRBATrack* rotation;
    xkRBATrack* hierarchy;
};

struct xkRBAAnim {
    float duration;
    uint32_t objectCount;
    xkRBAObject* objects;
    uint32_t nameCount;
    char (*names)[XK::RBA_NAME_SIZE];
};

struct xkRBAInstance {
    xkRBAAnim* animation; // not owned
    XK::Lump** boundLumps; // one per name, null where no lump had it
    uint32_t flags;
    float time;
    float speed;
    xkRBAInstance* next;
    XK::Lump* owner; // the lump the instance was created on
};

// Parses a whole file image. Null when it is not version 768, any count or read runs past the
// end, a track's value format is not the one its slot implies (or unknown for other slots), a
// hierarchy key names an object out of range, or the name count differs from the object count.
xkRBAAnim* xk_RBA_Parse(const uint8_t* data, size_t size);
// Loads a file through the file layer; null when it cannot be read or parsed.
xkRBAAnim* xk_RBA_Load(const char* fileName);
// Frees every instance of the animation, then the animation. Null is ignored.
void xk_RBA_Free(xkRBAAnim* animation);

// A new idle instance (flags 0, time 0, speed 0) bound to the lumps of root's subtree that carry
// the names (regardless of case), at the head of the global list; null for a null animation.
xkRBAInstance* xk_RBA_CreateInstance(xkRBAAnim* animation, XK::Lump* root);
// Takes the instance out of the global list and frees it. Null is ignored.
void xk_RBA_FreeInstance(xkRBAInstance* instance);
// Takes the instance out of the global list without freeing it; true when it was listed.
bool xk_RBA_UnlinkInstance(xkRBAInstance* instance);
// Frees every instance created on the lump and forgets the lump wherever it is bound.
void xk_RBA_ForgetLump(const XK::Lump* lump);
// The newest listed instance; follow next for the others.
xkRBAInstance* xk_RBA_FirstInstance();

// Normalises the time (clamps with play once or a duration of 0 or less, wraps otherwise), poses
// the bound lumps and stores it; true while the stored time is below the duration, false for a
// null instance.
bool xk_RBA_SetTime(xkRBAInstance* instance, float time);
// xk_RBA_SetTime with the stored time plus delta; false for a null instance.
bool xk_RBA_AddTime(xkRBAInstance* instance, float delta);
// Time and speed back to 0.
void xk_RBA_Reset(xkRBAInstance* instance);
void xk_RBA_SetStopped(xkRBAInstance* instance, bool stopped);
void xk_RBA_SetSpeed(xkRBAInstance* instance, float speed);

// The per-frame advance by the engine's frame duration (frame pre-update, before the recorded
// animations').
void xk_RBA_UpdateAll();
// Advances every running instance by dt seconds; nothing for dt 0.
void xk_RBA_UpdateAllBy(float dt);

// ---- Evaluation (exposed for tests and tools)

// The ease of a fraction t with start ease a and end ease b.
float xk_RBA_Ease(float t, float a, float b);
// Slerp without the shorter-path sign flip.
void xk_RBA_Slerp(XK::xkQuat* out, const XK::xkQuat& from, const XK::xkQuat& to, float s);
// Evaluates an interpolated track at t into out (a value of its slot's format); false when the
// track has no keys.
bool xk_RBA_EvaluateTrack(const xkRBATrack& track, float t, void* out);
// Poses one lump with an object's tracks at t; the bound lumps resolve hierarchy parents.
void xk_RBA_PoseLump(XK::Lump* lump, const xkRBAObject& object, float t, XK::Lump* const* boundLumps);

// Event tracks (formats 6 and 7): every key from the first not below min(previous, t) while below
// max(previous, t), in ascending order.
using xkRBAEventCallback = void (*)(const void* value, uint8_t slot, bool forward, void* user);
void xk_RBA_FireEvents(const xkRBATrack& track, float previous, float t, xkRBAEventCallback callback, void* user);
