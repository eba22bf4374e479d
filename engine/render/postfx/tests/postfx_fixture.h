#pragma once
// Shared by the post-processing tests: the display started on the null device with the
// program's post-processing manager made.
#include <gtest/gtest.h>

#include <memory>

#include "engine/render/postfx/post_process.h"
#include "engine/render/tests/render_tests_fixture.h"

namespace XK::Test {

class PostFX : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    ASSERT_EQ(Start(), 0);
    manager_ = std::make_unique<PostProcessManager>();
    xk_PostFX_Create(manager_.get());
  }
  void TearDown() override {
    manager_.reset();
    RenderTest::TearDown();
  }
  std::unique_ptr<PostProcessManager> manager_;
};

}  // namespace XK::Test
