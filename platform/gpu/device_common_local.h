// What every backend's device shares: handles, the CPU copy of every texture level and buffer,
// locks, the state the engine has set, and the CPU copies and mip filtering. A backend adds its
// device objects through the hooks at the end.
#pragma once

#include <array>
#include <unordered_map>
#include <vector>

#include "platform/gpu/format.h"
#include "platform/gpu/gpu.h"
#include "platform/gpu/shader/hlsl_translate.h"

namespace XK {

class GpuDeviceCommon : public IGpuDevice {
 public:
  int Clear(uint32_t flags, uint32_t argb, float z, uint32_t stencil) override;
  int SetViewport(const GpuViewport& viewport) override;
  GpuViewport GetViewport() const override { return m_viewport; }
  int SetScissorRect(const GpuRect& rect) override;

  int CreateVertexBuffer(uint32_t bytes, uint32_t usage, GpuBuffer* out) override;
  int CreateIndexBuffer(uint32_t bytes, uint32_t usage, GpuFormat format, GpuBuffer* out) override;
  int LockBuffer(GpuBuffer buffer, uint32_t offset, uint32_t size, uint32_t flags, void** data) override;
  int UnlockBuffer(GpuBuffer buffer) override;
  int ReleaseBuffer(GpuBuffer buffer) override;
  int SetStreamSource(uint32_t stream, GpuBuffer buffer, uint32_t offset, uint32_t stride) override;
  int SetStreamFrequency(uint32_t stream, uint32_t instances) override;
  int SetIndices(GpuBuffer buffer) override;
  int CreateVertexDeclaration(const GpuVertexElement* elements, GpuDeclaration* out) override;
  int SetVertexDeclaration(GpuDeclaration declaration) override;

  int CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, GpuFormat format,
                    GpuTexture* out) override;
  int CreateCubeTexture(uint32_t size, uint32_t levels, uint32_t usage, GpuFormat format, GpuTexture* out) override;
  int ReleaseTexture(GpuTexture texture) override;
  uint32_t GetLevelCount(GpuTexture texture) const override;
  int GetSurfaceLevel(GpuTexture texture, GpuCubeFace face, uint32_t level, GpuSurface* out) override;
  int LockRect(GpuSurface surface, const GpuRect* rect, uint32_t flags, GpuLockedRect* out) override;
  int UnlockRect(GpuSurface surface) override;
  int SetTexture(uint32_t stage, GpuTexture texture) override;

  int CreateRenderTarget(uint32_t width, uint32_t height, GpuFormat format, GpuSurface* out,
                         GpuMultisample multisample = {}) override;
  int CreateDepthStencilSurface(uint32_t width, uint32_t height, GpuFormat format, GpuSurface* out,
                                GpuMultisample multisample = {}) override;
  int CreateOffscreenPlainSurface(uint32_t width, uint32_t height, GpuFormat format, GpuSurface* out) override;
  int ReleaseSurface(GpuSurface surface) override;
  int GetSurfaceDesc(GpuSurface surface, uint32_t* width, uint32_t* height, GpuFormat* format) const override;
  GpuSurface GetBackBuffer() const override { return m_backBuffer; }
  GpuSurface GetAutoDepthStencil() const override { return m_autoDepth; }
  int SetRenderTarget(uint32_t index, GpuSurface surface) override;
  int SetDepthStencilSurface(GpuSurface surface) override;
  GpuSurface GetRenderTarget() const override { return m_renderTarget; }
  GpuSurface GetDepthStencilSurface() const override { return m_depthStencil; }
  int CopyRect(GpuSurface source, const GpuRect* sourceRect, GpuSurface destination, const GpuRect* destinationRect,
               bool linear) override;
  int GenerateMipLevels(GpuTexture texture) override;

  int SetRenderState(GpuRenderState state, uint32_t value) override;
  uint32_t GetRenderState(GpuRenderState state) const override;
  int SetSamplerState(uint32_t sampler, GpuSamplerState state, uint32_t value) override;

  int CreateVertexProgram(std::string_view code, GpuProgram* out, std::string* errors) override;
  int CreatePixelProgram(std::string_view code, GpuProgram* out, std::string* errors) override;
  int ReleaseProgram(GpuProgram program) override;
  int SetVertexProgram(GpuProgram program) override;
  int SetPixelProgram(GpuProgram program) override;
  int SetVertexConstants(uint32_t firstRegister, const float* data, uint32_t count) override;
  int SetPixelConstants(uint32_t firstRegister, const float* data, uint32_t count) override;

  int DrawPrimitive(GpuPrimitive type, uint32_t startVertex, uint32_t primitiveCount) override;
  int DrawIndexedPrimitive(GpuPrimitive type, int32_t baseVertex, uint32_t startIndex,
                           uint32_t primitiveCount) override;
  int ReadRenderTarget(std::vector<uint8_t>* argb, uint32_t* width, uint32_t* height) override;

 protected:
  struct Buffer {
    std::vector<uint8_t> bytes;
    uint32_t usage = 0;
    bool index = false;
    GpuFormat indexFormat = GpuFormat::Unknown;
    bool locked = false;
    uint32_t lockOffset = 0, lockSize = 0;
  };
  struct Level {
    uint32_t width, height;
    std::vector<uint8_t> bytes;  // rows top first, xk_Gpu_RowPitch apart
    bool deviceNewer = false;    // rendered to since the CPU copy was made
  };
  struct Texture {
    bool cube = false;
    uint32_t width, height, levelCount, usage;
    GpuFormat format;
    std::vector<Level> levels;  // face * levelCount + level
    bool hidden = false;        // made for a surface; released with it
    uint32_t samples = 0;       // a multisampled surface's sample count (0: one sample)
  };
  struct Surface {
    uint32_t texture;
    uint32_t face, level;
    bool owner;                 // the surface made the texture and releases it
    bool staging = false;       // CPU only, never on the device
    bool locked = false;
    GpuRect lockRect{};
    uint32_t lockFlags = 0;
  };
  struct Declaration {
    std::vector<GpuVertexElement> elements;
  };
  struct Program {
    GpuStage stage;
    std::string code;
  };
  struct Stream {
    GpuBuffer buffer;
    uint32_t offset = 0, stride = 0, frequency = 1;
  };

  // Sets up the back buffer and depth surface for the parameters and the default states.
  int CreateBackBuffer(const GpuPresentParameters& params);
  void ResetStates();
  Level& LevelOf(const Surface& s);
  const Texture* FindTexture(uint32_t id) const;
  const Surface* FindSurface(uint32_t id) const;
  uint32_t NextId() { return ++m_lastId; }

  // Backend hooks. Each returns 0 or a GpuResult; the common part has already checked arguments
  // and keeps its bookkeeping unchanged when a hook fails.
  virtual int OnCreateTexture(uint32_t id, const Texture& texture) = 0;
  virtual void OnReleaseTexture(uint32_t id) = 0;
  virtual int OnUploadLevel(uint32_t id, const Texture& texture, uint32_t face, uint32_t level) = 0;
  virtual int OnDownloadLevel(uint32_t id, Texture& texture, uint32_t face, uint32_t level) = 0;
  // Copies a rectangle of one surface into a rectangle of another on the device (a whole level of
  // the same size and format as it is, others drawn scaled, resolving a multisampled source); a
  // backend that cannot returns kGpuErrorUnsupported and leaves the copy to the CPU.
  virtual int OnCopyRect(uint32_t, const GpuRect&, uint32_t, const GpuRect&, bool) { return kGpuErrorUnsupported; }
  virtual int OnCreateBuffer(uint32_t id, const Buffer& buffer) = 0;
  virtual int OnUploadBuffer(uint32_t id, const Buffer& buffer, uint32_t offset, uint32_t size) = 0;
  virtual void OnReleaseBuffer(uint32_t id) = 0;
  virtual int OnCreateProgram(uint32_t id, const Program& program, std::string* errors) = 0;
  virtual void OnReleaseProgram(uint32_t id) = 0;
  virtual int OnClear(uint32_t flags, uint32_t argb, float z, uint32_t stencil) = 0;
  virtual int OnDraw(GpuPrimitive type, uint32_t vertexCount, bool indexed, int32_t baseVertex, uint32_t start) = 0;

  std::unordered_map<uint32_t, Buffer> m_buffers;
  std::unordered_map<uint32_t, Texture> m_textures;
  std::unordered_map<uint32_t, Surface> m_surfaces;
  std::unordered_map<uint32_t, Declaration> m_declarations;
  std::unordered_map<uint32_t, Program> m_programs;

  std::array<uint32_t, kGpuRenderStateCount> m_renderStates{};
  std::array<std::array<uint32_t, kGpuSamplerStateCount>, kGpuSamplerCount> m_samplerStates{};
  std::array<uint32_t, kGpuSamplerCount> m_boundTextures{};
  std::array<Stream, 3> m_streams{};
  GpuBuffer m_indices;
  GpuDeclaration m_declaration;
  GpuProgram m_vertexProgram, m_pixelProgram;
  std::array<float, 4 * kGpuVertexConstantCount> m_vertexConstants{};
  std::array<float, 4 * kGpuPixelConstantCount> m_pixelConstants{};
  GpuViewport m_viewport{};
  GpuRect m_scissor{};
  GpuSurface m_backBuffer, m_autoDepth, m_renderTarget, m_depthStencil;
  GpuPresentParameters m_params{};
  GpuDeviceStats m_stats;

 private:
  int CreateSurfaceTexture(uint32_t width, uint32_t height, uint32_t usage, GpuFormat format, bool staging,
                           uint32_t samples, GpuSurface* out);
  int MakeTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, GpuFormat format, uint32_t samples,
                  GpuTexture* out);
  int DestroyTexture(uint32_t id);
  uint32_t m_lastId = 0;
};

}  // namespace XK
