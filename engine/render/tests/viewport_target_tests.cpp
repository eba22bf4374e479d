// Render-to-texture targets of viewports on the null device.
#include <gtest/gtest.h>

#include "engine/images/image.h"
#include "engine/render/tests/render_tests_fixture.h"
#include "engine/render/viewport.h"
#include "engine/render/viewport_target.h"

namespace XK::Test {
namespace {

using ViewportTargets = RenderTest;

TEST_F(ViewportTargets, ATargetIsAColourAndDepthChainTheViewportHoldsOnce) {
  ASSERT_EQ(Start(), 0);
  // Counted after the start, so that images made by it do not disturb the differences checked
  // below.
  const int live = xk_Images_LiveCount();
  Viewport* v = xk_Viewport_Create(nullptr, 0, nullptr, 0, 0, 64, 64, 0, true, nullptr);
  EXPECT_FALSE(xk_Viewport_ResizeTarget(v, 128)) << "only a viewport that renders to a target resizes it";
  EXPECT_EQ(v->targetImage, nullptr);

  // The early flags are set so that the creation has something to clear: of the three flags in the
  // check below just kViewportRenderToTexture may remain.
  v->flags |= kViewportEarlyPassA | kViewportEarlyAlsoOrdinary;
  ASSERT_TRUE(xk_Viewport_CreateTarget(v, 64, 32, XK_IMAGE_8888));
  EXPECT_EQ(v->flags & (kViewportRenderToTexture | kViewportEarlyPassA | kViewportEarlyAlsoOrdinary),
            kViewportRenderToTexture);
  EXPECT_FALSE(xk_Viewport_IsOrdinary(v));
  ASSERT_TRUE(v->targetImage && v->targetImage->nextSubImage);
  EXPECT_STREQ(v->targetImage->name, "RenderToTexture");
  EXPECT_STREQ(v->targetImage->nextSubImage->name, "RTT depth");
  // One reference, the viewport's own, so destroying the viewport frees the chain.
  EXPECT_EQ(v->targetImage->referenceCount, 1);
  EXPECT_EQ(v->targetWidth, 64);
  EXPECT_EQ(v->targetFormat, XK_IMAGE_8888);
  EXPECT_EQ(xk_Images_LiveCount(), live + 2);

  // A new rectangle makes a square target of its width; the old chain goes.
  xk_Viewport_SetRect(v, 0, 0, 128, 100, true);
  ASSERT_TRUE(v->targetImage);
  EXPECT_EQ(v->targetImage->width, 128);
  // The height follows the width of 128, not the rectangle's height of 100.
  EXPECT_EQ(v->targetImage->height, 128);
  EXPECT_EQ(v->targetWidthCopy, 128);
  // Still two more than at the start: both old images went when the new pair came.
  EXPECT_EQ(xk_Images_LiveCount(), live + 2);

  xk_Viewport_Destroy(v);
  EXPECT_EQ(xk_Images_LiveCount(), live);
}

TEST_F(ViewportTargets, AFailedTargetLeavesTheViewportAsItWas) {
  ASSERT_EQ(Start(), 0);
  const int live = xk_Images_LiveCount();
  Viewport* v = xk_Viewport_Create(nullptr, 0, nullptr, 0, 0, 64, 64, 0, true, nullptr);
  // The illegal format makes creation fail; the checks after it see that neither the flag, the
  // image nor a half-made chain is left behind.
  EXPECT_FALSE(xk_Viewport_CreateTarget(v, 64, 64, XK_IMAGE_ILLEGAL));
  EXPECT_EQ(v->flags & kViewportRenderToTexture, 0u);
  EXPECT_EQ(v->targetImage, nullptr);
  EXPECT_EQ(xk_Images_LiveCount(), live);
  xk_Viewport_Destroy(v);
}

}  // namespace
}  // namespace XK::Test
