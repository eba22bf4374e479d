// Keyboard and controller navigation on a 3 x 3 grid of countries: the direction table (a linked
// neighbour beats a stranger, diagonals go to the nearer linked side), the 0.2-second repeat on
// the game clock, a controller's stick and the default country of a turn state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/board/board_direction.h"
#include "game/board/tests/board_input_fixture.h"
#include "game/input/input.h"
#include "game/rules/turn_state.h"

namespace BoardTest {
namespace {

// Country i of the grid stands at column i % 3 (x) and row i / 3 (z), two units apart.
XK::SceneNode GridScene()
{
  std::vector<XK::SceneNode> countries;
  for (int i = 0; i < 9; ++i) {
    const float x = float(i % 3) * 2.0f, z = float(i / 3) * 2.0f;
    countries.push_back(Country("cell" + std::to_string(i), x, z, x + 1.8f, z + 1.8f));
  }
  XK::SceneNode root = Group("root");
  root.children.push_back(Group("grid", countries));
  root.children.push_back(Tile("Background", {0, 0, 0}, {6, 0.05f, 6}, {}, {0, -0.1f, 0}));
  return root;
}

class GridNavigationTest : public CBoardInputFixture {
protected:
  void LoadGrid(std::vector<std::vector<int>> links)
  {
    std::vector<TestBoard::Country> cells(9);
    for (int i = 0; i < 9; ++i) {
      for (int j : links[size_t(i)])
        cells[size_t(i)].links.push_back({0, j});
    }
    game.Board().SetContinents(TestBoard::Continents({cells}));
    for (int i = 0; i < 9; ++i)
      Own(0, i, 0, 1);
    const std::string scene = WriteScene("maps/grid", GridScene());
    std::vector<std::string> names;
    for (int i = 0; i < 9; ++i)
      names.push_back("cell" + std::to_string(i));
    Load(WriteBoardFile(scene, {{"grid", names}}, "", "grid_board.txt"));
    LookDownAt(3.0f, 3.0f, 12.0f);
    Play(TURNSTATE_REINFORCE);
  }
  void Select(int cell) { board.SelectCountry(board.GetCountryRecord(0, cell)); }
  // One navigation frame at that game time with the four map-move values.
  void Navigate(float seconds, float left, float right, float up, float down)
  {
    input.gameSeconds = seconds;
    input.sticks[XK::CInput::MAP_MOVE_LEFT] = left;
    input.sticks[XK::CInput::MAP_MOVE_RIGHT] = right;
    input.sticks[XK::CInput::MAP_MOVE_UP] = up;
    input.sticks[XK::CInput::MAP_MOVE_DOWN] = down;
    board.UpdateNavigation(0);
  }
};

// Orthogonal links, the way most maps join their countries.
const std::vector<std::vector<int>> kOrthogonal = {{1, 3},    {0, 2, 4}, {1, 5},    {0, 4, 6}, {1, 3, 5, 7},
                                                   {2, 4, 8}, {3, 7},    {4, 6, 8}, {5, 7}};

TEST_F(GridNavigationTest, EachDirectionFromTheCentreFindsItsCountry)
{
  struct Case {
    const char* name;
    float dx, dy;
    bool diagonalLinked;  // the centre also linked to cell 8 (up and right)
    int expected;
  } const cases[] = {
      {"right", 1, 0, false, 5},
      {"left", -1, 0, false, 3},
      {"up", 0, 1, false, 7},
      {"down", 0, -1, false, 1},
      // The unlinked corner straight ahead loses to the shorter linked side beside it.
      {"up-right, corner unlinked", 0.7071f, 0.7071f, false, 5},
      {"up-right, corner linked", 0.7071f, 0.7071f, true, 8},
      // Both sides equally near: the one clockwise of the direction (in sector order) wins.
      {"down-left, corner unlinked", -0.7071f, -0.7071f, false, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::vector<int>> links = kOrthogonal;
    if (c.diagonalLinked) {
      links[4].push_back(8);
      links[8].push_back(4);
    }
    LoadGrid(links);
    Select(4);
    board.SelectCountryInDirection(c.dx, c.dy);
    EXPECT_EQ(board.selectedContinent, 0);
    EXPECT_EQ(board.selectedCountry, c.expected);
    EXPECT_EQ(board.highlightedLump, board.GetCountryRecord(0, c.expected)->lump);
  }
}

TEST_F(GridNavigationTest, AHeldDirectionStepsEveryFifthOfASecondOfGameTime)
{
  LoadGrid(kOrthogonal);
  Select(3);
  board.pointerMode = true;
  Navigate(0.05f, 0, 1, 0, 0);
  EXPECT_EQ(board.selectedCountry, 4);
  EXPECT_FALSE(board.pointerMode);
  // Frames inside the 0.2 seconds take no step, however many there are.
  for (float t : {0.10f, 0.15f, 0.20f, 0.25f})
    Navigate(t, 0, 1, 0, 0);
  EXPECT_EQ(board.selectedCountry, 4);
  Navigate(0.26f, 0, 1, 0, 0);
  EXPECT_EQ(board.selectedCountry, 5);
  // Let go, the next press steps at once once the time has passed.
  Navigate(0.30f, 0, 0, 0, 0);
  Navigate(0.47f, 0, 0, 1, 0);
  EXPECT_EQ(board.selectedCountry, 8);
}

TEST_F(GridNavigationTest, AControllerStickStepsLikeTheKeysButOnlyBeyondHalfWay)
{
  LoadGrid(kOrthogonal);
  Select(4);
  Navigate(1.0f, 0, 0.45f, 0, 0.3f);
  EXPECT_EQ(board.selectedCountry, 4);
  // Pushed down and to the left: the diagonal goes to the nearer linked side.
  Navigate(2.0f, 0.8f, 0, 0, 0.75f);
  EXPECT_EQ(board.selectedCountry, 3);
  Navigate(3.0f, 0, 0, 0.9f, 0);
  EXPECT_EQ(board.selectedCountry, 6);
}

TEST_F(GridNavigationTest, WithNothingHighlightedTheTurnStateChoosesADefaultCountry)
{
  LoadGrid(kOrthogonal);
  game.Own({0, 0}, 1, 1);
  game.Own({0, 1}, 1, 1);
  // The player's first country in board order.
  board.SelectDefaultCountry(&game.Board());
  EXPECT_EQ(board.selectedCountry, 2);
  // Nothing changes while a country is highlighted.
  board.SelectDefaultCountry(&game.Board());
  EXPECT_EQ(board.selectedCountry, 2);
  // In the capture choice the strongest country of another owner.
  game.Own({0, 0}, 1, 4);
  Play(TURNSTATE_SELECT_CAPTURE_TERRITORY);
  board.ClearSelection();
  board.SelectDefaultCountry(&game.Board());
  EXPECT_EQ(board.selectedCountry, 0);
}

TEST(BoardDirectionTable, TwoLinkedCandidatesInOneSectorShareItWithTheNeighbourSector)
{
  CDirectionTable table;
  // Both lie in sector 0 (along +x); the one turned further towards +z moves up to sector 1.
  table.Merge(xk_Board_MakeDirectionCandidate({2.0f, 0.0f, 0.1f}, true, 0, 1));
  table.Merge(xk_Board_MakeDirectionCandidate({2.0f, 0.0f, 0.6f}, true, 0, 2));
  EXPECT_EQ(table.Slot(0).country, 1);
  EXPECT_EQ(table.Slot(1).country, 2);
  EXPECT_EQ(table.Choose(1.0f, 0.0f).country, 1);
  EXPECT_EQ(table.Choose(0.7071f, 0.7071f).country, 2);
  // Nothing lies left of the two.
  EXPECT_TRUE(table.Choose(-1.0f, 0.0f).IsEmpty());
}

} // namespace
} // namespace BoardTest
