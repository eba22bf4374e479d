#pragma once
// Helpers shared by the collision tests.

#include <gtest/gtest.h>

#include <string>

#include "engine/foundation/core/fatal.h"
#include "engine/maths/collision/tests/form_builders.h"

namespace XK::FormTest {

// Records fatal reports instead of ending the program.
class FatalRecorder : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = xk_Fatal_GetHooks();
    FatalHooks hooks = previous_;
    hooks.showMessage = [](const char* title, const char* message) {
      title_ = title;
      message_ = message;
    };
    hooks.exitProcess = [](int) {};
    hooks.exitThread = [](int) {};
    xk_Fatal_SetHooks(hooks);
    title_.clear();
    message_.clear();
  }
  void TearDown() override { xk_Fatal_SetHooks(previous_); }

  static inline std::string title_;
  static inline std::string message_;
  FatalHooks previous_;
};

}  // namespace XK::FormTest
