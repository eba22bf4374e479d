// The sky walk of a scene render: which lumps are drawn and with which world matrices.
#include <gtest/gtest.h>

#include <vector>

#include "engine/render/render_tasks.h"
#include "engine/render/sky_draw.h"
#include "engine/render/tests/scene_stand_ins.h"

namespace XK::Test {
namespace {

std::vector<Lump*> g_skyDrawn;
std::vector<xkV3> g_skyDrawnAt;

// The position is copied at the time of the call, so it shows whether the world matrix was
// refreshed before the draw. The two vectors grow together and share indices.
void RecordSkyModel(Lump* lump, Lump*, const RenderViewDesc&) {
  g_skyDrawn.push_back(lump);
  g_skyDrawnAt.push_back(lump->world.t);
}

TEST(SkyDraw, WalksTheSubtreeUntilTheFirstDisabledLumpWithFreshWorldMatrices) {
  Lump* sky = AddLump(nullptr, XK_LUMP_TYPE_NULL, nullptr, {1, 0, 0});
  Lump* dome = AddLump(sky, XK_LUMP_TYPE_MODEL, new ListObject(kCaptureOpaque), {0, 2, 0});
  Lump* clouds = AddLump(dome, XK_LUMP_TYPE_MODEL, new ListObject(kCaptureOpaque), {0, 0, 3});
  Lump* empty = AddLump(sky, XK_LUMP_TYPE_MODEL, nullptr, {5, 0, 0});
  Lump* hidden = AddLump(sky, XK_LUMP_TYPE_MODEL, new ListObject(kCaptureOpaque));
  // This one is enabled and has an object, so it would be recorded if the walk merely skipped
  // hidden instead of stopping there.
  Lump* after = AddLump(sky, XK_LUMP_TYPE_MODEL, new ListObject(kCaptureOpaque));
  Lump camera(XK_LUMP_TYPE_CAMERA);
  for (Lump* l : {sky, dome, clouds, empty, hidden, after}) l->SetFlags(XK_LUMP_FLAG_ACTIVE);
  hidden->ClearFlags(XK_LUMP_FLAG_ACTIVE);
  clouds->world.t = {99, 99, 99};  // stale: must be refreshed from its parent
  const RenderViewDesc desc{};
  xk_RenderTask_SetSkyModelDraw(RecordSkyModel);

  xk_DrawSkyLumps(sky, &camera, desc);
  EXPECT_EQ(g_skyDrawn, (std::vector<Lump*>{dome, clouds})) << "no object: not drawn; disabled: the walk ends";
  ASSERT_EQ(g_skyDrawnAt.size(), 2u);
  // The offsets of sky, dome and clouds add up: (1,0,0) + (0,2,0) + (0,0,3) = (1,2,3).
  EXPECT_FLOAT_EQ(g_skyDrawnAt[1].x, 1.0f);
  EXPECT_FLOAT_EQ(g_skyDrawnAt[1].y, 2.0f);
  EXPECT_FLOAT_EQ(g_skyDrawnAt[1].z, 3.0f);
  // Not drawn, yet its matrix was refreshed: 1 + 5 = 6.
  EXPECT_FLOAT_EQ(empty->world.t.x, 6.0f);

  g_skyDrawn.clear();
  // The camera is missing while the sky is still enabled, so the two conditions are tried apart;
  // one check covers both calls.
  xk_DrawSkyLumps(sky, nullptr, desc);
  sky->ClearFlags(XK_LUMP_FLAG_ACTIVE);
  xk_DrawSkyLumps(sky, &camera, desc);
  EXPECT_TRUE(g_skyDrawn.empty()) << "no camera, or a disabled sky: nothing";

  xk_RenderTask_SetSkyModelDraw(nullptr);
  delete sky;
}

}  // namespace
}  // namespace XK::Test
