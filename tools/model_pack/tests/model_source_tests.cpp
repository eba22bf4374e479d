// Model sources: the shipped die and skinned model, the primitives, and bad sources.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/maths/vector.h"
#include "engine/materials/material.h"

#include "engine/scene/model/model_file.h"
#include "engine/scene/model/skeleton.h"
#include "tools/model_pack/model_source.h"

namespace XK::ModelPack {
namespace {

// Returns null when the build fails, after recording the failure with its message. EXPECT is used
// because ASSERT cannot stand in a function that returns a value. The caller releases the model.
Model* Build(const std::string& text) {
  BuiltModel built;
  std::string error;
  EXPECT_TRUE(BuildModelSource(text, &built, &error)) << error;
  return built.model;
}

TEST(ModelSource, PrimitivesBuildClosedGeometry) {
  const char* kCases[] = {
      "model A\nbox -1 -1 -1 1 1 1\n",
      "model B\ncylinder 0.5 2 12 3\n",
      "model C\nrounded_box 1 0.2 4\n",
      "model D\nextrude 0.5 0 0 1 0 1 1 0 1\n",
      "model E\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nface 0 1 2\n",
  };
  for (const char* text : kCases) {
    // Adds the source text to any failure message, which tells the cases of the loop apart.
    SCOPED_TRACE(text);
    Model* model = Build(text);
    ASSERT_NE(model, nullptr);
    EXPECT_GT(model->geometry->faceCount, 0);
    EXPECT_GT(model->radius, 0.0f);
    model->Release();
  }
}

TEST(ModelSource, DieHasBodyAndPipMeshesAndRoundTrips) {
  Model* die = Build("model Die\ncompressed\nmaterial Body 1 1 1\nrounded_box 1 0.12 4\nmaterial Pip 0 0 0\npips 1 0.004\n");
  // Two materials, two meshes: the body and the pips.
  ASSERT_EQ(die->geometry->MeshCount(), 2);
  // The pips stick out furthest, at half the side plus the lift: 0.5 + 0.004. The body alone ends
  // at 0.5.
  EXPECT_NEAR(die->box.max.x, 0.504f, 0.002f);
  std::vector<uint8_t> bytes;
  // Writes and reads back in memory, so the test needs no file. The face and mesh counts must
  // survive the compressed encoding.
  xk_Model_Write(&bytes, die, false, true);
  Model* loaded = xk_Model_ReadFromMemory(bytes.data(), bytes.size(), "Die.MDL", 0);
  EXPECT_EQ(loaded->geometry->faceCount, die->geometry->faceCount);
  EXPECT_EQ(loaded->geometry->MeshCount(), 2);
  loaded->Release();
  die->Release();
}

// The body's corner normals follow the rounded surface (the normal of a rounded box at a point is
// the direction from the nearest point of the inner box): a coarse bevel averaged them into dark
// bands. Each value's pips lie on the face kDieFaces gives it, one disc of 24 triangles each.
TEST(ModelSource, DieBevelNormalsAreSmoothAndEachFaceHoldsItsValue) {
  constexpr float kRadius = 0.12f, kInner = 0.5f - kRadius;
  Model* die = Build("model Die\nmaterial Body 1 1 1\ngroup 1\nrounded_box 1 0.12 4\nmaterial Pip 0 0 0\npips 1 0.004\n");
  ASSERT_NE(die, nullptr);
  const ModelEditData* e = die->editData;
  int pipTriangles[6] = {};
  // The worst match over all body corners, starting from 1, a perfect one. One bad corner is
  // enough to fail the test.
  float worstBody = 1.0f;
  for (const EditFace& f : e->faces) {
    const bool pip = std::string(f.material->GetName()) == "Pip";
    xkV3 centre = {0, 0, 0};
    for (int k = 0; k < 3; ++k) {
      const xkV3& p = e->vertices[size_t(f.index[k])].position;
      centre = {centre.x + p.x / 3, centre.y + p.y / 3, centre.z + p.z / 3};
      if (pip) continue;
      // The vector from the nearest inner box point to the corner, the same clamping that
      // RoundedBox uses to place its vertices.
      xkV3 expected = {p.x - std::fmax(-kInner, std::fmin(kInner, p.x)), p.y - std::fmax(-kInner, std::fmin(kInner, p.y)),
                       p.z - std::fmax(-kInner, std::fmin(kInner, p.z))};
      xk_V3_Normalise(&expected);
      worstBody = std::fmin(worstBody, xk_V3_Dot(expected, f.cornerNormal[k]));
    }
    if (!pip) continue;
    for (int v = 0; v < 6; ++v) {
      const DieFace& face = kDieFaces[v];
      // Only triangles beyond 0.5 along the face's signed axis count for it. Pips sit at 0.504 on
      // their own face and at most 0.355 from the middle along the other axes, so none is counted
      // twice.
      if ((&centre.x)[face.axis] * face.sign <= 0.5f) continue;
      ++pipTriangles[v];
      EXPECT_GT((&f.normal.x)[face.axis] * face.sign, 0.99f) << "value " << v + 1;
    }
  }
  // A dot product of 0.98 allows a normal to be about 11 degrees off.
  EXPECT_GT(worstBody, 0.98f);
  // Value 1 must have 24 triangles and value 6 must have 144.
  for (int v = 0; v < 6; ++v) EXPECT_EQ(pipTriangles[v], (v + 1) * 24) << "value " << v + 1;
  die->Release();
}

TEST(ModelSource, PlaneIsAGridOfCellsAtItsDepth) {
  Model* model = Build("model P\nplane -6 -3 6 3 2 12 5\n");
  ASSERT_NE(model, nullptr);
  // Two triangles for each of the 60 cells.
  EXPECT_EQ(model->geometry->faceCount, 2 * 12 * 5);
  EXPECT_NEAR(model->box.min.x, -6.0f, 0.002f);
  EXPECT_NEAR(model->box.max.y, 3.0f, 0.002f);
  // The same depth for the minimum and maximum z shows that the plane is flat.
  EXPECT_NEAR(model->box.min.z, 2.0f, 0.002f);
  EXPECT_NEAR(model->box.max.z, 2.0f, 0.002f);
  model->Release();
}

TEST(ModelSource, OffsetMovesTheShapesThatFollow) {
  // The first box stays at y 0 to 1 and the second lands at 2 to 3, so the bounds tell whether the
  // offset reached back to earlier shapes.
  Model* model = Build("model O\nbox 0 0 0 1 1 1\noffset 0 2 0\nbox 0 0 0 1 1 1\n");
  EXPECT_NEAR(model->box.min.y, 0.0f, 0.002f);
  EXPECT_NEAR(model->box.max.y, 3.0f, 0.002f);
  model->Release();
}

// The scale grows the shapes about their own origin; the offset still lifts them by its own amount.
TEST(ModelSource, ScaleGrowsTheShapesThatFollowBeforeTheOffset) {
  // Offset is given before scale on purpose: y must still run from 0 * 3 + 0.5 to 1 * 3 + 0.5.
  // Scaling the offset too would start the box at 1.5.
  Model* model = Build("model S\noffset 0 0.5 0\nscale 3\nbox -1 0 -1 1 1 1\n");
  EXPECT_NEAR(model->box.min.x, -3.0f, 0.002f);
  EXPECT_NEAR(model->box.min.y, 0.5f, 0.002f);
  EXPECT_NEAR(model->box.max.y, 3.5f, 0.002f);
  model->Release();
}

TEST(ModelSource, PlainGeometryBuildsAndBadIndicesAreRefused) {
  PlainModel plain{"P", {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {{"Flat", 1, 0, 0}}, {{{0, 2, 1}, 0, 1}}};
  BuiltModel built;
  std::string error;
  ASSERT_TRUE(BuildPlainModel(plain, &built, &error)) << error;
  EXPECT_EQ(built.model->geometry->faceCount, 1);
  built.model->Release();
  // Each bad face is just one past the end: vertex 3 of three, then material 1 of one.
  for (PlainFace bad : {PlainFace{{0, 2, 3}, 0, 1}, PlainFace{{0, 2, 1}, 1, 1}}) {
    plain.faces = {bad};
    EXPECT_FALSE(BuildPlainModel(plain, &built, &error));
    EXPECT_NE(error.find("missing vertex or material"), std::string::npos) << error;
  }
}

TEST(ModelSource, BonesGiveASkeleton) {
  // The rings lie at heights 0, 0.5, 1, 1.5 and 2, so the inner ones are shared by both bones and
  // the end ones follow a single bone.
  Model* model = Build("model S\ncylinder 0.25 2 8 4\nbone root - 0 0 0\nbone tip root 0 2 0\nskin_along_y\n");
  ASSERT_NE(model->geometry->skeleton, nullptr);
  EXPECT_EQ(model->geometry->skeleton->boneCount, 2);
  // The shift binds tighter than the mask, so this compares the three bits from bit 4 up.
  EXPECT_EQ(model->geometry->vertexFormat >> 4 & 7, 2u);
  model->Release();
}

TEST(ModelSource, BadSourcesNameTheirLine) {
  // Each message is a fragment to be found in the error. The source without a model directive
  // expects no line number, because that is noticed only after the last line.
  const struct {
    const char* text;
    const char* message;
  } kCases[] = {
      {"model X\nbox 1 2\n", "line 2"},
      {"model X\nface 0 1 2\n", "line 2"},
      {"model X\nwobble\n", "unknown directive"},
      {"box 0 0 0 1 1 1\n", "no model"},
      {"model X\nbone a missing 0 0 0\n", "line 2"},
      {"model X\nrounded_box 1 0.8 4\n", "line 2"},
      {"model X\nplane 1 0 0 1 0 4 4\n", "line 2: plane needs"},
      {"model X\nplane 0 0 1 1 0 0 4\n", "line 2: plane needs"},
      {"model X\noffset 1 2\n", "line 2: offset needs x y z"},
      {"model X\nscale 0\n", "line 2: scale needs a factor"},
  };
  for (const auto& c : kCases) {
    BuiltModel built;
    std::string error;
    EXPECT_FALSE(BuildModelSource(c.text, &built, &error)) << c.text;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    // A failed build must leave the result untouched, so there is nothing to release here.
    EXPECT_EQ(built.model, nullptr);
  }
}

} // namespace
} // namespace XK::ModelPack
