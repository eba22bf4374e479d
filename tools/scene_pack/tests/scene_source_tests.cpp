// Scene sources: what a source builds (read back through the engine's scene reader), and the
// errors a malformed source reports.

#include "tools/scene_pack/scene_source.h"

#include "engine/scene/light.h"
#include "engine/scene/lump.h"
#include "engine/scene/scene_file.h"
#include "engine/scene/spline.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace XK {
namespace {

// Hands back the loader's own status; the tests take 0 as success.
int Load(Lump* lump, const SaveStream& bytes) {
  return Lump_LoadFromMemory(lump, bytes.Bytes().data(), bytes.Size(), "");
}

// Builds a source to bytes and loads them again, so writer and reader are checked against each
// other. Children are fetched by index, which ties the checks below to the order of the lumps in
// the source text.
TEST(SceneSource, BuildsTheDescribedTree) {
  const char* source = R"(
    # a comment
    scene "Rig" {
      value 0x10
      lump "Lamp" {
        flags USER2 BILLBOARD
        position 1 2 3
        rotate 0 90 0
        scale 2
        sort_bias 0.25
        light spot { colour 1 0.5 0.25 2  range 40  cones 10 20  image "TEXTURES\GOBO" shadows 4 }
      }
      lump "Path" { spline closed { point 0 0 0 in 1 0 0   point 4 0 0 out 0 1 0 } }
      lump "" { matrix 1 0 0  0 1 0  0 0 -1  5 6 7 }
    })";
  SaveStream bytes;
  std::string error;
  ASSERT_TRUE(xk_SceneSource_Build(source, &bytes, &error)) << error;
  Lump root;
  // Fatal on failure, since the lines below follow pointers into the loaded tree.
  ASSERT_EQ(Load(&root, bytes), 0);
  EXPECT_STREQ(root.name, "Rig");
  EXPECT_EQ(root.sceneValue, 0x10u);
  Lump* lamp = Lump_GetChild(&root, 0);
  // The mask limits the check to the two flags the source names, whatever else is set.
  EXPECT_EQ(lamp->flags & (XK_LUMP_FLAG_USER2 | XK_LUMP_FLAG_BILLBOARD), XK_LUMP_FLAG_USER2 | XK_LUMP_FLAG_BILLBOARD);
  // The first row starts as (2, 0, 0) and turns to (0, 0, -2); the tolerance absorbs the rounding
  // of the sine.
  EXPECT_NEAR(lamp->local.m[0][2], -2.0f, 1e-5f); // scale 2, then 90 degrees about Y
  EXPECT_EQ(lamp->local.t.z, 3.0f);
  EXPECT_EQ(lamp->sortBias, 0.25f);
  // The cast is unchecked: it holds only because this lump's source says light. The same goes for
  // the spline below.
  auto* light = static_cast<Light*>(lamp->object);
  ASSERT_NE(light, nullptr);
  EXPECT_EQ(light->kind, XK_LIGHT_SPOT);
  EXPECT_EQ(light->outerCone, 20.0f);
  // The folder part of the source's image path does not come back, only the last name.
  EXPECT_EQ(light->projectedImageName, "GOBO");
  auto* spline = static_cast<Spline*>(Lump_GetChild(&root, 1)->object);
  ASSERT_NE(spline, nullptr);
  EXPECT_TRUE(spline->closed);
  // Two points give two segments because a closed spline also joins its last point to its first.
  EXPECT_EQ(spline->segmentCount, 2);
  Lump* unnamed = Lump_GetChild(&root, 2);
  EXPECT_EQ(unnamed->name, nullptr);
  EXPECT_EQ(unnamed->local.m[2][2], -1.0f);
}

TEST(SceneSource, MalformedSourcesNameTheirLine) {
  struct Case {
    const char* source;
    const char* error;
  };
  const Case cases[] = {
      {"lump \"x\" {}", "line 1: 'scene' expected"},
      {"scene \"x\" {\n  flags NOPE\n}", "line 2: a flag name expected"},
      {"scene \"x\" {\n\n  wobble 1\n}", "line 3: unknown keyword 'wobble'"},
      {"scene \"x\" {\n  position 1 two 3\n}", "line 2: 'two' is not a number"},
      {"scene \"x\" {\n  light sun { }\n}", "line 2: a light kind expected (point, directional, spot, flare, ambient)"},
      {"scene \"x\" {\n  model \"A\"\n  spline { }\n}", "line 3: a lump carries one object"},
      {"scene \"x\" {\n  position 1 2 3\n  matrix 1 0 0 0 1 0 0 0 1 0 0 0\n}",
       "line 4: a lump is placed by a matrix or by position, rotate and scale, not both"},
      {"scene \"x\" {\n  lump \"unclosed {\n}", "line 2: unterminated string"},
      {"scene \"x\" {", "line 1: '}' expected"},
  };
  for (const Case& c : cases) {
    SaveStream bytes;
    std::string error;
    EXPECT_FALSE(xk_SceneSource_Build(c.source, &bytes, &error)) << c.source;
    EXPECT_EQ(error, c.error) << c.source;
    // A failed build must leave the stream empty, not holding part of a file.
    EXPECT_EQ(bytes.Size(), 0u);
  }
}

// Builds and loads each .txt directly inside the folder that the XK_SCENE_SOURCES macro names;
// subfolders are not entered. A source that does not build ends the test, while a failed load is
// noted and the loop goes on.
TEST(SceneSource, ShippedScenesBuildAndLoad) {
  const std::filesystem::path folder = XK_SCENE_SOURCES;
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() != ".txt") {
      continue;
    }
    SCOPED_TRACE(entry.path().string());
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    SaveStream bytes;
    std::string error;
    ASSERT_TRUE(xk_SceneSource_Build(text.str(), &bytes, &error)) << error;
    Lump root;
    EXPECT_EQ(Load(&root, bytes), 0);
    ++count;
  }
  // Without this, a folder holding no sources would pass with nothing tested.
  EXPECT_GT(count, 0);
}

} // namespace
} // namespace XK
