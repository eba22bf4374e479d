// The map load: records, bounds, wrap copies, special lumps and the maps it refuses.
#include <gtest/gtest.h>

#include <cstring>
#include <strings.h>

#include "engine/foundation/data/script_file.h"
#include "engine/render/viewport.h"
#include "engine/scene/lump.h"
#include "game/board/gfx_board_local.h"
#include "game/board/tests/board_fixture.h"

namespace BoardTest {
namespace {

using LoadMapTest = CBoardFixture;

// Model boxes carry a small margin.
constexpr float kNear = 0.01f;

// Walks the subtree in tree order, root included, and compares names without regard to case. Lumps
// without a name are passed over before strcasecmp can read them, and a null root gives 0.
int CountNamed(XK::Lump* root, const char* name)
{
  int count = 0;
  // The root handed to Lump_NextInTree bounds the walk, so siblings of the root are not counted.
  for (XK::Lump* lump = root; lump; lump = XK::Lump_NextInTree(lump, root))
    count += lump->name && strcasecmp(lump->name, name) == 0;
  return count;
}

// Loads the standard map once and checks what LoadMap leaves on the board. The numbers hang
// together: the map is 10 wide and 4 deep, so side copies are expected 10 units away in X and
// fore-and-aft copies 4 units away in Z.
TEST_F(LoadMapTest, BuildsRecordsBoundsAndWrapCopies)
{
  // The asserts stop the test here, because everything below reads records and lumps that exist
  // only after a successful load.
  ASSERT_EQ(board.LoadMap(nullptr, WriteStandardMap("maps/plain_map").c_str()), BOARD_LOAD_OK);
  ASSERT_EQ(board.continentCount, 2);
  EXPECT_EQ(board.continents[0].countryCount, 2);
  EXPECT_EQ(board.continents[1].countryCount, 3);
  for (const CGFX_ContinentRecord& continent : board.continents) {
    for (const CGFX_CountryRecord& record : continent.countries) {
      ASSERT_NE(record.lump, nullptr);
      ASSERT_NE(record.border, nullptr);
      ASSERT_NE(record.troop, nullptr);
      // A country's tile is found by name: the country lump's name with "01" added. A scene that
      // names its tiles otherwise would not meet this.
      EXPECT_EQ(std::string(record.border->name), std::string(record.lump->name) + "01");
      EXPECT_TRUE(record.lump->flags & XK::XK_LUMP_FLAG_WORLD_SPACE);
      // The troop anchor stands on the tile's top (0.2).
      EXPECT_NEAR(record.troop->local.t.y, 0.2f, kNear);
    }
  }
  const CGFX_CountryRecord* westB = board.GetCountryRecord(0, 1);
  EXPECT_NEAR(westB->centre.x, 3.0f, kNear);
  EXPECT_NEAR(westB->centre.z, 1.0f, kNear);
  EXPECT_EQ(westB->countryIndex, 1);
  EXPECT_EQ(westB->continentIndex, 0);
  // Continent 1 has three countries, so 2 is its last index and 3 is the first one past the end.
  // The lookup answers null there instead of a neighbouring record.
  EXPECT_EQ(board.GetCountryRecord(1, 3), nullptr);

  EXPECT_NEAR(board.mapWidth, 10.0f, kNear);
  EXPECT_NEAR(board.mapDepth, 4.0f, kNear);
  // The expected value is -1.0 - 2.4 = -3.4, the second term being 0.6 of the map depth of 4.
  EXPECT_NEAR(board.backgroundMinZ, -1.0f - 0.6f * 4.0f, kNear);
  EXPECT_NEAR(board.mapMinX, 0.0f, kNear);
  EXPECT_NEAR(board.mapMaxX, 10.0f, kNear);
  EXPECT_NEAR(board.mapMaxZ, 2.0f, kNear);
  EXPECT_NEAR(board.homeTargetX, -1.0f, kNear);
  EXPECT_FALSE(board.wrapAround);

  // The continent border is tinted, sorted with its parent and hidden until flashed.
  ASSERT_NE(board.continents[0].border, nullptr);
  // Only the active flag hides the border; the lump itself stays in place with its copies, as the
  // last check of this test shows.
  EXPECT_FALSE(board.continents[0].border->flags & XK::XK_LUMP_FLAG_ACTIVE);
  EXPECT_TRUE(board.continents[0].border->flags & XK::XK_LUMP_FLAG_SORT_WITH_PARENT);
  // A continent without a border lump still loads, so code that flashes borders has to expect null
  // here.
  EXPECT_EQ(board.continents[1].border, nullptr);

  // Background first under the map, out of picks, with its side and fore-and-aft copies.
  ASSERT_EQ(board.mapModel->GetFirstChild(), board.background);
  EXPECT_TRUE(board.background->flags & XK::XK_LUMP_FLAG_NO_PICK);
  ASSERT_NE(board.backgroundCopyZMinus, nullptr);
  // Minus and plus one map depth. The copies shift along Z only, so their Y stays 0 and they lie
  // level with the original.
  EXPECT_NEAR(board.backgroundCopyZMinus->local.t.z, -4.0f, kNear);
  EXPECT_NEAR(board.backgroundCopyZPlus->local.t.z, 4.0f, kNear);
  EXPECT_NEAR(board.backgroundCopyZPlus->local.t.y, 0.0f, kNear);
  XK::Lump* backgroundLeft = BoardFindChild(board.background, kLeftCopyName);
  ASSERT_NE(backgroundLeft, nullptr);
  // The side copies are children of the background, so their offset is relative to it: minus one
  // map width, with no change in height.
  EXPECT_NEAR(backgroundLeft->local.t.x, -10.0f, kNear);
  EXPECT_NEAR(backgroundLeft->local.t.y, 0.0f, kNear);
  ASSERT_NE(BoardFindChild(backgroundLeft, "land"), nullptr);
  // The fore-and-aft copies continue the sea: with their side copies, but without the land, which
  // would stand a map depth away, off the screen, and still be drawn and cast every frame.
  for (XK::Lump* copy : {board.backgroundCopyZMinus, board.backgroundCopyZPlus}) {
    int lumps = 0;
    for (XK::Lump* lump = copy; lump; lump = XK::Lump_NextInTree(lump, copy))
      ++lumps;
    // The count starts at the copy itself, so three means the copy plus its left and right copies.
    // A land lump carried along would raise it.
    EXPECT_EQ(lumps, 3);
    EXPECT_NE(BoardFindChild(copy, kLeftCopyName), nullptr);
    EXPECT_NE(BoardFindChild(copy, kRightCopyName), nullptr);
  }

  // The links are shown three times, each with its copy of the temple taken out of the scene.
  ASSERT_NE(board.leftConnections, nullptr);
  // The link copies use the same map width of 10 as the background and the countries, so that all
  // layers line up at the seam.
  EXPECT_NEAR(board.leftConnections->local.t.x, -10.0f, kNear);
  EXPECT_NEAR(board.rightConnections->local.t.x, 10.0f, kNear);
  ASSERT_EQ(board.featureLumps.size(), 1u);
  // A feature lump is detached but still held in featureLumps, so it can be reached there although
  // no walk from mapModel meets it.
  EXPECT_EQ(board.featureLumps[0]->parent, nullptr);
  // The left and right links lie below board.connections, so a walk from there finds its own fire
  // and one in each copy, 1 + 2 = 3, while a walk from either copy finds 1. The whole map also
  // gives 3, so none is left elsewhere.
  for (XK::Lump* links : {board.leftConnections, board.connections, board.rightConnections})
    EXPECT_EQ(CountNamed(links, "temple_fire"), 1 + (links == board.connections ? 2 : 0));
  EXPECT_EQ(CountNamed(board.mapModel, "temple_fire"), 3);

  // Country copies stand one map width aside and stay hidden on a map that does not wrap.
  for (const CGFX_CountryRecord& record : board.continents[0].countries) {
    // Copies are looked up below the country's own lump, so code that walks a country's subtree
    // meets them as well.
    XK::Lump* left = BoardFindChild(record.lump, kLeftCopyName);
    XK::Lump* right = BoardFindChild(record.lump, kRightCopyName);
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    // The country's own X is part of the expected value, unlike the background's copies, which are
    // checked against the bare offset of -10.
    EXPECT_NEAR(left->local.t.x, record.lump->local.t.x - 10.0f, kNear);
    EXPECT_NEAR(right->local.t.x, record.lump->local.t.x + 10.0f, kNear);
    EXPECT_FALSE(left->flags & XK::XK_LUMP_FLAG_ACTIVE);
    EXPECT_FALSE(right->flags & XK::XK_LUMP_FLAG_ACTIVE);
  }
  // A continent's border gets copies like its countries.
  EXPECT_NE(BoardFindChild(board.continents[0].border, kLeftCopyName), nullptr);
}

// The call differs from the one for the plain map only in the scene path, and that is enough to
// turn wrapAround on and leave the country copies active.
TEST_F(LoadMapTest, AWrappingMapKeepsItsCountryCopiesVisible)
{
  ASSERT_EQ(board.LoadMap(nullptr, WriteStandardMap("maps/Earth_Modern_map").c_str()), BOARD_LOAD_OK);
  EXPECT_TRUE(board.wrapAround);
  for (const CGFX_ContinentRecord& continent : board.continents) {
    for (const CGFX_CountryRecord& record : continent.countries) {
      EXPECT_TRUE(BoardFindChild(record.lump, kLeftCopyName)->flags & XK::XK_LUMP_FLAG_ACTIVE);
      EXPECT_TRUE(BoardFindChild(record.lump, kRightCopyName)->flags & XK::XK_LUMP_FLAG_ACTIVE);
    }
  }
}

TEST_F(LoadMapTest, MissingContinentsAndCountriesAreLeftOutAndTheRestLoads)
{
  // Called for the scene it writes. The board file it returns is dropped, because this test needs
  // one with its own list of continents and countries.
  WriteStandardMap("maps/plain_map");
  const std::string scene = "\\maps\\plain_map";
  const std::string file = WriteBoardFile(scene, {{"nowhere", {"x"}}, {"east", {"east_a", "ghost", "east_c"}}});
  ASSERT_EQ(board.LoadMap(nullptr, file.c_str()), BOARD_LOAD_OK);
  // Absent entries keep their slots with a null lump, so indices still match the board file:
  // "east" stays continent 1 and "east_c" stays country 2 although "ghost" before it was not
  // found.
  EXPECT_EQ(board.continents[0].lump, nullptr);
  EXPECT_EQ(board.GetCountryRecord(0, 0)->lump, nullptr);
  EXPECT_NE(board.GetCountryRecord(1, 0)->lump, nullptr);
  EXPECT_EQ(board.GetCountryRecord(1, 1)->lump, nullptr);
  EXPECT_NE(board.GetCountryRecord(1, 2)->material, nullptr);
  // Every later step skips the absent countries.
  board.SetAllCountriesColour(board.whiteColour);
  // These calls have no expectations of their own; they must simply return when the record has no
  // lump or material, or when the arrow's second lump is null.
  board.SetCountryColour(board.GetCountryRecord(1, 1), board.dimColour);
  board.PlaceTurnArrow(board.GetCountryRecord(1, 0)->lump, board.GetCountryRecord(1, 1)->lump, 0);
}

// Each case breaks one stage of the load and expects that stage's own result code, with no
// half-built map left behind.
TEST_F(LoadMapTest, MapsThatCannotBeShownAreRefusedAndLeaveTheBoardEmpty)
{
  const XK::SceneNode noBackground = Group("root", {Group("west", {Country("west_a", 0, 0, 2, 2)})});
  // Here the "bg" group exists but holds no geometry. It is refused with the same code as a scene
  // with no background at all.
  const XK::SceneNode emptyBackground = Group("root", {Group("west", {Country("west_a", 0, 0, 2, 2)}), Group("bg")});
  const std::string withoutBackground = WriteScene("maps/no_background", noBackground);
  const std::string withEmptyBackground = WriteScene("maps/empty_background", emptyBackground);
  struct Case {
    const char* name;
    std::string file;
    int expected;
  } const cases[] = {
      {"no board file", (dir.Path() / "missing.txt").string(), BOARD_LOAD_NO_BOARD_FILE},
      {"no MAP_FILE", dir.Write("nomap.txt", "[LIGHTS]\nx\n").string(), BOARD_LOAD_NO_MAP_FILE},
      {"no scene", WriteBoardFile("\\maps\\absent", {}, "", "absent.txt"), BOARD_LOAD_NO_SCENE},
      {"no background", WriteBoardFile(withoutBackground, {{"west", {"west_a"}}}, "", "nobg.txt"), BOARD_LOAD_NO_BACKGROUND},
      {"empty background", WriteBoardFile(withEmptyBackground, {{"west", {"west_a"}}}, "", "emptybg.txt"), BOARD_LOAD_NO_BACKGROUND},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new board for each case keeps the fields checked below from being left over from another
    // case.
    CGFX_Board_PC refused(nullptr);
    EXPECT_EQ(refused.LoadMap(nullptr, c.file.c_str()), c.expected);
    EXPECT_EQ(refused.mapModel, nullptr);
    EXPECT_EQ(refused.background, nullptr);
    EXPECT_EQ(refused.continentCount, 0);
    // LoadBoard reports the same refusal as a plain false, without the reason, and is called here
    // on a board that has already refused the file once.
    EXPECT_FALSE(refused.LoadBoard(nullptr, c.file.c_str()));
  }
}

TEST(BoardColourFile, ReadsOnlyALeadingContinentBorderTag)
{
  // The file gives red, green, blue, alpha, while the result has alpha in the top byte: 255, 128,
  // 0, 200 becomes C8 FF 80 00. Values are clamped to 0 to 255, so 999 gives FF and -5 gives 00. A
  // different section name, another tag in front or too few numbers all count as not found.
  struct Case {
    const char* text;
    bool found;
    uint32_t argb;
  } const cases[] = {
      {"[COLOUR]\n<CONTINENT_BORDER>\n255, 128, 0, 200\n", true, 0xC8FF8000u},
      {"[COLOUR]\n<OTHER>\n1, 2, 3, 4\n<CONTINENT_BORDER>\n255, 128, 0, 200\n", false, 0},
      {"[COLOURS]\n<CONTINENT_BORDER>\n255, 128, 0, 200\n", false, 0},
      {"[COLOUR]\n<CONTINENT_BORDER>\n255, 128\n", false, 0},
      {"[COLOUR]\n<CONTINENT_BORDER>\n999, -5, 0, 255\n", true, 0xFFFF0000u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    XK::ScriptFile* file = xk_Script_CreateFromMemory(c.text, int(strlen(c.text)), 0);
    // Reset for each case, so the expected 0 shows that a failed read leaves no partly read colour
    // behind.
    uint32_t argb = 0;
    EXPECT_EQ(xk_Board_ReadColourFile(file, &argb), c.found);
    EXPECT_EQ(argb, c.argb);
    xk_Script_Close(file);
  }
}

} // namespace
} // namespace BoardTest

namespace BoardTest {
namespace {

using PickTest = CBoardFixture;

// What the pick finds straight below a point of the board.
CGFX_CountryRecord* CountryBelow(CGFX_Board& board, float x, float z)
{
  // The ray starts at height 10, well above the tile tops at 0.2, and points straight down. The
  // hit lump may be a tile or part of a wrap copy; FindCountryOfLump leads from it back to the
  // record. It is read only when the query reports a hit.
  float t = 0.0f;
  XK::Lump* hit = nullptr;
  const XK::PickRay ray{{x, 10.0f, z}, {0.0f, -1.0f, 0.0f}};
  return xk_Board_RayQuery(board.mapModel, ray, 0, &t, &hit) ? board.FindCountryOfLump(hit) : nullptr;
}

// Picks at each country's centre and again one map width to the left, where its copy stands. For a
// centre at X 3 on a map 10 wide the second ray goes down at X -7.
TEST_F(PickTest, EveryCountryIsFoundAtItsCentreAndOnItsCopiesOnlyWhereTheMapWraps)
{
  for (const char* scene : {"maps/plain_map", "maps/Earth_Modern_map"}) {
    SCOPED_TRACE(scene);
    // A separate board for each scene, so nothing from the plain map can answer for the wrapping
    // one.
    CGFX_Board_PC view(nullptr);
    ASSERT_EQ(view.LoadMap(nullptr, WriteStandardMap(scene).c_str()), BOARD_LOAD_OK);
    for (CGFX_ContinentRecord& continent : view.continents) {
      for (CGFX_CountryRecord& record : continent.countries) {
        // Compares addresses, so the pick has to lead to this very record and not to one with
        // equal contents.
        EXPECT_EQ(CountryBelow(view, record.centre.x, record.centre.z), &record);
        CGFX_CountryRecord* onCopy = CountryBelow(view, record.centre.x - view.mapWidth, record.centre.z);
        // On the map that does not wrap the copies exist but are inactive, and the ray must pass
        // through them.
        EXPECT_EQ(onCopy, view.wrapAround ? &record : nullptr);
      }
    }
    // The background is never picked: off the countries nothing is found.
    EXPECT_EQ(CountryBelow(view, 5.0f, -0.5f), nullptr);
  }
}

} // namespace
} // namespace BoardTest
