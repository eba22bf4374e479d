/*
 * Runs the GPU device interface without a driver: GpuDeviceCommon does the state and resource
 * work, and this layer adds a text log of calls and a simulated device loss. The forwarding
 * overrides write their line first and then call the base, so a call the base refuses is still in
 * the log. The On... hooks stand where a driver would be; they mostly succeed without work, but an
 * empty program is refused and a colour clear writes pixels into the target's memory. The free
 * functions at the end reach the log and the loss state through an IGpuDevice pointer.
 */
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
    // A refused reset is already logged and leaves the back buffer as it is; from the other two
    // states the reset goes ahead and ends the loss.
    if (m_lost == Lost::Waiting) return kGpuErrorDeviceLost;
    m_lost = Lost::No;
    return CreateBackBuffer(params);
  }
  int Present() override {
    Log("Present");
    // Both lost states give the same error here; only TestCooperativeLevel tells a caller that a
    // reset can now work.
    return m_lost == Lost::No ? kGpuOk : kGpuErrorDeviceLost;
  }
  int TestCooperativeLevel() override {
    // Each check while Waiting uses up one count, and the check that reaches 0 already gives the
    // new answer: after Lose(2) the first check returns kGpuErrorDeviceLost and the second
    // kGpuErrorDeviceNotReset. A count that starts at 0 fails the > 0 test, so the device stays
    // Waiting.
    if (m_lost == Lost::Waiting && m_lostChecks > 0 && --m_lostChecks == 0) m_lost = Lost::Resettable;
    return m_lost == Lost::No ? kGpuOk : m_lost == Lost::Waiting ? kGpuErrorDeviceLost : kGpuErrorDeviceNotReset;
  }
  // The state calls the engine's caches let through, one line each.
  int SetRenderState(GpuRenderState state, uint32_t value) override {
    Log("SetRenderState %u %u", uint32_t(state), value);
    return GpuDeviceCommon::SetRenderState(state, value);
  }
  int SetSamplerState(uint32_t sampler, GpuSamplerState state, uint32_t value) override {
    Log("SetSamplerState %u %u %u", sampler, uint32_t(state), value);
    return GpuDeviceCommon::SetSamplerState(sampler, state, value);
  }
  int SetTexture(uint32_t stage, GpuTexture texture) override {
    Log("SetTexture %u %u", stage, texture.id);
    return GpuDeviceCommon::SetTexture(stage, texture);
  }
  int SetVertexConstants(uint32_t first, const float* data, uint32_t count) override {
    // The first register's values too: what the vertex programs are given (none for a call
    // without data, which the device refuses).
    const bool given = data && count;
    // The test on given comes before each read, so data is not touched when it is null or count is
    // 0; a single register holds all four values.
    Log("SetVertexConstants %u %u %g %g %g %g", first, count, given ? data[0] : 0.0, given ? data[1] : 0.0,
        given ? data[2] : 0.0, given ? data[3] : 0.0);
    return GpuDeviceCommon::SetVertexConstants(first, data, count);
  }
  int SetPixelConstants(uint32_t first, const float* data, uint32_t count) override {
    Log("SetPixelConstants %u %u", first, count);
    return GpuDeviceCommon::SetPixelConstants(first, data, count);
  }
  int CreateVertexBuffer(uint32_t bytes, uint32_t usage, GpuBuffer* out) override {
    Log("CreateVertexBuffer %u %x", bytes, usage);
    return GpuDeviceCommon::CreateVertexBuffer(bytes, usage, out);
  }
  int SetVertexDeclaration(GpuDeclaration declaration) override {
    Log("SetVertexDeclaration %u", declaration.id);
    return GpuDeviceCommon::SetVertexDeclaration(declaration);
  }
  int CreateVertexDeclaration(const GpuVertexElement* elements, GpuDeclaration* out) override {
    Log("CreateVertexDeclaration");
    return GpuDeviceCommon::CreateVertexDeclaration(elements, out);
  }
  int SetViewport(const GpuViewport& v) override {
    Log("SetViewport %u %u %u %u", v.x, v.y, v.width, v.height);
    return GpuDeviceCommon::SetViewport(v);
  }
  int SetStreamSource(uint32_t stream, GpuBuffer buffer, uint32_t offset, uint32_t stride) override {
    Log("SetStreamSource %u %u %u %u", stream, buffer.id, offset, stride);
    return GpuDeviceCommon::SetStreamSource(stream, buffer, offset, stride);
  }
  int SetRenderTarget(uint32_t index, GpuSurface surface) override {
    Log("SetRenderTarget %u %u", index, surface.id);
    return GpuDeviceCommon::SetRenderTarget(index, surface);
  }
  int SetDepthStencilSurface(GpuSurface surface) override {
    Log("SetDepthStencilSurface %u", surface.id);
    return GpuDeviceCommon::SetDepthStencilSurface(surface);
  }
  int CreateDepthStencilSurface(uint32_t width, uint32_t height, GpuFormat format, GpuSurface* out,
                                GpuMultisample multisample = {}) override {
    Log("CreateDepthStencilSurface %u %u", width, height);
    return GpuDeviceCommon::CreateDepthStencilSurface(width, height, format, out, multisample);
  }
  const std::vector<std::string>& Calls() const { return m_calls; }
  void Lose(int checksUntilResettable) {
    m_lost = Lost::Waiting;
    m_lostChecks = checksUntilResettable;
  }

 private:
  // At 65536 lines the oldest 32768 go in one step, so the remaining lines are moved down once per
  // 32768 calls and not on every call.
  static constexpr size_t kMaxLoggedCalls = 65536;
  template <class... A>
  void Log(const char* format, A... args) {
    char line[128];
    // snprintf cuts a longer line to 127 characters and the terminator.
    std::snprintf(line, sizeof line, format, args...);
    // A headless run can go on for hours: keep the newest calls, not all of them.
    if (m_calls.size() >= kMaxLoggedCalls)
      m_calls.erase(m_calls.begin(), m_calls.begin() + kMaxLoggedCalls / 2);
    m_calls.emplace_back(line);
  }
  int OnCreateTexture(uint32_t, const Texture&) override { return kGpuOk; }
  void OnReleaseTexture(uint32_t) override {}
  int OnUploadLevel(uint32_t id, const Texture&, uint32_t face, uint32_t level) override {
    Log("Upload %u %u %u", id, face, level);
    return kGpuOk;
  }
  // The bytes in memory are the only copy, so there is nothing to fetch and the texture stays
  // untouched.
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
    // Depth and stencil clears end here: they are logged but change no memory.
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
    // A non-zero result means the colour has no conversion to the target's format; the pixels then
    // keep their old values.
    if (xk_Gpu_ConvertPixels(from, to, false)) return kGpuOk;
    const uint32_t pitch = xk_Gpu_RowPitch(t.format, level.width);
    // The min cuts the viewport to the level: x 10 with width 20 on a level 16 wide fills columns
    // 10 to 15.
    for (uint32_t y = m_viewport.y; y < std::min(level.height, m_viewport.y + m_viewport.height); ++y)
      for (uint32_t x = m_viewport.x; x < std::min(level.width, m_viewport.x + m_viewport.width); ++x)
        std::copy(pixel.begin(), pixel.end(), level.bytes.begin() + size_t(y) * pitch + size_t(x) * bpp);
    return kGpuOk;
  }
  int OnDraw(GpuPrimitive type, uint32_t vertices, bool indexed, int32_t baseVertex, uint32_t start) override {
    Log("Draw%s %u %u %d %u", indexed ? "Indexed" : "", uint32_t(type), vertices, baseVertex, start);
    return kGpuOk;
  }

  enum class Lost { No, Waiting, Resettable };
  std::vector<std::string> m_calls;
  Lost m_lost = Lost::No;
  int m_lostChecks = 0;
};

class NullSystem final : public GpuSystemCommon {
 public:
  std::unique_ptr<IGpuDevice> CreateDevice(const GpuPresentParameters& params, int* result) override {
    auto device = std::make_unique<NullDevice>();
    *result = device->Create(params);
    // The half-made device is destroyed on return, and *result keeps the error for the caller.
    if (*result) return nullptr;
    return device;
  }
};

}  // namespace

std::unique_ptr<IGpuSystem> xk_Gpu_CreateNullSystem() { return std::make_unique<NullSystem>(); }

// The cast gives null for another backend's device, and the call then does nothing.
void xk_Gpu_NullLoseDevice(IGpuDevice* device, int checksUntilResettable) {
  if (auto* null = dynamic_cast<NullDevice*>(device)) null->Lose(checksUntilResettable);
}

// Points at the device's live log: later calls add to it, trimming shifts its indexes, and it is
// gone once the device is destroyed.
const std::vector<std::string>* xk_Gpu_NullCallLog(const IGpuDevice* device) {
  const auto* null = dynamic_cast<const NullDevice*>(device);
  return null ? &null->Calls() : nullptr;
}

}  // namespace XK
