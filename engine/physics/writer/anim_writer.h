#pragma once
// Writers of the recorded (.RB2) and keyframe (RBA) animation files, from in-memory
// descriptions: the content tool builds them from text sources, and a recording of a simulated
// throw builds them from sampled poses. The output is the file image, little-endian, in the
// layout the players read. What the players would refuse (and names longer than the file keeps)
// is refused here too, so a written file always loads.
// Any thread; no shared state.

#include <cstdint>
#include <string>
#include <vector>

namespace XK {

// ---- .RB2

struct Rb2KeySource {
    float time = 0.0f;
    float value = 0.0f;
    uint8_t interpolation = 0;          // 0 linear, 3 Bezier, other values hold
    float outTime = 0.0f, outValue = 0.0f; // Bezier handles (written for Bezier keys only)
    float inTime = 0.0f, inValue = 0.0f;
};

struct Rb2ChannelSource {
    uint16_t id = 0;                    // 1-3 translation, 4-6 rotation (Euler degrees), 7-9 scale
    std::vector<Rb2KeySource> keys;
};

struct Rb2ObjectSource {
    std::string name;                   // at most 31 characters
    std::vector<Rb2ChannelSource> channels;
};

struct Rb2Source {
    float duration = 0.0f;
    std::vector<Rb2ObjectSource> objects;
};

// The file image, or false with a message when a name is too long, a count does not fit, an object
// lacks keys on a rotation channel or a Bezier key is followed by a key of another kind.
bool xk_RB2_Write(const Rb2Source& source, std::vector<uint8_t>* out, std::string* error);

// ---- RBA

// One key: its time and its value's fields in file order. Formats 1 and 2 use floats[0..2] and
// [0..8] (value, in-tangent, out-tangent); format 3 floats[0..13] (q, a, b scalar last, ease in,
// ease out); format 4 word (the parent object) and floats[0..11] (rows X, Y, Z, translation);
// formats 5 and 6 floats[0]; format 7 word.
struct RbaKeySource {
    float time = 0.0f;
    uint32_t word = 0;
    float floats[14] = {};
};

struct RbaTrackSource {
    uint16_t slot = 0;
    uint16_t format = 0;
    std::vector<RbaKeySource> keys;
};

struct RbaObjectSource {
    std::string name;                   // at most 15 characters
    std::vector<RbaTrackSource> tracks;
};

struct RbaSource {
    float duration = 0.0f;
    std::vector<RbaObjectSource> objects;
};

// The file image, or false with a message when a name is too long, a format is unknown or not
// the one its slot implies, a hierarchy key names an object out of range or a count does not fit.
bool xk_RBA_Write(const RbaSource& source, std::vector<uint8_t>* out, std::string* error);

} // namespace XK
