#include "platform/gpu/null/null_device.h"

#include <cstdio>

#include "platform/gpu/device_common_local.h"
#include "platform/gpu/system_common_local.h"

namespace XK {
namespace {

class NullDevice final : public GpuDeviceCommon {
 public:
  int Create(const GpuPresentParameters& params) { return CreateBackBuffer(params); }
  void EnterThread() override {}
  void LeaveThread() override {}
  int Reset(const GpuPresentParameters& params) override {
    Log("Reset %ux%u", params.backBufferWidth, params.backBufferHeight);
    return CreateBackBuffer(params);
  }
  int Present() override { Log("Present"); return kGpuOk; }
  const std::vector<std::string>& Calls() const { return m_calls; }

 private:
  template <class... A>
  void Log(const char* format, A... args) {
    char line[128];
    std::snprintf(line, sizeof line, format, args...);
    m_calls.emplace_back(line);
  }
  int OnCreateTexture(uint32_t, const Texture&) override { return kGpuOk; }
  void OnReleaseTexture(uint32_t) override {}
  int OnUploadLevel(uint32_t id, const Texture&, uint32_t face, uint32_t level) override {
    Log("Upload %u %u %u", id, face, level);
    return kGpuOk;
  }
  int OnDownloadLevel(uint32_t, Texture&, uint32_t, uint32_t) override { return kGpuOk; }
  int OnCreateBuffer(uint32_t, const Buffer&) override { return kGpuOk; }
  int OnUploadBuffer(uint32_t, const Buffer&, uint32_t, uint32_t) override { return kGpuOk; }
  void OnReleaseBuffer(uint32_t) override {}
  int OnCreateProgram(uint32_t, const Program& p, std::string* errors) override {
    if (!p.code.empty()) return kGpuOk;
    *errors = "empty program";
    return kGpuErrorCompile;
  }
  void OnReleaseProgram(uint32_t) override {}
  int OnClear(uint32_t flags, uint32_t argb, float z, uint32_t stencil) override {
    Log("Clear %x %08x %g %u", flags, argb, double(z), stencil);
    if (!(flags & kGpuClearTarget)) return kGpuOk;
    const Surface& s = m_surfaces.at(m_renderTarget.id);
    const Texture& t = m_textures.at(s.texture);
    Level& level = LevelOf(s);
    const uint32_t bpp = xk_Gpu_FormatInfo(t.format).bytesPerPixel;
    if (!bpp) return kGpuOk;
    // The colour in the target's own format, then repeated over the viewport.
    std::vector<uint8_t> pixel(bpp);
    uint32_t colour = argb;
    const GpuPixels from{GpuFormat::A8R8G8B8, 1, 1, 4, &colour};
    const GpuPixels to{t.format, 1, 1, int32_t(bpp), pixel.data()};
    if (xk_Gpu_ConvertPixels(from, to, false)) return kGpuOk;
    const uint32_t pitch = xk_Gpu_RowPitch(t.format, level.width);
    for (uint32_t y = m_viewport.y; y < std::min(level.height, m_viewport.y + m_viewport.height); ++y)
      for (uint32_t x = m_viewport.x; x < std::min(level.width, m_viewport.x + m_viewport.width); ++x)
        std::copy(pixel.begin(), pixel.end(), level.bytes.begin() + size_t(y) * pitch + size_t(x) * bpp);
    return kGpuOk;
  }
  int OnDraw(GpuPrimitive type, uint32_t vertices, bool indexed, int32_t baseVertex, uint32_t start) override {
    Log("Draw%s %u %u %d %u", indexed ? "Indexed" : "", uint32_t(type), vertices, baseVertex, start);
    return kGpuOk;
  }

  std::vector<std::string> m_calls;
};

class NullSystem final : public GpuSystemCommon {
 public:
  std::unique_ptr<IGpuDevice> CreateDevice(const GpuPresentParameters& params, int* result) override {
    auto device = std::make_unique<NullDevice>();
    *result = device->Create(params);
    if (*result) return nullptr;
    return device;
  }
};

}  // namespace

std::unique_ptr<IGpuSystem> xk_Gpu_CreateNullSystem() { return std::make_unique<NullSystem>(); }

const std::vector<std::string>* xk_Gpu_NullCallLog(const IGpuDevice* device) {
  const auto* null = dynamic_cast<const NullDevice*>(device);
  return null ? &null->Calls() : nullptr;
}

}  // namespace XK
