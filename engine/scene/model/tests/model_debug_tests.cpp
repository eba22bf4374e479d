// Model debug drawing on the recording device (draw calls and their sizes) and on the headless
// OpenGL device (a cube's boxes, normals, marker and circle written as a PNG).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/foundation/system/render_lock.h"
#include "engine/maths/matrix.h"
#include "engine/render/device_helpers.h"
#include "engine/render/display.h"
#include "engine/render/render_device.h"
#include "engine/render/scene_view.h"
#include "engine/render/state_cache.h"
#include "engine/scene/camera.h"
#include "engine/scene/lump.h"
#include "engine/scene/model/model.h"
#include "engine/scene/model/model_debug.h"
#include "engine/scene/model/model_procedural.h"
#include "platform/gpu/null/null_device.h"

namespace XK::Test {
namespace {

// Opens a 128 by 128 headless display on the backend given as the parameter. open_ is set only
// once that worked, so a skipped or failed set-up is not torn down.
class ModelDebug : public ::testing::TestWithParam<GpuBackend> {
 protected:
  void SetUp() override {
    int result = 0;
    auto system = xk_Gpu_CreateSystem(GetParam(), GpuPresentation::Headless, &result);
    if (!system) GTEST_SKIP() << "no device";
    xk_Render_SetSystem(std::move(system));
    ASSERT_EQ(xk_Display_Initialise(0, 128, 128, 128, 128, 0.0f, XK_DISPLAY_NO_WINDOW, 0, nullptr), 0);
    open_ = true;
  }
  void TearDown() override {
    if (!open_) return;
    xk_Display_Release();
    xk_Render_ReleaseSystem();
  }
  // The draw calls since mark, without their trailing numbers ("Draw 2 2000").
  static std::vector<std::string> DrawsSince(size_t mark) {
    std::vector<std::string> out;
    const auto& calls = *xk_Gpu_NullCallLog(xk_Render_Device());
    // In "Draw 2 2000 ..." the one-digit primitive type is at index 5 and the vertex count starts
    // at 7. Searching for a space from 7 finds the end of the count and cuts there; without one
    // the whole string is kept. A two-digit type would break this.
    for (size_t i = mark; i < calls.size(); ++i)
      if (calls[i].rfind("Draw ", 0) == 0) out.push_back(calls[i].substr(0, calls[i].find(' ', 7)));
    return out;
  }
  // The log only needs its length remembered: calls added later lie from that index on.
  static size_t Mark() { return xk_Gpu_NullCallLog(xk_Render_Device())->size(); }
  bool open_ = false;
};

using ModelDebugCalls = ModelDebug;
using ModelDebugPicture = ModelDebug;

TEST_P(ModelDebugCalls, NormalsGoInBuffersOf1000LinesAndShapesHaveTheirSizes) {
  Model* model = xk_Model_Create(0, 0);
  model->geometry = new ModelGeometry;
  model->geometry->model = model;
  model->geometry->positions[0] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  model->geometry->normals[0] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
  // All 2500 faces are the same triangle, as only their number matters. 2500 normals fill two
  // buffers of 1000 lines and one of 500, and at two vertices a line that makes 2000, 2000 and
  // 1000.
  model->geometry->faces.assign(2500, ModelFace{{0, 1, 2}, 0, 0});
  // The two meshes stay empty; they are there to make the mesh bounds draw twice.
  model->geometry->meshes.resize(2);
  model->radius = 10;
  RenderLockScope lock;
  size_t mark = Mark();
  EXPECT_EQ(xk_Model_DrawDebugFaceNormals(model), 3);
  EXPECT_EQ(DrawsSince(mark), (std::vector<std::string>{"Draw 2 2000", "Draw 2 2000", "Draw 2 1000"}));
  struct Case {
    const char* name;
    int32_t (*draw)(const Model*);
    std::vector<std::string> calls;
  };
  // Sizes are vertex counts: three vertex normals take 6, and the three points are drawn once per
  // colour. Each function returns its number of draw calls, so the length of the expected list
  // checks that as well.
  const Case cases[] = {
      {"vertex normals", xk_Model_DrawDebugVertexNormals, {"Draw 2 6"}},
      {"bounds", xk_Model_DrawDebugBounds, {"Draw 2 48"}},
      {"mesh bounds", xk_Model_DrawDebugMeshBounds, {"Draw 2 48", "Draw 2 48"}},
      {"marker", xk_Model_DrawDebugMarker, {"Draw 2 12"}},
      {"circles", xk_Model_DrawDebugCircles, {"Draw 3 65", "Draw 3 65", "Draw 3 65"}},
      {"points in red, then green", xk_Model_DrawDebugPoints, {"Draw 1 3", "Draw 1 3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mark = Mark();
    EXPECT_EQ(c.draw(model), int32_t(c.calls.size()));
    EXPECT_EQ(DrawsSince(mark), c.calls);
  }
  // A model without geometry must draw nothing and return 0 rather than fail.
  Model* bare = xk_Model_Create(0, 0);
  mark = Mark();
  EXPECT_EQ(xk_Model_DrawDebugFaceNormals(bare), 0) << "no geometry record";
  EXPECT_EQ(xk_Model_DrawDebugPoints(bare), 0);
  EXPECT_TRUE(DrawsSince(mark).empty());
  bare->Release();
  model->Release();
}

TEST_P(ModelDebugPicture, ACubesDebugDisplaysFollowItsDraw) {
  Model* cube = xk_Model_CreateCube("DebugCube", 2.0f);
  ASSERT_TRUE(cube);
  Lump lump(XK_LUMP_TYPE_MODEL);
  Lump_SetObject(&lump, cube);
  // The lump keeps the cube alive from here on, so the pointer can still be used below.
  cube->Release();
  // Turned about two axes, so that more than one side shows, and moved 8 units ahead of the
  // camera. The matrix goes straight into lump.world, as nothing here updates it from a local one.
  xkM34 m;
  xk_M34_SetIdentity(&m);
  xk_M34_PreRotateY(&m, 30.0f);
  xk_M34_PreRotateX(&m, 20.0f);
  m.t = {0, 0, 8};
  lump.world = m;
  Lump* camera = Lump_CreateCamera(nullptr, 45.0f);
  RenderView view{xk_Camera_GetFrustum(static_cast<Camera*>(camera->object))->matrix, {}, camera, 0};
  lump.debugBits = 0x81F | kModelDebugCircles;  // the console's "all", and the circles
  std::vector<uint8_t> argb;
  uint32_t width = 0, height = 0;
  {
    RenderLockScope lock;
    xk_SetViewportRect(0, 0, 128, 128);
    xk_ClearTarget(true, true, 0xFF000000, 0, 1.0f);
    cube->RenderDebug(&lump, &view);
    ASSERT_EQ(xk_Render_Device()->ReadRenderTarget(&argb, &width, &height), kGpuOk);
  }
  xk_Gpu_WritePng("model_debug.png", argb.data(), width, height);
  int magenta = 0, cyan = 0, red = 0;
  // The bytes of a pixel come as blue, green, red, alpha. Wide thresholds and a minimum of only 10
  // pixels leave room for blending at line edges and small differences between drivers.
  for (size_t i = 0; i + 3 < argb.size(); i += 4) {
    const int b = argb[i], g = argb[i + 1], r = argb[i + 2];
    magenta += r > 200 && b > 200 && g < 60;
    cyan += g > 200 && b > 200 && r < 60;
    red += r > 200 && g < 60 && b < 60;
  }
  EXPECT_GT(magenta, 10) << "face normals";
  EXPECT_GT(cyan, 10) << "vertex normals";
  EXPECT_GT(red, 10) << "the marker's positive axes and the points";
  delete camera;
}

// The two suite names are aliases of one fixture, so each can have its own backend: the null
// device records a call log, while the OpenGL one gives real pixels.
INSTANTIATE_TEST_SUITE_P(Null, ModelDebugCalls, ::testing::Values(GpuBackend::Null));
INSTANTIATE_TEST_SUITE_P(Gl, ModelDebugPicture, ::testing::Values(GpuBackend::Gl));

}  // namespace
}  // namespace XK::Test
