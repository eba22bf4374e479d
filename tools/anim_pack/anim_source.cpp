/*
 * Turns keyframe text into the description of an animation and hands that to the writer of its
 * kind. xk_AnimSource_Build calls xk_AnimSource_Parse, which cuts each line into words, wraps them
 * in a Line cursor and acts on the first word. Nesting is by position: a channel or track goes to
 * the last object added and a key to the last channel or track of that object, so the order of the
 * lines matters. The readers return false on bad input after putting a message in the caller's
 * error string, and parsing stops there.
 */
#include "tools/anim_pack/anim_source.h"

#include "engine/maths/matrix.h"
#include "engine/physics/rba.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

namespace XK {
namespace {

constexpr float kPi = 3.14159265358979f;

// The words of one line, read one by one with error reporting by line.
struct Line {
    std::vector<std::string> words;
    // Index of the next unread word; Peek leaves it in place, so a caller that matches an optional
    // word must step past it.
    size_t at = 0;
    int number = 0;
    std::string* error;

    bool Done() const { return at >= words.size(); }
    bool Peek(const char* word) const { return !Done() && words[at] == word; }
    bool Fail(const std::string& message)
    {
        *error = "line " + std::to_string(number) + ": " + message;
        return false;
    }
    bool Word(std::string* out)
    {
        if (Done())
            return Fail("missing value");
        *out = words[at++];
        return true;
    }
    bool Float(float* out)
    {
        std::string w;
        if (!Word(&w))
            return false;
        char* end = nullptr;
        *out = std::strtof(w.c_str(), &end);
        // The whole word must be used, so 1.5x fails, and the finite check refuses inf, nan and
        // values too large for a float, such as 1e99.
        return (*end == '\0' && std::isfinite(*out)) || Fail("\"" + w + "\" is not a number");
    }
    bool Floats(float* out, int n)
    {
        for (int i = 0; i < n; ++i) {
            if (!Float(&out[i]))
                return false;
        }
        return true;
    }
    bool Index(uint32_t* out)
    {
        float f = 0;
        if (!Float(&f))
            return false;
        // 65535 is well within the whole numbers a float holds exactly, so going through Float
        // loses nothing; 2.0 passes and 2.5 does not.
        if (f < 0 || f != std::floor(f) || f > 65535)
            return Fail("an object index is a whole number");
        *out = uint32_t(f);
        return true;
    }
    bool End() { return Done() || Fail("unexpected \"" + words[at] + "\""); }
};

// Splits a line into words; a quoted word keeps its spaces; '#' starts a comment.
std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> words;
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '#')
            break;
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '"') {
            // A # inside quotes is part of the word, since the search looks for the closing quote
            // alone; without one the word runs to the end of the line.
            const size_t close = text.find('"', i + 1);
            const size_t end = close == std::string::npos ? text.size() : close;
            words.push_back(text.substr(i + 1, end - i - 1));
            i = end + 1;
        } else {
            size_t end = i;
            while (end < text.size() && text[end] != ' ' && text[end] != '\t' && text[end] != '\r' && text[end] != '#')
                ++end;
            words.push_back(text.substr(i, end - i));
            i = end;
        }
    }
    return words;
}

// Ids run from 1 for tx to 9 for sz, which leaves 0 free to mean an unknown name; rx, the fourth,
// gives 4.
int ChannelId(const std::string& name)
{
    static const char* const kNames[] = {"tx", "ty", "tz", "rx", "ry", "rz", "sx", "sy", "sz"};
    for (int i = 0; i < 9; ++i) {
        if (name == kNames[i])
            return i + 1;
    }
    return 0;
}

bool Rb2Key(Line& line, Rb2ChannelSource* channel)
{
    Rb2KeySource key;
    if (!line.Float(&key.time) || !line.Float(&key.value))
        return false;
    // The linear branch skips its word and nothing more: a key with linear, or with no word at
    // all, keeps the interpolation that Rb2KeySource starts with.
    if (line.Peek("hold")) {
        ++line.at;
        key.interpolation = 1;
    } else if (line.Peek("linear")) {
        ++line.at;
    } else if (line.Peek("bezier")) {
        ++line.at;
        key.interpolation = 3;
        if (!line.Float(&key.outTime) || !line.Float(&key.outValue) || !line.Float(&key.inTime) ||
            !line.Float(&key.inValue))
            return false;
    }
    channel->keys.push_back(key);
    return line.End();
}

void AxisAngle(const float axis[3], float degrees, float q[4])
{
    const float length = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    // A quaternion takes half the angle: 90 degrees gives 90 * pi / 360, which is 45 degrees in
    // radians, so axis 0 1 0 yields y and w near 0.7071.
    const float half = degrees * kPi / 360.0f;
    // Dividing by the length lets the axis be of any length; a zero axis gets zeros in place of a
    // division by zero.
    const float s = length > 0 ? std::sin(half) / length : 0.0f;
    q[0] = axis[0] * s;
    q[1] = axis[1] * s;
    q[2] = axis[2] * s;
    q[3] = std::cos(half);
}

bool RbaKey(Line& line, RbaTrackSource* track)
{
    RbaKeySource key;
    if (!line.Float(&key.time))
        return false;
    // The slot of the track decides how the key's floats are laid out; here 0 to 2 are the
    // position, 3 to 5 `in` and 6 to 8 `out`.
    if (track->slot == 1) {
        if (!line.Floats(key.floats, 3))
            return false;
        while (!line.Done()) {
            if (line.Peek("in")) {
                ++line.at;
                if (!line.Floats(key.floats + 3, 3))
                    return false;
            } else if (line.Peek("out")) {
                ++line.at;
                if (!line.Floats(key.floats + 6, 3))
                    return false;
            } else if (line.Peek("step")) {
                ++line.at;
                // A step is stored as the largest finite float in the x of `out`, so of step and
                // out on one line the later one wins.
                key.floats[6] = 3.4028235e38f;
            } else {
                // A word is left here, so End fails and names it; the key is not added.
                return line.End();
            }
        }
    } else if (track->slot == 2) {
        float axis[3], degrees;
        std::string word;
        if (!line.Word(&word) || word != "axis")
            return line.Fail("a rotation key is: <time> axis <x y z> <degrees> [ease <in> <out>]");
        if (!line.Floats(axis, 3) || !line.Float(&degrees))
            return false;
        AxisAngle(axis, degrees, key.floats);
        for (int i = 0; i < 4; ++i)
            key.floats[4 + i] = key.floats[8 + i] = key.floats[i]; // squad controls on the key
        if (line.Peek("ease")) {
            ++line.at;
            if (!line.Float(&key.floats[12]) || !line.Float(&key.floats[13]))
                return false;
        }
    } else {
        std::string word;
        // A bad index is reported with this general message too, since it replaces the one Index
        // has just written.
        if (!line.Word(&word) || word != "parent" || !line.Index(&key.word))
            return line.Fail("a hierarchy key is: <time> parent <object index> [position <x y z>] [rotate <x y z>]");
        xkM34 m;
        xk_M34_SetIdentity(&m);
        while (!line.Done()) {
            float v[3];
            if (line.Peek("position")) {
                ++line.at;
                if (!line.Floats(v, 3))
                    return false;
                m.t = {v[0], v[1], v[2]};
            } else if (line.Peek("rotate")) {
                ++line.at;
                if (!line.Floats(v, 3))
                    return false;
                // The position is put back after the rotation is built, so `position` and `rotate`
                // may come in either order on the line. The turns are combined as X, then Y, then
                // Z.
                const xkV3 t = m.t;
                xk_M34_SetRotationX(&m, v[0]);
                xk_M34_PostRotateY(&m, v[1]);
                xkM34 z;
                xk_M34_SetRotationZ(&z, v[2]);
                xk_M34_MulInPlace(&m, z);
                m.t = t;
            } else {
                return line.End();
            }
        }
        // Floats 0 to 8 take the rotation row by row and 9 to 11 the translation: row 1, column 2
        // lands in float 5.
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c)
                key.floats[r * 3 + c] = m.m[r][c];
        }
        key.floats[9] = m.t.x;
        key.floats[10] = m.t.y;
        key.floats[11] = m.t.z;
    }
    track->keys.push_back(key);
    return line.End();
}

} // namespace

bool xk_AnimSource_Parse(std::string_view text, bool* isRb2, Rb2Source* rb2, RbaSource* rba, std::string* error)
{
    *rb2 = {};
    *rba = {};
    std::istringstream in{std::string(text)};
    std::string raw;
    int number = 0;
    int kind = 0; // 1 rb2, 2 rba
    bool haveDuration = false;
    while (std::getline(in, raw)) {
        Line line{Words(raw), 0, ++number, error};
        if (line.Done())
            continue;
        std::string head;
        line.Word(&head);
        if (kind == 0) {
            if (head != "rb2" && head != "rba")
                return line.Fail("a source starts with its kind: rb2 or rba");
            kind = head == "rb2" ? 1 : 2;
            *isRb2 = kind == 1;
            if (!line.End())
                return false;
            continue;
        }
        if (head == "duration") {
            float d = 0;
            if (!line.Float(&d) || !line.End())
                return false;
            if (!(d > 0))
                return line.Fail("the duration must be positive");
            rb2->duration = rba->duration = d;
            haveDuration = true;
        } else if (head == "object") {
            std::string name;
            if (!line.Word(&name) || !line.End())
                return false;
            if (kind == 1)
                rb2->objects.push_back({name, {}});
            else
                rba->objects.push_back({name, {}});
        } else if (kind == 1 && head == "channel") {
            std::string name;
            if (!line.Word(&name) || !line.End())
                return false;
            if (rb2->objects.empty())
                return line.Fail("a channel belongs to an object");
            const int id = ChannelId(name);
            if (!id)
                return line.Fail("unknown channel \"" + name + "\"");
            rb2->objects.back().channels.push_back({uint16_t(id), {}});
        } else if (kind == 2 && head == "track") {
            std::string name;
            if (!line.Word(&name) || !line.End())
                return false;
            if (rba->objects.empty())
                return line.Fail("a track belongs to an object");
            const uint16_t slot = name == "translation" ? 1 : name == "rotation" ? 2 : name == "hierarchy" ? 3 : 0;
            if (!slot)
                return line.Fail("unknown track \"" + name + "\"");
            rba->objects.back().tracks.push_back({slot, xk_RBA_FormatOfSlot(slot), {}});
        } else if (head == "key") {
            if (kind == 1) {
                // A new object starts with no channels, so a key straight after an object line is
                // refused even if the object before it had some.
                if (rb2->objects.empty() || rb2->objects.back().channels.empty())
                    return line.Fail("a key belongs to a channel");
                if (!Rb2Key(line, &rb2->objects.back().channels.back()))
                    return false;
            } else {
                if (rba->objects.empty() || rba->objects.back().tracks.empty())
                    return line.Fail("a key belongs to a track");
                if (!RbaKey(line, &rba->objects.back().tracks.back()))
                    return false;
            }
        } else {
            // Also reached by a track in an rb2 source or a channel in an rba one, as those
            // branches test the kind.
            return line.Fail("unknown keyword \"" + head + "\"");
        }
    }
    // The message has no line number, as something is absent from the whole text; an empty text
    // ends here too.
    if (kind == 0 || !haveDuration) {
        *error = "a source needs its kind and a duration";
        return false;
    }
    return true;
}

bool xk_AnimSource_Build(std::string_view text, std::vector<uint8_t>* out, bool* isRb2, std::string* error)
{
    Rb2Source rb2;
    RbaSource rba;
    if (!xk_AnimSource_Parse(text, isRb2, &rb2, &rba, error))
        return false;
    // *isRb2 is set by now, as a parse cannot succeed without the kind line. Checks that need a
    // whole object, such as missing rotation keys, come from the writer and name no line.
    return *isRb2 ? xk_RB2_Write(rb2, out, error) : xk_RBA_Write(rba, out, error);
}

} // namespace XK
