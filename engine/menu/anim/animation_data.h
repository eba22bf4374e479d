// Menu animation data: a string table and numbered layers of opcode records, read from ".BIN"
// files and shared by name through the menu data manager (data_manager.h).
//
// The file: N (one byte), N strings (a length byte L >= 1, then L bytes ending in a zero byte),
// then layers to the end of the file. A layer is its number (one byte) and its records, up to and
// including the first content_end or timeline_end record. A record is opcode, argument count
// (bits 0-4), index (the addressed part id) and the arguments: a non-zero byte is a string
// reference (bits 0-6 index the string table; writers set bit 7), a zero byte is followed by a
// little-endian float. Layers are read while two bytes remain, so one trailing byte is ignored;
// a later layer of the same number hides an earlier one.
//
// The loaded form keeps every layer as 32-bit words in one array, in file order: a header word
// (byte 0 opcode, byte 1 index, byte 2 count | flags, byte 3 inline argument) and its argument
// words (a string reference as one non-zero word; a number as a zero word and the float's bits).
// A record of one argument that is a string reference, or a whole number 0-255, carries it in
// byte 3 and has no argument words. Every read of a file is checked against its size; a damaged
// file is refused whole. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace XK {

// Bits of byte 2 of a record's header word.
inline constexpr std::uint32_t kLubeRecordCountMask = 0x1F;
inline constexpr std::uint32_t kLubeRecordInlineString = 0x40;
inline constexpr std::uint32_t kLubeRecordInline = 0x80;

inline std::uint32_t xk_LubeRecord_Opcode(std::uint32_t header) { return header & 0xFF; }
inline std::uint32_t xk_LubeRecord_Index(std::uint32_t header) { return (header >> 8) & 0xFF; }
inline std::uint32_t xk_LubeRecord_Flags(std::uint32_t header) { return (header >> 16) & 0xFF; }
inline std::uint32_t xk_LubeRecord_Count(std::uint32_t header) { return (header >> 16) & kLubeRecordCountMask; }
inline std::uint32_t xk_LubeRecord_InlineValue(std::uint32_t header) { return header >> 24; }
inline bool xk_LubeRecord_IsInline(std::uint32_t header) { return (header & (kLubeRecordInline << 16)) != 0; }

class CLubeAnimationData {
public:
    // Loads the file at path (".BIN" appended when the name has no "."), found through the data
    // paths, and keeps name as the set's name. False, with the set empty, when the file cannot be
    // opened, is empty or is damaged.
    bool Load(const char* name, const char* path);
    // Parses a whole file held in memory; false, with the set empty, for a damaged file.
    bool Parse(const std::uint8_t* bytes, std::size_t size);
    void Clear();

    // The first record word of a layer, or null.
    const std::uint32_t* FindLayer(int number) const;
    // The first record of the whole array (the first layer in file order), or null.
    const std::uint32_t* First() const { return m_words.empty() ? nullptr : m_words.data(); }
    // One past the last word.
    const std::uint32_t* End() const { return m_words.data() + m_words.size(); }
    // The record after `record`, or null past the array's end.
    const std::uint32_t* Next(const std::uint32_t* record) const;

    int GetStringCount() const { return int(m_strings.size()); }
    // A string entry as stored, or null for an index outside the table.
    const char* GetString(int index) const;
    // A string as a record argument reads it: a name beginning "i:" becomes the image folder, a
    // backslash and the rest (the rest alone for an empty folder), built once per entry. Null for
    // an index outside the table.
    const char* GetArgumentString(int index, const char* imageFolder);

    const std::string& GetName() const { return m_name; }
    void SetName(const char* name) { m_name = name ? name : ""; }
    int AddRef() { return ++m_refCount; }
    int DropRef() { return --m_refCount; }
    int GetRefCount() const { return m_refCount; }

private:
    int m_refCount = 0;
    std::string m_name;
    std::vector<std::string> m_strings;
    std::vector<std::optional<std::string>> m_imageNames;
    std::vector<std::uint32_t> m_words;
    std::map<int, std::size_t> m_layers;
};

}  // namespace XK
