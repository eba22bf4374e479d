/*
 * Reads a recorded animation from a file image into memory of its own, checking counts against the
 * bytes left before allocating by them. Parse reads the header, then each object's curves through
 * ReadObject and ReadCurve, then the names. Reads go through one reader whose failed flag is
 * tested after groups of reads. On any failure Parse hands the partly built animation to
 * Rb2_FreeAnimation, which copes because its memory started zeroed.
 */
#include "engine/physics/rb2.h"
#include "engine/physics/rb2_local.h"
#include "engine/physics/byte_reader.h"

#include "engine/foundation/core/memory.h"
#include "engine/foundation/files/file_io.h"

namespace {

constexpr uint8_t kCurveKind = 2;
constexpr int kFirstRotation = 3; // channel 4 at index 3

using Reader = XK::ByteReader;

template <typename T>
T* Carve(uint8_t*& cursor, size_t count)
{
    T* p = reinterpret_cast<T*>(cursor);
    cursor += sizeof(T) * count;
    return p;
}

// One curve as a single block: the record, then its five arrays. Null for a read failure,
// a failed allocation or a Bezier key whose next key has no in-handle.
xkRB2Curve* ReadCurve(Reader& in)
{
    const uint16_t n = in.U16();
    // Each key takes two 8-byte handles, two floats and a byte, 25 bytes in all, so 2 keys add 50
    // to the record.
    const size_t bytes = sizeof(xkRB2Curve) + n * (2 * sizeof(xkRB2Handle) + 2 * sizeof(float) + 1);
    // A key fills at least 9 bytes in the file, two floats and a byte, so a count of 100 with
    // fewer than 900 bytes left is refused before anything is allocated.
    if (in.failed || n * size_t{9} > in.size - in.at)
        return nullptr;
    auto* block = static_cast<uint8_t*>(xk_Mem_Alloc(bytes, XK::MEM_ZERO));
    if (!block)
        return nullptr;
    uint8_t* cursor = block;
    auto* curve = Carve<xkRB2Curve>(cursor, 1);
    curve->kind = kCurveKind;
    curve->keyCount = n;
    if (n > 0) {
        // Carve adds no padding, so the order matters: handles and floats come first, and the byte
        // array, which could leave the cursor misaligned, comes last.
        curve->outHandles = Carve<xkRB2Handle>(cursor, n);
        curve->inHandles = Carve<xkRB2Handle>(cursor, n);
        curve->times = Carve<float>(cursor, n);
        curve->values = Carve<float>(cursor, n);
        curve->interpolation = Carve<uint8_t>(cursor, n);
    }
    for (uint16_t k = 0; k < n && !in.failed; ++k) {
        curve->times[k] = in.F32();
        curve->values[k] = in.F32();
        curve->interpolation[k] = in.U8();
        if (curve->interpolation[k] == XK::RB2_BEZIER) {
            // Braces guarantee left-to-right evaluation, so the time is read before the value;
            // ordinary call arguments would not promise that.
            curve->outHandles[k] = {in.F32(), in.F32()};
            curve->inHandles[k] = {in.F32(), in.F32()};
        }
        // A Bezier segment takes its end's in-handle, which only a Bezier key carries.
        if (k > 0 && curve->interpolation[k - 1] == XK::RB2_BEZIER &&
            curve->interpolation[k] != XK::RB2_BEZIER)
            in.failed = true;
    }
    if (in.failed) {
        // The arrays lie inside the block, so this one call releases them all.
        xk_Mem_Free(block);
        return nullptr;
    }
    return curve;
}

bool ReadObject(Reader& in, xkRB2ChannelSet* set)
{
    for (;;) {
        const uint16_t id = in.U16();
        if (in.failed)
            return false;
        if (id == 0)
            break;
        xkRB2Curve* curve = ReadCurve(in);
        // Curves already stored in the set are left there for Parse to free with the animation.
        if (!curve)
            return false;
        // The curve is read in full before being dropped, because that is what moves the reader on
        // to the next channel id.
        if (id > XK::RB2_CHANNELS || curve->keyCount == 0) {
            xk_Mem_Free(curve); // unknown channels are skipped, a channel without keys is absent
            continue;
        }
        xkRB2Curve*& slot = set->curves[id - 1];
        // When a channel id repeats, the later curve replaces the earlier one, which must be freed
        // or it would leak.
        xk_Mem_FreeIfSet(slot);
        slot = curve;
    }
    // Channels may come in any order, so the rotation check has to wait for the end marker.
    for (int c = kFirstRotation; c < kFirstRotation + 3; ++c) {
        if (!set->curves[c])
            return false;
    }
    return true;
}

} // namespace

void Rb2_FreeAnimation(xkRB2Anim* anim)
{
    if (!anim || xk_Mem_IsShutDown())
        return;
    if (anim->channelSets) {
        for (uint32_t i = 0; i < anim->objectCount; ++i) {
            // Absent channels are null, and a curve's arrays go with its block, so there is one
            // free per curve.
            for (xkRB2Curve* curve : anim->channelSets[i].curves)
                xk_Mem_FreeIfSet(curve);
        }
        xk_Mem_Free(anim->channelSets);
    }
    xk_Mem_FreeIfSet(anim->names);
    xk_Mem_Free(anim);
}

xkRB2Anim* xk_RB2_Parse(const uint8_t* data, size_t size)
{
    Reader in{data, size};
    if (in.U16() != XK::RB2_VERSION)
        return nullptr;
    // This field is read only to step over it; its value is not used.
    in.U16();
    const float duration = in.F32();
    const uint32_t objectCount = in.U32();
    // Every object takes at least its end marker and three rotation channels.
    if (in.failed || objectCount > (size - in.at) / 2)
        return nullptr;
    auto* anim = static_cast<xkRB2Anim*>(xk_Mem_Alloc(sizeof(xkRB2Anim), XK::MEM_ZERO));
    if (!anim)
        return nullptr;
    anim->duration = duration;
    anim->objectCount = objectCount;
    // Room for at least one set is requested, so that with no objects a null result still means a
    // failed allocation.
    anim->channelSets = static_cast<xkRB2ChannelSet*>(
        xk_Mem_Alloc(sizeof(xkRB2ChannelSet) * (objectCount ? objectCount : 1), XK::MEM_ZERO));
    bool ok = anim->channelSets != nullptr;
    for (uint32_t i = 0; ok && i < objectCount; ++i)
        ok = ReadObject(in, &anim->channelSets[i]);
    if (ok) {
        anim->nameCount = in.U32();
        // The failed flag comes first, as a count from a failed read means nothing; the widened
        // product cannot wrap in 32 bits where size_t is larger.
        ok = !in.failed && anim->nameCount == objectCount &&
             size_t{anim->nameCount} * XK::RB2_NAME_SIZE <= size - in.at;
    }
    if (ok && anim->nameCount > 0) {
        anim->names = static_cast<char(*)[XK::RB2_NAME_SIZE]>(
            xk_Mem_Alloc(size_t{anim->nameCount} * XK::RB2_NAME_SIZE, XK::MEM_ZERO));
        ok = anim->names && in.Take(anim->names, size_t{anim->nameCount} * XK::RB2_NAME_SIZE);
        // The last byte is forced to zero so that a name filling all 32 bytes still ends within
        // its slot when it is used to find a lump.
        for (uint32_t i = 0; ok && i < anim->nameCount; ++i)
            anim->names[i][XK::RB2_NAME_SIZE - 1] = '\0';
    }
    if (!ok) {
        Rb2_FreeAnimation(anim);
        return nullptr;
    }
    return anim;
}

xkRB2Anim* xk_RB2_Load(const char* fileName)
{
    int length = 0;
    uint8_t* data = xk_File_LoadWhole(fileName, &length);
    if (!data)
        return nullptr;
    xkRB2Anim* anim = xk_RB2_Parse(data, static_cast<size_t>(length));
    // The animation holds copies, not pointers into the image, so the image can go whether or not
    // parsing succeeded.
    xk_File_FreeWhole(data);
    return anim;
}
