/*
 * Runs script files from a temporary folder and checks how names are resolved, how failures are
 * reported and when precompiled files are accepted. The fixture makes that folder current and adds
 * its "Scripts" folder as the script data path, so the files a test writes there are found by
 * dofile, modload, modcheck, require and DoFile. Scripts count their own runs in globals, which
 * shows whether a file was executed or just loaded.
 */
#include "engine/script/tests/script_test_support.h"

#include "engine/foundation/data/data_path.h"
#include "engine/foundation/files/wad.h"
#include "engine/script/script_chunk.h"
#include "tools/wad_pack/tests/mount_signed_archive.h"

#include "testsupport/temp_dir.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace XK::Test {

namespace {

// Script files under a temporary folder that is the current one, with
// "SCRIPTS" as the script data path.
class ScriptFileTest : public ScriptHostTest {
protected:
    ScriptFileTest() : m_previous(std::filesystem::current_path())
    {
        // The script path added below is relative, so the folder has to be current first.
        std::filesystem::current_path(dir.Path());
        info = xk_DataPath_Construct();
        xk_DataPath_AddPath(info, kLuaScriptPaths, "Scripts", 1, 0.0f);
    }
    ~ScriptFileTest() override
    {
        xk_DataPath_Destroy();
        // Done in the destructor body, before the members go, so the temporary folder is no longer
        // the current one when its TempDir is destroyed.
        std::filesystem::current_path(m_previous);
    }
    // A precompiled form of the source, as this engine writes it.
    std::string Compile(const char* source)
    {
        ScriptChunk chunk("compiled", source, nullptr);
        EXPECT_EQ(host.LoadBuffer(chunk), 0);
        // The length is passed along because compiled code can contain zero bytes.
        return std::string(reinterpret_cast<const char*>(chunk.GetData()), chunk.GetSize());
    }

    TempDir dir;
    ApplicationInfo* info = nullptr;

private:
    std::filesystem::path m_previous;
};

}  // namespace

TEST_F(ScriptFileTest, DofileAndModulesResolveThroughTheDataPaths)
{
    dir.Write("Scripts/Menus/Main.lua", "loaded_main = (loaded_main or 0) + 1 return 'ignored'");
    dir.Write("Scripts/Tools.lua", "return {twice = function(n) return 2 * n end}");

    // The file returns a string, yet select counts 0: dofile drops the results of the script.
    EXPECT_EQ(Output("print(select('#', dofile('menus\\\\main')), loaded_main)"), "0\t1\n");
    // modload returns the file as a function without running it, so the count stays 1 until f()
    // makes it 2.
    EXPECT_EQ(Output("local f = modload('Menus.Main', '?') print(type(f), loaded_main) f() print(loaded_main)"),
              "function\t1\n2\n");
    // The first pattern, 'x\?', matches no file; the second finds it. Checking does not run the
    // file, so the DoFile below makes the count 3.
    EXPECT_EQ(Output("print(modcheck('menus.main', 'x\\\\?;?'), modcheck('menus.none', '?'))"), "true\tfalse\n");
    EXPECT_EQ(Output("print(require('tools').twice(21))"), "42\n");
    EXPECT_EQ(host.DoFile("MENUS\\MAIN"), 0);
    EXPECT_EQ(Output("print(loaded_main)"), "3\n");
}

TEST_F(ScriptFileTest, MissingOrBrokenFilesFail)
{
    dir.Write("Scripts/Broken.lua", "return +");
    dir.Write("Scripts/Empty.lua", "");
    struct Case {
        const char* source;
        const char* message;
    };
    const Case cases[] = {
        {"dofile('absent')", "CLua::parseFile - Could not load \"absent\""},
        {"dofile('broken')", "lua_dofile error parsing file broken"},
        {"dofile('empty')", "lua_dofile error parsing file empty"},
        {"modload('absent', '?')", "CLua::modLoad - Could not load \"absent\" from \"?\""},
        {"require('absent')", "module 'absent' not found"},
        {"dofile('..\\\\outside')", "Could not load"},
    };
    // This file really exists one level above the script folder, so the failure shows that the
    // path is refused and not merely absent; "escaped" staying nil confirms that it never ran.
    dir.Write("outside.lua", "escaped = true");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        const std::string error = Run(c.source);
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
    EXPECT_EQ(host.DoFile("absent"), CLua::kDoFileFailed);
    EXPECT_EQ(Output("print(escaped)"), "nil\n");
}

TEST_F(ScriptFileTest, PrecompiledFilesLoadOnlyFromASignedArchive)
{
    const std::string compiled = Compile("ran_precompiled = (ran_precompiled or 0) + 1");

    // Loose, the chunk is refused.
    dir.Write("Scripts/Fast.lol", compiled);
    const std::string error = Run("dofile('fast')");
    EXPECT_NE(error.find("lua_dofile error parsing file fast"), std::string::npos) << error;
    EXPECT_EQ(Output("print(ran_precompiled)"), "nil\n");
    // The loose copy must go, so that the loads below can be served by the archive alone.
    std::filesystem::remove(dir.Path() / "Scripts/Fast.lol");

    // Packed into an archive signed with a throw-away key, the same bytes load.
    TempDir source;
    source.Write("Scripts/Fast.lol", compiled);
    ASSERT_TRUE(MountSignedArchive(source.Path() / "Scripts", dir.Path(), "SCRIPTS"));

    EXPECT_EQ(Run("dofile('fast')"), "");
    EXPECT_EQ(host.DoFile("FAST"), 0);
    // The refused attempt never ran, so the count starts from nothing and the two loads make 2.
    EXPECT_EQ(Output("print(ran_precompiled)"), "2\n");

    // The mounted archive and the key are not tied to the fixture, so they are dropped here to
    // keep them out of later tests.
    xk_WAD_Shutdown();
    xk_WAD_SetPublicKey(nullptr, 0);
}

}  // namespace XK::Test
