// The shipped maps' boards, as the content tools build them: every country of every map is found
// in its scene with its tile, border, troop anchor and own material, and the pick below its
// centre finds it (on the wrap copies too where the map wraps); the sea, the land and the tiles
// take the materials of the picture level.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/foundation/data/data_path.h"
#include "engine/foundation/files/disk_path.h"
#include "engine/render/viewport.h"
#include "engine/scene/lump.h"
#include "engine/materials/material.h"
#include "engine/scene/model/model.h"
#include "engine/scene/model/model_lumps.h"
#include "game/board/gfx_board_local.h"
#include "game/board/gfx_board_pc.h"
#include "game/board/camera_clock.h"
#include "game/board/gfx_in_game_camera.h"
#include "game/rules/board.h"
#include "game/rules/game.h"
#include "game/rules/in_game_player.h"
#include "game/rules/tests/test_game.h"
#include "game/rules/turn_state.h"
#include "game/settings/picture_quality.h"

namespace BoardTest {
namespace {

class RealMapTest : public ::testing::TestWithParam<const char*> {
protected:
  void SetUp() override
  {
    if (!std::filesystem::exists(XK_BOARD_VIEW_DATA))
      GTEST_SKIP() << "the board content is not built (" << XK_BOARD_VIEW_DATA << ")";
    XK::xk_Models_InstallSceneHooks();
    m_ownsDataPaths = xk_DataPath_GetInstance() == nullptr;
    if (m_ownsDataPaths)
      xk_DataPath_Construct();
    m_previous = std::filesystem::current_path();
    std::filesystem::current_path(XK_BOARD_VIEW_DATA);
    xk_DiskPath_ForgetAll();
  }
  void TearDown() override
  {
    if (m_previous.empty())
      return;
    std::filesystem::current_path(m_previous);
    xk_DiskPath_ForgetAll();
    if (m_ownsDataPaths)
      xk_DataPath_Destroy();
  }

private:
  std::filesystem::path m_previous;
  bool m_ownsDataPaths = false;
};

TEST_P(RealMapTest, EveryCountryHasItsTileBorderMaterialAndPick)
{
  const std::string boardDir = std::string(XK_CONTENT_DIR) + "/DATA_CORE/DATA_ALL_PLATFORMS/Board/";
  const std::string mapFile = boardDir + GetParam() + ".txt";
  const std::string continentFile = boardDir + GetParam() + "_continents.txt";
  CBoard rules(nullptr);
  ASSERT_EQ(rules.LoadMap(mapFile.c_str(), continentFile.c_str()), 0);

  CGFX_Board_PC view(nullptr);
  ASSERT_EQ(view.LoadMap(nullptr, mapFile.c_str()), BOARD_LOAD_OK);
  ASSERT_EQ(view.continentCount, rules.GetNumContinents());
  EXPECT_GT(view.mapWidth, 0.0f);
  std::set<const XK::Material*> materials;
  for (CGFX_ContinentRecord& continent : view.continents) {
    ASSERT_NE(continent.lump, nullptr);
    for (CGFX_CountryRecord& record : continent.countries) {
      SCOPED_TRACE(record.lump ? record.lump->name : "(missing country)");
      ASSERT_NE(record.lump, nullptr);
      EXPECT_NE(record.border, nullptr);
      EXPECT_NE(record.troop, nullptr);
      ASSERT_NE(record.material, nullptr);
      EXPECT_TRUE(materials.insert(record.material).second);
      // The tile draws with the country's own copy.
      const XK::Lump* tile = BoardFindChild(record.lump, (std::string(record.lump->name) + "_land").c_str());
      ASSERT_NE(tile, nullptr);
      EXPECT_EQ(tile->materialOverride, record.material);
      EXPECT_TRUE(tile->flags & XK::XK_LUMP_FLAG_FORCE_MATERIAL);
      float t = 0.0f;
      XK::Lump* hit = nullptr;
      XK::PickRay ray{{record.centre.x, 20.0f, record.centre.z}, {0.0f, -1.0f, 0.0f}};
      ASSERT_TRUE(xk_Board_RayQuery(view.mapModel, ray, 0, &t, &hit));
      EXPECT_EQ(view.FindCountryOfLump(hit), &record);
      if (view.wrapAround) {
        ray.origin.x -= view.mapWidth;
        ASSERT_TRUE(xk_Board_RayQuery(view.mapModel, ray, 0, &t, &hit));
        EXPECT_EQ(view.FindCountryOfLump(hit), &record);
      }
    }
  }
  EXPECT_EQ(view.wrapAround, std::string(GetParam()) == "World");
  for (XK::Lump* arrow : view.attackArrows)
    EXPECT_NE(arrow, nullptr);
  EXPECT_NE(view.moveArrow, nullptr);
  EXPECT_NE(view.lights, nullptr);
}

// The name of the first material a lump's model draws with, or "" without one.
std::string ModelMaterialName(XK::Lump* lump)
{
  XK::Model* model = lump ? lump->GetModel() : nullptr;
  if (!model || !model->geometry || model->geometry->meshes.empty() || !model->geometry->meshes[0].material)
    return "";
  return model->geometry->meshes[0].material->GetName();
}

// Loaded models are shared by name: a board at the full picture after one at a lower level must
// get the map's own materials back, and the other way round.
TEST_P(RealMapTest, EachPictureLevelDrawsTheGroundAndTilesWithItsOwnMaterials)
{
  const std::string boardDir = std::string(XK_CONTENT_DIR) + "/DATA_CORE/DATA_ALL_PLATFORMS/Board/";
  const std::string mapFile = boardDir + GetParam() + ".txt";
  const std::string continentFile = boardDir + GetParam() + "_continents.txt";
  CBoard rules(nullptr);
  ASSERT_EQ(rules.LoadMap(mapFile.c_str(), continentFile.c_str()), 0);
  const std::string scene = GetParam() == std::string("World") ? "Earth_Modern" : GetParam();
  for (const PictureQuality level : {kPictureFast, kPictureFull, kPictureReduced, kPictureFull}) {
    SCOPED_TRACE(int(level));
    xk_PictureQuality_Apply(xk_PictureQuality_Settings(level, 3, 1));
    const std::string suffix = level == kPictureFull ? "" : "_" + std::to_string(int(level));
    CGFX_Board_PC view(nullptr);
    ASSERT_EQ(view.LoadMap(nullptr, mapFile.c_str()), BOARD_LOAD_OK);
    ASSERT_NE(view.background, nullptr);
    const std::string ground = scene + "_ground" + suffix, land = scene + "_land" + suffix,
                      country = scene + "_country" + suffix;
    EXPECT_STRCASEEQ(ModelMaterialName(view.background).c_str(), ground.c_str());
    EXPECT_STRCASEEQ(ModelMaterialName(XK::Lump_FindByName(view.background, "land")).c_str(), land.c_str());
    const CGFX_CountryRecord& record = view.continents.at(0).countries.at(0);
    ASSERT_NE(record.lump, nullptr);
    EXPECT_STRCASEEQ(
        ModelMaterialName(BoardFindChild(record.lump, (std::string(record.lump->name) + "_land").c_str())).c_str(),
        country.c_str());
  }
  xk_PictureQuality_Apply(xk_PictureQuality_Settings(kPictureFull, 3, 1));
}

INSTANTIATE_TEST_SUITE_P(Maps, RealMapTest, ::testing::Values("World", "Proving_Grounds"));

// The part of the picture the HUD leaves free in a window of the given size: left of the turn
// panel, or below its foot; above the hint line; inside the window. Pixels are the menus'
// 1280 x 720 canvas scaled whole into the window, the panel at the window's top right corner and
// the hint line at its foot, as the HUD anchors them.
struct FreePart {
  static constexpr float kPanelLeft = 936.0f, kPanelFoot = 372.0f, kHintTop = 652.0f;
  FreePart(int w, int h) : width(float(w)), height(float(h))
  {
    const float scale = std::min(width / 1280.0f, height / 720.0f);
    top = 0.0f;
    panelLeft = width - (1280.0f - kPanelLeft) * scale, panelFoot = kPanelFoot * scale;
    hintTop = height - (720.0f - kHintTop) * scale;
  }
  bool Contains(const XK::xkV2& p) const
  {
    return p.x >= 0.0f && p.x < width && p.y >= 0.0f && p.y < hintTop && (p.x < panelLeft || p.y >= panelFoot);
  }
  // The free columns of a row.
  float RowEnd(float y) const { return y < panelFoot ? panelLeft : width; }
  float width, height, top, panelLeft, panelFoot, hintTop;
};

// A board view of a shipped map in a headless viewport of the given size, on a stepped clock.
class MapView {
  class SteppedClock : public CCameraClock {
  public:
    float FrameSeconds() const override { return 1.0f / 30.0f; }
    float PreviousFrameSeconds() const override { return 1.0f / 30.0f; }
  };
  SteppedClock m_clock;
  XK::Lump m_root{XK::XK_LUMP_TYPE_NULL, "SceneRootLump"};
  XK::Lump* m_camera = XK::Lump_CreateCamera(nullptr, 40.601f);
  XK::Viewport* m_viewport = nullptr;
  // Released before the viewport it draws into.
  std::unique_ptr<CGFX_Board_PC> m_view = std::make_unique<CGFX_Board_PC>(nullptr);

public:
  MapView(const std::string& map, int width, int height, CGame* game = nullptr)
  {
    const std::string mapFile = std::string(XK_CONTENT_DIR) + "/DATA_CORE/DATA_ALL_PLATFORMS/Board/" + map + ".txt";
    m_viewport = XK::xk_Viewport_Create(m_camera, 1, &m_root, 0, 0, width, height, 0, true, nullptr);
    view.SetViewport(m_viewport);
    view.SetCameraClock(&m_clock);
    loaded = view.LoadMap(game, mapFile.c_str()) == BOARD_LOAD_OK && view.GetCamera();
  }
  MapView(const MapView&) = delete;
  MapView& operator=(const MapView&) = delete;
  ~MapView()
  {
    m_view.reset();
    XK::xk_Viewport_Destroy(m_viewport);
    XK::Lump_Unlink(m_camera);
    delete m_camera;
  }
  // Puts the map's model in the viewport's scene, so picks cast into it find the countries.
  void ShowMapInScene() { XK::Lump_AttachToParent(view.mapModel, &m_root); }
  // Runs the camera's flight to its end and returns the world-to-clip matrix it rests at.
  XK::xkM44 Rest()
  {
    CGFX_InGameCamera* camera = view.GetCamera();
    for (int frame = 0; frame < 1000 && !camera->UpdateTransition(1.0f, false); ++frame) {
    }
    camera->ApplyToLump();
    m_camera->world = m_camera->local;
    XK::xkM44 worldToClip{};
    view.GetViewProjection(&worldToClip);
    return worldToClip;
  }
  // Whether a country's label is drawn in the free part (on one of its copies where the map
  // wraps); *label is where its last copy tried was projected.
  bool LabelInFreePart(const CGFX_CountryRecord& record, const XK::xkM44& worldToClip, const FreePart& free,
                       XK::xkV2* label)
  {
    XK::xkV3 anchor;
    if (!view.LabelAnchor(record, &anchor))
      return false;
    for (const float shift : {0.0f, view.mapWidth, -view.mapWidth})
      if ((shift == 0.0f || view.wrapAround) &&
          view.ProjectToScreen(label, {anchor.x + shift, anchor.y, anchor.z}, worldToClip) && free.Contains(*label))
        return true;
    return false;
  }

  CGFX_Board_PC& view = *m_view;
  bool loaded = false;
};

constexpr std::pair<int, int> kWindows[] = {{1280, 720}, {1920, 1080}, {1024, 768}, {1280, 1024}, {2560, 1080}};

// The overview a player's turn begins at, in windows of three shapes: every country's label point
// and the corners of its land lie in the free part (on a map that wraps, left of the panel), and
// the land fills its rows as far as the map's shape allows.
class OverviewTest : public RealMapTest {};


TEST_P(OverviewTest, TheOverviewShowsEveryCountryBesideTheHud)
{
  for (const auto& [width, height] : kWindows) {
    SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
    MapView map(GetParam(), width, height);
    ASSERT_TRUE(map.loaded);
    CGFX_InGameCamera* overview = map.view.GetCamera();
    overview->ZoomAbout(overview->GetLookAt(), overview->GetZoomedOutHeight());
    const XK::xkM44 worldToClip = map.Rest();
    const FreePart free(width, height);
    int outside = 0;
    std::string where;
    float labelX0 = 1e9f, labelY0 = 1e9f, labelX1 = -1e9f, labelY1 = -1e9f;
    for (CGFX_ContinentRecord& continent : map.view.continents) {
      for (CGFX_CountryRecord& record : continent.countries) {
        XK::xkV2 label{};
        if (!map.LabelInFreePart(record, worldToClip, free, &label)) {
          ++outside;
          where += " " + std::string(record.lump->name) + " (" + std::to_string(int(label.x)) + ", " + std::to_string(int(label.y)) + ")";
        }
        labelX0 = std::min(labelX0, label.x), labelY0 = std::min(labelY0, label.y);
        labelX1 = std::max(labelX1, label.x), labelY1 = std::max(labelY1, label.y);
      }
    }
    EXPECT_EQ(outside, 0) << "label points under the HUD or off the window:" << where;

    // Rows of the free part that show no land (a country's tile, seen as the box round its
    // projected corners, crosses a row within the row's free columns): at most a fifth, or where
    // the map's shape makes that impossible, about what the map's shape allows.
    // The land itself (the map framed, not its wrap copies) stands in the free part too.
    std::vector<bool> land(size_t(free.hintTop - free.top) + 1, false);
    float landX0 = 1e9f, landY0 = 1e9f, landX1 = -1e9f, landY1 = -1e9f;
    std::string landOutside;
    for (CGFX_ContinentRecord& continent : map.view.continents) {
      for (CGFX_CountryRecord& record : continent.countries) {
        XK::xkBox box;
        if (!map.view.GetCountryBounds(record.lump, &box))
          continue;
        for (const float shift : {0.0f, map.view.mapWidth, -map.view.mapWidth}) {
          if (shift != 0.0f && !map.view.wrapAround)
            continue;
          float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
          for (const float x : {box.min.x, box.max.x})
            for (const float z : {box.min.z, box.max.z}) {
              XK::xkV2 p;
              const bool seen = map.view.ProjectToScreen(&p, {x + shift, 0.0f, z}, worldToClip);
              if (seen)
                x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
              // A map that wraps ends left of the panel, nothing of it below the panel either.
              const bool inFree = seen && free.Contains(p) && !(map.view.wrapAround && p.x >= free.panelLeft);
              if (shift == 0.0f && !inFree)
                landOutside += " " + std::string(record.lump->name) + " (" + std::to_string(int(p.x)) + ", " + std::to_string(int(p.y)) + ")";
            }
          if (shift == 0.0f)
            landX0 = std::min(landX0, x0), landY0 = std::min(landY0, y0), landX1 = std::max(landX1, x1), landY1 = std::max(landY1, y1);
          for (float y = std::max(y0, free.top); y <= std::min(y1, free.hintTop - 1.0f); y += 1.0f)
            if (x1 >= 0.0f && x0 < free.RowEnd(y))
              land[size_t(y - free.top)] = true;
        }
      }
    }
    EXPECT_EQ(landOutside, "") << "country corners under the HUD or off the window";
    const float empty = float(std::count(land.begin(), land.end(), false)) / float(land.size());
    // The best a map of this shape can do: a whole map A times as wide as deep (as the overview
    // shows it) stands either left of the panel, or below its foot across the whole width, or
    // (deeper than the part below the foot) no wider than the part left of the panel. The land
    // keeps a little air inside the free part, and each label half a badge more: where the
    // outermost label lies nearer the land's edge than half a badge, the land keeps the
    // difference back from that side of the free part too.
    const float scale = std::min(width / 1280.0f, height / 720.0f), air = 12.0f * scale, badge = 22.0f * scale;
    const auto back = [badge](float gap) { return std::max(0.0f, badge - gap); };
    const float across = 2.0f * air + back(labelX0 - landX0) + back(landX1 - labelX1);
    const float up = 2.0f * air + back(labelY0 - landY0) + back(landY1 - labelY1);
    const float rows = float(land.size()), aspect = (landX1 - landX0) / (landY1 - landY0);
    const float beside = std::min(rows - up, (free.panelLeft - across) / aspect);
    const float deepest =
        map.view.wrapAround ? beside : std::max(beside, std::min(free.hintTop - free.panelFoot - up, (free.width - across) / aspect));
    // Sea running right across the land (between islands) stays empty at any size.
    const float covered = float(std::count(land.begin(), land.end(), true)) /
                          std::max(1.0f, std::min(landY1, free.hintTop) - std::max(landY0, free.top));
    const float best = std::max(0.0f, 1.0f - std::min(1.0f, covered) * deepest / rows);
    std::printf("empty sea rows %s %d x %d: %.1f %% (a map of its shape beside the panel leaves at least %.1f %%: "
                "%.2f times as wide as deep, %.0f %% of its rows land)\n",
                GetParam(), width, height, 100.0f * empty, 100.0f * best, aspect, 100.0f * std::min(1.0f, covered));
    // Half a hundredth of the rows for the fit's own steps.
    EXPECT_LE(empty, std::max(0.2f, best + 0.005f));
  }
}

// The troop badges of a full board (every country held, six owners, two-digit numbers) at the
// overview in a 1280 x 720 window: each badge's middle lies on its own country (a pick there
// finds it, the land or a wrap copy), no two badges overlap by more than a pixel, none is
// smaller than the least that reads, and a press on a badge acts on its country.
TEST_P(OverviewTest, EachBadgeStandsOnItsOwnCountryClearOfTheOthers)
{
  const std::string boardDir = std::string(XK_CONTENT_DIR) + "/DATA_CORE/DATA_ALL_PLATFORMS/Board/";
  const std::string mapFile = boardDir + GetParam() + ".txt";
  CBoard rules(nullptr);
  ASSERT_EQ(rules.LoadMap(mapFile.c_str(), (boardDir + GetParam() + "_continents.txt").c_str()), 0);
  int n = 0;
  for (int c = 0; c < rules.GetNumContinents(); ++c)
    for (int k = 0; k < rules.GetContinent(c).GetNumCountries(); ++k, ++n) {
      rules.GetCountry(c, k).SetTroops(12, n % 6);
    }
  MapView map(GetParam(), 1280, 720);
  ASSERT_TRUE(map.loaded);
  CGFX_Board_PC& view = map.view;
  {
    CGFX_InGameCamera* overview = view.GetCamera();
    overview->ZoomAbout(overview->GetLookAt(), overview->GetZoomedOutHeight());
    map.Rest();
    // Picks cast into the viewport's scene.
    map.ShowMapInScene();
    view.DrawCountryLabels(&rules, nullptr);
    // An ordinary badge at this camera, without the HUD's pictures: the plain badge's share of
    // its label's picture.
    const float ordinaryHalf = 0.5f * 0.4f * 2.2f * view.LabelZoomGrowth() * 128.0f * 0.38f;
    std::vector<size_t> shown;
    for (size_t i = 0; i < view.plannedLabels.size(); ++i) {
      const XK::xkV2& at = view.labelPlaces[i].at;
      if (view.plannedLabels[i].layer != 0 && at.x >= 0.0f && at.y >= 0.0f && at.x < 1280.0f && at.y < 720.0f)
        shown.push_back(i);
    }
    EXPECT_GE(shown.size(), size_t(n));
    int strays = 0, overlaps = 0, small = 0;
    std::string where;
    for (size_t a = 0; a < shown.size(); ++a) {
      const CGFX_Board_PC::PlannedLabel& label = view.plannedLabels[shown[a]];
      const XK::xkV2& at = view.labelPlaces[shown[a]].at;
      const std::string name = label.record->lump->name;
      if (view.FindCountryOfLump(view.PickLump(at)) != label.record) {
        ++strays;
        where += " " + name + " off its country at (" + std::to_string(int(at.x)) + ", " + std::to_string(int(at.y)) + ");";
      }
      if (view.PickRecord(at) != label.record)
        where += " a press on " + name + "'s badge went elsewhere;";
      if (label.half < 0.6f * ordinaryHalf - 0.01f) {
        ++small;
        where += " " + name + " badge of half " + std::to_string(label.half) + ";";
      }
      for (size_t b = a + 1; b < shown.size(); ++b) {
        const XK::xkV2& other = view.labelPlaces[shown[b]].at;
        const float reach = std::max(std::fabs(other.x - at.x), std::fabs(other.y - at.y));
        if (label.half + view.plannedLabels[shown[b]].half - reach > 1.0f) {
          ++overlaps;
          where += " " + name + " over " + view.plannedLabels[shown[b]].record->lump->name + ";";
        }
      }
    }
    EXPECT_EQ(strays, 0) << where;
    EXPECT_EQ(overlaps, 0) << where;
    EXPECT_EQ(small, 0) << where;
    EXPECT_EQ(where, "");
    XK::Lump_Unlink(view.mapModel);
  }
}

INSTANTIATE_TEST_SUITE_P(Maps, OverviewTest,
                         ::testing::Values("World", "Proving_Grounds", "Twin_Keeps", "Cinder_Isles", "Frostmere", "Dunewild",
                                           "Velm_Rivers", "Sunken_Reach", "Thornwood", "Skyreach", "Qarveth", "Great_Orb"));

// The views drawn in on a battle: the human's choice of an attack's source frames the source and
// its targets, another player's battle its two countries. Each framed country's label lies in
// the free part, and the view comes no closer than the player's own closest zoom.
class FramingTest : public RealMapTest {};

TEST_P(FramingTest, TheFramedCountriesLabelsStayBesideTheHud)
{
  const std::string boardDir = std::string(XK_CONTENT_DIR) + "/DATA_CORE/DATA_ALL_PLATFORMS/Board/";
  TestGame::CFixture game(2, {});
  CBoard& rules = game.Board();
  ASSERT_EQ(rules.LoadMap((boardDir + GetParam() + ".txt").c_str(), (boardDir + GetParam() + "_continents.txt").c_str()), 0);
  int n = 0;
  for (int c = 0; c < rules.GetNumContinents(); ++c)
    for (int k = 0; k < rules.GetContinent(c).GetNumCountries(); ++k, ++n)
      game.Own({c, k}, n % 2, 3);
  CInGamePlayer& human = game.Player(0);
  human.GetSessionPlayer()->type = PLAYERTYPE_LOCAL_HUMAN;
  game.Game().SetCurrentPlayer(&human);
  human.SetTurnState(TURNSTATE_ATTACK);

  for (const auto& [width, height] : kWindows) {
    SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
    MapView map(GetParam(), width, height, &game.Game());
    ASSERT_TRUE(map.loaded);
    CGFX_Board_PC& view = map.view;
    CGFX_InGameCamera* camera = view.GetCamera();
    // Chosen from the keyboard, the source is framed at once (the pointer's waits a moment).
    view.pointerMode = false;
    const FreePart free(width, height);
    const auto expectFramed = [&](const std::vector<const CGFX_CountryRecord*>& framed, const char* what) {
      const XK::xkM44 worldToClip = map.Rest();
      EXPECT_GE(camera->GetPosition().y, camera->GetZoomedInHeight() - 1e-3f) << what << " comes too close";
      for (const CGFX_CountryRecord* record : framed) {
        XK::xkV2 label{};
        EXPECT_TRUE(map.LabelInFreePart(*record, worldToClip, free, &label))
            << what << ": " << record->lump->name << " at (" << label.x << ", " << label.y << ")";
      }
      // Back to the overview for the next.
      camera->ZoomAbout(camera->GetLookAt(), camera->GetZoomedOutHeight());
      view.SetCameraState(kCameraStateResting);
      map.Rest();
    };
    for (int c = 0; c < rules.GetNumContinents(); ++c) {
      for (int k = 0; k < rules.GetContinent(c).GetNumCountries(); ++k) {
        CCountry& country = rules.GetCountry(c, k);
        SCOPED_TRACE(view.GetCountryRecord(c, k)->lump->name);
        if (country.GetOwner() == 0 && view.GatherAttackTargets(&country)) {
          std::vector<const CGFX_CountryRecord*> framed{view.GetCountryRecord(c, k)};
          framed.insert(framed.end(), view.reachableCountries.begin(), view.reachableCountries.end());
          expectFramed(framed, "the attack's choice");
        }
        // Another player's battle from here, over its first link.
        if (country.GetLinks().empty())
          continue;
        CCountry* target = rules.FindCountry(country.GetLinks().front());
        ASSERT_TRUE(view.ViewBetweenCountries(&country, target));
        expectFramed({view.GetCountryRecord(c, k), view.GetCountryRecord(target->GetRef())}, "a battle");
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Maps, FramingTest, ::testing::Values("World", "Proving_Grounds", "Skyreach", "Great_Orb"));



} // namespace
} // namespace BoardTest
