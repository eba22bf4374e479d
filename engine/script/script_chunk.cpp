/*
 * Holds script text or compiled bytes in engine memory and turns them into a function on a Lua
 * stack. Source is compiled at every load; compiled data must carry the engine header and a
 * Verified origin, and its function is then cached in the state's chunks table. A dump goes
 * through ResetForDump, repeated appends and finally MarkEngineFormat, without which Load would
 * refuse the result. The RC4 routine works apart from chunks.
 */
#include "engine/script/script_chunk.h"

#include "engine/foundation/core/memory.h"

#include "engine/script/lua_hosts.h"
#include "engine/script/lua_runtime.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

namespace {

constexpr const char* kChunkLoadFailed = "error loading code chunk";

// The engine's precompiled header on this platform; the stock loader expects the
// same bytes with a format of 0.
constexpr unsigned char kEngineHeader[XK::kChunkHeaderSize] = {
    0x1B, 'L', 'u', 'a', 0x51, XK::kChunkFormat, 1,
    sizeof(int), sizeof(std::size_t), 4 /* instruction */, sizeof(lua_Number), 0};
constexpr std::size_t kFormatOffset = 5;
// The first block a dump grows into.
constexpr std::size_t kDumpFirstBlock = 4096;

char* CopyText(const char* text)
{
    if (!text)
        return nullptr;
    const std::size_t size = std::strlen(text) + 1;
    char* copy = static_cast<char*>(xk_Mem_Alloc(size, 0));
    if (copy)
        std::memcpy(copy, text, size);
    return copy;
}

}  // namespace

namespace XK {

ScriptChunk::ScriptChunk(const char* chunkName, const void* data, std::size_t size, const char* name,
                         ChunkOrigin origin)
    : m_origin(origin)
{
    SetChunkName(chunkName);
    SetName(name);
    SetData(data, size);
}

ScriptChunk::ScriptChunk(const char* chunkName, const char* text, const char* name)
{
    SetChunkName(chunkName);
    SetName(name);
    const std::size_t size = text ? std::strlen(text) : 0;
    SetData(text, size);
    // Counting starts at 1 for the text after the last break, so "a\nb" gives 2 and empty text
    // gives 1.
    m_lineCount = 1;
    for (std::size_t i = 0; i < size; ++i)
        m_lineCount += (text[i] == '\r' || text[i] == '\n') ? 1 : 0;
}

ScriptChunk::~ScriptChunk()
{
    Release();
}

void ScriptChunk::SetChunkName(const char* text)
{
    xk_Mem_FreeIfSet(m_chunkName);
    m_chunkName = nullptr;
    if (!text)
        return;
    // The first call only measures; the added 1 is the terminator. The address tells apart chunks
    // given the same text.
    const int size = std::snprintf(nullptr, 0, "%s [%p]", text, static_cast<void*>(this)) + 1;
    m_chunkName = static_cast<char*>(xk_Mem_Alloc(static_cast<std::size_t>(size), 0));
    if (m_chunkName)
        std::snprintf(m_chunkName, static_cast<std::size_t>(size), "%s [%p]", text, static_cast<void*>(this));
}

void ScriptChunk::SetName(const char* text)
{
    // The old name is freed before the copy, so the text must not point into it.
    xk_Mem_FreeIfSet(m_name);
    m_name = CopyText(text);
}

void ScriptChunk::SetData(const void* data, std::size_t size)
{
    xk_Mem_FreeIfSet(m_data);
    m_data = nullptr;
    m_size = 0;
    m_capacity = 0;
    if (size == 0 || !data)
        return;
    m_data = static_cast<unsigned char*>(xk_Mem_Alloc(size + 1, 0));
    if (!m_data)
        return;
    std::memcpy(m_data, data, size);
    m_data[size] = 0;
    m_size = size;
    m_capacity = size + 1;
}

int ScriptChunk::AppendDump(const void* bytes, std::size_t count)
{
    // lua_dump hands a compiled script over in thousands of small pieces: the block doubles when
    // full, so a dump copies its bytes a few times, not once for every piece.
    const std::size_t needed = m_size + count + 1;
    if (needed > m_capacity) {
        // From an empty block, 12 bytes need 13 and get 4096; the next small append that overflows
        // it asks for 2 * 4096 + 4096 = 12288.
        const std::size_t capacity = std::max(needed, 2 * m_capacity + kDumpFirstBlock);
        auto* grown = static_cast<unsigned char*>(xk_Mem_Realloc(m_data, capacity, 0));
        if (!grown)
            return 1;
        m_data = grown;
        m_capacity = capacity;
    }
    std::memcpy(m_data + m_size, bytes, count);
    m_size += count;
    m_data[m_size] = 0;
    return 0;
}

void ScriptChunk::ResetForDump()
{
    xk_Mem_FreeIfSet(m_data);
    m_data = nullptr;
    m_size = 0;
    m_capacity = 0;
    // Load accepts compiled data by this origin, so only a dump made here may follow.
    m_origin = ChunkOrigin::Verified;
}

void ScriptChunk::MarkEngineFormat()
{
    if (m_size >= kChunkHeaderSize)
        m_data[kFormatOffset] = kChunkFormat;
}

bool ScriptChunk::IsPrecompiled() const
{
    return m_size >= 4 && std::memcmp(m_data, LUA_SIGNATURE, 4) == 0;
}

int ScriptChunk::Load(lua_State* L)
{
    const char* chunkName = m_chunkName ? m_chunkName : "?";
    if (!IsPrecompiled())
        return xk_Lua_LoadSource(L, reinterpret_cast<const char*>(m_data), m_size, chunkName);

    lua_rawgeti(L, LUA_REGISTRYINDEX, kLuaRegistryChunks);
    lua_pushlightuserdata(L, this);
    lua_rawget(L, -2);
    if (lua_isfunction(L, -1)) {
        lua_remove(L, -2);
        return 0;
    }
    lua_pop(L, 1);

    int status = LUA_ERRSYNTAX;
    if (m_origin == ChunkOrigin::Verified && xk_Lua_HasEngineHeader(m_data, m_size)) {
        // The library's loader knows only its own format byte: hand it that one.
        m_data[kFormatOffset] = 0;
        status = luaL_loadbuffer(L, reinterpret_cast<const char*>(m_data), m_size, chunkName);
        // Restoring the byte lets the header check pass again when the chunk is loaded into
        // another state.
        m_data[kFormatOffset] = kChunkFormat;
    } else {
        // This nil takes the place of the loader's error message, so the failure path can pop two
        // values in either case.
        lua_pushnil(L);
    }
    if (status != 0) {
        lua_pop(L, 2);
        lua_pushstring(L, kChunkLoadFailed);
        return status;
    }
    lua_pushlightuserdata(L, this);
    lua_pushvalue(L, -2);
    // The stack holds table, function, key, function here, which puts the table at -4; one
    // function remains after the store.
    lua_rawset(L, -4);
    lua_remove(L, -2);
    return 0;
}

void ScriptChunk::Release()
{
    // This comes before the frees because functions are cached by address: a later chunk at the
    // same address would otherwise receive the old function.
    xk_LuaStates_ForgetChunkIfAny(this);
    xk_Mem_FreeIfSet(m_chunkName);
    xk_Mem_FreeIfSet(m_name);
    xk_Mem_FreeIfSet(m_data);
    m_chunkName = nullptr;
    m_name = nullptr;
    m_data = nullptr;
    m_size = 0;
    m_capacity = 0;
}

}  // namespace XK

int xk_Lua_ChunkWriter(lua_State*, const void* bytes, std::size_t count, void* chunk)
{
    return static_cast<XK::ScriptChunk*>(chunk)->AppendDump(bytes, count);
}

bool xk_Lua_HasEngineHeader(const void* data, std::size_t size)
{
    return size >= XK::kChunkHeaderSize && std::memcmp(data, kEngineHeader, XK::kChunkHeaderSize) == 0;
}

void xk_RC4_Crypt(const unsigned char* key, int keyLength, const unsigned char* buffer, int offset,
                  unsigned char* out)
{
    static unsigned char state[256];
    static unsigned char keyBytes[256];
    for (int i = 0; i < 256; ++i) {
        state[i] = static_cast<unsigned char>(i);
        // The key repeats to fill 256 bytes, so keyLength must be above zero: a 5-byte key
        // supplies byte 2 for i = 7.
        keyBytes[i] = key[i % keyLength];
    }
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + state[i] + keyBytes[i]) & 0xFF;
        std::swap(state[i], state[j]);
    }
    unsigned char stream = 0;
    // The state is rebuilt on every call and stepped offset + 1 times, so reading offsets 0 to 3
    // one by one takes 1 + 2 + 3 + 4 = 10 steps.
    for (int n = 0, i = 0, j = 0; n <= offset; ++n) {
        i = (i + 1) & 0xFF;
        j = (j + state[i]) & 0xFF;
        std::swap(state[i], state[j]);
        stream = state[(state[i] + state[j]) & 0xFF];
    }
    out[0] = buffer[offset] ^ stream;
}
