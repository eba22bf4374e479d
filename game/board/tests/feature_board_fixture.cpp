/*
 * Builds a small map scene in code, writes it out as scene and board files, loads them into the
 * fixture's board and sets the feature markers up again with test colours. LoadFeatures has to run
 * first, because Markers and StandFeatureModel both work on the board it loaded. StandFeatureModel
 * then hangs model lumps under a country of that board, so a test can have a feature model without
 * loading one.
 */
#include "game/board/tests/feature_board_fixture.h"

#include "engine/scene/lump.h"
#include "game/board/board_feature_markers.h"

namespace BoardTest {

bool FeatureTestColour(int player, XK::FloatColour* colour)
{
  // Player 0 gets red 0.1 and player 1 gets 0.2; the red stays within 1.0 up to player 9.
  colour->Assign(XK::FloatColour(0.1f * float(player + 1), 0.5f, 0.25f, 1.0f));
  return true;
}

void CFeatureBoardFixture::LoadFeatures(bool withDam)
{
  XK::SceneNode root = Group("root");
  root.children.push_back(Group("west", {Country("west_a", 0, 0, 2, 2), Country("west_b", 2, 0, 4, 2)}));
  root.children.push_back(
      Group("east", {Country("east_a", 4, 0, 6, 2), Country("east_b", 6, 0, 8, 2), Country("east_c", 8, 0, 10, 2)}));
  std::vector<XK::SceneNode> sites = {
      Tile("link", {1, 0.25f, 1}, {9, 0.3f, 1.1f}),
      Group("MISSILE", {Tile("W_range", {0, 0, 0}, {0.5f, 0.1f, 0.5f}), Tile("W_Reticulum", {0, 0, 0}, {0.2f, 0.1f, 0.2f}),
                        Tile("HIDE", {0, 0, 0}, {0.1f, 0.5f, 0.1f})},
            {1, 0, 3}),
      Tile("TEMPLE", {0, 0, 0}, {0.5f, 0.5f, 0.5f}, {}, {5, 0, 3}),
      Tile("TEMPLE_earth", {0, 0, 0}, {0.2f, 0.2f, 0.2f}, {}, {4.5f, 0, 3}),
      Tile("TEMPLE_fire", {0, 0, 0}, {0.2f, 0.2f, 0.2f}, {}, {5, 0, 3.5f}),
      Tile("TEMPLE_water", {0, 0, 0}, {0.2f, 0.2f, 0.2f}, {}, {5.5f, 0, 3}),
      Tile("VOLCANO", {0, 0, 0}, {0.5f, 0.8f, 0.5f}, {}, {9, 0, 3}),
      Tile("DAM1", {0, 0, 0}, {0.3f, 0.3f, 0.3f}, {}, {2, 0, -0.5f}),
  };
  // DAM1 is in the scene either way, so without the dam the map still carries that one half, with
  // no DAM or DAM2 beside it.
  if (withDam) {
    sites.push_back(Tile("DAM", {0, 0, 0}, {0.5f, 0.3f, 0.2f}, {}, {3, 0, -0.5f}));
    sites.push_back(Tile("DAM2", {0, 0, 0}, {0.3f, 0.3f, 0.3f}, {}, {4, 0, -0.5f}));
  }
  root.children.push_back(Group("connections", sites));
  root.children.push_back(Tile("Background", {0, 0, -1}, {10, 0.05f, 4}, {}, {0, -0.1f, 0}));
  // Each variant has its own scene name, so writing one does not replace the other.
  const std::string scene = WriteScene(withDam ? "maps/feature_map_dam" : "maps/feature_map", root);
  Load(WriteBoardFile(scene, {{"west", {"west_a", "west_b"}}, {"east", {"east_a", "east_b", "east_c"}}}));
  ASSERT_NE(board.GetFeatureMarkers(), nullptr);
  XK::Lump* const lumps[3] = {board.leftConnections, board.connections, board.rightConnections};
  board.GetFeatureMarkers()->Create(nullptr, &board, lumps, FeatureTestColour);
}

CBoardFeatureMarkers& CFeatureBoardFixture::Markers() { return *board.GetFeatureMarkers(); }

XK::Lump* CFeatureBoardFixture::StandFeatureModel(const CCountryRef& country, const char* anchorName,
                                                  std::initializer_list<const char*> parts)
{
  CGFX_CountryRecord* record = board.GetCountryRecord(country);
  EXPECT_TRUE(record && record->lump);
  // EXPECT_TRUE only records the failure and carries on, so this return keeps a null record or
  // lump from being used below.
  if (!record || !record->lump)
    return nullptr;
  auto* anchor = new XK::Lump(XK::XK_LUMP_TYPE_NULL, anchorName);
  auto* scene = new XK::Lump(XK::XK_LUMP_TYPE_NULL, "scene_root");
  XK::Lump_AttachToParent(anchor, record->lump);
  XK::Lump_AttachToParent(scene, anchor);
  for (const char* part : parts)
    XK::Lump_AttachToParent(new XK::Lump(XK::XK_LUMP_TYPE_NULL, part), scene);
  return scene;
}

} // namespace BoardTest
