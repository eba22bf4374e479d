/*
 * Runs a data player made by a menu item's script, from loading a file to reading the record of a
 * chosen layer. The part kinds are installed once for the test program; each test then gets a
 * temporary folder as its working directory, the data path and the data manager, in that order,
 * and they are taken down in reverse after the menus.
 */
#include "engine/menu/anim/data_manager.h"
#include "engine/menu/parts/data_player.h"
#include "engine/menu/parts/menu_parts.h"
#include "engine/menu/parts/tests/anim_fixture.h"
#include "engine/menu/tests/menu_fixture.h"

#include "engine/foundation/data/data_path.h"
#include "testsupport/temp_dir.h"

namespace XK::Test {

namespace {

// The part kinds join before any test starts a menu system.
class InstallParts : public ::testing::Environment {
public:
    void SetUp() override { xk_MenuParts_Install(); }
};
// GoogleTest takes ownership of the environment. Registering it from a namespace-scope variable
// makes that happen before the tests are run.
const ::testing::Environment* const kInstallParts = ::testing::AddGlobalTestEnvironment(new InstallParts);

class DataPlayerPart : public MenuTest {
protected:
    DataPlayerPart()
    {
        m_previous = std::filesystem::current_path();
        // Changed before the data path is constructed, so that Data/FADE.BIN is found under the
        // temporary folder.
        std::filesystem::current_path(dir.Path());
        xk_DataPath_Construct();
        CLubeMIPDataManager::AcquireInstance();
        dir.Write("Data/FADE.BIN", BinBytes().U8(0).U8(2).Record(46, 1, 7).Number(128.0f).End().bytes);
    }
    ~DataPlayerPart() override
    {
        // The menus go first, since their data players use sets of the data manager released next.
        lube.Shutdown();
        CLubeMIPDataManager::ReleaseInstance();
        xk_DataPath_Destroy();
        // Leaves the temporary folder before `dir`, a member destroyed after this body, goes.
        std::filesystem::current_path(m_previous);
    }

    TempDir dir;

private:
    std::filesystem::path m_previous;
};

TEST_F(DataPlayerPart, AnItemMakesOneThatOutlivesItsOtherParts)
{
    ASSERT_EQ(Run(R"(
        M = {}
        function M.initialise(menu, d) menu:add_items({ { script = "B", w = 100, h = 20 } }) end
        B = {}
        function B.initialise(item, menu, d)
            data = item:create_data()
            item:create_tile()
        end
        m = ui:create_menu("M", { name = "main" })
    )"),
              "nil");
    // Lua's "and" gives its second operand when the first holds, so "none" confirms both the id
    // range and the empty file name; a low id would give "false".
    EXPECT_EQ(Run("return data:get_part_id() >= 100 and data:get_file_name()"), "none");
    EXPECT_EQ(Run("data:load('FADE') data:set_layer(2) return data:get_opcode() .. ' ' .. data:get_index() .. ' ' .. "
                  "data:get_parms()"),
              "46 7 128");
    Run("m:get_item_by_index(1):remove_all_parts()");
    EXPECT_EQ(Run("return data:get_file_name()"), "FADE") << "a data player is kept when the parts go";
    // A failed load raises a script error and also clears the player: the name goes from FADE back
    // to none.
    EXPECT_NE(Run("data:load('MISSING')").find("Could not load file MISSING"), std::string::npos);
    EXPECT_EQ(Run("return data:get_file_name()"), "none");
}

}  // namespace

}  // namespace XK::Test
