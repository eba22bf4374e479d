/*
 * Builds the byte images of the two animation file kinds from descriptions in memory. Both writers
 * go through the same stages: a header with version and duration, then each object's tracks closed
 * by a zero word, then the object count again and the names in the same order. Checks run along
 * with the writing, each before the data it covers, so a refused source leaves the output partly
 * filled and only the returned result tells whether it can be used. All values pass through one
 * small appender, which fixes the byte order.
 */
#include "engine/physics/writer/anim_writer.h"

#include "engine/physics/rb2.h"
#include "engine/physics/rba.h"

#include <cstring>
#include <limits>

namespace XK {
namespace {

// Appends to a vector owned by the caller, low byte first whatever the machine's own order:
// U16(0x1234) adds 0x34, then 0x12.
struct Out {
    std::vector<uint8_t>* bytes;

    void U16(uint16_t v) { bytes->insert(bytes->end(), {uint8_t(v), uint8_t(v >> 8)}); }
    void U32(uint32_t v)
    {
        for (int s = 0; s < 32; s += 8)
            bytes->push_back(uint8_t(v >> s));
    }
    void F32(float f)
    {
        uint32_t v;
        // Copies the float's bits unchanged, so that U32 can put them in file order.
        std::memcpy(&v, &f, sizeof v);
        U32(v);
    }
    void U8(uint8_t v) { bytes->push_back(v); }
    // The name in a zero-padded field of `field` bytes.
    void Name(const std::string& name, size_t field)
    {
        const size_t at = bytes->size();
        bytes->resize(at + field, 0);
        // Copies the whole name, so the caller must already have checked that it fits the field;
        // the resize has zeroed the rest.
        std::memcpy(bytes->data() + at, name.data(), name.size());
    }
};

bool Fail(std::string* error, const std::string& text)
{
    *error = text;
    return false;
}

// Key counts are stored in 16 bits; a larger one would be cut silently by the cast.
bool FitsU16(size_t n) { return n <= std::numeric_limits<uint16_t>::max(); }

// Floats of a format's value after its leading word (if any), and whether it has that word.
struct Layout {
    bool leadingWord;
    int floats;
};

bool LayoutOf(uint16_t format, Layout* layout)
{
    // Indexed by format. A format 4 key is its time, a word and 12 floats, 56 bytes in all. Entry
    // 0 only keeps the indices aligned, as format 0 is refused below.
    static constexpr Layout kLayouts[RBA_FORMAT_COUNT] = {{false, 0}, {false, 3}, {false, 9}, {true, 14},
                                                          {true, 12}, {false, 1}, {false, 1}, {true, 0}};
    if (format == 0 || format >= RBA_FORMAT_COUNT)
        return false;
    *layout = kLayouts[format];
    return true;
}

} // namespace

bool xk_RB2_Write(const Rb2Source& source, std::vector<uint8_t>* out, std::string* error)
{
    out->clear();
    Out w{out};
    w.U16(RB2_VERSION);
    w.U16(0);
    w.F32(source.duration);
    w.U32(uint32_t(source.objects.size()));
    for (const Rb2ObjectSource& object : source.objects) {
        if (object.name.size() >= size_t{RB2_NAME_SIZE})
            return Fail(error, "name \"" + object.name + "\" is longer than 31 characters");
        bool rotation[3] = {};
        for (const Rb2ChannelSource& channel : object.channels) {
            if (channel.id == 0 || !FitsU16(channel.keys.size()))
                return Fail(error, "object \"" + object.name + "\": bad channel or too many keys");
            // Ids 4 to 6 map to entries 0 to 2. A channel without keys does not count as present.
            if (channel.id >= 4 && channel.id <= 6 && !channel.keys.empty())
                rotation[channel.id - 4] = true;
            // Compares neighbouring pairs, so a Bezier key may still be the last one.
            for (size_t k = 1; k < channel.keys.size(); ++k) {
                if (channel.keys[k - 1].interpolation == RB2_BEZIER && channel.keys[k].interpolation != RB2_BEZIER)
                    return Fail(error, "object \"" + object.name + "\": a Bezier key must be followed by one");
            }
            w.U16(channel.id);
            w.U16(uint16_t(channel.keys.size()));
            for (const Rb2KeySource& key : channel.keys) {
                w.F32(key.time);
                w.F32(key.value);
                w.U8(key.interpolation);
                // Keys vary in size: 9 bytes normally, 25 with the Bezier handles.
                if (key.interpolation == RB2_BEZIER) {
                    w.F32(key.outTime);
                    w.F32(key.outValue);
                    w.F32(key.inTime);
                    w.F32(key.inValue);
                }
            }
        }
        if (!rotation[0] || !rotation[1] || !rotation[2])
            return Fail(error, "object \"" + object.name + "\" needs keys on rx, ry and rz");
        // Stands where the next channel id would be and ends the object's list, since no channel
        // count is written; this is why id 0 is refused above.
        w.U16(0);
    }
    w.U32(uint32_t(source.objects.size()));
    for (const Rb2ObjectSource& object : source.objects)
        w.Name(object.name, RB2_NAME_SIZE);
    return true;
}

bool xk_RBA_Write(const RbaSource& source, std::vector<uint8_t>* out, std::string* error)
{
    out->clear();
    Out w{out};
    w.U16(RBA_VERSION);
    w.U16(0);
    w.F32(source.duration);
    w.U32(uint32_t(source.objects.size()));
    for (const RbaObjectSource& object : source.objects) {
        if (object.name.size() >= size_t{RBA_NAME_SIZE})
            return Fail(error, "name \"" + object.name + "\" is longer than 15 characters");
        for (const RbaTrackSource& track : object.tracks) {
            Layout layout{};
            // A result of 0 means the slot does not imply a format, so any known one is accepted.
            const uint16_t implied = xk_RBA_FormatOfSlot(track.slot);
            if (track.slot == 0 || !LayoutOf(track.format, &layout) || (implied && implied != track.format) ||
                !FitsU16(track.keys.size()))
                return Fail(error, "object \"" + object.name + "\": bad slot, format or key count");
            for (const RbaKeySource& key : track.keys) {
                // The word of a format 4 key is an index into the objects, and it may name one
                // that comes later in the list.
                if (track.format == 4 && key.word >= source.objects.size())
                    return Fail(error, "object \"" + object.name + "\": hierarchy parent out of range");
            }
            w.U16(track.slot);
            w.U16(track.format);
            w.U16(uint16_t(track.keys.size()));
            for (const RbaKeySource& key : track.keys) {
                w.F32(key.time);
                if (layout.leadingWord)
                    w.U32(key.word);
                for (int i = 0; i < layout.floats; ++i)
                    w.F32(key.floats[i]);
            }
        }
        // Ends the track list in place of a slot number, which is why slot 0 is refused.
        w.U16(0);
    }
    w.U32(uint32_t(source.objects.size()));
    for (const RbaObjectSource& object : source.objects)
        w.Name(object.name, RBA_FILE_NAME_SIZE);
    return true;
}

} // namespace XK
