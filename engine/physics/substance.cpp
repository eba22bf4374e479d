/*
 * Keeps substance records in a table of slots and works out the values two slots give when they
 * touch. Start-up registers the built-in rows through the ordinary registration call and remembers
 * where each one landed. Pair queries by slot number look first for a pair record and otherwise
 * combine the two sides' own records, with a zeroed record in place of a free slot. The tables own
 * the records, so a record pointer must not be kept past the freeing of its slot.
 */
#include "engine/physics/substance.h"

#include "engine/physics/substance_local.h"

#include "engine/foundation/core/memory.h"
#include "engine/maths/scalar.h"

#include <cstring>

namespace {

xkSubstance* g_slots[XK::SUBSTANCE_SLOTS];
int32_t g_seeded[XK::SUBSTANCE_BUILTIN_COUNT];
// Entry a * 64 + b: 0 for no pair record, else its number (1 to 128).
uint8_t g_pairTable[XK::SUBSTANCE_SLOTS * XK::SUBSTANCE_SLOTS];
// Index 0 stands for no record and stays null, so a table entry of 0 needs no test of its own on
// lookup; hence the extra element.
xkSubstancePair* g_pairs[XK::SUBSTANCE_PAIR_RECORDS + 1];

bool ValidSlot(int32_t slot) { return slot >= 0 && slot < XK::SUBSTANCE_SLOTS; }

const xkSubstance& RecordOrEmpty(int32_t slot)
{
    // Static, because the returned reference has to outlive the call. Its zeros give a free slot a
    // friction of 0 and null callbacks.
    static const xkSubstance kEmpty{};
    const xkSubstance* record = xk_Substance_Record(slot);
    return record ? *record : kEmpty;
}

// The lookup is ordered: (2, 5) is entry 2 * 64 + 5 = 133, while (5, 2) is entry 322 and may hold
// a different record or none.
const xkSubstancePair* Pair(int32_t a, int32_t b)
{
    if (!ValidSlot(a) || !ValidSlot(b))
        return nullptr;
    return g_pairs[g_pairTable[a * XK::SUBSTANCE_SLOTS + b]];
}

void FreePairEntry(int index)
{
    const uint8_t number = g_pairTable[index];
    if (number == 0)
        return;
    if (!xk_Mem_IsShutDown())
        xk_Mem_FreeIfSet(g_pairs[number]);
    g_pairs[number] = nullptr;
    g_pairTable[index] = 0;
}

} // namespace

int32_t xk_SurfaceType_FromName(const char* text)
{
    if (!text)
        return 0;
    for (int32_t n = 0; n < XK::SUBSTANCE_BUILTIN_COUNT; ++n) {
        if (std::strcmp(text, kSubstanceBuiltins[n].keyword) == 0)
            return n;
    }
    return 0;
}

const char* xk_SurfaceType_Name(int32_t n)
{
    return n >= 0 && n < XK::SUBSTANCE_BUILTIN_COUNT ? kSubstanceBuiltins[n].keyword : nullptr;
}

int32_t xk_Substance_Register(const xkSubstanceSource* source)
{
    for (int32_t slot = 0; slot < XK::SUBSTANCE_SLOTS; ++slot) {
        if (g_slots[slot])
            continue;
        // The zero fill matters: nothing below sets tyreSurface or zone, and both are later read
        // as null when absent.
        auto* record = static_cast<xkSubstance*>(xk_Mem_Alloc(sizeof(xkSubstance), XK::MEM_ZERO));
        if (!record)
            return 0;
        record->density = source->density;
        record->slipFriction = source->slipFriction;
        record->friction = source->friction;
        record->bounce = source->bounce;
        // Compared with 0 rather than cast, since a cast to a byte would turn 256 into 0.
        record->bounceAboveOne = source->bounceAboveOne != 0;
        record->faceMask = static_cast<uint8_t>(source->faceMask);
        record->bumpSize = source->bumpSize;
        record->bumpSpacing = source->bumpSpacing;
        record->thirdSurfaceValue = source->thirdSurfaceValue;
        record->valueA = source->valueA;
        record->valueB = source->valueB;
        record->impactCallback = source->impactCallback;
        record->secondCallback = source->secondCallback;
        record->number = source->number;
        g_slots[slot] = record;
        return slot;
    }
    return 0;
}

void xk_Substance_SeedDefaults()
{
    // With an empty table, row n lands in slot n. If slots are already taken the numbers shift,
    // which is why g_seeded keeps them.
    for (int n = 0; n < XK::SUBSTANCE_BUILTIN_COUNT; ++n)
        g_seeded[n] = xk_Substance_Register(&kSubstanceBuiltins[n].row);
}

int32_t xk_Substance_BuiltinSlot(int n)
{
    // Before seeding and after FreeAll, g_seeded still holds slot numbers, so the record itself is
    // looked up to see that the slot is filled.
    if (n < 0 || n >= XK::SUBSTANCE_BUILTIN_COUNT || !xk_Substance_Record(g_seeded[n]))
        return -1;
    return g_seeded[n];
}

void xk_Substance_FreeAll()
{
    for (int32_t slot : g_seeded)
        xk_Substance_Free(slot);
}

void xk_Substance_Free(int32_t slot)
{
    if (!ValidSlot(slot))
        return;
    if (g_slots[slot] && !xk_Mem_IsShutDown())
        xk_Mem_Free(g_slots[slot]); // the tyre record goes with it as its child
    g_slots[slot] = nullptr;
    // Clears the slot both as first and as second side; otherwise the next substance stored here
    // would inherit old pair values. Slot 3 covers entries 192 to 255 and 3, 67, 131 up to 4035.
    for (int other = 0; other < XK::SUBSTANCE_SLOTS; ++other) {
        FreePairEntry(slot * XK::SUBSTANCE_SLOTS + other);
        FreePairEntry(other * XK::SUBSTANCE_SLOTS + slot);
    }
}

int32_t xk_Substance_RemovePair(int32_t a, int32_t b)
{
    // The lookup also checks the range, so the index below is valid. A record for (b, a) stays.
    if (!Pair(a, b))
        return XK::ERR_SUBSTANCE_NO_PAIR;
    FreePairEntry(a * XK::SUBSTANCE_SLOTS + b);
    return 0;
}

xkSubstance* xk_Substance_Record(int32_t slot) { return ValidSlot(slot) ? g_slots[slot] : nullptr; }

xkSubstanceSource xk_Substance_Copy(const xkSubstance* record)
{
    return xkSubstanceSource{record->density,   record->slipFriction,   record->friction,
                             record->bounce,    record->bounceAboveOne, record->faceMask,
                             record->bumpSize,  record->bumpSpacing,    record->thirdSurfaceValue,
                             record->valueA,    record->valueB,         record->impactCallback,
                             record->secondCallback, record->number,    nullptr};
}

bool xk_Substance_Get(int32_t slot, xkSubstanceSource* out)
{
    const xkSubstance* record = xk_Substance_Record(slot);
    *out = record ? xk_Substance_Copy(record) : xkSubstanceSource{};
    return record != nullptr;
}

float xk_Substance_PairFriction(int32_t a, int32_t b)
{
    if (const xkSubstancePair* pair = Pair(a, b))
        return pair->friction;
    // Frictions of 0.4 and 0.9 give the root of 0.36, which is 0.6; a 0 on either side gives 0.
    return XK::xk_Sqrt(RecordOrEmpty(a).friction * RecordOrEmpty(b).friction);
}

float xk_Substance_PairSlip(int32_t a, int32_t b)
{
    if (const xkSubstancePair* pair = Pair(a, b))
        return pair->slipFriction;
    return XK::xk_Sqrt(RecordOrEmpty(a).slipFriction * RecordOrEmpty(b).slipFriction);
}

// Both records must be non-null. The mean is clamped, not each side: 0.6 and -0.2 give 0.2, while
// 0.2 and -0.6 give 0. A mean of 1.1 becomes 1 unless either side has bounceAboveOne set. The
// negated test also turns a NaN mean into 0.
float xk_Substance_PairBounce(const xkSubstance* a, const xkSubstance* b)
{
    const float bounce = (a->bounce + b->bounce) * 0.5f;
    if (!(bounce > 0.0f))
        return 0.0f;
    if (bounce > 1.0f && !a->bounceAboveOne && !b->bounceAboveOne)
        return 1.0f;
    return bounce;
}

void xk_Substance_PairSurface(int32_t a, int32_t b, float* size, float* spacing, float* third)
{
    if (const xkSubstancePair* pair = Pair(a, b)) {
        *size = pair->bumpSize;
        *spacing = pair->bumpSpacing;
        *third = pair->thirdSurfaceValue;
        return;
    }
    const xkSubstance& sa = RecordOrEmpty(a);
    const xkSubstance& sb = RecordOrEmpty(b);
    *size = sa.bumpSize > sb.bumpSize ? sa.bumpSize : sb.bumpSize;
    // Spacing and third value are averaged only between two bumpy sides. A smooth side has no say:
    // sizes 0.02 and 0 take both values from the first.
    if (sa.bumpSize != 0.0f && sb.bumpSize != 0.0f) {
        *spacing = (sa.bumpSpacing + sb.bumpSpacing) * 0.5f;
        *third = (sa.thirdSurfaceValue + sb.thirdSurfaceValue) * 0.5f;
        return;
    }
    const xkSubstance& rough = sb.bumpSize != 0.0f ? sb : sa;
    *spacing = rough.bumpSpacing;
    *third = rough.thirdSurfaceValue;
}

void xk_Substance_PairCallbacks(int32_t a, int32_t b, xkSubstanceCallback* first,
                                xkSubstanceCallback* second)
{
    if (const xkSubstancePair* pair = Pair(a, b)) {
        *first = pair->impactCallback;
        *second = pair->secondCallback;
        return;
    }
    *first = RecordOrEmpty(a).impactCallback;
    *second = RecordOrEmpty(b).impactCallback;
}

xkTyreSurface* xk_Substance_TyreSurface(int32_t slot)
{
    xkSubstance* record = xk_Substance_Record(slot);
    if (!record)
        return nullptr;
    if (!record->tyreSurface) {
        // The block is allocated as a child of the record, so freeing the slot frees it too and
        // the returned pointer ends with it.
        void* parent = record;
        auto* tyre = static_cast<xkTyreSurface*>(
            xk_Mem_Alloc(sizeof(xkTyreSurface), XK::MEM_PARENT, &parent));
        if (!tyre)
            return nullptr;
        *tyre = xkTyreSurface{0.0f, 1.0f, 0.0f, 1.0f, 0.0f};
        record->tyreSurface = tyre;
    }
    return record->tyreSurface;
}

XK::xkZone* xk_Substance_Zone(int32_t slot)
{
    const xkSubstance* record = xk_Substance_Record(slot);
    return record ? record->zone : nullptr;
}
