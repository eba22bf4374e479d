// The emitters' gather: frustum flags on the lump, one depth-bucket entry per visible emitter at
// its depth less its sort bias, and a lump's capture callback taking the emitter instead.

#include <gtest/gtest.h>

#include <memory>

#include "engine/maths/matrix.h"
#include "engine/render/scene_capture.h"
#include "engine/render/scene_view.h"
#include "engine/render/viewport.h"
#include "engine/scene/camera.h"
#include "engine/scene/light.h"
#include "engine/scene/particles/doitall_emitter.h"
#include "engine/scene/particles/proc_particles.h"
#include "engine/scene/particles/tests/particle_fixtures.h"

namespace XK::Test {
namespace {

TEST(EmitterGather, VisibleEmittersTakeADepthBucketEntryUnlessACallbackTakesThem) {
  xk_DepthSort_Init();
  xk_DepthSort_BeginFrame();
  std::unique_ptr<Lump> camera(Lump_CreateCamera(nullptr, 45.0f));
  Viewport* viewport = xk_Viewport_Create(camera.get(), 0, nullptr, 0, 0, 320, 240, 0, true, nullptr);
  ASSERT_TRUE(viewport);
  GatherContext context{camera.get(), viewport, nullptr, {}};

  DoItAllOnLump sprites(8, 0);
  ClassicOnLump classic;
  auto* proc = new ProcParticleEmitter;
  Lump procLump(XK_LUMP_TYPE_PROC_PARTICLE_EMITTER);
  Lump_SetObject(&procLump, proc);
  proc->Release();
  sprites.emitter->sortBias = 5.0f;
  struct Case {
    const char* name;
    Lump* lump;
  };
  const Case cases[] = {{"general", sprites.lump}, {"classic", classic.lump}, {"procedural", &procLump}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t before = xk_DepthSort_Array(1)->count;
    c.lump->world.t = {0, 0, -100};
    c.lump->flags &= ~(XK_LUMP_FLAG_INSIDE | XK_LUMP_FLAG_CROSSING);
    EXPECT_EQ(c.lump->object->Gather(&context, c.lump), 0);
    EXPECT_EQ(xk_DepthSort_Array(1)->count, before) << "behind the camera";
    c.lump->world.t = {0, 0, 200};
    EXPECT_EQ(c.lump->object->Gather(&context, c.lump), 0);
    EXPECT_NE(c.lump->flags & XK_LUMP_FLAG_INSIDE, 0u);
    EXPECT_EQ(xk_DepthSort_Array(1)->count, before + 1);
    c.lump->captureCallback = [](void*, Lump*) { return 1u; };
    EXPECT_EQ(c.lump->object->Gather(&context, c.lump), 1);
    EXPECT_EQ(xk_DepthSort_Array(1)->count, before + 1) << "the callback takes it";
    c.lump->captureCallback = nullptr;
  }
  // The general emitter's entry sits at its depth less the bias.
  const DepthBucketArray* buckets = xk_DepthSort_Array(1);
  bool found = false;
  for (const DepthBucketItem* head : buckets->heads)
    for (const DepthBucketItem* item = head; item; item = item->next)
      found |= item->data[0] == reinterpret_cast<uintptr_t>(sprites.lump) && item->depth == 195.0f;
  EXPECT_TRUE(found);
  xk_Viewport_Destroy(viewport);
  xk_DepthSort_Shutdown();
}

TEST(EmitterGather, LinkToThirdListPushesUnlessCaptured) {
  GatheredLights* lists = xk_Light_GatheredLists();
  const GatheredLights saved = *lists;
  *lists = {};
  Lump first(XK_LUMP_TYPE_NULL), second(XK_LUMP_TYPE_NULL), captured(XK_LUMP_TYPE_NULL);
  captured.captureCallback = [](void*, Lump*) { return 1u; };
  EXPECT_EQ(xk_Gather_LinkToList3(&first), 0);
  EXPECT_EQ(xk_Gather_LinkToList3(&captured), 1);
  EXPECT_EQ(xk_Gather_LinkToList3(&second), 0);
  EXPECT_EQ(lists->spot, &second);
  EXPECT_EQ(second.listLink, &first);
  EXPECT_EQ(first.listLink, nullptr);
  EXPECT_EQ(lists->point, nullptr);
  *lists = saved;
}

}  // namespace
}  // namespace XK::Test

namespace XK::Test {
namespace {

// A model particle carries its own copy of the emitter's model tree: lumps under the copy's root
// must follow the particle, not stay where they were made.
TEST(EmitterGather, ModelParticleTreesArePlacedWhole) {
  DoItAllParticleEmitter emitter(1);
  emitter.flags |= kEmitterModelParticles;
  Lump* tree = new Lump(XK_LUMP_TYPE_NULL);
  Lump* part = new Lump(XK_LUMP_TYPE_NULL);
  Lump_AttachToParent(part, tree);
  part->SetFlags(XK_LUMP_FLAG_ACTIVE);
  part->local.t = {0, 1, 0};
  emitter.particles = std::make_unique<DoItAllParticle[]>(1);
  DoItAllParticle& p = emitter.particles[0];
  p = {};
  p.size = 1.0f;
  p.position = {5, 0, 0};
  xk_M34_SetIdentity(&p.base);
  p.model = tree;  // the emitter deletes it with its particles
  emitter.liveCount = 1;
  Lump owner(XK_LUMP_TYPE_PARTICLE_EMITTER2);

  EXPECT_EQ(xk_Emitter_QueueDraw(&emitter, &owner, nullptr), 2);
  EXPECT_FLOAT_EQ(tree->world.t.x, 5.0f);
  EXPECT_FLOAT_EQ(part->world.t.x, 5.0f);
  EXPECT_FLOAT_EQ(part->world.t.y, 1.0f);
}

}  // namespace
}  // namespace XK::Test
