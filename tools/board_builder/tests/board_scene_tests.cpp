// The board scenes of the shipped maps carry every lump the board view looks for, the props
// source builds, and broken props are refused with their line.
#include <gtest/gtest.h>

#include "engine/scene/model/model.h"
#include "tools/board_builder/board_scene.h"
#include "tools/board_builder/tests/board_fixture.h"

#include <strings.h>

namespace BoardBuilder::Test {
namespace {

// Builds boards and props in memory and checks the results: the tree of lumps, the extent and face
// counts of the models, and the messages for broken props. ShippedProps and ShippedMap supply the
// inputs, BuildBoard joins them into a Board, and the tests walk its scene one level at a time.
// Child serves that walk: it searches direct children only, ignores case and returns null when
// nothing matches, so a lump hung at the wrong depth counts as absent.
const XK::SceneNode* Child(const XK::SceneNode& node, const std::string& name) {
  for (const XK::SceneNode& c : node.children)
    if (strcasecmp(c.name.c_str(), name.c_str()) == 0) return &c;
  return nullptr;
}

// Uses EXPECT because gtest's ASSERT macros return without a value and so cannot stand in a
// function that returns one. After a parse failure the test is marked failed but carries on with
// whatever was read.
Props ShippedProps() {
  Props props;
  std::string error;
  EXPECT_TRUE(ParseProps(ReadContent("board/props.txt"), &props, &error)) << error;
  return props;
}

// Walks from the root to the continents, then to their countries, taking the expected names from
// the map source, so a map with new countries needs no change here. Names read through front()
// must match in case and also be first among their siblings; those found with Child need neither.
TEST(BoardScene, EveryContinentAndCountryCarriesTheLumpsTheBoardLooksFor) {
  const Props props = ShippedProps();
  for (const char* source : kShippedMaps) {
    SCOPED_TRACE(source);
    const MapSource::Map map = ShippedMap(source);
    Board board;
    std::string error;
    ASSERT_TRUE(BuildBoard(map, props, &board, &error)) << error;
    const XK::SceneNode& root = board.scene;
    EXPECT_EQ(root.name, map.scene + "_map");
    ASSERT_TRUE(Child(root, "background"));
    EXPECT_TRUE(Child(*Child(root, "background"), "land"));
    EXPECT_TRUE(Child(root, "connections"));
    for (const MapSource::Continent& continent : map.continents) {
      const XK::SceneNode* c = Child(root, continent.nameId);
      ASSERT_TRUE(c) << continent.nameId;
      EXPECT_EQ(c->children.front().name, continent.nameId + "_border");
      // A continent lists its countries as positions in map.countries, not as names.
      for (int position : continent.countries) {
        const MapSource::Country& country = map.countries[size_t(position)];
        const XK::SceneNode* n = Child(*c, country.nameId);
        ASSERT_TRUE(n) << country.nameId;
        // The tile first, so the first material of the country's tree is the country material.
        EXPECT_EQ(n->children.front().name, country.nameId + "_land");
        EXPECT_TRUE(Child(*n, country.nameId + "01"));
        EXPECT_TRUE(Child(*n, "troop"));
        EXPECT_TRUE(Child(*n, "city"));
        // Compares two yes-or-no answers, so the anchor must be there exactly when the source
        // gives the country that feature. A country with only ORE_MINE needs a "geothermal" lump,
        // and a stray "mine" lump on it fails just as a lost one would.
        for (const auto& [tag, anchor] : {std::pair{"BARRACKS", "barracks"}, {"CRYPT", "crypt"}, {"MINERAL_MINE", "mine"},
                                          {"ORE_MINE", "geothermal"}, {"REFINERY", "solar"}})
          EXPECT_EQ(Child(*n, anchor) != nullptr,
                    std::find(country.features.begin(), country.features.end(), tag) != country.features.end())
              << country.nameId << " " << anchor;
      }
    }
    for (const char* part : {"missile", "volcano", "dam", "temple"}) EXPECT_TRUE(Child(root, part)) << part;
    EXPECT_TRUE(Child(*Child(root, "dam"), "dam1") && Child(*Child(root, "dam"), "dam2"));
    for (const char* shrine : {"temple_earth", "temple_fire", "temple_water"}) EXPECT_TRUE(Child(*Child(root, "temple"), shrine));
    XK::SaveStream bytes;
    // The bytes are not looked at: the check is that the writer accepts the whole tree and returns
    // 0.
    EXPECT_EQ(XK::xk_SceneWriter_Write(root, XK::XK_SCENE_WRITE_VERSION, &bytes), 0);
  }
}

TEST(BoardScene, TheBackgroundSpansTheWrapSpacing) {
  // The board measures the wrap spacing from the background: on the wrapping world map it must
  // be the grid's width exactly, so the copies meet without a seam.
  const MapSource::Map map = ShippedMap("world.txt");
  Board board;
  std::string error;
  ASSERT_TRUE(BuildBoard(map, ShippedProps(), &board, &error)) << error;
  // The bounds start inside out, so the first vertex replaces both. If no model bears either name
  // they stay at 1e9 and -1e9, and both checks below fail.
  float lo = 1e9f, hi = -1e9f;
  for (const XK::ModelPack::PlainModel& m : board.models)
    if (m.name == map.scene + "_sea" || m.name == map.scene + "_land")
      for (const xkV3& v : m.vertices) lo = std::min(lo, v.x), hi = std::max(hi, v.x);
  // Sea and land are measured together and must be centred on zero: a layout 40 wide has to run
  // from -20 to 20.
  EXPECT_NEAR(lo, -0.5f * board.layout.Width(), 1e-4f);
  EXPECT_NEAR(hi, 0.5f * board.layout.Width(), 1e-4f);
}

// The distant copy (the front end's turning map) keeps every model of the board and the same
// lumps, with fewer faces: its shapes are thinned to a pixel at its own distance.
TEST(BoardScene, TheDistantCopyHasTheSameModelsWithFewerFaces) {
  const MapSource::Map map = ShippedMap("world.txt");
  Board near, far;
  std::string error;
  ASSERT_TRUE(BuildBoard(map, ShippedProps(), &near, &error)) << error;
  // Only the tolerance differs from the near board. The map keeps its scene name, so the models
  // can be compared name for name.
  ASSERT_TRUE(BuildBoard(map, ShippedProps(), &far, &error, kDistantTolerance)) << error;
  // Stops the test on a mismatch, because the loop below uses one index for both lists.
  ASSERT_EQ(near.models.size(), far.models.size());
  size_t nearFaces = 0, farFaces = 0;
  for (size_t m = 0; m < near.models.size(); ++m) {
    EXPECT_EQ(near.models[m].name, far.models[m].name);
    EXPECT_FALSE(far.models[m].faces.empty()) << far.models[m].name;
    nearFaces += near.models[m].faces.size();
    farFaces += far.models[m].faces.size();
  }
  // Says in whole numbers that the far copy has less than three quarters of the near faces: with
  // 1000 near, 749 pass (2996 < 3000) and 750 do not.
  EXPECT_LT(farFaces * 4, nearFaces * 3) << nearFaces << " faces near, " << farFaces << " far";
  EXPECT_EQ(near.scene.children.size(), far.scene.children.size());
}

TEST(BoardProps, TheShippedPropsBuildAndBrokenOnesAreRefused) {
  const Props props = ShippedProps();
  for (const char* scene : {"attack_arrow/attack_arrow", "man_arrow/man_arrow", "attack_icon/attack_icon", "city/city",
                            "capital/%d/capital", "barracks/barracks", "crypt/crypt", "mine/mine",
                            "geothermal/geothermal", "solar/solar", "airfield/airfield"}) {
    // Paths are compared as the source writes them, so the capital's "%d" is still unfilled in the
    // parsed scene.
    const auto found = std::find_if(props.scenes.begin(), props.scenes.end(), [&](const PropScene& s) { return s.path == scene; });
    ASSERT_NE(found, props.scenes.end()) << scene;
    // The feature models are found on their countries by their root's name.
    const std::string path = scene;
    // Sorts the list above by path: "city/city" must name its root "scene_root", while the arrows,
    // the attack icon and the airfield must leave the root name empty.
    const bool featureModel = path.find("arrow") == std::string::npos && path != "attack_icon/attack_icon" &&
                              path != "airfield/airfield";
    EXPECT_EQ(found->root, featureModel ? "scene_root" : "") << scene;
    for (const PropLump& lump : found->lumps) {
      XK::ModelPack::BuiltModel built;
      std::string error;
      // Parsing alone does not prove a shape can be made, so every lump is also built into a
      // model, which is released straight away.
      ASSERT_TRUE(BuildPropModel(lump, "test_" + lump.name, {1, 0, 0}, &built, &error)) << error;
      built.model->Release();
    }
  }
  // The map features' effects are written beside the models, under Effects.
  for (const char* effect : {"missile_activated_green", "missile_activated_blue", "dam_activated", "temple_activated",
                             "temple_ignited", "volcano_activated", "volcano_duff", "crypt_activated", "crypt_territory"}) {
    // Effects share the scenes list with the models and are found by bare name; the effect flag
    // tells the two apart.
    const auto found = std::find_if(props.scenes.begin(), props.scenes.end(), [&](const PropScene& s) { return s.path == effect; });
    ASSERT_NE(found, props.scenes.end()) << effect;
    EXPECT_TRUE(found->effect) << effect;
  }
  struct Case {
    const char* text;
    const char* reason;
  };
  const Case cases[] = {
      {"box 0 0 0 1 1 1\n", "line 1: model directive box outside"},
      {"scene ../x\n", "line 1: scene needs a path"},
      {"effect ../x\n", "line 1: effect needs a path"},
      {"lump head\n", "line 1: lump outside a scene"},
      {"scene a/b\nplayers 3\n", "line 2: players needs"},
      {"scene a/b\nlump x 1 2\n", "line 2: a lump's position needs x y z"},
      {"scene a/b\n", "scene a/b has no lumps"},
      {"part p\nroot scene_root\n", "line 2: root needs a scene"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Props out;
    std::string error;
    EXPECT_FALSE(ParseProps(c.text, &out, &error));
    // Looks for the reason anywhere in the message, so the texts above may be just its beginning.
    // A scene without lumps is reported by its path and not by a line.
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
  // Colours come out as fractions of 255, here the third channel: 51 / 255 = 0.2.
  EXPECT_EQ(ReadFactionColours("<COLOURS>\n255, 0, 51, 255\n").front()[2], 0.2f);
}

} // namespace
} // namespace BoardBuilder::Test
