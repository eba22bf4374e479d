// Applying passes on the null device: the device calls a pass makes, once each.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/images/image.h"
#include "engine/materials/pass_apply.h"
#include "engine/materials/pass_build.h"
#include "engine/materials/pass_program.h"
#include "engine/render/shader_state.h"
#include "engine/render/state_cache.h"
#include "engine/render/tests/render_tests_fixture.h"

namespace XK::Test {
namespace {

// Starts the null device for each test and records the calls made on it. A test takes a mark,
// applies a pass and then inspects the calls recorded after that mark.
class PassApply : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    ASSERT_EQ(Start(), 0);
  }
  // Materials go first because their layers and passes hold image references. The images follow,
  // and the base class tears down last.
  void TearDown() override {
    while (Material* m = xk_Materials_First()) delete m;
    while (xkImage* image = xk_Images_First()) {
      // The texture ids are made up and the device never created them, so the handle is cleared
      // before the image is destroyed.
      image->texture = {};
      xk_Image_Destroy(image);
    }
    RenderTest::TearDown();
  }
  Material* Layered(int count) {
    auto* material = new Material("applied");
    // This leaves `count` layers, which the loop below then indexes.
    material->RemoveLayersFrom(count);
    for (int i = 0; i < count; ++i) {
      xkImage* image = xk_Image_NewRecord(("tex" + std::to_string(i)).c_str());
      // Marking the image as loaded keeps the pass build from treating it as still loading and
      // queueing the material for another build.
      image->stateFlags |= XK_IMAGE_STATE_LOADED;
      image->texture = GpuTexture{uint32_t(100 + i)}; // stands for a device texture: only its id is bound
      xk_MaterialLayer_SetImage(image, &material->layers[size_t(i)]);
      // The new record comes with one reference and the layer takes its own. Releasing the first
      // leaves the material's side as the owner.
      xk_Image_Release(image);
    }
    return material;
  }
  std::vector<std::string> CallsSince(size_t mark) const {
    return {Calls().begin() + long(mark), Calls().end()};
  }
};

TEST_F(PassApply, APassSetsEachStateOnceAndASecondApplyCostsNothing) {
  Material* material = Layered(3);
  // Mode 6 merges layer 1 into the pass of layer 0, so three layers give two passes: layers 0 and
  // 1, then layer 2.
  material->layers[1].blendMode = 6;
  ASSERT_EQ(xk_Material_BuildPasses(material), 0);
  ASSERT_EQ(material->passCount, 2);
  size_t mark = CallMark();
  ASSERT_TRUE(xk_Material_ApplyPass(material, 0, 0x4, false, nullptr));
  const std::vector<std::string> first = CallsSince(mark);
  const std::set<std::string> distinct(first.begin(), first.end());
  // The set drops repeated calls. Equal sizes therefore mean that no identical call was made
  // twice.
  EXPECT_EQ(distinct.size(), first.size()) << "no state set twice";
  const auto textureId = [&](int layer) { return std::to_string(material->layers[size_t(layer)].image->texture.id); };
  EXPECT_TRUE(distinct.count("SetTexture 0 " + textureId(0)));
  EXPECT_TRUE(distinct.count("SetTexture 1 " + textureId(1)));
  // Stage numbers follow layer numbers, so stage 2 belongs to the second pass and must not be
  // touched here.
  EXPECT_EQ(CountSince(mark, "SetTexture 2"), 0);
  EXPECT_TRUE(distinct.count("SetRenderState 27 0")) << "opaque first layer: no blending";
  EXPECT_TRUE(distinct.count("SetRenderState 14 1")) << "and depth writes";
  EXPECT_TRUE(distinct.count("SetRenderState 23 4")) << "less-or-equal";
  EXPECT_GT(CountSince(mark, "SetSamplerState 0 "), 0);
  EXPECT_GT(CountSince(mark, "SetSamplerState 1 "), 0);

  mark = CallMark();
  ASSERT_TRUE(xk_Material_ApplyPass(material, 0, 0x4, false, nullptr));
  // The state cache filters out values that are already set, so the call count must not move. The
  // streamed text is evaluated only on failure, when there is at least one call for `front()` to
  // return.
  EXPECT_EQ(CallMark(), mark) << CallsSince(mark).front();

  mark = CallMark();
  ASSERT_TRUE(xk_Material_ApplyPass(material, 1, 0x4, false, nullptr));
  // Going from pass 0 to pass 1 unbinds stage 0 and binds layer 2's texture at stage 2.
  EXPECT_EQ(CountSince(mark, "SetTexture 0 0"), 1) << "the second pass samples only its own layer's stage";
  EXPECT_EQ(CountSince(mark, "SetTexture 2 " + textureId(2)), 1);
}

TEST_F(PassApply, AnAlphaTestedLayerSetsItsReferenceFromItsOpacity) {
  Material* material = Layered(1);
  // Type 9 makes the first layer alpha-tested, so its opacity becomes the test's reference value
  // instead of a blend.
  material->layers[0].type = 9;
  material->layers[0].opacity = 0.5f;
  ASSERT_EQ(xk_Material_BuildPasses(material), 0);
  const size_t mark = CallMark();
  ASSERT_TRUE(xk_Material_ApplyPass(material, 0, 0x4, false, nullptr));
  EXPECT_EQ(CountSince(mark, "SetRenderState 15 1"), 1) << "alpha test on";
  EXPECT_EQ(CountSince(mark, "SetRenderState 25 7"), 1) << "greater-or-equal";
  // 0.5 * 255 is 127.5, and the fraction is dropped to give 127.
  EXPECT_EQ(CountSince(mark, "SetRenderState 24 127"), 1);
}

TEST_F(PassApply, PassesThatCannotDrawAreRefused) {
  Material* material = Layered(3);
  // The build stops at the layer without an image, leaving pass 0 usable, pass 1 empty and no pass
  // 2. Each of the three calls below meets one of these cases.
  xk_MaterialLayer_SetImage(nullptr, &material->layers[1]);
  ASSERT_EQ(xk_Material_BuildPasses(material), 0);
  EXPECT_TRUE(xk_Material_ApplyPass(material, 0, 0x4, false, nullptr));
  EXPECT_FALSE(xk_Material_ApplyPass(material, 1, 0x4, false, nullptr)) << "its layer has no image";
  EXPECT_FALSE(xk_Material_ApplyPass(material, 2, 0x4, false, nullptr)) << "no such pass";
  EXPECT_FALSE(xk_Material_ApplyShadowPass(material, 0x4)) << "layered materials have no shadow pass";
  MaterialShaderHooks refusing{};
  // A hook that returns false reports that it found no program, which must stop even pass 0,
  // accepted a few lines earlier.
  refusing.selectPassProgram = [](Material*, int, const LightSet*, uint32_t) { return false; };
  xk_Material_SetShaderHooks(refusing);
  EXPECT_FALSE(xk_Material_ApplyPass(material, 0, 0x4, false, nullptr)) << "no program";
  // The hooks are shared by all materials, so they are reset before another test can run into the
  // refusing one.
  xk_Material_SetShaderHooks({});
}

TEST_F(PassApply, AnXmlMaterialsShadowPassBindsItsTextures) {
  Material* material = Layered(1);
  xkImage* image = material->layers[0].image;
  // `RemoveLayersFrom(0)` drops the layer's reference. This extra one keeps the image alive until
  // the shadow pass holds its own.
  xk_Image_AddRef(image);
  material->RemoveLayersFrom(0);
  material->shadowPass = new Material2RenderingPass;
  xk_RenderingPass_SetTexture(material->shadowPass, 0, image);
  xk_Image_Release(image);
  material->shadowPass->stateKey = 0x25;
  const size_t mark = CallMark();
  ASSERT_TRUE(xk_Material_ApplyShadowPass(material, 0x70));
  EXPECT_EQ(CountSince(mark, "SetTexture 0 " + std::to_string(image->texture.id)), 1);
  // The key 0x25 without bit 0x20 is 0x5.
  EXPECT_EQ(xk_ShaderStateWord(), 0x5) << "the skinning bit is cleared";
}

TEST_F(PassApply, ARenderModeChangeRebuildsEveryMaterialOnce) {
  Material* material = Layered(1);
  // Giving a material its layers does not build passes. They appear only through a build, here the
  // one the reset triggers.
  ASSERT_EQ(material->passCount, 0);
  // `xk_RenderMode()` returns a reference, so the mode is changed by assignment. The reset
  // rebuilds the material and puts the mode back to 1.
  xk_RenderMode() = 2;
  xk_Material_ResetPassStates();
  EXPECT_EQ(material->passCount, 1);
  EXPECT_EQ(xk_RenderMode(), 1);
}

} // namespace
} // namespace XK::Test
