// The console's engine debug commands reach the render controls: typed lines switch
// post-processing and set the model debug aids of the active viewports' scenes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/console/console.h"
#include "engine/console/console_view.h"
#include "engine/render/draw_layer.h"
#include "engine/render/postfx/console_render_control.h"
#include "engine/render/postfx/tests/postfx_fixture.h"
#include "engine/render/viewport.h"
#include "engine/scene/lump.h"
#include "engine/scene/world.h"

namespace XK::Test {
namespace {

// Types console lines and checks their effect on the manager, the viewports, the scene nodes and
// the draw layer. The fixture starts the console on top of the post-processing fixture, installs
// the render controls and runs the debug line before each test. Tests then go through Run, which
// returns what the line printed, and compare that text or the engine state behind it.
class ConsoleRenderControl : public PostFX {
 protected:
  void SetUp() override {
    PostFX::SetUp();
    xk_Console_Initialise();
    xk_Console_SetRenderControl(xk_ConsoleRenderControl());
    Run("debug");
  }
  void TearDown() override {
    // Undone in reverse: the control goes before the console, and the viewports before the base
    // fixture.
    xk_Console_SetRenderControl(nullptr);
    xk_Console_Shutdown();
    while (Viewport* v = xk_Viewport_First()) xk_Viewport_Destroy(v);
    PostFX::TearDown();
  }
  // The console's output for one executed line.
  std::string Run(const char* line) {
    // The console text accumulates, so its length beforehand marks where this line's output
    // starts.
    const size_t before = xk_Console_GetText().size();
    xk_Console_Execute(line);
    return xk_Console_GetText().substr(before);
  }
  // A scene of a root with two children, the second with a child of its own.
  static std::unique_ptr<Lump> Scene() {
    // Four nodes in all, which is why the expected vectors below have four entries.
    auto root = std::make_unique<Lump>();
    Lump* a = new Lump;
    Lump* b = new Lump;
    Lump_AttachToParent(a, root.get());
    Lump_AttachToParent(b, root.get());
    Lump_AttachToParent(new Lump, b);
    return root;
  }
  static std::vector<uint16_t> DebugBits(Lump* root) {
    std::vector<uint16_t> bits;
    // Passing the root as the limit keeps the walk inside this tree, as SetModelDebugFlags does.
    for (Lump* lump = root; lump; lump = Lump_NextInTree(lump, root)) bits.push_back(lump->debugBits);
    return bits;
  }

  // TearDown does not destroy the world, so a later test in the same process finds it by name and
  // uses it again.
  World* world_ = xk_World_Find("ConsoleControl") ? xk_World_Find("ConsoleControl") : xk_World_Create("ConsoleControl");
};

TEST_F(ConsoleRenderControl, PPEnableSwitchesThePostProcessingManager) {
  EXPECT_EQ(Run("PP_Enable"), "Post processing system is disabled\n");
  Run("PP_Enable 1");
  EXPECT_TRUE(manager_->enabled);
  // Enabling made the resources at once, before any frame was rendered.
  EXPECT_TRUE(manager_->workTargets[0] && manager_->workTargets[1] && manager_->depthTarget && manager_->quad);
  EXPECT_EQ(Run("PP_Enable"), "Post processing system is enabled\n");
  xkVertexBuffer* quad = manager_->quad;
  Run("PP_Enable 0");
  EXPECT_FALSE(manager_->enabled);
  // The control passes false for releaseWhenOff, so the same quad must still be there.
  EXPECT_EQ(manager_->quad, quad) << "turning it off releases nothing";
  EXPECT_EQ(Run("PP_Enable 1 2"), "Incorrect parameters\n");
}

TEST_F(ConsoleRenderControl, ModelDebugMarksEveryNodeOfTheActiveViewportsScenes) {
  const std::unique_ptr<Lump> camera(Lump_CreateCamera(nullptr, 45.0f));
  // Three equal scenes: one viewport meets every condition, one is disabled and one lacks a
  // camera, so each skip is tested alone.
  const std::unique_ptr<Lump> shown = Scene(), hidden = Scene(), uncamera = Scene();
  xk_Viewport_Create(camera.get(), 0, shown.get(), 0, 0, 320, 240, 0, true, world_);
  xk_Viewport_Create(camera.get(), 1, hidden.get(), 0, 0, 320, 240, 0, false, world_);
  xk_Viewport_Create(nullptr, 2, uncamera.get(), 0, 0, 320, 240, 0, true, world_);
  Run("xk_ModelDebug boxes ticks");
  // The mask must reach the grandchild too, not just the root and its children.
  EXPECT_EQ(DebugBits(shown.get()), std::vector<uint16_t>(4, 0x806));
  EXPECT_EQ(DebugBits(hidden.get()), std::vector<uint16_t>(4, 0)) << "an inactive viewport";
  EXPECT_EQ(DebugBits(uncamera.get()), std::vector<uint16_t>(4, 0)) << "a viewport without camera";
  Run("xk_ModelDebug none");
  EXPECT_EQ(DebugBits(shown.get()), std::vector<uint16_t>(4, 0));
}

TEST_F(ConsoleRenderControl, ViewportCommandsReachTheViewports) {
  const std::unique_ptr<Lump> camera(Lump_CreateCamera(nullptr, 45.0f));
  Viewport* v = xk_Viewport_Create(camera.get(), 0, nullptr, 0, 0, 320, 240, 0, true, world_);
  Run("xk_SetYON 500");
  EXPECT_FLOAT_EQ(v->farClip, 500.0f);
  // The control reads the angle back after setting it, so the message shows the 89.999 the
  // viewport holds and not the 120 typed.
  EXPECT_EQ(Run("xk_SetFOV 0 120"), "Setting viewport 0 fov to:89.999\n");
  Run("xk_SetAmbient 0 1 2 3");
  // The three numbers fill red, green and blue, and alpha comes out as 0xFF.
  EXPECT_EQ(v->ambientColour, 0xFF010203u);
  Run("xk_FogColour 1a2b3c4d");
  // Here the eight hex digits are taken whole, so the top byte is the typed 1a.
  EXPECT_EQ(v->fogColour, 0x1A2B3C4Du);
  Run("xk_NoTriStrip on");
  EXPECT_TRUE(xk_DrawLayer_Switches().skipStrips);
  // The switch belongs to the draw layer and not to a viewport, so it is turned off again before
  // the test ends.
  Run("xk_NoTriStrip off");
  EXPECT_FALSE(xk_DrawLayer_Switches().skipStrips);
}

}  // namespace
}  // namespace XK::Test
