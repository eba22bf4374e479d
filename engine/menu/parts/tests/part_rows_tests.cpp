// Every part kind's script method table: the kind offers the catalogue rows its groups name and
// its own rows, no more and no fewer; the setters that several kinds share write the field of
// their row.
#include "engine/menu/parts/animation_part.h"
#include "engine/menu/parts/audio_part.h"
#include "engine/menu/parts/bar_part.h"
#include "engine/menu/parts/custom_container.h"
#include "engine/menu/parts/data_player.h"
#include "engine/menu/parts/frame_part.h"
#include "engine/menu/parts/graphic_part.h"
#include "engine/menu/parts/graphic_quad.h"
#include "engine/menu/parts/line_edit.h"
#include "engine/menu/parts/lube_animation_player.h"
#include "engine/menu/parts/menu_pane.h"
#include "engine/menu/parts/model_part.h"
#include "engine/menu/parts/particles_part.h"
#include "engine/menu/parts/poly_part.h"
#include "engine/menu/parts/poly_shape_part.h"
#include "engine/menu/parts/text_part.h"
#include "engine/menu/parts/tests/drawn_part_fixture.h"
#include "engine/menu/parts/tests/parts_fixture.h"
#include "engine/menu/parts/tile_grid.h"
#include "engine/menu/parts/tile_part.h"

#include <gtest/gtest.h>

#include <cstring>

namespace XK::Test {

namespace {

// Checks the script method tables of the part kinds at compile-time-chosen types, then checks that
// a sample of setters reaches the right fields. The tables are static arrays ended by a row with a
// null name, and both helpers walk them up to that row without creating a part. The count test
// notices added or lost rows, while the name test pins particular rows as present or absent. The
// setter tests do need live parts, so they run scripts on a fixture and read the fields back.
template <class Kind>
int RowCount()
{
    int rows = 0;
    while (Kind::kLuaMethods[rows].name)
        ++rows;
    return rows;
}

// The null name is tested before strcmp sees it, so the end row is never compared. The match is
// exact, including case.
template <class Kind>
bool HasRow(const char* name)
{
    for (int row = 0; Kind::kLuaMethods[row].name; ++row) {
        if (std::strcmp(Kind::kLuaMethods[row].name, name) == 0)
            return true;
    }
    return false;
}

// A plain function pointer lets kinds of unrelated types share one array, since each instantiation
// of RowCount has the same signature.
struct TableCase {
    const char* typeName;
    int (*rowCount)();
    int rows;
};

TEST(PartRows, EveryKindHasItsRowCount)
{
    // The type name only labels a failure; the template argument picks the table. The counts leave
    // out the end row, and a repeated name would count twice. Adding or removing a script method
    // means changing the number here.
    const TableCase cases[] = {
        {"XK_LubeMIPText", &RowCount<CLubeMIPText>, 66},
        {"XK_LubeMIPFrame", &RowCount<CLubeMIPFrame>, 56},
        {"XK_LubeMIPTile", &RowCount<CLubeMIPTile>, 48},
        {"XK_LubeMIPGraphic", &RowCount<CLubeMIPGraphic>, 67},
        {"XK_LubeMIPModel", &RowCount<CLubeMIPModel>, 52},
        {"XK_LubeMIPAnimation", &RowCount<CLubeMIPAnimation>, 68},
        {"XK_LubeMIPParticles", &RowCount<CLubeMIPParticles>, 65},
        {"XK_LubeMIPData", &RowCount<CLubeMIPDataPlayer>, 10},
        {"XK_LubeMIPAudio", &RowCount<CLubeMIPAudio>, 14},
        {"XK_LubeMIPMenuContainer", &RowCount<CLubeMIPPane>, 40},
        {"XK_LubeMIPBar", &RowCount<CLubeMIPBar>, 65},
        {"XK_LubeMIPPoly", &RowCount<CLubeMIPPoly>, 54},
        {"XK_LubeMIPPolyShape", &RowCount<CLubeMIPPolyShape>, 59},
        {"XK_LubeMIPLineEdit", &RowCount<CLubeMIPLineEdit>, 70},
        {"XK_LubeMIPLubeAnimationPlayer", &RowCount<CLubeMIPLubeAnimationPlayer>, 38},
        {"XK_LubeMIPCustomContainer", &RowCount<CLubeMIPCustomContainer>, 42},
    };
    for (const TableCase& c : cases)
        EXPECT_EQ(c.rowCount(), c.rows) << c.typeName;
}

// Kinds that leave catalogue rows out, and kinds whose own row has a catalogue name.
TEST(PartRows, KindsLeaveOutWhatTheyDoNotOffer)
{
    // A count alone would miss one row swapped for another, so these names are checked one by one.
    // The pane, for example, lacks the colour setter but keeps the query for a colour change.
    EXPECT_FALSE(HasRow<CLubeMIPPane>("set_colour"));
    EXPECT_FALSE(HasRow<CLubeMIPPane>("set_rotation"));
    EXPECT_TRUE(HasRow<CLubeMIPPane>("is_colour_changing"));
    EXPECT_FALSE(HasRow<CLubeMIPCustomContainer>("set_alpha"));
    EXPECT_TRUE(HasRow<CLubeMIPCustomContainer>("set_rot_velocity"));
    EXPECT_FALSE(HasRow<CLubeMIPText>("rotate"));
    EXPECT_TRUE(HasRow<CLubeMIPLineEdit>("set_rotation"));
    EXPECT_FALSE(HasRow<CLubeMIPLineEdit>("set_kb_text"));
    EXPECT_FALSE(HasRow<CLubeMIPLubeAnimationPlayer>("set_origin"));
    EXPECT_FALSE(HasRow<CLubeMIPAudio>("show"));
    EXPECT_FALSE(HasRow<CLubeMIPModel>("move"));
    EXPECT_TRUE(HasRow<CLubeMIPModel>("rotateZ"));
}

// An empty class rather than an alias: it gives the bar test a suite name and a fixture type of
// its own, while the alias below reuses the drawn-part fixture under a new name.
class BarFieldSetters : public PartsTest {};
using FieldSetters = DrawnPartTest;

TEST_F(BarFieldSetters, EachRowWritesItsOwnField)
{
    CLubeMIPBar* bar = Make<CLubeMIPBar>("bar = it:create_bar()");
    ASSERT_NE(bar, nullptr);
    // Three different values, so a setter wired to a neighbouring field shows up as a wrong
    // number.
    Run("bar:set_bar_width(3) bar:set_fill_amount(5) bar:set_skew(7)");
    EXPECT_EQ(bar->m_barWidth, 3.0f);
    EXPECT_EQ(bar->m_fillAmount, 5.0f);
    EXPECT_EQ(bar->m_skew, 7.0f);
}

TEST_F(FieldSetters, EachRowWritesItsOwnField)
{
    Run("t:set_flip_y(true) g:set_flip_y(true) g:set_as_folly(true)");
    // The whole flag word is compared, so a setter that touched another bit would fail as well.
    EXPECT_EQ(tile->m_flags, kTileFlipY);
    EXPECT_EQ(graphic->m_flags, kGraphicFlipY | kGraphicFolly);
    // Setting and clearing are mixed on purpose. The graphic goes from flip y and folly to flip x
    // and flip y, which shows that clearing one bit leaves the others alone.
    Run("t:set_flip_x(true) t:set_flip_y(false) g:set_flip_x(true) g:set_as_folly(false)");
    EXPECT_EQ(tile->m_flags, kTileFlipX);
    EXPECT_EQ(graphic->m_flags, kGraphicFlipX | kGraphicFlipY);

    Run("t:set_blend_mode(2) f:set_blend_mode(3) g:set_skew_x(4) g:set_skew_y(6)");
    // The three answers are joined into one string: 2 for the tile, 3 for the frame, and 0 for the
    // graphic, whose mode no script set.
    EXPECT_EQ(Run("return t:get_blend_mode() .. f:get_blend_mode() .. g:get_blend_mode()"), "230");
    EXPECT_EQ(graphic->m_skewX, 4.0f);
    EXPECT_EQ(graphic->m_skewY, 6.0f);
}

}  // namespace

}  // namespace XK::Test
