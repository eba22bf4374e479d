/*
 * Drives script chunks through a live host: compiling, caching, running, refusing precompiled
 * data, and counting lines. The chunk cases share the fixture's host and Lua state, and clear the
 * stack between steps so that the next index or height check starts from an empty one. The last
 * case needs no host and checks the RC4 routine one byte at a time.
 */
#include "engine/script/tests/script_test_support.h"

#include "engine/script/lua_runtime.h"
#include "engine/script/script_chunk.h"

#include <cstring>
#include <string>
#include <vector>

namespace XK::Test {

using ChunkTest = ScriptHostTest;

TEST_F(ChunkTest, CompiledChunksCarryTheEngineHeaderAndAreCached)
{
    ScriptChunk chunk("menu", "answer = (answer or 0) + 1 return answer", nullptr);
    ASSERT_EQ(host.LoadBuffer(chunk), 0);
    ASSERT_TRUE(chunk.IsPrecompiled());
    // Byte 5 of a Lua 5.1 binary header, after the four-byte signature and the version, is the
    // format byte.
    EXPECT_EQ(chunk.GetData()[5], kChunkFormat);

    ASSERT_EQ(chunk.Load(L), 0);
    ASSERT_EQ(chunk.Load(L), 0);
    // Raw equality of two functions means one and the same closure, so the second load came from
    // the cache.
    EXPECT_TRUE(lua_rawequal(L, -1, -2));
    lua_settop(L, 0);

    host.RunLoadedChunk(chunk, 0, L, true);
    host.RunLoadedChunk(chunk, 0, L, true);
    // The global counts the runs: the first returns 1, the second 2, and the top of the stack
    // holds the later result.
    EXPECT_EQ(lua_tointeger(L, -1), 2);
    lua_settop(L, 0);

    chunk.Release();
    // The cache is a registry table keyed by the chunk's address, so a released chunk must leave
    // no entry there for that address.
    lua_rawgeti(L, LUA_REGISTRYINDEX, kLuaRegistryChunks);
    lua_pushlightuserdata(L, &chunk);
    lua_rawget(L, -2);
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_settop(L, 0);
}

// A script far larger than the dump's first block: its compiled form, grown piece by piece, runs
// as its source does.
TEST_F(ChunkTest, ALargeScriptCompiledInManyPiecesRunsAsItsSource)
{
    std::string source = "local total = 0\n";
    for (int i = 0; i < 400; ++i)
        source += "function f" + std::to_string(i) + "() return " + std::to_string(i) + ", 'text of f" +
                  std::to_string(i) + "' end\ntotal = total + f" + std::to_string(i) + "()\n";
    source += "return total\n";
    ScriptChunk chunk("large", source.c_str(), nullptr);
    ASSERT_EQ(host.LoadBuffer(chunk), 0);
    ASSERT_TRUE(chunk.IsPrecompiled());
    EXPECT_GT(chunk.GetSize(), 16384u);
    EXPECT_EQ(chunk.GetData()[chunk.GetSize()], 0) << "the data ends in a zero byte";
    host.RunLoadedChunk(chunk, 0, L, true);
    // Function i adds i to the total, so the script returns 0 + 1 + ... + 399 = 79800; a lost or
    // misplaced piece would break the load or the sum.
    EXPECT_EQ(lua_tointeger(L, -1), 399 * 400 / 2);
    lua_settop(L, 0);
}

TEST_F(ChunkTest, ForeignOrUncheckedPrecompiledChunksFail)
{
    ScriptChunk compiled("x", "return 1", nullptr);
    ASSERT_EQ(host.LoadBuffer(compiled), 0);
    // A copy, because each case below patches the format byte.
    std::vector<unsigned char> bytes(compiled.GetData(), compiled.GetData() + compiled.GetSize());

    struct Case {
        const char* name;
        unsigned char format;
        ChunkOrigin origin;
        int status;
    };
    // The code after the header is the same in each case; just the format byte and the origin
    // vary, and both must be right for the load to succeed.
    const Case cases[] = {
        {"engine header, verified", kChunkFormat, ChunkOrigin::Verified, 0},
        {"stock header", 0, ChunkOrigin::Verified, LUA_ERRSYNTAX},
        {"engine header, unchecked file", kChunkFormat, ChunkOrigin::Untrusted, LUA_ERRSYNTAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bytes[5] = c.format;
        ScriptChunk chunk("x", bytes.data(), bytes.size(), nullptr, c.origin);
        EXPECT_EQ(chunk.Load(L), c.status);
        if (c.status != 0) {
            EXPECT_STREQ(lua_tostring(L, -1), "error loading code chunk");
        }
        // One value is left either way: the function on success, the message on failure.
        EXPECT_EQ(lua_gettop(L), 1);
        lua_settop(L, 0);
    }
}

TEST_F(ChunkTest, SourceChunksCountLinesAndKeepTheirErrors)
{
    ScriptChunk lines("lines", "a\nb\r\nc", nullptr);
    // The expected 4 is one more than the three line-end characters, so "\r\n" adds two.
    EXPECT_EQ(lines.GetLineCount(), 4);
    EXPECT_NE(std::strstr(lines.GetChunkName(), "lines ["), nullptr);

    ScriptChunk broken("broken", "return +", nullptr);
    EXPECT_NE(broken.Load(L), 0);
    EXPECT_NE(std::string(lua_tostring(L, -1)).find("broken ["), std::string::npos);
    lua_settop(L, 0);
    EXPECT_NE(host.LoadBuffer(broken), 0);
    EXPECT_FALSE(broken.IsPrecompiled());
}

TEST(RC4, MatchesThePublishedKeystream)
{
    // Key "Key", plaintext "Plaintext" enciphers to BB F3 16 E8 D9 40 AF 0A D3.
    const unsigned char key[] = {'K', 'e', 'y'};
    const unsigned char plain[] = "Plaintext";
    const unsigned char expected[] = {0xBB, 0xF3, 0x16, 0xE8, 0xD9, 0x40, 0xAF, 0x0A, 0xD3};
    // Each byte is enciphered alone at its position: 'P' (0x50) at 0 meets keystream byte 0xEB and
    // gives 0xBB. The way back uses a buffer that is zero except at i, so the result must not
    // depend on the neighbouring bytes.
    for (int i = 0; i < 9; ++i) {
        unsigned char cipher = 0, back = 0;
        xk_RC4_Crypt(key, 3, plain, i, &cipher);
        EXPECT_EQ(cipher, expected[i]) << i;
        unsigned char buffer[9] = {};
        buffer[i] = cipher;
        xk_RC4_Crypt(key, 3, buffer, i, &back);
        EXPECT_EQ(back, plain[i]);
    }
}

}  // namespace XK::Test
