// Building geometry from edit data, strips, the device vertex layout and skinned streams.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/maths/vector.h"
#include "engine/scene/model/model_accessors.h"
#include "engine/scene/model/model_buffers.h"
#include "engine/scene/model/model_build.h"
#include "engine/scene/model/model_build_local.h"
#include "engine/scene/model/skeleton.h"
#include "engine/scene/model/skin_data.h"
#include "engine/scene/model/tests/model_fixtures.h"
#include "engine/scene/model/tristrip.h"

namespace XK::Test {
namespace {

// The same twelve triangles give 6 sides x 4 corners = 24 render vertices when each side has its
// own group, and only the 8 shared corners when groups and texture coordinates agree.
TEST(ModelBuild, CubeSmoothingGroupsDecideRenderVertices) {
  Model* hard = MakeCube(true);
  EXPECT_EQ(hard->geometry->vertexCount, 24);
  EXPECT_EQ(hard->geometry->faceCount, 12);
  Model* smooth = MakeCube(false);
  ASSERT_EQ(smooth->geometry->vertexCount, 8);
  for (int v = 0; v < 8; ++v) {
    ModelVertex vertex{};
    xk_Model_GetVertex(smooth, v, &vertex);
    // Averaged over the corner's triangles: unit length, pointing out of the corner.
    EXPECT_NEAR(xk_V3_Length(vertex.normal), 1.0f, 1e-5f);
    // The cube is centred on the origin, so a normal points out of its corner when each component
    // has the sign of the matching position component.
    EXPECT_GT(vertex.normal.x * vertex.position.x, 0.0f);
    EXPECT_GT(vertex.normal.y * vertex.position.y, 0.0f);
    EXPECT_GT(vertex.normal.z * vertex.position.z, 0.0f);
  }
  EXPECT_FLOAT_EQ(hard->box.max.x, 1.0f);
  EXPECT_NEAR(hard->centre.y, 0.0f, 1e-3f); // the bounds start 0.001 around vertex 0
  hard->Release();
  smooth->Release();
}

// Covers two kinds of zero-area face, which the build treats differently, and the build of a model
// with nothing in it.
TEST(ModelBuild, DegenerateFacesAndMaterialOrder) {
  Model* model = xk_Model_Create(4, 3);
  ModelEditData* e = model->editData;
  e->vertices[0].position = {0, 0, 0};
  e->vertices[1].position = {1, 0, 0};
  e->vertices[2].position = {2, 0, 0}; // collinear with 0 and 1
  e->vertices[3].position = {0, 1, 0};
  const int faces[3][3] = {{0, 1, 3}, {0, 1, 2}, {3, 3, 3}};
  for (int f = 0; f < 3; ++f) {
    for (int k = 0; k < 3; ++k) e->faces[size_t(f)].index[k] = faces[f][k];
  }
  ASSERT_EQ(xk_Model_BuildGeometry(model, nullptr, XK_BUILD_ALL), 0);
  // Face 1 has three different indices on one line, so it is flagged and dropped. Face 2 repeats
  // index 3 and stays, which makes 2 of the 3 faces.
  EXPECT_EQ(e->faces[1].degenerate, 1);
  EXPECT_EQ(model->geometry->faceCount, 2) << "collinear face left out, three equal indices still built";
  model->Release();
  Model* bare = xk_Model_Create(0, 0);
  // An empty model is reported through the non-zero return value, and no geometry object is left
  // behind for callers to find.
  EXPECT_EQ(xk_Model_BuildGeometry(bare, nullptr, XK_BUILD_ALL), 30);
  EXPECT_EQ(bare->geometry, nullptr);
  bare->Release();
}

TEST(ModelBuild, LongMeshesSplitBelowTheSplitSize) {
  Model* bar = MakeSkinnedBar(14);
  ModelEditData* e = bar->editData;
  // Stretches the bar from 2 to 70 units, so each of the 14 quads is 5 long. With boxes of at most
  // 30 units, 70 / 30 needs at least three meshes.
  for (EditVertex& v : e->vertices) v.position.x *= 35.0f;
  // The split is opt-in and takes place during the build, so the flag has to be set before the
  // geometry is built again.
  bar->flags |= XK_MODEL_SPLIT_MESHES;
  ASSERT_EQ(xk_Model_BuildGeometry(bar, nullptr, XK_BUILD_ALL), 0);
  EXPECT_GE(bar->geometry->MeshCount(), 3);
  for (const ModelMesh& mesh : bar->geometry->meshes) EXPECT_LE(mesh.box.max.x - mesh.box.min.x, 30.0f);
  EXPECT_TRUE(bar->flags & XK_MODEL_MESHES_SPLIT);
  bar->Release();
}

// A render vertex serves a corner when what the material's vertices carry agrees within 0.0001.
TEST(ModelBuild, RenderVertexMatchesOnlyWhatTheFormatCarries) {
  // The vertex is the fixed side of every comparison; each case changes one attribute, so a wrong
  // result points at the stream responsible.
  RenderVertex vertex{};
  vertex.v.normal = {0, 0, 1};
  vertex.v.uv0[0] = 0.5f, vertex.v.uv1[1] = 0.25f;
  vertex.v.colour = 0xFF102030;
  // The four floats are uv0 followed by uv1, so the last one is compared with uv1[1] = 0.25. The
  // first is 0.00005 off, half the tolerance.
  const float sameUv[4] = {0.50005f, 0, 0, 0.25f};
  const float otherUv1[4] = {0.5f, 0, 0, 0.3f};
  const uint32_t full = XK_MODEL_DEFAULT_VERTEX_FORMAT;  // normals, one colour, two texture sets
  // With this mask the last case matches although its normal, second texture set and colour all
  // differ.
  const uint32_t positionsOnly = 0x4;
  struct Case {
    const char* what;
    xkV3 normal;
    const float* uv;
    uint32_t colour;
    uint32_t needs;
    bool matches;
  };
  const Case cases[] = {
      {"equal within the tolerance", {0, 0.00005f, 1}, sameUv, 0xFF102030, full, true},
      {"normal apart", {0, 0.001f, 1}, sameUv, 0xFF102030, full, false},
      {"second texture set apart", {0, 0, 1}, otherUv1, 0xFF102030, full, false},
      {"colour apart by one", {0, 0, 1}, sameUv, 0xFF102031, full, false},
      {"nothing compared without those streams", {1, 0, 0}, otherUv1, 0, positionsOnly, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(xk_RenderVertex_Matches(vertex, c.normal, c.uv, c.colour, c.needs), c.matches);
  }
}

// The triangles share the edge 1-2, so four indices cover both. The second pair shares no vertex;
// the builder then returns a non-zero code and empties the lengths left in the reused result.
TEST(TriStrip, TwoTrianglesMakeOneStrip) {
  std::vector<uint32_t> tris = {0, 1, 2, 2, 1, 3};
  TriStripResult strips;
  EXPECT_EQ(xk_TriStrip_Build(tris.data(), 2, &strips), 0);
  EXPECT_EQ(strips.indices, (std::vector<uint32_t>{0, 1, 2, 3}));
  std::vector<uint32_t> apart = {0, 1, 2, 3, 4, 5};
  EXPECT_EQ(xk_TriStrip_Build(apart.data(), 2, &strips), 2);
  EXPECT_TRUE(strips.lengths.empty());
}

// Joining repeats the last index of one strip and the first of the next, which adds only zero-area
// triangles: 8 indices become 10.
TEST(TriStrip, JoinAndUndo) {
  TriStripResult even{{0, 1, 2, 3, 4, 5, 6, 7}, {4, 4}};
  EXPECT_EQ(xk_TriStrip_Join(even), (std::vector<uint32_t>{0, 1, 2, 3, 3, 4, 4, 5, 6, 7}));
  // After a strip of odd length one more filler is needed: 9 + 3 = 12, with index 4 present three
  // times. The next strip then starts at an even place and its triangles keep their winding.
  TriStripResult odd{{0, 1, 2, 3, 4, 5, 6, 7, 8}, {5, 4}};
  const std::vector<uint32_t> joined = xk_TriStrip_Join(odd);
  EXPECT_EQ(joined.size(), 12u);
  EXPECT_EQ(std::count(joined.begin(), joined.end(), 4u), 3);
  // Every window of three is a triangle unless an index repeats. Window 1 sits at an odd place, so
  // 1, 2, 3 comes out as 1, 3, 2; windows 2 to 5 hold a repeat and vanish; window 6 gives 4, 5, 6.
  const std::vector<uint32_t> strip = {0, 1, 2, 3, 3, 4, 4, 5, 6};
  std::vector<uint32_t> tris;
  xk_TriStrip_ToTriangles(strip.data(), int(strip.size()), &tris);
  EXPECT_EQ(tris, (std::vector<uint32_t>{0, 1, 2, 1, 3, 2, 4, 5, 6}));
}

// The build may leave some triangles in the list beside the strip, so the test adds up both parts:
// 20 quads are 40 triangles, and undoing the strips turns them into 120 list indices.
TEST(TriStrip, ModelStripsKeepEveryTriangle) {
  Model* model = MakeSkinnedBar(20);
  std::vector<uint32_t> before;
  const ModelMesh& mesh = model->geometry->meshes[0];
  std::vector<uint32_t> strip;
  // Strip indices are stored relative to stripBase, so it is added back before they are expanded.
  for (int i = 0; i < mesh.stripCount; ++i) strip.push_back(mesh.strip[size_t(i)] + uint32_t(mesh.stripBase));
  xk_TriStrip_ToTriangles(strip.data(), int(strip.size()), &before);
  EXPECT_EQ(before.size() / 3 + size_t(mesh.listCount / 3), 40u);
  xk_Model_UndoTriStrips(model);
  EXPECT_EQ(model->geometry->meshes[0].stripCount, 0);
  EXPECT_EQ(model->geometry->meshes[0].listCount, 120);
  model->Release();
}

// Largest values of the packed forms. An 11-bit signed field tops out at 1023, with x in the
// lowest bits. In the byte form 0 maps to 127 and 1 to 254, with x in bits 16 to 23. A texture
// coordinate of 1 becomes 2047.
TEST(VertexLayout, PackedForms) {
  EXPECT_EQ(xk_PackNormal11_11_10({1, 0, 0}), 1023u);
  EXPECT_EQ(xk_PackNormalBytes({1, 0, 0}), (254u << 16) | (127u << 8) | 127u);
  EXPECT_EQ(xk_PackTexCoord16(1.0f), 2047);
}

// Two quads give columns at x = 0, 1 and 2, so the test sees vertices at both ends of the blend
// and in the middle.
TEST(SkinData, BlendBytesAndLinks) {
  Model* model = MakeSkinnedBar(2);
  const ModelGeometry* g = model->geometry;
  ASSERT_NE(g->skeleton, nullptr);
  EXPECT_EQ(g->skeleton->rootBone, 0);
  EXPECT_EQ(g->skeleton->bones[0].firstChild, 1);
  EXPECT_EQ(g->vertexFormat >> 4 & 7, 2u);
  for (int v = 0; v < g->vertexCount; ++v) {
    ModelVertex vertex{};
    xk_Model_GetVertex(model, v, &vertex);
    // The bytes must add up to exactly 255. At x = 1 both weights are 0.5, or 127.5 each, so one
    // byte becomes 128 and the other takes the remaining 127.
    const int sum = g->boneWeights[0][size_t(v)] + g->boneWeights[1][size_t(v)];
    EXPECT_EQ(sum, 255);
    EXPECT_EQ(g->boneIndices[1][size_t(v)], 2) << "index byte = 2 x bone";
    if (vertex.position.x == 1.0f) {
      EXPECT_EQ(g->boneWeights[0][size_t(v)], 128);
      EXPECT_EQ(g->boneWeights[1][size_t(v)], 127);
    }
  }
  model->Release();
}

// The fixture's own build gives a skeleton, so a null pointer here shows that a refused skin also
// drops the skeleton made earlier.
TEST(SkinData, BadSkinsGiveNoSkeleton) {
  Model* model = MakeSkinnedBar(2);
  model->editData->skin->bones[1].value = 7; // parent out of range
  xk_Model_BuildSkinData(model);
  EXPECT_EQ(model->geometry->skeleton, nullptr);
  model->editData->skin->bones.resize(101);
  // Puts the valid parent back, so that the bone count of 101 is what gets the skin refused this
  // time.
  model->editData->skin->bones[1].value = 0;
  xk_Model_BuildSkinData(model);
  EXPECT_EQ(model->geometry->skeleton, nullptr);
  model->Release();
}

// Without edit data the transform has to work on the built vertices and the stored bounds
// directly.
TEST(ModelAccessors, TransformWithoutEditDataMovesBoundsNotNormals) {
  Model* model = MakeCube(true);
  xk_Model_FreeEditData(model);
  ModelVertex before{};
  xk_Model_GetVertex(model, 0, &before);
  // Both centres are copied as values before the transform, because it overwrites them in place.
  const xkV3 meshCentre = model->geometry->meshes[0].centre;
  const float modelCentre = model->centre.x;
  xkM34 move{};
  move.m[0][0] = move.m[1][1] = move.m[2][2] = 1.0f;
  move.t = {1, 0, 0};
  xk_Model_Transform(model, move);
  ModelVertex after{};
  xk_Model_GetVertex(model, 0, &after);
  EXPECT_FLOAT_EQ(after.position.x, before.position.x + 1.0f);
  EXPECT_FLOAT_EQ(after.normal.x, before.normal.x);
  EXPECT_FLOAT_EQ(model->box.min.x, 0.0f);
  EXPECT_FLOAT_EQ(model->centre.x, 1.0f);
  // The mesh centre moves by the change of the model centre, not by the translation itself. The
  // two can differ slightly, as the model centre may start a little off 0 and ends at 1, the
  // middle of the box from 0 to 2.
  EXPECT_FLOAT_EQ(model->geometry->meshes[0].centre.x, meshCentre.x + (1.0f - modelCentre));
  // Changing the vertex format needs the edit data, which was freed above, so the call reports
  // false.
  EXPECT_FALSE(xk_Model_SetVertexFormat(model, 0));
  model->Release();
}

} // namespace
} // namespace XK::Test
