// Laying out and drawing 10,000 glyphs of text with mixed markup per frame (the wide-text path:
// layout, glyph quads into dynamic buffers, draw commands, the draw list's execution), against
// the floor of submitting the same glyph rectangles, already made, as plain quads through the
// same buffers and commands. The display runs on the headless OpenGL device when there is one.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/foundation/system/render_lock.h"
#include "engine/render/display.h"
#include "engine/render/draw2d/draw_list.h"
#include "engine/render/dynamic_vb.h"
#include "engine/render/render_device.h"
#include "engine/render/text/text8_local.h"
#include "engine/render/text/text_draw.h"
#include "platform/gpu/null/null_device.h"

namespace XK {
namespace {

constexpr int kGlyphs = 10000;

// One line: 40 glyphs in four colour commands, a font push and pop, and spaces.
const char* kLine = "Attack @(PUSH_COL[255,0,0])Kamchatka@(POP_COL) with @(PUSH_COL[0,200,0])12@(POP_COL) armies "
                    "@(PUSH_FONT[NONE])now@(POP_FONT)\n";

struct Display {
  Display() {
    int result = 0;
    auto system = xk_Gpu_CreateSystem(GpuBackend::Gl, GpuPresentation::Headless, &result);
    if (!system) system = xk_Gpu_CreateNullSystem();
    xk_Render_SetSystem(std::move(system));
    xk_Display_Initialise(0, 1280, 720, 1280, 720, 0.0f, XK_DISPLAY_NO_WINDOW, 0, nullptr);
    xk_Font_InitialiseSystem();
  }
  ~Display() {
    xk_DrawList_FreePool();
    xk_Display_Release();
    xk_Render_ReleaseSystem();
  }
};

constexpr int kGlyphsPerLine = 30;  // spaces and commands draw none
// A layout holds 64 lines and 256 runs at most; a line here makes 7 runs.
const size_t kBlock = 32 * std::string(kLine).size();

xkText* MakeText(int* glyphs) {
  std::string text;
  for (*glyphs = 0; *glyphs < kGlyphs; *glyphs += kGlyphsPerLine) text += kLine;
  return xk_Text_NewFromAscii(text.c_str());
}

void EndFrame() {
  RenderLockScope lock;
  xk_DrawList_Execute();
  xk_DynamicVB_AgeAll();
}

// Pooled buffers come back from frame n + 3 on: the first frames make them, so they run untimed.
template <class Frame>
void WarmUp(const Frame& frame) {
  for (int i = 0; i < 4; ++i) {
    frame();
    EndFrame();
  }
}

void BM_LayOutAndDrawMarkup(benchmark::State& state) {
  Display display;
  int glyphs = 0;
  xkText* text = MakeText(&glyphs);
  const float m[6] = {1, 0, 0, 1, 8, 8};
  xk_Text_SetAbsolutePositioning(true);
  const auto frame = [&] {
    for (size_t at = 0; at < text->size(); at += kBlock) {
      const xkText block = text->substr(at, kBlock);
      xk_Text_DrawFormatted(m, 0, nullptr, &block, -1, 0, nullptr, 0);
    }
  };
  WarmUp(frame);
  for (auto _ : state) {
    frame();
    EndFrame();
  }
  state.counters["glyphs"] = glyphs;
  xk_Text_Delete(text);
}
BENCHMARK(BM_LayOutAndDrawMarkup)->Unit(benchmark::kMicrosecond);

void BM_PlainQuadFloor(benchmark::State& state) {
  Display display;
  int glyphs = 0;
  xkText* text = MakeText(&glyphs);
  // The same glyph rectangles, made once: one vertex list per run.
  std::vector<std::vector<DrawVertex>> runs;
  const float m[6] = {1, 0, 0, 1, 8, 8};
  {
    const std::u16string wide(text->begin(), text->end());
    for (size_t at = 0; at < wide.size(); at += kBlock) {
      const std::u16string block = wide.substr(at, kBlock);
      TextLayout layout;
      xk_Text_InitLayout(&layout, block.data(), int32_t(block.size()), nullptr, 0, 0);
      xk_Text_LayoutLines(&layout);
      xk_Text_TerminateLayout(&layout);
      for (int32_t r = 0; r < layout.runCount; ++r) {
        runs.emplace_back(size_t(layout.runs[r].vertexCount));
        xk_Text_Layout(layout, layout.runs[r], m, nullptr, 0, runs.back().data());
      }
    }
  }
  xkImage* page = xk_Font_GetDefault()->image;
  const auto frame = [&] {
    for (const auto& run : runs) xk_Font_QueueVertices(run, page, 0);
  };
  WarmUp(frame);
  for (auto _ : state) {
    frame();
    EndFrame();
  }
  size_t vertices = 0;
  for (const auto& run : runs) vertices += run.size();
  state.counters["glyphs"] = double(vertices / 6);
  xk_Text_Delete(text);
}
BENCHMARK(BM_PlainQuadFloor)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace XK
