// Dents push each vertex along the direction by its weight, scaled by the playback factor, and
// leave the stored scale as it was; the event's size follows the model's vertex count.
#include "engine/physics/mesh_dents.h"

#include <cstdlib>
#include <vector>

#include "engine/scene/model/model.h"
#include "engine/scene/model/model_procedural.h"

#include <gtest/gtest.h>

namespace {

// Raw bytes for a DentRecord with its weights running on behind it, since the size depends on the
// vertex count. The pointer from get is good only while the vector keeps its storage.
struct Record {
  XK::DentRecord* get() { return reinterpret_cast<XK::DentRecord*>(bytes.data()); }
  std::vector<uint8_t> bytes;
};

Record Dent(XK::Model* model, XK::xkV3 direction, float scale, uint8_t weight) {
  const size_t vertices = model && model->geometry ? size_t(model->geometry->vertexCount) : 0;
  Record r{std::vector<uint8_t>(sizeof(XK::DentRecord) + vertices, 0)};
  r.get()->model = model;
  r.get()->direction = direction;
  r.get()->scale = scale;
  // Only odd vertices get the weight; the even ones show that a weight of 0 leaves a vertex in
  // place.
  for (size_t i = 0; i < vertices; ++i) r.get()->weights[i] = uint8_t(weight * (i % 2));
  return r;
}

TEST(MeshDents, WeightsScaleAndFactor) {
  XK::Model* cube = XK::xk_Model_CreateCube("dented", 2.0f);
  ASSERT_NE(cube, nullptr);
  XK::ModelGeometry* g = cube->geometry;
  // A copy, since Apply moves the positions in place.
  const std::vector<XK::xkV3> before = g->positions[0];
  EXPECT_EQ(XK::xk_Dent_EventSize(Dent(cube, {0, -1, 0}, 0.1f, 4).get()), uint32_t(g->vertexCount) + 23);

  Record flat = Dent(cube, {0, -1, 0}, 0.1f, 0);
  XK::xk_Dent_Apply(flat.get(), 1.0f);
  for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(g->positions[0][i].y, before[i].y);

  Record dent = Dent(cube, {0, -1, 0}, 0.1f, 4);
  // Odd vertices move by weight x scale x factor, 4 x 0.1 x 2 = 0.8, along (0, -1, 0), so their y
  // drops by 0.8.
  XK::xk_Dent_Apply(dent.get(), 2.0f);
  EXPECT_FLOAT_EQ(dent.get()->scale, 0.1f) << "the stored scale is given back";
  for (size_t i = 0; i < before.size(); ++i)
    EXPECT_NEAR(g->positions[0][i].y, before[i].y - (i % 2 ? 0.8f : 0.0f), 1e-5f) << i;
  // A factor of -2 brings them back by 0.8. Had the first call left the scale at 0.2, this one
  // would move them by 1.6 and overshoot.
  XK::xk_Dent_Apply(dent.get(), -2.0f);  // played backwards
  for (size_t i = 0; i < before.size(); ++i) EXPECT_NEAR(g->positions[0][i].y, before[i].y, 1e-5f);
  EXPECT_FALSE(g->changeMarks & XK::XK_MODEL_VERTICES_CHANGED);
  cube->Release();

  XK::Model* empty = XK::xk_Model_Create(0, 0);
  Record none = Dent(empty, {0, 1, 0}, 1.0f, 1);
  EXPECT_EQ(XK::xk_Dent_Apply(none.get(), 1.0f), 0) << "no geometry: untouched";
  EXPECT_EQ(XK::xk_Dent_EventSize(none.get()), 23u);
  empty->Release();
}

} // namespace
