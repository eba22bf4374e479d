// XK::ScriptChunk: a piece of script held in memory, source text or a
// precompiled chunk, loaded into one or more states.
//
// Precompiled chunks carry the engine's header: Lua 5.1's with the format byte
// 0x5F and this platform's sizes. They are trusted only when this process
// compiled them (XK::CLua::LoadBuffer) or they came from a signed archive;
// loading any other precompiled chunk fails. The compiled function of a
// precompiled chunk is cached per state under the chunk's address until the
// chunk is released. All memory comes from the engine allocator; chunks are
// loaded on the thread of the state.
#pragma once

#include <cstddef>

struct lua_State;

namespace XK {

// Where precompiled data came from.
enum class ChunkOrigin {
    Untrusted,  // loose files, strings, anything unchecked: never loaded precompiled
    Verified,   // compiled here or read from a signed archive
};

// Size of the precompiled-chunk header and the engine's format byte.
constexpr std::size_t kChunkHeaderSize = 12;
constexpr unsigned char kChunkFormat = 0x5F;

class ScriptChunk {
public:
    ScriptChunk() = default;
    // From precompiled data (copied).
    ScriptChunk(const char* chunkName, const void* data, std::size_t size, const char* name, ChunkOrigin origin);
    // From zero-terminated source text (copied); counts the lines.
    ScriptChunk(const char* chunkName, const char* text, const char* name);
    ~ScriptChunk();

    ScriptChunk(const ScriptChunk&) = delete;
    ScriptChunk& operator=(const ScriptChunk&) = delete;

    // The chunk name is the given name followed by " [address]".
    void SetChunkName(const char* text);
    void SetName(const char* text);
    // Copies the data with a zero byte after it; a size of 0 leaves no data.
    void SetData(const void* data, std::size_t size);
    // Appends bytes (the writer handed to lua_dump); 0 on success.
    int AppendDump(const void* bytes, std::size_t count);
    // Starts the data over before a dump (the chunk becomes precompiled, verified).
    void ResetForDump();
    // Writes the engine's format byte into a finished dump's header.
    void MarkEngineFormat();

    bool IsPrecompiled() const;
    // Pushes the compiled function and returns 0, or pushes a message and
    // returns a nonzero load status. Exactly one value is pushed.
    int Load(lua_State* L);
    // Forgets the chunk in every host and frees its strings and data.
    void Release();

    const char* GetChunkName() const { return m_chunkName; }
    const char* GetName() const { return m_name; }
    const unsigned char* GetData() const { return m_data; }
    std::size_t GetSize() const { return m_size; }
    int GetLineCount() const { return m_lineCount; }

private:
    char* m_chunkName = nullptr;
    char* m_name = nullptr;
    unsigned char* m_data = nullptr;
    std::size_t m_size = 0;
    // Bytes the data block holds room for (a dump grows it ahead of its size).
    std::size_t m_capacity = 0;
    int m_lineCount = 0;
    ChunkOrigin m_origin = ChunkOrigin::Untrusted;
};

}  // namespace XK

// The lua_dump writer that appends to a ScriptChunk (the user pointer).
int xk_Lua_ChunkWriter(lua_State* L, const void* bytes, std::size_t count, void* chunk);

// True when the first kChunkHeaderSize bytes are the engine's header.
bool xk_Lua_HasEngineHeader(const void* data, std::size_t size);

// One byte of the RC4 stream cipher: buffer[offset] XOR the keystream byte at
// that offset, written to out. Enciphering and deciphering are the same. Not
// reentrant (the cipher state is static).
void xk_RC4_Crypt(const unsigned char* key, int keyLength, const unsigned char* buffer, int offset,
                  unsigned char* out);
