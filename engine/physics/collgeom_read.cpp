/*
 * Reads a stored collision geometry and ties it to the lumps below a root. xk_CollGeom_Read takes
 * a ChunkReader through the chunk in its fixed order: entries, bounds, face words, nodes,
 * checksum. Read errors gather in the ByteReader's failed flag, and counts are held against the
 * bytes left before memory is sized by them. Versions up to 3 are only stepped over, and the
 * geometry is built anew from the models. From version 4 on the stored tree is kept, provided its
 * paths, checksum, matrices and face lists hold up.
 */
#include "engine/physics/collgeom_local.h"

#include "engine/physics/byte_reader.h"
#include "engine/physics/coll_model.h"
#include "engine/foundation/bits/bit_pack.h"
#include "engine/foundation/core/memory.h"
#include "engine/scene/lump.h"

using XK::ByteReader;
using XK::CollGeomRead;

namespace {

constexpr int kMaxNodeDepth = 40; // far beyond any built tree; bounds the recursion
constexpr size_t kOldBoxBytes = 24;
constexpr size_t kMatrixBytes = 48;

// Seven bits per byte, highest group first, with the top bit set while more follow: 0x81 0x05 is 1
// * 128 + 5 = 133.
uint32_t ReadVarInt(ByteReader* in)
{
    uint32_t value = 0;
    for (int i = 0; i < 5; ++i) {
        const uint8_t b = in->U8();
        value = value * 128 + (b & 0x7F);
        if (!(b & 0x80))
            return value;
    }
    in->failed = true; // more than 32 bits
    return 0;
}

// The lump at the path from root: a depth, then one child index per level. Null when a child is
// missing (the whole path is read either way).
XK::Lump* ReadPath(ByteReader* in, XK::Lump* root)
{
    const uint32_t depth = ReadVarInt(in);
    // Each level takes at least one byte, so a greater depth cannot be genuine.
    if (depth > in->Left()) {
        in->failed = true;
        return nullptr;
    }
    XK::Lump* lump = root;
    for (uint32_t level = 0; level < depth && !in->failed; ++level) {
        const uint32_t index = ReadVarInt(in);
        // Capped so that a huge index does not turn negative as an int.
        lump = lump ? XK::Lump_GetChild(lump, int(index > 0x7FFFFFFF ? 0x7FFFFFFF : index)) : nullptr;
    }
    return lump;
}

bool ReadMatrix(ByteReader* in, XK::xkM34* out)
{
    for (auto& row : out->m) {
        for (float& v : row)
            v = in->F32();
    }
    // Braced values are evaluated left to right, which keeps the three reads in stored order.
    out->t = {in->F32(), in->F32(), in->F32()};
    return !in->failed;
}

// Reading state for one chunk. wordsTaken marks how much of faceWords earlier leaves have claimed,
// so leaves must be read in stored order. badList does not stop the reading, which lets the cursor
// still pass the whole chunk.
struct ChunkReader {
    ByteReader in;
    int version;
    xkCollGeom* geometry;
    size_t wordsTaken = 0;
    bool badList = false;

    void* ReadLeaf()
    {
        if (version >= 4) {
            const uint32_t n = in.U32();
            auto& words = geometry->storage->faceWords;
            // wordsTaken never exceeds the size, so the subtraction cannot wrap, as adding n to it
            // might.
            if (in.failed || n > words.size() - wordsTaken) {
                in.failed = true;
                return nullptr;
            }
            const uint16_t* list = n ? words.data() + wordsTaken : nullptr;
            // Decoding with a callback that does nothing only checks the list. It is given the
            // geometry, whose entries have been read by then.
            badList = badList || (n && !xk_CollGeom_DecodeFaces(list, int(n), geometry,
                                                               [](uint16_t, uint16_t, void*) {}, nullptr));
            wordsTaken += n;
            return XK::CollGeom_NewLeaf(geometry, list);
        }
        if (version == 0)
            in.Skip(kOldBoxBytes);
        // Versions 0 and 1 keep n four-byte items here. Versions 2 and 3 have only the count, and
        // xk_CollGeom_Read skips their separate block of three-byte items.
        const uint32_t n = in.U32();
        if (version <= 1 && !in.failed && n > in.Left() / 4)
            in.failed = true;
        else if (version <= 1)
            in.Skip(size_t{n} * 4);
        return nullptr;
    }

    xkCollGeomNode* ReadNode(int depth)
    {
        if (depth > kMaxNodeDepth) {
            in.failed = true;
            return nullptr;
        }
        if (version == 0)
            in.Skip(kOldBoxBytes);
        const uint8_t childMask = in.U8();
        uint8_t leafMask = in.U8();
        // Version 0 has no axes byte and is read as split on all three.
        const uint8_t axes = version >= 1 ? uint8_t(in.U8() & 7) : uint8_t(7);
        if (in.failed)
            return nullptr;
        xkCollGeomNode* node = XK::CollGeom_NewNode(geometry, axes);
        for (int i = 0; i < 8 && !in.failed; ++i) {
            const uint8_t bit = uint8_t(1 << i);
            if (childMask & bit) {
                node->children[i] = (leafMask & bit) ? ReadLeaf() : ReadNode(depth + 1);
            } else if (XK::CollGeom_ChildExists(axes, i)) {
                // A child the axes allow but the chunk leaves out becomes an empty leaf, matching
                // what the builder makes for a box without faces.
                node->children[i] = XK::CollGeom_NewLeaf(geometry, nullptr);
                leafMask |= bit;
            }
        }
        // Only stored or made children count; a leaf bit without a child means nothing.
        for (int i = 0; i < 8; ++i) {
            if (!node->children[i])
                leafMask &= uint8_t(~(1 << i));
        }
        node->leafMask = leafMask;
        return node;
    }

    // Entries; false when the structure cannot be read. *unresolved when a path leads nowhere,
    // *badMatrix when a matrix has no inverse.
    bool ReadEntries(bool* unresolved, bool* badMatrix)
    {
        const uint32_t count = in.U32();
        // An entry takes at least two bytes, one for its path and one for the matrix flag. The
        // upper limit is the builder's, set by the 16-bit links of the visited chain. The
        // assignment marks the failure and the negation returns false.
        if (in.failed || count > in.Left() / 2 || count > 0xFFFE)
            return !(in.failed = true);
        geometry->entryCount = int32_t(count);
        geometry->entries = static_cast<xkCollGeomEntry*>(
            xk_Mem_Alloc(sizeof(xkCollGeomEntry) * (count ? count : 1), XK::MEM_ZERO));
        if (!geometry->entries)
            return false;
        geometry->storage->visitBits.resize(count);
        for (uint32_t i = 0; i < count && !in.failed; ++i) {
            XK::Lump* lump = nullptr;
            if (version >= 4) {
                lump = ReadPath(&in, geometry->rootLump);
                *unresolved = *unresolved || !lump;
            } else {
                // Older versions store the path as a length byte and that many bytes; it is not
                // needed, as the geometry is rebuilt.
                in.Skip(in.U8());
            }
            XK::xkM34 matrix{};
            const bool hasMatrix = in.U8() != 0;
            if (hasMatrix)
                ReadMatrix(&in, &matrix);
            if (lump && version >= 4 && !in.failed && !XK::CollGeom_SetEntry(geometry, int(i), lump, hasMatrix ? &matrix : nullptr))
                *badMatrix = true;
        }
        return !in.failed;
    }

    bool ReadFaceWords()
    {
        const uint32_t n = in.U32();
        if (in.failed || n > in.Left() / 2)
            return !(in.failed = true);
        auto& words = geometry->storage->faceWords;
        words.resize(n);
        for (uint16_t& w : words)
            w = in.U16();
        return !in.failed;
    }

    // XOR of the models' checksums; 0 when one cannot be computed.
    uint32_t CurrentChecksum() const
    {
        const auto& access = XK::xk_CollModel_GetAccess();
        uint32_t sum = 0;
        for (int i = 0; i < geometry->entryCount; ++i) {
            XK::Model* model = geometry->entries[i].model;
            uint32_t value = 0xFFFFFFFF;
            // An entry without a model adds 0xFFFFFFFF. Being an XOR, the sum does not depend on
            // the order of the entries.
            if (model && !(access.checksum && access.checksum(model, version >= 5, &value)))
                return 0;
            sum ^= value;
        }
        return sum;
    }
};

} // namespace

xkCollGeom* xk_CollGeom_Read(XK::MemReader* cursor, int version, XK::Lump* root, CollGeomRead* outcome)
{
    ChunkReader reader{ByteReader{cursor->at, size_t(cursor->end - cursor->at)}, version, nullptr};
    ByteReader& in = reader.in;
    // A negative version means that the chunk begins with its own.
    if (reader.version < 0)
        reader.version = int(in.U32());
    *outcome = CollGeomRead::Truncated;
    // The chunk's length is not known without parsing it, so the caller's cursor is marked as
    // overrun.
    if (in.failed || reader.version > XK::COLLGEOM_VERSION || !root) {
        cursor->overrun = true;
        return nullptr;
    }
    reader.geometry = XK::CollGeom_Allocate(root);
    xkCollGeom* geometry = reader.geometry;
    if (!geometry) {
        cursor->overrun = true; // the chunk cannot be stepped over without reading it
        return nullptr;
    }
    bool unresolved = false, badMatrix = false;
    bool ok = reader.ReadEntries(&unresolved, &badMatrix);
    if (ok && reader.version >= 1) {
        XK::xkV3* corners[2] = {&geometry->bounds.min, &geometry->bounds.max};
        for (XK::xkV3* c : corners)
            *c = {in.F32(), in.F32(), in.F32()};
    }
    if (ok && reader.version >= 4)
        ok = reader.ReadFaceWords();
    if (ok && (reader.version == 2 || reader.version == 3)) {
        const uint32_t n = in.U32();
        ok = !in.failed && n <= in.Left() / 3 && in.Skip(size_t{n} * 3);
    }
    // Needs the entries and face words in place, since leaves point into those words and are
    // checked against the entries.
    if (ok)
        geometry->root = reader.ReadNode(1);
    // Version 3 stores a checksum too; it is read just to get past it.
    const uint32_t stored = reader.version >= 3 ? in.U32() : 0;
    if (in.failed || !ok) {
        cursor->overrun = true;
        xk_CollGeom_Free(geometry);
        return nullptr;
    }
    // The cursor moves only after a full parse, and before the contents are judged, so the caller
    // can go on behind the chunk even when null is returned.
    cursor->at += in.at;
    // The outcome is Rebuilt even if the build returns null, so the caller has to check the
    // pointer as well.
    if (reader.version <= 3) {
        xk_CollGeom_Free(geometry);
        *outcome = CollGeomRead::Rebuilt;
        return xk_CollGeom_Build(root);
    }
    // A current checksum of 0 means it could not be computed, and the comparison is then skipped.
    // A path that leads nowhere outranks the other outcomes.
    const uint32_t current = unresolved ? 0 : reader.CurrentChecksum();
    *outcome = unresolved                           ? CollGeomRead::Unresolved
               : (current != 0 && stored != current) ? CollGeomRead::ChecksumMismatch
               : reader.badList || badMatrix        ? CollGeomRead::Malformed
                                                    : CollGeomRead::Ok;
    if (*outcome != CollGeomRead::Ok) {
        xk_CollGeom_Free(geometry);
        return nullptr;
    }
    return geometry;
}

// Drops the outcome, so the caller cannot tell one cause of null from another.
xkCollGeom* xk_CollGeom_Create(XK::MemReader* cursor, int version, XK::Lump* root)
{
    CollGeomRead outcome;
    return xk_CollGeom_Read(cursor, version, root, &outcome);
}
