/*
 * Builds an animation from a file image held in memory. The image holds a header, then each object
 * as a run of tracks closed by a zero slot, then the names. Counts are checked against the bytes
 * left before memory is allocated for them. Once the record exists, failures meet at one clean-up,
 * which can free a half-built animation because its memory starts zeroed.
 */
#include "engine/physics/rba.h"
#include "engine/physics/rba_local.h"

#include "engine/physics/byte_reader.h"
#include "engine/foundation/core/memory.h"
#include "engine/foundation/files/file_io.h"

namespace {

constexpr size_t kKeyHeader = 4; // the time before each value

void FreeTrack(xkRBATrack* track)
{
    if (track)
        xk_Mem_Free(track); // one block: record, times, values
}

// One track as a single block. Null with in->failed set for a bad track; null with in->failed
// clear at the end marker (*slot 0).
xkRBATrack* ReadTrack(XK::ByteReader* in, uint16_t* slot, uint32_t objectCount)
{
    *slot = in->U16();
    if (in->failed || *slot == 0)
        return nullptr;
    const uint16_t format = in->U16();
    const uint16_t n = in->U16();
    const uint16_t implied = xk_RBA_FormatOfSlot(*slot);
    const bool known = format > 0 && format < XK::RBA_FORMAT_COUNT;
    // Slots without an implied format may carry any known one: the format is still needed to find
    // the track's length, even though the caller drops the track.
    if (in->failed || !known || (implied != 0 && format != implied)) {
        in->failed = true;
        return nullptr;
    }
    const xkRBAValueFormat& f = xkRBAValueFormats[format];
    // Ten vector keys need 10 * (4 + 36) = 400 bytes. Checking first keeps a false count from
    // causing a large allocation.
    if (size_t{n} * (kKeyHeader + f.valueSize) > in->Left()) {
        in->failed = true;
        return nullptr;
    }
    const size_t bytes = sizeof(xkRBATrack) + size_t{n} * (sizeof(float) + f.memorySize);
    auto* block = static_cast<uint8_t*>(xk_Mem_Alloc(bytes, XK::MEM_ZERO));
    if (!block) {
        in->failed = true;
        return nullptr;
    }
    auto* track = reinterpret_cast<xkRBATrack*>(block);
    // Narrowing to 8 bits loses nothing that matters: the caller sorts by the full slot number and
    // keeps only slots 1 to 3.
    track->slot = static_cast<uint8_t>(*slot);
    track->keyCount = n;
    // Without keys both pointers stay null, so users must test keyCount first, as
    // xk_RBA_EvaluateTrack does.
    if (n > 0) {
        // Values first: every format's memory size is a multiple of 4, so times stay aligned.
        track->values = block + sizeof(xkRBATrack);
        track->times = reinterpret_cast<float*>(block + sizeof(xkRBATrack) + size_t{n} * f.memorySize);
    }
    for (uint16_t k = 0; k < n && !in->failed; ++k) {
        track->times[k] = in->F32();
        void* value = static_cast<uint8_t*>(track->values) + size_t{k} * f.memorySize;
        f.read(value, in);
        // Posing uses the parent as an index into the bound lumps without a check, so its range is
        // enforced here.
        if (format == 4 && static_cast<xkRBAHierarchyKey*>(value)->parent >= objectCount)
            in->failed = true;
    }
    if (in->failed) {
        FreeTrack(track);
        return nullptr;
    }
    return track;
}

bool ReadObject(XK::ByteReader* in, xkRBAObject* object, uint32_t objectCount)
{
    for (;;) {
        uint16_t slot = 0;
        xkRBATrack* track = ReadTrack(in, &slot, objectCount);
        // Must come before the slot test: a null track means either failure or the end marker, and
        // a failed read may leave the slot 0.
        if (in->failed)
            return false;
        if (slot == 0)
            return true;
        xkRBATrack** place = slot == XK::RBA_SLOT_TRANSLATION ? &object->translation
                             : slot == XK::RBA_SLOT_ROTATION  ? &object->rotation
                             : slot == XK::RBA_SLOT_HIERARCHY ? &object->hierarchy
                                                              : nullptr;
        if (!place) {
            FreeTrack(track); // other slots are read and dropped
            continue;
        }
        FreeTrack(*place); // a later track of the same slot replaces the earlier one
        *place = track;
    }
}

} // namespace

// Copes with a partly filled record: tracks, objects and names that were not reached are null and
// are skipped.
void Rba_FreeAnimation(xkRBAAnim* anim)
{
    if (!anim || xk_Mem_IsShutDown())
        return;
    if (anim->objects) {
        for (uint32_t i = 0; i < anim->objectCount; ++i) {
            FreeTrack(anim->objects[i].translation);
            FreeTrack(anim->objects[i].rotation);
            FreeTrack(anim->objects[i].hierarchy);
        }
        xk_Mem_Free(anim->objects);
    }
    xk_Mem_FreeIfSet(anim->names);
    xk_Mem_Free(anim);
}

xkRBAAnim* xk_RBA_Parse(const uint8_t* data, size_t size)
{
    XK::ByteReader in{data, size};
    if (in.U16() != XK::RBA_VERSION)
        return nullptr;
    in.U16();
    const float duration = in.F32();
    const uint32_t objectCount = in.U32();
    // Every object takes at least its end marker and a 32-byte name.
    if (in.failed || objectCount > in.Left() / (2 + XK::RBA_FILE_NAME_SIZE))
        return nullptr;
    auto* anim = static_cast<xkRBAAnim*>(xk_Mem_Alloc(sizeof(xkRBAAnim), XK::MEM_ZERO));
    if (!anim)
        return nullptr;
    anim->duration = duration;
    anim->objectCount = objectCount;
    // Asks for at least one element, so a null result means failure even for a file with no
    // objects.
    anim->objects = static_cast<xkRBAObject*>(
        xk_Mem_Alloc(sizeof(xkRBAObject) * (objectCount ? objectCount : 1), XK::MEM_ZERO));
    bool ok = anim->objects != nullptr;
    for (uint32_t i = 0; ok && i < objectCount; ++i)
        ok = ReadObject(&in, &anim->objects[i], objectCount);
    if (ok) {
        anim->nameCount = in.U32();
        // Equal counts let one index reach an object, its name and its bound lump.
        ok = !in.failed && anim->nameCount == objectCount &&
             size_t{objectCount} * XK::RBA_FILE_NAME_SIZE <= in.Left();
    }
    if (ok && objectCount > 0) {
        anim->names = static_cast<char(*)[XK::RBA_NAME_SIZE]>(
            xk_Mem_Alloc(size_t{objectCount} * XK::RBA_NAME_SIZE, XK::MEM_ZERO));
        ok = anim->names != nullptr;
        for (uint32_t i = 0; ok && i < objectCount; ++i) {
            // Takes the first 16 bytes and steps over the other 16, so the next name starts in the
            // right place.
            ok = in.Take(anim->names[i], XK::RBA_NAME_SIZE) && in.Skip(XK::RBA_FILE_NAME_SIZE - XK::RBA_NAME_SIZE);
            anim->names[i][XK::RBA_NAME_SIZE - 1] = '\0'; // at most 15 characters are kept
        }
    }
    if (!ok) {
        Rba_FreeAnimation(anim);
        return nullptr;
    }
    return anim;
}

xkRBAAnim* xk_RBA_Load(const char* fileName)
{
    int length = 0;
    uint8_t* data = xk_File_LoadWhole(fileName, &length);
    if (!data)
        return nullptr;
    xkRBAAnim* anim = xk_RBA_Parse(data, static_cast<size_t>(length));
    // The animation holds its own copies of keys and names, so the file buffer can go whether
    // parsing worked or not.
    xk_File_FreeWhole(data);
    return anim;
}
