/*
 * Compiles a timeline text into bytes: a string table followed by the layers. xk_MenuAnim_Encode
 * strips comments and passes each line to Encoder::Layer or Encoder::Record, which append to a
 * byte buffer and share the flag that tells whether a layer is open. Strings are gathered on the
 * side while records are read, because their count and text must precede the layers but are known
 * only at the end. The output vector is not touched until the whole source has been accepted.
 */
#include "tools/menu_anim/menu_anim_source.h"

#include "engine/menu/anim/opcodes.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace XK {

namespace {

constexpr int kMaxArguments = 31;
// A string argument is one byte, 0x80 plus its index, which leaves room for indices 0 to 127.
constexpr int kMaxStrings = 128;

// A number argument: a zero byte and the little-endian float.
void PutFloat(std::vector<std::uint8_t>& bytes, float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    // The leading zero tells a number from a string argument, whose byte is 0x80 or more.
    bytes.push_back(0);
    // Low byte first: 1.0 has the bits 0x3F800000 and gives 00 00 80 3F after the zero.
    for (int i = 0; i < 4; ++i)
        bytes.push_back(std::uint8_t(bits >> (8 * i)));
}

struct Encoder {
    std::vector<std::string> strings;
    std::vector<std::uint8_t> layers;
    bool inLayer = false;
    std::string error;

    // Returns false so that callers can report and leave in one statement.
    bool Fail(int line, const std::string& reason)
    {
        error = "line " + std::to_string(line) + ": " + reason;
        return false;
    }

    // Equal texts share one entry, so "linear" used in ten records is stored once. A new text is
    // added before the caller checks the limit; that is harmless as the failure discards the
    // encoder.
    int StringIndex(const std::string& text)
    {
        for (std::size_t i = 0; i < strings.size(); ++i)
            if (strings[i] == text)
                return int(i);
        strings.push_back(text);
        return int(strings.size()) - 1;
    }

    // A whole number within [low, high], or false.
    static bool ParseInteger(const std::string& word, long low, long high, long* out)
    {
        char* end = nullptr;
        // strtol sets errno on overflow but never clears it, so an old error would make a good
        // number fail. The test on *end refuses trailing characters, as in "12x".
        errno = 0;
        *out = std::strtol(word.c_str(), &end, 10);
        return !word.empty() && *end == 0 && errno == 0 && *out >= low && *out <= high;
    }

    bool Layer(int line, std::istringstream& words)
    {
        std::string word, extra;
        long number = 0;
        if (inLayer)
            return Fail(line, "the previous layer has no end record");
        // The last part tries to read a second word and must not succeed, so "layer 1 2" is
        // refused.
        if (!(words >> word) || !ParseInteger(word, 0, 255, &number) || (words >> extra))
            return Fail(line, "a layer needs one number from 0 to 255");
        layers.push_back(std::uint8_t(number));
        inLayer = true;
        return true;
    }

    // The arguments after the part id: numbers and quoted strings.
    bool Arguments(int line, const std::string& rest, std::vector<std::uint8_t>* bytes, int* count)
    {
        std::size_t at = 0;
        while (true) {
            at = rest.find_first_not_of(" \t", at);
            if (at == std::string::npos)
                return true;
            // Counted before the check: the 31st argument passes and the 32nd fails.
            if (++*count > kMaxArguments)
                return Fail(line, "more than 31 arguments");
            if (rest[at] == '"') {
                // There are no escapes: the next quote ends the string, so a string cannot contain
                // one.
                const std::size_t close = rest.find('"', at + 1);
                if (close == std::string::npos)
                    return Fail(line, "a string has no closing quote");
                const std::string text = rest.substr(at + 1, close - at - 1);
                // The table stores the length plus its terminator in one byte, so 254 characters
                // give 255, the largest that fits.
                if (text.size() > 254)
                    return Fail(line, "a string is longer than 254 characters");
                const int index = StringIndex(text);
                if (index >= kMaxStrings)
                    return Fail(line, "more than 128 strings");
                bytes->push_back(std::uint8_t(0x80 + index));
                at = close + 1;
                continue;
            }
            const std::size_t end = rest.find_first_of(" \t", at);
            const std::string word = rest.substr(at, end == std::string::npos ? end : end - at);
            char* stop = nullptr;
            const float value = std::strtof(word.c_str(), &stop);
            // The whole word must be consumed. isfinite also refuses "inf", "nan" and values too
            // large for a float, such as 1e99.
            if (*stop != 0 || !std::isfinite(value))
                return Fail(line, "'" + word + "' is neither a number nor a quoted string");
            PutFloat(*bytes, value);
            // After the last word this is npos, and the next search then ends the loop.
            at = end;
        }
    }

    bool Record(int line, const std::string& opcodeWord, std::istringstream& words)
    {
        // A name is tried first, and a number only when no name matches.
        long opcode = xk_LubeOpcode_Find(opcodeWord.c_str());
        if (opcode < 0 && !ParseInteger(opcodeWord, 0, kLubeOpcodeCount - 1, &opcode))
            return Fail(line, "unknown opcode '" + opcodeWord + "'");
        if (!inLayer)
            return Fail(line, "a record outside a layer");
        std::string indexWord;
        long index = 0;
        if (!(words >> indexWord) || !ParseInteger(indexWord, 0, 255, &index))
            return Fail(line, "a record needs a part id from 0 to 255");
        std::string rest;
        // The rest is taken unsplit, since reading word by word would break quoted strings at
        // their spaces.
        std::getline(words, rest);
        // Collected separately because the count goes in front of the arguments and is not known
        // until they are parsed.
        std::vector<std::uint8_t> arguments;
        int count = 0;
        if (!Arguments(line, rest, &arguments, &count))
            return false;
        // The order is opcode, argument count, part id, arguments. "wait 0 0.5" gives the opcode,
        // 1, 0 and then 00 00 00 00 3F.
        layers.push_back(std::uint8_t(opcode));
        layers.push_back(std::uint8_t(count));
        layers.push_back(std::uint8_t(index));
        layers.insert(layers.end(), arguments.begin(), arguments.end());
        // Once the layer is closed, the next record is refused until another layer line opens one.
        if (xk_LubeOpcode_EndsLayer(int(opcode)))
            inLayer = false;
        return true;
    }
};

}  // namespace

bool xk_MenuAnim_Encode(const std::string& source, std::vector<std::uint8_t>* out, std::string* error)
{
    Encoder encoder;
    std::istringstream lines(source);
    std::string text;
    int line = 0;
    bool ok = true;
    while (ok && std::getline(lines, text)) {
        ++line;
        bool quoted = false;
        for (std::size_t i = 0; i < text.size(); ++i) {
            // Each quote flips the state, so a '#' inside a string is kept; the state starts
            // afresh on every line.
            quoted ^= text[i] == '"';
            if (text[i] == '#' && !quoted) {
                text.resize(i);
                break;
            }
        }
        std::istringstream words(text);
        std::string first;
        if (!(words >> first))
            continue;
        ok = first == "layer" ? encoder.Layer(line, words) : encoder.Record(line, first, words);
    }
    // Reaching the end with a layer still open is an error, reported at the last line read.
    if (ok && encoder.inLayer)
        ok = encoder.Fail(line, "the last layer has no end record");
    if (!ok) {
        *error = encoder.error;
        return false;
    }
    out->clear();
    out->push_back(std::uint8_t(encoder.strings.size()));
    for (const std::string& string : encoder.strings) {
        // The length includes the closing zero: "linear" is stored as 7, its six letters and 0.
        out->push_back(std::uint8_t(string.size() + 1));
        out->insert(out->end(), string.begin(), string.end());
        out->push_back(0);
    }
    out->insert(out->end(), encoder.layers.begin(), encoder.layers.end());
    return true;
}

}  // namespace XK
