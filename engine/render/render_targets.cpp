/*
 * Tracks the bound colour and depth surfaces so that binds which change nothing are skipped, and
 * remembers the back-buffer pair to return to. Requests by surface or image end in one setter per
 * kind, which unbinds textures, tells the device and records the result. The saved pair is read
 * from the device on first need and has to be forgotten before a reset. Depth and dummy surfaces
 * are pooled by size, and the screen helper targets stay until they are released.
 */
#include "engine/render/render_targets.h"

#include <algorithm>
#include <vector>

#include "engine/foundation/system/render_lock.h"
#include "engine/images/image.h"
#include "engine/render/device_helpers.h"
#include "engine/render/display.h"
#include "engine/render/dynamic_vb.h"
#include "engine/render/glow_setup.h"
#include "engine/render/render_device.h"
#include "engine/render/shader_state.h"
#include "engine/render/state_cache.h"

namespace XK {
namespace {

struct DepthEntry {
  GpuSurface surface;
  Multisample multisample;
  uint32_t width, height;
};

struct Dummy {
  GpuSurface surface;
  uint32_t width, height;
};

// These mirror what the device has bound. They stay true only if binds go through the setters
// below.
GpuSurface g_colour, g_depth;
GpuSurface g_savedColour, g_savedDepth;
std::vector<DepthEntry> g_depthCache;
std::vector<Dummy> g_dummies;
ScreenTargets g_screen{};

void UnbindTextures() {
  for (uint32_t stage = 0; stage < kStageCount; ++stage) {
    // The stage bases are blanked while the empty texture is set and put back afterwards, so
    // unbinding doesn't alter them.
    const StageBases saved = xk_StageBases();
    xk_StageBases() = {};
    xk_SetDeviceTextureCached(stage, {});
    xk_StageBases() = saved;
  }
}

void SetScreenConstant(GpuSurface surface) {
  IGpuDevice* device = xk_Render_Device();
  uint32_t width = 0, height = 0;
  GpuFormat format;
  if (!device || !surface.id || device->GetSurfaceDesc(surface, &width, &height, &format) != kGpuOk) return;
  // Scales pixel coordinates to a range two units wide: a 640 by 480 target gives 0.003125 and
  // about 0.00417. If the surface can't be described, the previous constant stays.
  const float screen[4] = {2.0f / float(width), 2.0f / float(height), -0.5f, 1.0f};
  xk_SetGlobalVSConstant(kVsScreen, screen);
}

void EnsureSaved() {
  // An empty colour id means nothing is saved. Without a device it stays empty, so the next call
  // tries again.
  if (!g_savedColour.id) xk_RenderTargets_TakeSaved();
}

}  // namespace

void xk_SetRenderTarget(uint32_t index, GpuSurface surface) {
  UnbindTextures();
  if (IGpuDevice* device = xk_Render_Device()) device->SetRenderTarget(index, surface);
  // Only slot 0 is mirrored; other slots reach the device without being tracked.
  if (index == 0) g_colour = surface;
  SetScreenConstant(surface);
}

void xk_SetDepthStencilTarget(GpuSurface surface) {
  UnbindTextures();
  if (IGpuDevice* device = xk_Render_Device()) device->SetDepthStencilSurface(surface);
  g_depth = surface;
}

bool xk_SetRenderTargets(GpuSurface colour, GpuSurface depth) {
  EnsureSaved();
  // An empty colour replaces both surfaces, so a depth surface passed along with it is ignored.
  if (!colour.id) {
    colour = g_savedColour;
    depth = g_savedDepth;
  }
  if (!(colour == g_colour)) xk_SetRenderTarget(0, colour);
  if (!(depth == g_depth)) xk_SetDepthStencilTarget(depth);
  // Repeated even when both binds were skipped, so the constant is right if other code has changed
  // it.
  SetScreenConstant(colour);
  return true;
}

GpuSurface xk_CurrentColourTarget() { return g_colour; }
GpuSurface xk_CurrentDepthTarget() { return g_depth; }

bool xk_SetColourTarget(::xkImage* image) {
  EnsureSaved();
  // A refused image leaves the current target bound.
  if (image && (!(image->textureFlags & XK_IMAGE_TEX_RENDER_TARGET) || !image->levelSurface.id)) return false;
  const GpuSurface surface = image ? image->levelSurface : g_savedColour;
  if (!(surface == g_colour)) xk_SetRenderTarget(0, surface);
  return true;
}

bool xk_SetDepthTarget(::xkImage* image) {
  EnsureSaved();
  if (image && (!(image->creationOptions & XK_IMAGE_OPTION_DEPTH) || !image->levelSurface.id)) return false;
  const GpuSurface surface = image ? image->levelSurface : g_savedDepth;
  if (!(surface == g_depth)) xk_SetDepthStencilTarget(surface);
  return true;
}

GpuSurface xk_GetDepthSurfaceForSize(uint32_t width, uint32_t height, Multisample ms) {
  // The first fit wins, not the closest: a request for 256 by 256 gets a cached 1280 by 720
  // surface if the multisample settings match.
  for (const DepthEntry& e : g_depthCache)
    if (e.width >= width && e.height >= height && e.multisample.type == ms.type && e.multisample.quality == ms.quality)
      return e.surface;
  IGpuDevice* device = xk_Render_Device();
  GpuSurface surface;
  if (!device ||
      device->CreateDepthStencilSurface(width, height, GpuFormat::D24S8, &surface, {ms.type, ms.quality}) != kGpuOk)
    return {};
  // Only successful creations are kept, so a refused size is tried again next time.
  g_depthCache.push_back({surface, ms, width, height});
  return surface;
}

uint32_t xk_DepthSurfaceCache_Count() { return uint32_t(g_depthCache.size()); }

void xk_DepthSurfaceCache_Release() {
  IGpuDevice* device = xk_Render_Device();
  for (const DepthEntry& e : g_depthCache) {
    // Forgetting a released surface stops a later comparison from treating it as still bound.
    if (g_depth == e.surface) g_depth = {};
    if (device) device->ReleaseSurface(e.surface);
  }
  g_depthCache.clear();
}

GpuSurface xk_GetDummyRenderTarget(uint32_t width, uint32_t height) {
  for (const Dummy& d : g_dummies)
    if (d.width >= width && d.height >= height) return d.surface;
  IGpuDevice* device = xk_Render_Device();
  const GpuFormat format = xk_SupportsNullRenderTarget() ? GpuFormat::Null : GpuFormat::A8R8G8B8;
  GpuSurface surface;
  if (!device || device->CreateRenderTarget(width, height, format, &surface) != kGpuOk) return {};
  g_dummies.push_back({surface, width, height});
  return surface;
}

RenderingState* xk_BeginBackBufferRendering() {
  EnsureSaved();
  const xkDisplay& d = xk_Display();
  const GpuPresentParameters& p = xk_Display_PresentParameters();
  // Depth comes from the size cache with the back buffer's multisample settings, not from the
  // saved depth surface.
  const GpuSurface depth = xk_GetDepthSurfaceForSize(uint32_t(d.renderWidth), uint32_t(d.renderHeight),
                                                     {p.multiSampleType, p.multiSampleQuality});
  if (!(g_savedColour == g_colour)) xk_SetRenderTarget(0, g_savedColour);
  if (!(depth == g_depth)) xk_SetDepthStencilTarget(depth);
  // The braces zero the record, so depthImage is false and ending this rendering leaves the depth
  // bias alone.
  return new RenderingState{};
}

void xk_EndTargetRendering(RenderingState* state) {
  if (!state) return;
  if (state->depthImage) xk_ResetDepthBias();
  xk_ShaderFeatureByte() &= uint8_t(~kShaderFeatureTargetRendering);
  delete state;
}

bool xk_CopyRenderTargetToTexture(GpuTexture texture) {
  IGpuDevice* device = xk_Render_Device();
  GpuSurface level;
  if (!device || device->GetSurfaceLevel(texture, GpuCubeFace::PositiveX, 0, &level) != kGpuOk) return false;
  return device->CopyRect(device->GetRenderTarget(), nullptr, level, nullptr, true) == kGpuOk;
}

bool xk_CopyRenderTargetToSurface(GpuSurface surface) {
  IGpuDevice* device = xk_Render_Device();
  return device && surface.id && device->CopyRect(device->GetRenderTarget(), nullptr, surface, nullptr, true) == kGpuOk;
}

bool xk_CopyRenderTargetToTexture(::xkImage* image) {
  IGpuDevice* device = xk_Render_Device();
  if (!device || !image || !image->texture.id) return false;
  // The level surface is fetched once and stored in the image, so later copies and binds of the
  // image reuse it.
  if (!image->levelSurface.id &&
      device->GetSurfaceLevel(image->texture, GpuCubeFace::PositiveX, 0, &image->levelSurface) != kGpuOk)
    return false;
  return device->CopyRect(device->GetRenderTarget(), nullptr, image->levelSurface, nullptr, true) == kGpuOk;
}

void xk_RenderTargets_TakeSaved() {
  if (IGpuDevice* device = xk_Render_Device()) {
    g_savedColour = device->GetBackBuffer();
    g_savedDepth = device->GetAutoDepthStencil();
    // The current pair is read separately because another target may be bound when the back buffer
    // is saved.
    g_colour = device->GetRenderTarget();
    g_depth = device->GetDepthStencilSurface();
  }
}

void xk_RenderTargets_ReleaseSaved() {
  // The pair is only forgotten, not released, whereas the dummies were created here and are given
  // back to the device. The depth cache has its own release.
  g_savedColour = g_savedDepth = {};
  g_colour = g_depth = {};
  IGpuDevice* device = xk_Render_Device();
  for (const Dummy& d : g_dummies)
    if (device) device->ReleaseSurface(d.surface);
  g_dummies.clear();
}

const ScreenTargets& xk_ScreenTargets() { return g_screen; }
bool xk_ScreenTargets_Requested() { return xk_Glow_State() & kGlowAllowed; }
bool xk_ScreenTargets_Exist() { return g_screen.half.id != 0; }

void xk_Display_CreateScreenTargets() {
  IGpuDevice* device = xk_Render_Device();
  // Any existing helper texture stops creation, so a change of size needs
  // xk_Display_ReleaseVolatileResources first.
  if (!device || g_screen.half.id || g_screen.quarter[0].id || g_screen.quarter[1].id) return;
  const xkDisplay& d = xk_Display();
  const uint32_t w = uint32_t(d.renderWidth), h = uint32_t(d.renderHeight);
  // Sizes never reach zero: 640 gives 320 here and 160 for the quarter, while a width of 1 gives 1
  // for both.
  g_screen.halfWidth = w <= 3 ? 1 : w / 2;
  g_screen.halfHeight = h <= 3 ? 1 : h / 2;
  g_screen.quarterWidth = std::max(1u, w / 4);
  g_screen.quarterHeight = std::max(1u, h / 4);
  auto create = [device](uint32_t width, uint32_t height, GpuTexture* texture, GpuSurface* level) {
    // A refused texture gets no level surface, and the remaining ones are still attempted.
    if (device->CreateTexture(width, height, 1, kGpuUsageRenderTarget, GpuFormat::A8R8G8B8, texture) == kGpuOk)
      device->GetSurfaceLevel(*texture, GpuCubeFace::PositiveX, 0, level);
  };
  create(g_screen.halfWidth, g_screen.halfHeight, &g_screen.half, &g_screen.halfLevel);
  for (int i = 0; i < 2; ++i)
    create(g_screen.quarterWidth, g_screen.quarterHeight, &g_screen.quarter[i], &g_screen.quarterLevel[i]);
  g_screen.quad = xk_VertexBuffer_Create(4, 0x2001);
  if (auto* v = static_cast<float*>(xk_VertexBuffer_Lock(g_screen.quad))) {
    // Corners on pixel edges: pixel centres are on whole coordinates.
    const float fw = float(w) - 0.5f, fh = float(h) - 0.5f;
    // Each corner is x, y, z, u, v, in triangle-strip order. At 640 by 480 the last one is (639.5,
    // 479.5) with texture coordinates (1, 1).
    const float corners[4][5] = {{-0.5f, -0.5f, 0, 0, 0}, {fw, -0.5f, 0, 1, 0}, {-0.5f, fh, 0, 0, 1}, {fw, fh, 0, 1, 1}};
    for (int i = 0; i < 4; ++i)
      for (int k = 0; k < 5; ++k) v[i * 5 + k] = corners[i][k];
    xk_VertexBuffer_Unlock(g_screen.quad);
  }
}

void xk_Display_ReleaseVolatileResources() {
  IGpuDevice* device = xk_Render_Device();
  if (device) {
    RenderLockScope lock;
    for (const GpuTexture& t : {g_screen.half, g_screen.quarter[0], g_screen.quarter[1]})
      if (t.id) device->ReleaseTexture(t);
  }
  xk_RenderLock_ReleaseResource(g_screen.quad);
  // Clearing the whole record makes xk_ScreenTargets_Exist false and lets the targets be created
  // again at a new size.
  g_screen = ScreenTargets{};
}

}  // namespace XK
