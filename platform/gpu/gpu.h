// The GPU layer: one device interface over which the renderer draws, in the conventions the
// engine was written for (depth 0 to 1, top-left origin with rows stored top first, pixel
// centres on integer coordinates, colour vertex elements stored B, G, R, A, cull modes named by
// screen winding, c-register constants, the alpha test in every pixel program).
//
// IGpuSystem stands for the adapter: modes, capabilities, format checks; it creates the device.
// IGpuDevice is the device: resources, states, programs, draws, present.
//
// Backends: "gl" (OpenGL 4.5 core, an SDL2 window, or EGL surfaceless without a display) and
// "null" (records calls, keeps textures in memory; for tests and headless runs).
//
// Threads: the device has one context. Every call is made under the engine's render lock; the
// lock calls EnterThread() when a thread takes it first and LeaveThread() when that thread lets
// it go, which make the context current on that thread and release it again. Nothing else
// about threads is assumed. Handles are plain numbers: a released handle is never handed out
// again, and a call with an unknown handle returns kGpuErrorInvalidCall and changes nothing.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gpu/gpu_types.h"

namespace XK {

class IGpuDevice;

// What a device has sent to its driver since it was made: draws, and the bytes of constant
// registers uploaded for them (a backend that keeps constants in memory counts none).
struct GpuDeviceStats {
  uint64_t draws = 0;
  uint64_t constantBytes = 0;
};

enum class GpuBackend { Null, Gl };

// How the gl backend presents: a window for players, or no display at all.
enum class GpuPresentation { Window, Headless };

class IGpuSystem {
 public:
  virtual ~IGpuSystem() = default;

  virtual uint32_t GetAdapterCount() const = 0;
  virtual void GetAdapterIdentifier(uint32_t adapter, GpuAdapterIdentifier* out) const = 0;
  // Display modes of the adapter for a format, in the adapter's order.
  virtual std::vector<GpuDisplayMode> EnumerateModes(uint32_t adapter, GpuFormat format) const = 0;
  virtual int GetAdapterDisplayMode(uint32_t adapter, GpuDisplayMode* out) const = 0;
  virtual void GetCaps(GpuCaps* out) const = 0;
  // Supported: kGpuOk; not: kGpuErrorUnsupported. Usage is a GpuUsage mask.
  virtual int CheckDeviceFormat(GpuFormat displayFormat, uint32_t usage, GpuResourceType type,
                                GpuFormat format) const = 0;
  virtual int CheckDepthStencilMatch(GpuFormat displayFormat, GpuFormat renderTargetFormat,
                                     GpuFormat depthFormat) const = 0;
  // Quality levels for a multisample type (0: not supported; type 0 always has one level).
  virtual uint32_t CheckDeviceMultiSampleType(GpuFormat format, bool windowed, uint32_t type) const = 0;

  // Replaces the format answers, so tests can run the engine's fallback chains. Each entry gives a
  // format and the usages it supports; formats not listed are unsupported.
  struct FormatSupport {
    GpuFormat format;
    uint32_t usages;  // GpuUsage bits; 0 alone means "as a plain texture"
  };
  virtual void OverrideFormats(const std::vector<FormatSupport>& table) = 0;
  virtual void OverrideCaps(const GpuCaps& caps) = 0;

  // Creates the device with a back buffer as the parameters say. On failure returns null and
  // sets *result. Only one device exists at a time.
  virtual std::unique_ptr<IGpuDevice> CreateDevice(const GpuPresentParameters& params, int* result) = 0;
};

// Creates the system of a backend. Returns null with *result set when the backend cannot run
// (kGpuErrorNoDevice: no display for a window, no EGL device for headless).
std::unique_ptr<IGpuSystem> xk_Gpu_CreateSystem(GpuBackend backend, GpuPresentation presentation, int* result);

class IGpuDevice {
 public:
  virtual ~IGpuDevice() = default;

  // Render-lock hooks: make the context current on this thread / release it.
  virtual void EnterThread() = 0;
  virtual void LeaveThread() = 0;

  // Resizes the back buffer and depth surface; every state returns to its default. Textures,
  // buffers and programs survive (the device is never lost).
  virtual int Reset(const GpuPresentParameters& params) = 0;
  virtual int Present() = 0;
  // kGpuOk while the device works; kGpuErrorDeviceLost while it is lost, kGpuErrorDeviceNotReset
  // once a Reset can bring it back. The devices here are never lost unless a test says so.
  virtual int TestCooperativeLevel() { return kGpuOk; }
  virtual int Clear(uint32_t flags, uint32_t argb, float z, uint32_t stencil) = 0;
  virtual int SetViewport(const GpuViewport& viewport) = 0;
  virtual GpuViewport GetViewport() const = 0;
  virtual int SetScissorRect(const GpuRect& rect) = 0;

  // Buffers. Lock with kGpuLockDiscard hands out fresh memory; the contents reach the device at
  // unlock. size 0 and offset 0 lock the whole buffer.
  virtual int CreateVertexBuffer(uint32_t bytes, uint32_t usage, GpuBuffer* out) = 0;
  virtual int CreateIndexBuffer(uint32_t bytes, uint32_t usage, GpuFormat format, GpuBuffer* out) = 0;
  virtual int LockBuffer(GpuBuffer buffer, uint32_t offset, uint32_t size, uint32_t flags, void** data) = 0;
  virtual int UnlockBuffer(GpuBuffer buffer) = 0;
  virtual int ReleaseBuffer(GpuBuffer buffer) = 0;
  virtual int SetStreamSource(uint32_t stream, GpuBuffer buffer, uint32_t offset, uint32_t stride) = 0;
  virtual int SetStreamFrequency(uint32_t stream, uint32_t instances) = 0;  // 1: per vertex
  virtual int SetIndices(GpuBuffer buffer) = 0;

  // Declarations end with kGpuDeclEnd.
  virtual int CreateVertexDeclaration(const GpuVertexElement* elements, GpuDeclaration* out) = 0;
  virtual int SetVertexDeclaration(GpuDeclaration declaration) = 0;

  // Textures: levels 0 = a full chain. Cube textures have six faces of one size.
  virtual int CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, GpuFormat format,
                            GpuTexture* out) = 0;
  virtual int CreateCubeTexture(uint32_t size, uint32_t levels, uint32_t usage, GpuFormat format, GpuTexture* out) = 0;
  virtual int ReleaseTexture(GpuTexture texture) = 0;
  virtual uint32_t GetLevelCount(GpuTexture texture) const = 0;
  // A level of a texture (face ignored for 2D textures) as a surface, for copies and targets.
  virtual int GetSurfaceLevel(GpuTexture texture, GpuCubeFace face, uint32_t level, GpuSurface* out) = 0;
  virtual int LockRect(GpuSurface surface, const GpuRect* rect, uint32_t flags, GpuLockedRect* out) = 0;
  virtual int UnlockRect(GpuSurface surface) = 0;
  virtual int SetTexture(uint32_t stage, GpuTexture texture) = 0;

  // Surfaces: render targets (GpuFormat::Null makes a target without colour), depth-stencil
  // surfaces, the back buffer, and CPU-side staging surfaces. A multisampled surface is drawn
  // to and resolved by CopyRect into a plain one (reads resolve it too); it cannot be locked for
  // writing, and a colour and a depth surface drawn together must have the same multisampling.
  virtual int CreateRenderTarget(uint32_t width, uint32_t height, GpuFormat format, GpuSurface* out,
                                 GpuMultisample multisample = {}) = 0;
  virtual int CreateDepthStencilSurface(uint32_t width, uint32_t height, GpuFormat format, GpuSurface* out,
                                        GpuMultisample multisample = {}) = 0;
  virtual int CreateOffscreenPlainSurface(uint32_t width, uint32_t height, GpuFormat format, GpuSurface* out) = 0;
  virtual int ReleaseSurface(GpuSurface surface) = 0;  // a texture level's surface is released with its texture
  virtual int GetSurfaceDesc(GpuSurface surface, uint32_t* width, uint32_t* height, GpuFormat* format) const = 0;
  virtual GpuSurface GetBackBuffer() const = 0;
  virtual GpuSurface GetAutoDepthStencil() const = 0;
  virtual int SetRenderTarget(uint32_t index, GpuSurface surface) = 0;  // index 0 only
  virtual int SetDepthStencilSurface(GpuSurface surface) = 0;
  virtual GpuSurface GetRenderTarget() const = 0;
  virtual GpuSurface GetDepthStencilSurface() const = 0;
  // Copies a rectangle between surfaces, resolving a multisampled source, converting the format
  // and scaling (point or linear filter) on the device where it can, on the CPU otherwise (a
  // staging surface, a format the device cannot draw). Null rectangles mean whole surfaces.
  virtual int CopyRect(GpuSurface source, const GpuRect* sourceRect, GpuSurface destination,
                       const GpuRect* destinationRect, bool linear) = 0;
  // Fills levels 1.. of a texture from level 0 with a box filter.
  virtual int GenerateMipLevels(GpuTexture texture) = 0;

  // States, by the engine's numbers; values as the engine stores them.
  virtual int SetRenderState(GpuRenderState state, uint32_t value) = 0;
  virtual uint32_t GetRenderState(GpuRenderState state) const = 0;
  virtual int SetSamplerState(uint32_t sampler, GpuSamplerState state, uint32_t value) = 0;

  // Programs: code is the translator's output (see platform/gpu/shader/hlsl_translate.h).
  // A program that fails to build returns kGpuErrorCompile with the text in *errors.
  virtual int CreateVertexProgram(std::string_view code, GpuProgram* out, std::string* errors) = 0;
  virtual int CreatePixelProgram(std::string_view code, GpuProgram* out, std::string* errors) = 0;
  virtual int ReleaseProgram(GpuProgram program) = 0;
  virtual int SetVertexProgram(GpuProgram program) = 0;
  virtual int SetPixelProgram(GpuProgram program) = 0;
  // Constant registers: count float4 registers from firstRegister.
  virtual int SetVertexConstants(uint32_t firstRegister, const float* data, uint32_t count) = 0;
  virtual int SetPixelConstants(uint32_t firstRegister, const float* data, uint32_t count) = 0;

  virtual int DrawPrimitive(GpuPrimitive type, uint32_t startVertex, uint32_t primitiveCount) = 0;
  virtual int DrawIndexedPrimitive(GpuPrimitive type, int32_t baseVertex, uint32_t startIndex,
                                   uint32_t primitiveCount) = 0;

  // Reads the current render target back as A8R8G8B8, rows top first, 4 bytes per pixel.
  virtual int ReadRenderTarget(std::vector<uint8_t>* argb, uint32_t* width, uint32_t* height) = 0;

  virtual GpuDeviceStats GetStats() const { return {}; }
};

// Vertices a primitive count covers: lists and strips as the device draws them.
uint32_t xk_Gpu_VertexCount(GpuPrimitive type, uint32_t primitiveCount);

// Writes 4-byte-per-pixel A8R8G8B8 rows (top first) as a PNG file. 0, or kGpuErrorIo.
int xk_Gpu_WritePng(const std::string& path, const uint8_t* argb, uint32_t width, uint32_t height);

}  // namespace XK
