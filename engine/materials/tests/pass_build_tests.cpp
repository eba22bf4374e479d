// Emulated passes from layers and the finishing of XML passes.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/foundation/system/render_lock.h"
#include "engine/images/image_loader.h"
#include "engine/materials/pass_build.h"
#include "engine/materials/shaders/pass_binding.h"
#include "engine/materials/tests/material_fixture.h"
#include "engine/render/state_objects.h"

namespace XK::Test {
namespace {

using PassBuild = MaterialTest;

// Reads the operation count from bits 24 to 27 of the state header. The cast is unchecked, so the
// pass must be one that was built from layers, not an XML pass.
uint32_t OperationCount(const RenderingPass* pass) {
  return (static_cast<const EmulationMaterialRenderingPass*>(pass)->state.header >> 24) & 0xF;
}

TEST_F(PassBuild, LayersMakeOnePassEachUnlessTheyModulateIntoThePassBefore) {
  struct Case {
    std::initializer_list<uint8_t> modes;
    int passes;
  };
  // A layer with mode 6 joins the pass before it, so {0, 6, 0} gives 2 passes and {0, 6} gives 1.
  // Four separate layers give only 3, so the last one gets no pass.
  const Case cases[] = {{{0}, 1}, {{0, 6, 0}, 2}, {{0, 0, 0, 0}, 3}, {{0, 6}, 1}, {{0, 0}, 2}};
  for (const Case& c : cases) {
    Material* material = Layered(c.modes);
    ASSERT_EQ(xk_Material_BuildPasses(material), 0);
    EXPECT_EQ(material->passCount, c.passes) << c.modes.size() << " layers";
    for (int i = 0; i < c.passes; ++i) EXPECT_NE(material->passes[i], nullptr);
    delete material;
  }
}

// Layer 1 modulates, so it becomes stage 1 of pass 0, and layer 2 starts pass 1. Texture and
// sampler slots are indexed by layer number and not by position within the pass, so pass 1 uses
// slot 2 and leaves slot 0 empty.
TEST_F(PassBuild, AModulatingLayerSharesThePassAsASecondStage) {
  Material* material = Layered({0, 6, 0});
  ASSERT_EQ(xk_Material_BuildPasses(material), 0);
  const RenderingPass* first = material->passes[0];
  ASSERT_EQ(first->textures.size(), 2u);
  EXPECT_EQ(first->textures[0], material->layers[0].image);
  EXPECT_EQ(first->textures[1], material->layers[1].image);
  EXPECT_NE(first->samplerStates[0], nullptr);
  EXPECT_NE(first->samplerStates[1], nullptr);
  // Texture and alpha of layer 0, two multiplies of layer 1, the closing alpha operation.
  EXPECT_EQ(OperationCount(first), 5u);
  const RenderingPass* second = material->passes[1];
  EXPECT_EQ(second->samplerStates[0], nullptr) << "stage numbers are layer numbers in every pass";
  EXPECT_NE(second->samplerStates[2], nullptr);
  // The top four bits hold the source count. Pass 1 uses slot 2 alone, yet the count is 2 + 1 = 3,
  // because the unused slots below it are included.
  EXPECT_EQ(second->needs2 >> 28, 3u) << "the source count is the last used slot plus one";
}

// Layer 1 gets its pass before the missing image is noticed, and layer 2 is never reached, which
// gives 2 passes instead of 3. The build still returns 0, so callers cannot detect this from the
// result.
TEST_F(PassBuild, ALaterLayerWithoutImageLeavesAnEmptyPassAndEndsTheBuild) {
  Material* material = Layered({0, 0, 0});
  xk_MaterialLayer_SetImage(nullptr, &material->layers[1]);
  ASSERT_EQ(xk_Material_BuildPasses(material), 0);
  EXPECT_EQ(material->passCount, 2);
  EXPECT_TRUE(material->passes[1]->textures.empty());
}

TEST_F(PassBuild, TranslucencyAlphaTestAndDepthFollowTheFlagsAndTheFirstLayer) {
  struct Case {
    const char* what;
    uint32_t flags;
    uint8_t type;
    float opacity;
    uint8_t imageFlags;
    bool translucent;
    uint32_t writeMask;
    uint32_t alphaTest;
    uint32_t blend;
    uint32_t zWrite;
    GpuCompare zFunc;
  };
  const auto le = GpuCompare::LessEqual;
  // A translucent result goes together with three others: write mask 7 instead of 15, blending on
  // and depth writes off. One-bit alpha blends too, but it also alpha-tests and stays opaque with
  // depth writes on. An alpha-tested type stays opaque even at half opacity.
  const Case cases[] = {
      {"opaque", 0, 0, 1.0f, 0, false, 15, 0, 0, 1, le},
      {"half opacity", 0, 0, 0.5f, 0, true, 7, 0, 1, 0, le},
      {"alpha texture", 0, 0, 1.0f, XK_IMAGE_TEX_ALPHA, true, 7, 0, 1, 0, le},
      {"one-bit alpha", 0, 0, 1.0f, XK_IMAGE_TEX_ONE_BIT_ALPHA, false, 15, 1, 1, 1, le},
      {"forced", XK_MATFLAG_FORCE_TRANSLUCENT, 0, 1.0f, 0, true, 7, 0, 1, 0, le},
      {"alpha-tested type", 0, 9, 0.5f, 0, false, 15, 1, 0, 1, le},
      {"no depth test", XK_MATFLAG_NO_DEPTH_TEST, 0, 1.0f, 0, false, 15, 0, 0, 1, GpuCompare::Always},
      {"depth greater", XK_MATFLAG_DEPTH_GREATER, 0, 1.0f, 0, false, 15, 0, 0, 1, GpuCompare::Greater},
      {"no depth write", XK_MATFLAG_0400, 0, 1.0f, 0, false, 15, 0, 0, 0, le},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Material* material = Layered({0});
    material->flags |= c.flags;
    material->layers[0].type = c.type;
    material->layers[0].opacity = c.opacity;
    // The flags are assigned, not added, so the image carries only the alpha kind named in the
    // row.
    material->layers[0].image->textureFlags = c.imageFlags;
    ASSERT_EQ(xk_Material_BuildPasses(material), 0);
    EXPECT_EQ((material->flags & XK_MATFLAG_TRANSLUCENT) != 0, c.translucent);
    const RenderingPass* pass = material->passes[0];
    ASSERT_NE(pass->blendState, nullptr);
    EXPECT_EQ(pass->blendState->colourWriteMask, c.writeMask);
    EXPECT_EQ(pass->blendState->alphaTestEnable, c.alphaTest);
    // The comparison is greater-or-equal in all rows, including those where the alpha test is off.
    EXPECT_EQ(pass->blendState->alphaFunc, uint32_t(GpuCompare::GreaterEqual));
    EXPECT_EQ(pass->blendState->alphaBlendEnable, c.blend);
    ASSERT_NE(pass->depthStencilState, nullptr);
    EXPECT_EQ(pass->depthStencilState->zWrite, c.zWrite);
    EXPECT_EQ(pass->depthStencilState->zFunc, uint32_t(c.zFunc));
    delete material;
  }
}

// The first pass writes depth only where its alpha test lets a pixel through. Testing later passes
// for equal depth limits them to those pixels. With less-or-equal they would also fill the holes
// the first layer left.
TEST_F(PassBuild, AfterAnAlphaTestedFirstLayerLaterPassesTestForEqualDepth) {
  Material* material = Layered({0, 0});
  material->layers[0].type = 9;
  ASSERT_EQ(xk_Material_BuildPasses(material), 0);
  EXPECT_EQ(material->passes[0]->depthStencilState->zFunc, uint32_t(GpuCompare::LessEqual));
  EXPECT_EQ(material->passes[1]->depthStencilState->zFunc, uint32_t(GpuCompare::Equal));
}

TEST_F(PassBuild, BlendModesGiveTheirFactorsAndAlphaTestForcesOneZero) {
  struct Case {
    uint8_t mode;
    uint32_t flags;
    GpuBlend source, destination;
    GpuBlendOp op;
  };
  // The mode is given to the only layer, so there is no earlier pass to merge into and the factors
  // show up in pass 0. The last row repeats mode 1 with the alpha test flag, which replaces the
  // mode's factors with One and Zero, a plain overwrite.
  const Case cases[] = {
      {1, 0, GpuBlend::SrcAlpha, GpuBlend::One, GpuBlendOp::Add},
      {3, 0, GpuBlend::SrcAlpha, GpuBlend::One, GpuBlendOp::RevSubtract},
      {5, 0, GpuBlend::One, GpuBlend::One, GpuBlendOp::Add},
      {7, 0, GpuBlend::InvSrcAlpha, GpuBlend::SrcAlpha, GpuBlendOp::Add},
      {9, 0, GpuBlend::SrcAlpha, GpuBlend::InvSrcAlpha, GpuBlendOp::Add},
      {1, XK_MATFLAG_ALPHA_TEST, GpuBlend::One, GpuBlend::Zero, GpuBlendOp::Add},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.mode));
    Material* material = Layered({c.mode});
    material->flags |= c.flags;
    ASSERT_EQ(xk_Material_BuildPasses(material), 0);
    const xkBlendState* blend = material->passes[0]->blendState->blend;
    EXPECT_EQ(blend->srcBlend, uint32_t(c.source));
    EXPECT_EQ(blend->destBlend, uint32_t(c.destination));
    EXPECT_EQ(blend->blendOp, uint32_t(c.op));
    // Of the modes in this table, only 5 sets the extra flag.
    EXPECT_EQ((material->flags2 & XK_MATFLAG2_NEEDS_EXTRA) != 0, c.mode == 5);
    delete material;
  }
}

TEST_F(PassBuild, AnalysisDerivesCoordinateMasksVertexNeedsAndCoordinateRewrite) {
  Material* material = Layered({0, 0});
  material->layers[1].type = 5; // generated from normals
  // Set 1 is a value that type 5 has to override, so the rewrite to 4 can be seen.
  material->layers[1].coordSet = 1;
  ASSERT_EQ(xk_Material_BuildPasses(material), 0);
  // Layer 0 uses set 0, which gives bit 0. Layer 1 contributes bit 2 for its generated
  // coordinates, and bit 1 stays clear because its stored set 1 is ignored.
  EXPECT_EQ(material->coordSetMask & 7u, 1u | 4u);
  EXPECT_TRUE(material->flags & XK_MATFLAG_ENV_MAPPED);
  EXPECT_EQ(material->layers[1].coordSet, 4) << "type 5 selects generated source 4";
  // Position, one coordinate set, normals (type 5 and lit).
  EXPECT_EQ(material->vertexNeeds, 0x4u | (1u << 13) | 0x20000u | 0x280u);
}

TEST_F(PassBuild, AMaterialWithoutLayersFinishesItsXmlPasses) {
  auto* material = new Material("xml");
  // With no layers the build keeps the passes already on the material and only finishes them:
  // depth state, state key and the material's flags. The passes and their count therefore have to
  // be set by hand below.
  material->RemoveLayersFrom(0);
  auto* opaque = new Material2RenderingPass;
  auto* translucent = new Material2RenderingPass;
  translucent->needs = (1u << 2) | (1u << 3) | 1u;
  material->passes[0] = translucent;
  material->passes[1] = opaque;
  material->passCount = 2;
  ASSERT_EQ(xk_Material_BuildPasses(material), 0);
  EXPECT_FALSE(material->flags2 & XK_MATFLAG2_LAYERED);
  EXPECT_TRUE(material->flags & XK_MATFLAG_TRANSLUCENT) << "pass 0 decides";
  EXPECT_TRUE(material->flags2 & XK_MATFLAG2_FOG_PASS);
  // Depth writing is decided for each pass separately, so the opaque second pass keeps it although
  // the material as a whole counts as translucent.
  EXPECT_EQ(translucent->depthStencilState->zWrite, 0);
  EXPECT_EQ(opaque->depthStencilState->zWrite, 1);
  EXPECT_EQ(translucent->stateKey & 0x7, 0x7) << "vertex colour sets bits 0 and 2, material alpha bit 1";
  EXPECT_EQ(opaque->stateKey & 0x7, 0x2);
}

// The loader's rebuild of a queued material waits until the test has read the queued state:
// without the wait the loader rebuilds at once, finds the image still loading and queues the
// material again, while the test reads it.
std::atomic<bool> g_rebuildMayRun{false};

// Runs on the loader thread in place of the normal rebuild. It waits for the gate, builds the
// passes again and then drops the reference the queue held. Without that release the count would
// not return to 0 at the end of the test.
void GatedRebuild(Material* material) {
  while (!g_rebuildMayRun.load()) std::this_thread::yield();
  xk_Material_BuildPasses(material, XK_BUILD_OPTIONS_DEFAULT);
  material->Release();
}

TEST_F(PassBuild, AFirstImageStillLoadingQueuesTheMaterialForASecondBuild) {
  Material* material = Layered({0});
  material->layers[0].image->stateFlags &= ~XK_IMAGE_STATE_LOADED;
  // The gate is closed before the loader starts, so the queued rebuild cannot get past it before
  // the checks below are done.
  g_rebuildMayRun = false;
  xk_ImageLoader_SetMaterialRebuild(GatedRebuild);
  xk_ImageLoader_Start();
  ASSERT_EQ(xk_Material_BuildPasses(material), 0);
  EXPECT_FALSE(material->flags2 & XK_MATFLAG2_PENDING_IMAGE) << "cleared once queued";
  EXPECT_EQ(material->Count(), 1) << "the queue holds a reference";
  // The second build makes a new pass whose word is 0, so finding 0 at the end proves that the
  // pass was replaced.
  material->passes[0]->word = 0xABCD; // marks the first build's pass
  // The image must be marked as loaded before the gate opens. Otherwise the rebuild would find it
  // still loading and queue the material again.
  material->layers[0].image->stateFlags |= XK_IMAGE_STATE_LOADED;
  g_rebuildMayRun = true;
  xk_ImageLoader_Stop(); // drains the queue: the material is built again
  // Puts the normal rebuild function back, since the loader's callback outlives this test.
  xk_Materials_InstallLoaderRebuild();
  EXPECT_EQ(material->Count(), 0);
  ASSERT_NE(material->passes[0], nullptr);
  EXPECT_EQ(material->passes[0]->word, 0u);
}

// The material's programs and vertex needs as they stood when a build took the render lock.
struct SeenAtLock {
  const Material* material = nullptr;
  size_t programs = 0;
  const xkPassProgram* lastProgram = nullptr;
  uint32_t vertexNeeds = 0;
};

// Called by the lock hook, with `user` pointing at the test's record. It copies the values at that
// moment, because the build goes on to change them.
void RecordAtLock(void* user) {
  auto* seen = static_cast<SeenAtLock*>(user);
  seen->programs = seen->material->programs[0].size();
  seen->lastProgram = seen->material->lastProgram[0];
  seen->vertexNeeds = seen->material->vertexNeeds;
}

// A rebuild on the loader thread must not drop the programs a draw holding the lock is using:
// nothing of the material changes before the build takes the lock.
TEST_F(PassBuild, ABuildChangesTheMaterialOnlyOnceItHoldsTheRenderLock) {
  Material* material = Layered({0});
  // Plants a program, and a raw pointer to it, as if a draw had used it. The vector owns the
  // program, so the build has to clear both together or the pointer would dangle.
  material->programs[0].push_back(std::make_unique<xkPassProgram>());
  material->lastProgram[0] = material->programs[0].back().get();
  // A recognisable value that the build's analysis has to replace, but only after the lock is
  // taken.
  material->vertexNeeds = 0xDEAD;
  SeenAtLock seen{material};
  const RenderLockHooks hooks{RecordAtLock, nullptr, &seen};
  xk_RenderLock_SetHooks(&hooks);
  const int result = xk_Material_BuildPasses(material);
  // The hooks point at locals of this test, so they are removed before anything can return,
  // including the ASSERT on the next line.
  xk_RenderLock_SetHooks(nullptr);
  ASSERT_EQ(result, 0);
  // The record starts at 0 programs, so a 1 also proves that the build took the lock at all.
  EXPECT_EQ(seen.programs, 1u);
  EXPECT_NE(seen.lastProgram, nullptr);
  EXPECT_EQ(seen.vertexNeeds, 0xDEADu);
  EXPECT_TRUE(material->programs[0].empty()) << "the build still drops the old programs";
  EXPECT_EQ(material->lastProgram[0], nullptr);
  EXPECT_NE(material->vertexNeeds, 0xDEADu);
}

} // namespace
} // namespace XK::Test
