// The front-end map's setup file, board choice, turn, spin and colour fades, on a lump tree
// built here (no model files); and the refusal of description files without MODEL_SETUP.
#include "game/frontend/front_end_map.h"
#include "game/frontend/front_end_scene.h"

#include "engine/foundation/core/colour.h"
#include "engine/foundation/data/script_file.h"
#include "engine/scene/lump.h"
#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

namespace {

struct MapScriptCloser {
  void operator()(XK::ScriptFile* file) const { xk_Script_Close(file); }
};
using MapScript = std::unique_ptr<XK::ScriptFile, MapScriptCloser>;

MapScript MapScriptOf(const std::string& text)
{
  return MapScript(xk_Script_CreateFromMemory(text.data(), int(text.size()), 0));
}

// A map model: background, then continents "A" and "B".
XK::Lump* MakeMapModel()
{
  auto* model = new XK::Lump(XK::XK_LUMP_TYPE_NULL, "map");
  for (const char* name : {"B", "A", "background"})
    XK::Lump_AttachToParent(new XK::Lump(XK::XK_LUMP_TYPE_NULL, name), model);
  return model;
}

constexpr const char* kIdentity = "1,0,0\n0,1,0\n0,0,1\n0,0,0\n";

// Board 1 lights A in red and B in green and spins 2 degrees an update; board 2 lists one
// lump the model lacks and no second list; board 3 lists A in both lists.
std::string MapFile()
{
  return std::string("[MODEL_SETUP]\nmap\n[DEFAULT]\n0.5, 2.0, 1.0\n") + kIdentity +
         "[MAP]\n1\n1\nA\n255,0,0,255\n1\nB\n0,255,0,255\n" + kIdentity + "2\n"
         "[MAP]\n2\n1\nmissing\n0,0,255,255\n0\n0,0,1\n0,1,0\n-1,0,0\n0,0,0\n0\n"
         "[MAP]\n3\n1\nA\n255,0,0,255\n1\nA\n0,0,255,255\n" + kIdentity + "0\n";
}

class FrontEndMapTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    MapScript file = MapScriptOf(MapFile());
    ASSERT_TRUE(map.ReadSetup(file.get(), MakeMapModel()));
    a = XK::Lump_FindByName(map.GetModel(), "A");
    b = XK::Lump_FindByName(map.GetModel(), "B");
    map.Show();
  }
  static bool IsActive(const XK::Lump* lump) { return (lump->flags & XK::XK_LUMP_FLAG_ACTIVE) != 0; }
  // The colour a fade has put on a lump, or null before any.
  static const XK::FloatColour* Shade(const XK::Lump* lump)
  {
    return static_cast<const XK::FloatColour*>(lump->materialOverride);
  }
  static float Red(const XK::Lump* lump) { return Shade(lump) ? Shade(lump)->red : -1.0f; }

  CFrontEndMap map{nullptr};
  XK::Lump* a = nullptr;
  XK::Lump* b = nullptr;
};

TEST_F(FrontEndMapTest, ReadsBoardsInFileOrderWithEmptyEntriesAndNoColourAfterAnEmptyList)
{
  const auto& boards = map.GetBoards();
  ASSERT_EQ(boards.size(), 3u);
  EXPECT_EQ(boards[0].boardNumber, 1);
  EXPECT_EQ(boards[0].firstLumps[0], a);
  EXPECT_FLOAT_EQ(boards[0].secondColour.green, 1.0f);
  EXPECT_FLOAT_EQ(boards[0].spin, 2.0f);
  // N1 = 1 names a lump the model lacks (an empty entry); N2 = 0 reads no colour, so the view
  // matrix follows at once.
  ASSERT_EQ(boards[1].firstLumps.size(), 1u);
  EXPECT_EQ(boards[1].firstLumps[0], nullptr);
  EXPECT_TRUE(boards[1].secondLumps.empty());
  EXPECT_FLOAT_EQ(boards[1].view.m[0][2], 1.0f);
  // Every highlight starts off: listed lumps hidden, clear.
  EXPECT_FALSE(IsActive(a));
  EXPECT_FALSE(IsActive(b));
  EXPECT_NE(map.GetBackground(), nullptr);
}

TEST_F(FrontEndMapTest, ChoosingABoardFadesItsListsUpAndChoosingItAgainKeepsTheTurn)
{
  map.SetMapIndex(0);
  EXPECT_TRUE(IsActive(a));
  EXPECT_TRUE(IsActive(b));
  map.Update(0.5f);
  // Half the highlight time: red moves halfway there.
  EXPECT_NEAR(Red(a), 0.5f, 1e-4f);
  map.Update(1.0f);
  EXPECT_FLOAT_EQ(Red(a), 1.0f);
  EXPECT_FLOAT_EQ(Shade(b)->green, 1.0f);
  const float turned = map.GetRotationTimer();
  map.SetMapIndex(0);
  EXPECT_FLOAT_EQ(map.GetRotationTimer(), turned);
  // Out of range: nothing changes.
  for (int index : {-1, 3, 99}) {
    map.SetMapIndex(index);
    EXPECT_EQ(map.GetSelected(), 0);
  }
  // Another board takes the first one's highlight off at once.
  map.SetMapIndex(1);
  map.Update(0.01f);
  EXPECT_FALSE(IsActive(a));
  EXPECT_FLOAT_EQ(Shade(a)->alpha, 0.0f);
}

TEST_F(FrontEndMapTest, ALumpInBothListsEndsWithTheSecondColour)
{
  map.SetMapIndex(2);
  map.Update(2.0f);
  const XK::FloatColour* shade = Shade(a);
  ASSERT_NE(shade, nullptr);
  EXPECT_FLOAT_EQ(shade->red, 0.0f);
  EXPECT_FLOAT_EQ(shade->blue, 1.0f);
}

TEST_F(FrontEndMapTest, TheMapTurnsToTheBoardsViewThenSpinsByItsSpinEachUpdate)
{
  map.SetMapIndex(1);
  // Board 2's view turns the map a quarter turn about Y; half the rotation time gives a
  // quarter of the way (the factor is squared).
  map.Update(1.0f);
  const float quarter = std::atan2(map.GetModel()->local.m[0][2], map.GetModel()->local.m[0][0]) * 180.0f / 3.14159265f;
  EXPECT_NEAR(std::fabs(quarter), 22.5f, 0.5f);
  map.Update(1.0f);
  map.SetMapIndex(0);
  map.Update(5.0f); // the turn back to board 1's view ends here
  const XK::xkM34 rested = map.GetModel()->local;
  EXPECT_NEAR(rested.m[0][0], std::cos(2.0f * 3.14159265f / 180.0f), 1e-4f) << "the turn, then one spin step";
  map.Update(0.016f);
  map.Update(0.5f);
  const float angle = std::atan2(map.GetModel()->local.m[0][2], map.GetModel()->local.m[0][0]) * 180.0f / 3.14159265f;
  EXPECT_NEAR(std::fabs(angle), 6.0f, 1e-3f) << "2 degrees an update, not scaled by time";
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 3; ++column)
      EXPECT_TRUE(std::isfinite(map.GetModel()->local.m[row][column]));
}

// Nearly equal orientations whose rounding puts the quaternions' dot product above 1: the turn
// stays finite.
TEST_F(FrontEndMapTest, TurningBetweenAlmostEqualOrientationsStaysFinite)
{
  map.GetModel()->local.m[0][0] = 1.0000001f;
  map.GetModel()->local.m[1][1] = 1.0000001f;
  map.SetMapIndex(0);
  map.Update(0.3f);
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 3; ++column)
      EXPECT_TRUE(std::isfinite(map.GetModel()->local.m[row][column]));
}

TEST_F(FrontEndMapTest, AHiddenMapWhoseFadeEndedSkipsItsWholeUpdate)
{
  map.SetMapIndex(0);
  map.Hide();
  map.Update(1.0f); // the fade out ends
  const float red = Red(a);
  const XK::xkM34 before = map.GetModel()->local;
  map.Update(1.0f);
  EXPECT_FLOAT_EQ(Red(a), red);
  EXPECT_EQ(std::memcmp(&before, &map.GetModel()->local, sizeof before), 0);
  map.Show();
  map.Update(1.0f);
  EXPECT_NE(std::memcmp(&before, &map.GetModel()->local, sizeof before), 0) << "shown again, it turns";
}

// Description files without MODEL_SETUP are refused with nothing built, for the map and for
// the background scene, from a file on disk as the front end opens them.
TEST(FrontEndDescriptionFiles, WithoutModelSetupAreRefused)
{
  XK::Test::TempDir dir;
  const std::string path = dir.Write("no_model.txt", "[DEFAULT]\n0.5, 0.5, 1\n1,0,0\n0,1,0\n0,0,1\n0,0,0\n").string();
  CFrontEndMap map(nullptr);
  EXPECT_FALSE(map.LoadSetup(path.c_str()));
  EXPECT_EQ(map.GetModel(), nullptr);
  EXPECT_TRUE(map.GetBoards().empty());
  EXPECT_FALSE(map.LoadSetup((dir.Path() / "absent.txt").string().c_str()));

  CFrontEndScene scene(nullptr);
  scene.CreateCamera();
  EXPECT_FALSE(scene.LoadProperties(path.c_str()));
  EXPECT_EQ(scene.GetSceneLump(), nullptr);
  scene.Load();
  EXPECT_FALSE(scene.IsLoaded());
}

} // namespace
