#pragma once
// Substances: the physical properties of a body's or a face's surface, in 64 numbered slots.
//
// Start-up seeds slots 0 to 40 from the built-in table; their numbers are the surface types that
// material files name by keyword ("ROCK" is 35). The two sides of a contact combine by the pair
// rules (geometric means of the frictions, the mean bounce clamped to 0..1, the larger bump), or
// by a pair record where one exists. Main thread only.

#include <cstdint>

struct xkContactSummary;
namespace XK {
struct xkZone;
}

// Called with a contact summary of the substance.
using xkSubstanceCallback = void (*)(xkContactSummary* summary);

// Tyre-surface values of a substance.
struct xkTyreSurface {
    float slip;
    float frictionMultiplier;
    float bumpinessMagnitude;
    float bumpinessWavelength;
    float rollingResistance;
};

// A substance record (zero-filled when allocated).
struct xkSubstance {
    float density;             // kilograms per cubic metre
    float slipFriction;        // against the world, for a body frozen at the start of the step
    float friction;            // between bodies and against the world
    float bounce;              // restitution; negative counts as 0 in a pair
    uint8_t bounceAboveOne;    // non-zero lets a pair's bounce exceed 1
    uint8_t faceMask;          // bit 2: faces of this substance take no contacts
    float bumpSize;
    float bumpSpacing;
    float thirdSurfaceValue;
    float valueA;
    float valueB;
    xkSubstanceCallback impactCallback;
    xkSubstanceCallback secondCallback;
    uint16_t number;
    xkTyreSurface* tyreSurface; // child block of the record, made on demand
    XK::xkZone* zone;
};

// The form in which substances are registered and read back.
struct xkSubstanceSource {
    float density;
    float slipFriction;
    float friction;
    float bounce;
    int32_t bounceAboveOne;
    int32_t faceMask; // low byte used
    float bumpSize;
    float bumpSpacing;
    float thirdSurfaceValue;
    float valueA;
    float valueB;
    xkSubstanceCallback impactCallback;
    xkSubstanceCallback secondCallback;
    uint16_t number;
    const char* name; // not kept by the record
};

// A pair record: the values two substances use against each other instead of the rules.
struct xkSubstancePair {
    float slipFriction;
    float friction;
    float bounce;
    float bumpSize;
    float bumpSpacing;
    float thirdSurfaceValue;
    xkSubstanceCallback impactCallback;
    xkSubstanceCallback secondCallback;
};

namespace XK {
inline constexpr int SUBSTANCE_SLOTS = 64;
inline constexpr int SUBSTANCE_BUILTIN_COUNT = 41;
inline constexpr int SUBSTANCE_PAIR_RECORDS = 128;
inline constexpr uint8_t SUBSTANCE_FACE_NO_CONTACTS = 2;
// xk_Substance_RemovePair: no pair record for the two substances.
inline constexpr int ERR_SUBSTANCE_NO_PAIR = 224;
} // namespace XK

// The surface type number of a material keyword (exact, case-sensitive); 0 for any other text.
int32_t xk_SurfaceType_FromName(const char* text);
// The keyword of surface type n (0 to 40), or null.
const char* xk_SurfaceType_Name(int32_t n);

// Stores a copy of the row in the lowest free slot and returns it; 0 without storing when full.
int32_t xk_Substance_Register(const xkSubstanceSource* source);
// Registers the built-in rows in order and keeps their slots (dynamics start-up).
void xk_Substance_SeedDefaults();
// The slot of built-in row n (0 to 40) while seeded, else -1.
int32_t xk_Substance_BuiltinSlot(int n);
// Frees the seeded slots (dynamics shut-down).
void xk_Substance_FreeAll();
// Frees the record of a slot (only clears the tables once the memory manager is shut down) and
// removes every pair record of the slot.
void xk_Substance_Free(int32_t slot);
// Frees the pair record of (a, b); ERR_SUBSTANCE_NO_PAIR when there is none.
int32_t xk_Substance_RemovePair(int32_t a, int32_t b);
// The record in a slot, or null for a free or out-of-range slot.
xkSubstance* xk_Substance_Record(int32_t slot);
// The record as a source row (name cleared).
xkSubstanceSource xk_Substance_Copy(const xkSubstance* record);
// The source row of a slot; false (row zeroed) for a free slot.
bool xk_Substance_Get(int32_t slot, xkSubstanceSource* out);

// Pair values of two slots.
float xk_Substance_PairFriction(int32_t a, int32_t b);
float xk_Substance_PairSlip(int32_t a, int32_t b);
float xk_Substance_PairBounce(const xkSubstance* a, const xkSubstance* b);
void xk_Substance_PairSurface(int32_t a, int32_t b, float* size, float* spacing, float* third);
// The callbacks a contact of (a, b) calls, null where none is set.
void xk_Substance_PairCallbacks(int32_t a, int32_t b, xkSubstanceCallback* first,
                                xkSubstanceCallback* second);
// The tyre record of a slot, made with the neutral values (friction multiplier 1, bumpiness
// wavelength 1, others 0) when missing; null for a free slot.
xkTyreSurface* xk_Substance_TyreSurface(int32_t slot);
// The trigger zone of a slot, or null.
XK::xkZone* xk_Substance_Zone(int32_t slot);
