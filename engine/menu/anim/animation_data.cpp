/*
 * Loads menu animation data from a binary file into a string table and one flat array of 32-bit
 * words, with a map from layer number to the word where that layer starts. Load finds and reads
 * the file, Parse checks and converts its bytes through ByteReader, and playback code can then
 * walk records with FindLayer and Next. A record is a header word followed by its arguments,
 * except that a single small argument is packed into the header. ReadRecord and Next must agree on
 * this layout.
 */
#include "engine/menu/anim/animation_data.h"

#include "engine/foundation/data/data_path.h"
#include "engine/foundation/files/file_io.h"
#include "engine/foundation/log/log.h"
#include "engine/menu/anim/opcodes.h"

#include <cmath>
#include <cstring>

namespace XK {

namespace {

// A cursor over the file's bytes that refuses every read past the end.
class ByteReader {
public:
    ByteReader(const std::uint8_t* bytes, std::size_t size) : m_bytes(bytes), m_size(size) {}

    bool Byte(std::uint8_t* out)
    {
        if (m_at >= m_size)
            return false;
        *out = m_bytes[m_at++];
        return true;
    }
    bool Bytes(std::size_t count, const std::uint8_t** out)
    {
        // m_at never exceeds m_size, so this subtraction cannot wrap, whereas m_at + count could.
        // The pointer returned refers to the caller's buffer; nothing is copied.
        if (count > m_size - m_at)
            return false;
        *out = m_bytes + m_at;
        m_at += count;
        return true;
    }
    // Assembles little-endian bytes whatever the machine's byte order, and yields raw bits so they
    // can be stored in a word unchanged.
    bool Float(std::uint32_t* bits)
    {
        const std::uint8_t* p = nullptr;
        if (!Bytes(4, &p))
            return false;
        *bits = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
        return true;
    }
    // Layers are read while two bytes remain.
    bool HasLayer() const { return m_size - m_at >= 2; }

private:
    const std::uint8_t* m_bytes;
    std::size_t m_size;
    std::size_t m_at = 0;
};

float FloatFromBits(std::uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Whether a number argument is a whole number 0-255, which a record of one argument carries inline.
bool IsInlineNumber(float value)
{
    // NaN fails the range comparisons and is therefore stored in full.
    return value >= 0.0f && value <= 255.0f && std::trunc(value) == value;
}

// Packs, from the lowest byte up, opcode, index, flags and value. flags holds the argument count
// plus the inline marks and must fit in eight bits, or it would spill into value.
std::uint32_t Header(std::uint8_t opcode, std::uint8_t index, std::uint32_t flags, std::uint32_t value)
{
    return std::uint32_t(opcode) | std::uint32_t(index) << 8 | flags << 16 | value << 24;
}

// Reads one record into words; false for a damaged record.
bool ReadRecord(ByteReader& in, int stringCount, std::vector<std::uint32_t>& words, bool* ends)
{
    std::uint8_t opcode = 0, count = 0, index = 0;
    if (!in.Byte(&opcode) || !in.Byte(&count) || !in.Byte(&index))
        return false;
    count &= kLubeRecordCountMask;
    *ends = xk_LubeOpcode_EndsLayer(opcode);
    // Kept as an index because later push_backs may move the array; the header is rewritten if the
    // argument turns out to fit inline.
    const std::size_t header = words.size();
    words.push_back(Header(opcode, index, count, 0));
    for (int i = 0; i < count; ++i) {
        std::uint8_t tag = 0;
        if (!in.Byte(&tag))
            return false;
        if (tag != 0) {
            // Checked here against the string table, so string arguments in accepted records
            // always name an existing string.
            if ((tag & 0x7F) >= stringCount)
                return false;
            if (count == 1) {
                words[header] = Header(opcode, index, count | kLubeRecordInline | kLubeRecordInlineString, tag & 0x7F);
                return true;
            }
            // Stored with its top bit intact: string 0 arrives as 0x80, which stays distinct from
            // the zero word that introduces a number.
            words.push_back(tag);
            continue;
        }
        std::uint32_t bits = 0;
        if (!in.Float(&bits))
            return false;
        const float value = FloatFromBits(bits);
        // As the only argument, 7.0 goes into the header's top byte and the record is one word;
        // 7.5 takes three: header, 0 and the float's bits.
        if (count == 1 && IsInlineNumber(value)) {
            words[header] = Header(opcode, index, count | kLubeRecordInline, std::uint32_t(value));
            return true;
        }
        words.push_back(0);
        words.push_back(bits);
    }
    return true;
}

}  // namespace

// Invalidates the record and string pointers handed out earlier. The name is not touched.
void CLubeAnimationData::Clear()
{
    m_strings.clear();
    m_imageNames.clear();
    m_words.clear();
    m_layers.clear();
}

bool CLubeAnimationData::Parse(const std::uint8_t* bytes, std::size_t size)
{
    Clear();
    ByteReader in(bytes, size);
    std::uint8_t stringCount = 0;
    if (!in.Byte(&stringCount))
        return false;
    // Built in locals and moved in only on success, so a damaged file leaves the object empty
    // rather than half filled.
    std::vector<std::string> strings;
    for (int i = 0; i < stringCount; ++i) {
        std::uint8_t length = 0;
        const std::uint8_t* text = nullptr;
        // The length counts the terminator, so a valid string has at least one byte and ends in
        // zero.
        if (!in.Byte(&length) || length == 0 || !in.Bytes(length, &text) || text[length - 1] != 0)
            return false;
        strings.emplace_back(reinterpret_cast<const char*>(text));
    }
    std::vector<std::uint32_t> words;
    std::map<int, std::size_t> layers;
    while (in.HasLayer()) {
        std::uint8_t number = 0;
        in.Byte(&number);
        // An offset, not a pointer, as words is still growing. If a layer number repeats, the
        // later layer wins.
        layers[number] = words.size();
        // A layer runs until a record whose opcode ends it; running out of bytes first fails the
        // whole parse.
        for (bool ends = false; !ends;)
            if (!ReadRecord(in, stringCount, words, &ends))
                return false;
    }
    m_strings = std::move(strings);
    m_imageNames.resize(m_strings.size());
    m_words = std::move(words);
    m_layers = std::move(layers);
    return true;
}

bool CLubeAnimationData::Load(const char* name, const char* path)
{
    Clear();
    if (!name || !path)
        return false;
    std::string file = path;
    // The test looks at name, but the extension is added to path.
    if (!std::strchr(name, '.'))
        file += ".BIN";
    std::string resolved;
    // When the search finds nothing, the path is tried as given.
    if (!xk_DataPath_FindData(xk_DataPath_GetInstance(), resolved, file.c_str(), xk_DataPath_AnyExists))
        resolved = file;
    FileHandle* handle = xk_File_Open(resolved.c_str(), "rb");
    if (!handle)
        return false;
    int length = 0;
    std::uint8_t* whole = xk_File_ReadWhole(handle, &length);
    xk_fclose(handle);
    const bool parsed = whole && Parse(whole, std::size_t(length));
    // Can be freed at once because Parse copies what it keeps.
    xk_File_FreeWhole(whole);
    if (!parsed) {
        // Logged only when the file was read but rejected; a failed read returns false silently.
        if (whole)
            xk_Log_Printf("MENU: [%s] damaged animation data", resolved.c_str());
        return false;
    }
    SetName(name);
    return true;
}

const std::uint32_t* CLubeAnimationData::FindLayer(int number) const
{
    const auto found = m_layers.find(number);
    return found == m_layers.end() ? nullptr : m_words.data() + found->second;
}

// Steps by the layout ReadRecord wrote: a number plus a string argument make 1 + 2 + 1 = 4 words.
// Layers lie back to back, so the caller must stop at the record that ends its layer, or it walks
// into the next one.
const std::uint32_t* CLubeAnimationData::Next(const std::uint32_t* record) const
{
    const std::uint32_t* next = record + 1;
    if (!xk_LubeRecord_IsInline(*record))
        for (std::uint32_t i = xk_LubeRecord_Count(*record); i > 0 && next < End(); --i)
            next += *next != 0 ? 1 : 2;
    return next < End() ? next : nullptr;
}

const char* CLubeAnimationData::GetString(int index) const
{
    return index >= 0 && index < GetStringCount() ? m_strings[std::size_t(index)].c_str() : nullptr;
}

// Text starting with "i:" names an image: "i:logo" with folder "ui" gives "ui\logo", and with no
// folder "logo". The result is built on first use and kept, so the returned pointer lasts until
// the data is cleared, and a different folder passed later for the same index has no effect.
const char* CLubeAnimationData::GetArgumentString(int index, const char* imageFolder)
{
    const char* text = GetString(index);
    if (!text || std::strncmp(text, "i:", 2) != 0)
        return text;
    std::optional<std::string>& image = m_imageNames[std::size_t(index)];
    if (!image)
        image = imageFolder && *imageFolder ? std::string(imageFolder) + "\\" + (text + 2) : std::string(text + 2);
    return image->c_str();
}

}  // namespace XK
