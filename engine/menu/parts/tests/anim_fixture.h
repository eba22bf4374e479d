#pragma once
// The menu animation tests' fixture: a data folder in a temporary directory, the shared data
// manager, a script host with the data classes registered, and a builder of ".BIN" bytes.

#include "engine/foundation/data/data_path.h"
#include "engine/menu/anim/data_manager.h"
#include "engine/menu/parts/data_player.h"
#include "engine/script/lua_host.h"

#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>
#include <lua5.1/lua.hpp>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace XK::Test {

// Bytes of a ".BIN" file, written field by field.
struct BinBytes {
    std::string bytes;

    BinBytes& U8(int value)
    {
        bytes.push_back(char(value));
        return *this;
    }
    BinBytes& Strings(const std::vector<std::string>& strings)
    {
        U8(int(strings.size()));
        for (const std::string& text : strings) {
            U8(int(text.size() + 1));
            bytes += text;
            U8(0);
        }
        return *this;
    }
    BinBytes& Record(int opcode, int count, int index) { return U8(opcode).U8(count).U8(index); }
    BinBytes& Number(float value)
    {
        std::uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        U8(0);
        for (int i = 0; i < 4; ++i)
            U8(int((bits >> (8 * i)) & 0xFF));
        return *this;
    }
    BinBytes& End(int opcode = 101) { return Record(opcode, 0, 0); }
};

class AnimTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_previous = std::filesystem::current_path();
        std::filesystem::current_path(dir.Path());
        xk_DataPath_Construct();
        manager = CLubeMIPDataManager::AcquireInstance();
        CLubeMIPDataPlayer::Register(L);
        CLubeMIPDataManager::Register(L);
        CLubeMIPDataManager::PushObject(host.GetStack(), manager);
        lua_setglobal(L, "animation_data");
    }
    void TearDown() override
    {
        CLubeMIPDataManager::ReleaseInstance();
        xk_DataPath_Destroy();
        std::filesystem::current_path(m_previous);
    }

    void WriteData(const std::string& relative, const std::string& bytes) { dir.Write("Data/" + relative, bytes); }

    // Hands a player to scripts as the global "player".
    void Expose(CLubeMIPDataPlayer* player)
    {
        CLubeMIPDataPlayer::PushObject(host.GetStack(), player);
        lua_setglobal(L, "player");
    }

    // Runs a chunk; its results joined by "," as text, or the error text.
    std::string Run(const char* source)
    {
        lua_settop(L, 0);
        if (luaL_loadstring(L, source) != 0 || lua_pcall(L, 0, LUA_MULTRET, 0) != 0)
            return std::string("error: ") + lua_tostring(L, -1);
        std::string text;
        for (int i = 1; i <= lua_gettop(L); ++i) {
            if (i > 1)
                text += ",";
            const char* value = lua_isstring(L, i) ? lua_tostring(L, i) : nullptr;
            text += value ? value : lua_isboolean(L, i) ? (lua_toboolean(L, i) ? "true" : "false")
                                                         : lua_typename(L, lua_type(L, i));
        }
        lua_settop(L, 0);
        return text;
    }

    TempDir dir;
    CLua host;
    lua_State* L = host.GetState().GetLuaState();
    CLubeMIPDataManager* manager = nullptr;

private:
    std::filesystem::path m_previous;
};

}  // namespace XK::Test
