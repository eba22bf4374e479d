#pragma once
// Recorded rigid-body animations (.RB2): per named object, curves of translation, rotation
// (Euler degrees) and scale over time, played by posing the lumps of a hierarchy whose names
// match. Playback is pure posing; times are seconds.
//
// xkRB2Anim is the loaded file (read-only once loaded); xkRB2Instance is one playing copy bound
// to one hierarchy. Every live instance is in one global list (newest first) that
// xk_RB2_UpdateAll advances once a frame. Freeing an animation frees its instances first.
// Main thread only.

#include <cstddef>
#include <cstdint>

namespace XK {
class Lump;

inline constexpr uint16_t RB2_VERSION = 256;
inline constexpr int RB2_CHANNELS = 9;   // translation X Y Z, rotation X Y Z, scale X Y Z
inline constexpr int RB2_NAME_SIZE = 32;

// Instance flags.
inline constexpr uint32_t RB2_STOPPED = 1;
inline constexpr uint32_t RB2_VISIBLE_ONLY = 2;
inline constexpr uint32_t RB2_PLAY_ONCE = 4;
inline constexpr uint32_t RB2_UNLINK_AT_END = 8;

// Key interpolation bytes; every other value holds the key's value.
inline constexpr uint8_t RB2_LINEAR = 0;
inline constexpr uint8_t RB2_BEZIER = 3;
} // namespace XK

struct xkRB2Handle {
    float time, value;
};

struct xkRB2Curve {
    uint8_t kind; // always 2
    uint16_t keyCount;
    uint8_t* interpolation;
    float* times;
    float* values;
    xkRB2Handle* outHandles;
    xkRB2Handle* inHandles;
};

struct xkRB2ChannelSet {
    xkRB2Curve* curves[XK::RB2_CHANNELS]; // channel id - 1; null where absent
};

struct xkRB2Anim {
    float duration;
    uint32_t objectCount;
    xkRB2ChannelSet* channelSets;
    uint32_t nameCount;
    char (*names)[XK::RB2_NAME_SIZE];
};

struct xkRB2Instance {
    xkRB2Instance* next;
    xkRB2Instance* previous;
    xkRB2Anim* animation;
    XK::Lump** boundLumps; // one per name, null where no lump had it
    XK::Lump* root;
    uint32_t flags;
    float time;
    float speed;
};

// Parses a whole file image. Null when it is not version 256 or any count or read runs past the
// end, the name count differs from the object count, an object lacks a rotation channel or has
// one without keys, or a Bezier key is followed by a key without an in-handle.
xkRB2Anim* xk_RB2_Parse(const uint8_t* data, size_t size);
// Loads a file through the file layer; null when it cannot be read or parsed.
xkRB2Anim* xk_RB2_Load(const char* fileName);
// Frees every instance of the animation, then the animation. Null is ignored.
void xk_RB2_Free(xkRB2Anim* animation);

// A new idle instance (speed 0) bound to the lumps of root's subtree that carry the names.
xkRB2Instance* xk_RB2_CreateInstance(xkRB2Anim* animation, XK::Lump* root);
void xk_RB2_FreeInstance(xkRB2Instance* instance);
// Frees every instance created on the lump and forgets the lump wherever it is bound (the lump is
// being destroyed).
void xk_RB2_ForgetLump(const XK::Lump* lump);
// Normalises the time (clamps with play-once or a duration of 0 or less, wraps otherwise),
// poses the bound lumps and stores it; true while it is below the duration.
bool xk_RB2_SetInstanceTime(xkRB2Instance* instance, float time);
float xk_RB2_GetInstanceTime(const xkRB2Instance* instance);
void xk_RB2_SetInstanceFlags(xkRB2Instance* instance, uint32_t flags);
void xk_RB2_ClearInstanceFlags(xkRB2Instance* instance, uint32_t flags);
void xk_RB2_SetInstanceSpeed(xkRB2Instance* instance, float speed);
// The newest live instance; follow next for the others.
xkRB2Instance* xk_RB2_FirstInstance();

// Advances every running instance by the frame duration (the engine's frame pre-update).
void xk_RB2_UpdateAll();
// Advances every running instance by dt seconds; does nothing for dt 0 or while paused.
void xk_RB2_UpdateAllBy(float dt);
// The animation pause switch: set while the application is paused.
void xk_RB2_SetPaused(bool paused);
bool xk_RB2_IsPaused();

// The value of a translation or scale curve at time t.
float xk_RB2_EvaluateCurve(const xkRB2Curve& curve, float t);
// The keys bracketing t and the fraction between them.
void xk_RB2_FindKeys(const xkRB2Curve& curve, float t, int* lower, int* upper, float* fraction);
// Poses one lump at time t with a channel set.
void xk_RB2_PoseLump(XK::Lump* lump, const xkRB2ChannelSet& channels, float t);
