#pragma once
// Shared by the 2D drawing tests on the recording (null) device: the render fixture started, the
// 2D state reset and one image to draw with; the queued commands are discarded after each test.
#include <gtest/gtest.h>

#include <vector>

#include "engine/images/image.h"
#include "engine/render/draw2d/draw_list.h"
#include "engine/render/draw2d/draw_state.h"
#include "engine/render/tests/render_tests_fixture.h"

namespace XK::Test {

class Draw2DTest : public RenderTest {
 protected:
  Draw2DTest(const char* imageName, int width, int height)
      : imageName_(imageName), width_(width), height_(height) {}
  void SetUp() override {
    RenderTest::SetUp();
    ASSERT_EQ(Start(), 0);
    xk_Draw2D_ResetState();
    image = xk_Image_Create(XK_IMAGE_CREATE_MANAGED | XK_IMAGE_CREATE_SINGLE_LEVEL | XK_IMAGE_CREATE_KEEP_UNCOMPRESSED |
                                XK_IMAGE_CREATE_HIGH_COLOUR,
                            imageName_, width_, height_, XK_IMAGE_8888);
    ASSERT_TRUE(image);
  }
  void TearDown() override {
    xk_DrawList_Discard();
    xk_Image_Release(image);
    xk_DrawList_FreePool();
    RenderTest::TearDown();
  }
  // The commands queued so far, in submission order.
  std::vector<const DrawCommand*> Queued() const {
    std::vector<const DrawCommand*> out;
    for (const DrawCommand* c = xk_DrawList_Head(); c; c = c->next) out.push_back(c);
    return out;
  }
  xkImage* image = nullptr;

 private:
  const char* imageName_;
  int width_;
  int height_;
};

}  // namespace XK::Test
