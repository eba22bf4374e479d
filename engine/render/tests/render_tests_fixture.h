// Shared by the render tests: a fake adapter over the null device whose modes, identifier,
// capabilities and multisample answers a test chooses, and a fixture that starts the display on
// it without a window and releases everything afterwards.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/system/render_lock.h"
#include "engine/render/display.h"
#include "engine/render/render_device.h"
#include "platform/gpu/null/null_device.h"

namespace XK::Test {

// Format checks, depth matches and device creation go to the null system held inside; the other
// answers come from the public fields below. A test changes those through the fixture's fake
// pointer, and the next query sees the new values.
class FakeAdapter final : public IGpuSystem {
 public:
  FakeAdapter() : m_null(xk_Gpu_CreateNullSystem()) { m_null->GetCaps(&caps); }

  uint32_t GetAdapterCount() const override { return adapterCount; }
  void GetAdapterIdentifier(uint32_t, GpuAdapterIdentifier* out) const override { *out = identifier; }
  std::vector<GpuDisplayMode> EnumerateModes(uint32_t, GpuFormat format) const override {
    // A request for the format with alpha is answered with the X8R8G8B8 modes, so with the default
    // list A8R8G8B8 yields all seven. The returned modes keep their own format, not the one asked
    // for.
    const GpuFormat wanted = format == GpuFormat::A8R8G8B8 ? GpuFormat::X8R8G8B8 : format;
    std::vector<GpuDisplayMode> out;
    std::copy_if(modes.begin(), modes.end(), std::back_inserter(out), [&](const GpuDisplayMode& m) { return m.format == wanted; });
    return out;
  }
  int GetAdapterDisplayMode(uint32_t, GpuDisplayMode* out) const override {
    *out = desktop;
    return kGpuOk;
  }
  void GetCaps(GpuCaps* out) const override { *out = caps; }
  int CheckDeviceFormat(GpuFormat display, uint32_t usage, GpuResourceType type, GpuFormat format) const override {
    return m_null->CheckDeviceFormat(display, usage, type, format);
  }
  int CheckDepthStencilMatch(GpuFormat display, GpuFormat target, GpuFormat depth) const override {
    return m_null->CheckDepthStencilMatch(display, target, depth);
  }
  uint32_t CheckDeviceMultiSampleType(GpuFormat, bool, uint32_t type) const override {
    // type is an index into the list, and past its end the answer is 0. With the default {1}, type
    // 0 gives 1 and type 2 gives 0.
    return type < multisampleLevels.size() ? multisampleLevels[type] : 0;
  }
  void OverrideFormats(const std::vector<FormatSupport>& table) override { m_null->OverrideFormats(table); }
  void OverrideCaps(const GpuCaps& c) override { caps = c; }
  std::unique_ptr<IGpuDevice> CreateDevice(const GpuPresentParameters& params, int* result) override {
    return m_null->CreateDevice(params, result);
  }

  uint32_t adapterCount = 1;
  GpuAdapterIdentifier identifier{};
  std::vector<GpuDisplayMode> modes = {{640, 480, 60, GpuFormat::X8R8G8B8},   {800, 600, 60, GpuFormat::X8R8G8B8},
                                       {1024, 768, 60, GpuFormat::X8R8G8B8},  {1280, 720, 60, GpuFormat::X8R8G8B8},
                                       {1280, 720, 75, GpuFormat::X8R8G8B8},  {1280, 1024, 60, GpuFormat::X8R8G8B8},
                                       {1920, 1080, 60, GpuFormat::X8R8G8B8}};
  GpuDisplayMode desktop{1920, 1080, 60, GpuFormat::X8R8G8B8};
  GpuCaps caps{};
  std::vector<uint32_t> multisampleLevels = {1};

 private:
  std::unique_ptr<IGpuSystem> m_null;
};

// The display started on a fake adapter, windowless, at 320 x 240.
class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto adapter = std::make_unique<FakeAdapter>();
    // The raw pointer must be taken before the move, which leaves adapter null. The display is not
    // started here, so a test can alter the fake before it calls Start.
    fake = adapter.get();
    xk_Render_SetSystem(std::move(adapter));
  }
  void TearDown() override {
    // The display goes first, since its device was created by the system released after it.
    xk_Display_Release();
    xk_Render_ReleaseSystem();
  }
  int Start(uint32_t flags = 0, int32_t width = 320, int32_t height = 240) {
    return xk_Display_Initialise(0, width, height, width, height, 0.0f, flags | XK_DISPLAY_NO_WINDOW, 0, nullptr);
  }
  // Needs a started display, as the log is read from the current device.
  const std::vector<std::string>& Calls() const { return *xk_Gpu_NullCallLog(xk_Render_Device()); }
  size_t CallMark() const { return Calls().size(); }
  // Calls since a mark that start with a prefix.
  int CountSince(size_t mark, const std::string& prefix) const {
    const auto& calls = Calls();
    // mark must come from CallMark on this same log, or the iterator could point past its end.
    // rfind with position 0 matches at the start alone, so "Clear" counts "Clear 3 ff102030" as
    // well.
    return int(std::count_if(calls.begin() + long(mark), calls.end(),
                             [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
  }

  FakeAdapter* fake = nullptr;
};

}  // namespace XK::Test
