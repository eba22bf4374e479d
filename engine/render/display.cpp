/*
 * Turns a display request into a GPU device and keeps it presenting through mode changes and lost
 * devices. xk_Display_Initialise holds the render lock around xk_Display_Start, which has
 * xk_Display_ChooseSettings fill the shared presentation parameters, then creates the device or
 * sends the existing one through xk_Display_Reset. WaitWhileLost resets with those same parameters
 * when a present reports a lost device. Sizes and aspect ratios live in a second shared record,
 * g_display, which must be filled before a reset because the reset derives the viewport from it.
 */
#include "engine/render/display.h"

#include <chrono>
#include <cstdlib>
#include <thread>

#include "engine/foundation/core/error.h"
#include "engine/console/console.h"
#include "engine/foundation/core/fatal.h"
#include "engine/foundation/log/log.h"
#include "engine/foundation/system/app.h"
#include "engine/foundation/system/render_lock.h"
#include "engine/foundation/system/window.h"
#include "engine/images/image_device.h"
#include "engine/render/device_helpers.h"
#include "engine/render/draw_layer.h"
#include "engine/render/dynamic_vb.h"
#include "engine/render/glow_setup.h"
#include "engine/render/render_device.h"
#include "engine/render/render_targets.h"
#include "engine/render/shader_hooks.h"
#include "engine/render/shadow_maps.h"
#include "engine/render/state_cache.h"
#include "engine/render/viewport.h"
#include "platform/gpu/format.h"
#include "platform/os/os.h"

namespace XK {
namespace {

constexpr uint32_t kNvidiaVendor = 0x10DE;
constexpr int kLostWaitMs = 1000;

// Settings that outlive a single call. A start overwrites params, format, stencilRequested and
// waitForGpu through xk_Display_ChooseSettings, while configuredAA, the reset callback and the
// tint stay until their setters change them, even across xk_Display_Release.
struct DisplayState {
  GpuPresentParameters params{};
  GpuFormat format = GpuFormat::Unknown;
  bool stencilRequested = false;
  bool waitForGpu = false;
  bool initialised = false;
  bool softwareVertexProcessing = false;
  uint32_t flags = 0;
  xkAntialias configuredAA{0, 0};
  xkResetCallback resetCallback = nullptr;
  void* resetArgument = nullptr;
  ScreenTint tint{};
};

DisplayState g;
xkDisplay g_display{};
int (*g_soundStart)() = nullptr;

// Gates presenting and the lost-device loops, so that closing the window ends a wait that might
// otherwise go on for as long as the device stays lost.
bool Running() { return !xk_Window_IsClosing(); }

void* NativeWindow() {
  IOs* os = xk_App_GetOs();
  return os ? os->NativeWindow() : nullptr;
}

// The candidate whose width and height are both no farther than the best so far, scanning
// from the last mode down; an exact match ends the scan.
GpuDisplayMode MatchMode(const std::vector<GpuDisplayMode>& modes, int32_t width, int32_t height) {
  // Starts farther away than real mode sizes, so the first mode scanned is accepted. An empty list
  // leaves the 0 x 0 mode as the result.
  uint32_t bestW = 0xFFFFFF, bestH = 0xFFFFFF;
  GpuDisplayMode best{0, 0, 0, GpuFormat::Unknown};
  for (size_t i = modes.size(); i-- > 0;) {
    const GpuDisplayMode& m = modes[i];
    if (int32_t(m.width) == width && int32_t(m.height) == height) return m;
    const uint32_t dw = uint32_t(std::abs(int32_t(m.width) - width));
    const uint32_t dh = uint32_t(std::abs(int32_t(m.height) - height));
    // Both distances must hold or improve. Asked for 1280x800 with 1024x768, 1280x720 and
    // 1280x1024 listed, the scan takes 1280x1024 (0, 224), then 1280x720 (0, 80), and refuses
    // 1024x768 because its width is 256 off, although its height is nearer. On a tie the mode
    // earlier in the list wins, being scanned later.
    if (dw <= bestW && dh <= bestH) {
      bestW = dw;
      bestH = dh;
      best = m;
    }
  }
  return best;
}

// The first candidate the adapter takes as a depth surface for the display format.
GpuFormat FirstDepth(int32_t adapter, std::initializer_list<GpuFormat> candidates) {
  for (GpuFormat f : candidates)
    if (xk_Display_CheckDepthFormat(adapter, f)) return f;
  return GpuFormat::Unknown;
}

// Tries up to three candidate lists, from stencil through high precision to plain depth. A list
// that yields nothing clears its flag, which opens the next one, so on return the caller's flags
// show which requests were given up. False means that no list had a usable format.
bool ChooseDepthFormat(int32_t adapter, uint32_t* flags) {
  GpuFormat depth = GpuFormat::Unknown;
  if (*flags & XK_DISPLAY_STENCIL) {
    depth = FirstDepth(adapter, {GpuFormat::D24S8, GpuFormat::D32, GpuFormat::D24X4S4, GpuFormat::D24X8, GpuFormat::D16});
    if (depth == GpuFormat::Unknown) {
      *flags &= ~uint32_t(XK_DISPLAY_STENCIL);
      g.stencilRequested = false;
    }
  }
  // Also reached after a failed stencil request: xk_Display_ChooseSettings adds the high precision
  // flag to every stencil request, and the step above has cleared only the stencil flag.
  if (depth == GpuFormat::Unknown && (*flags & XK_DISPLAY_HIGH_PRECISION) && !(*flags & XK_DISPLAY_STENCIL)) {
    depth = FirstDepth(adapter, {GpuFormat::D32, GpuFormat::D24X8, GpuFormat::D24S8});
    if (depth == GpuFormat::Unknown) *flags &= ~uint32_t(XK_DISPLAY_HIGH_PRECISION);
  }
  // Runs only once both flags are clear, whether they were never set or were dropped above. The
  // 16-bit formats come first here.
  if (depth == GpuFormat::Unknown && !(*flags & (XK_DISPLAY_STENCIL | XK_DISPLAY_HIGH_PRECISION)))
    depth = FirstDepth(adapter, {GpuFormat::D16, GpuFormat::D15S1, GpuFormat::D32, GpuFormat::D24X8});
  g.params.autoDepthStencilFormat = depth;
  return depth != GpuFormat::Unknown;
}

// Image textures unbind through the caches, so the caches stay true to the device.
void UnsetTargets() { xk_SetDepthStencilTarget({}); }
// Clears one stage by its absolute number: the stage bases are zeroed for the call so that none
// shifts the stage, then put back for the drawing code.
void UnsetTextureStage(uint32_t stage) {
  const StageBases saved = xk_StageBases();
  xk_StageBases() = {};
  xk_SetDeviceTextureCached(stage, {});
  xk_StageBases() = saved;
}

// Must run before the device's Reset: in the Direct3D 9 model a reset fails while default-pool
// resources are still held. xk_Display_Reset rebuilds what is dropped here.
void ReleaseDeviceResources() {
  xk_Display_ReleaseVolatileResources();
  xk_Images_ReleaseDefaultPoolTextures();
  xk_RenderTargets_ReleaseSaved();
  xk_DynamicVB_ReleaseAll();
  xk_StateCache_Release();
}

// After a device exists or was reset: surfaces, constants, defaults.
void SetUpDeviceState() {
  xk_Device_ResetTextureStages();
  xk_Device_GetBackBufferSurfaces();
  xk_GlobalVSConstants_Init();
  xk_RenderState_CreateDefaults();
}

// Waits out a lost device, resetting it once it can be. Returns the last result.
int WaitWhileLost(int result) {
  IGpuDevice* device = xk_Render_Device();
  // Only the two lost-device codes keep the loop going; success or another error goes straight
  // back to the caller. A reset can itself report the device lost, which leads back into the inner
  // wait.
  while (device && Running() && (result == kGpuErrorDeviceLost || result == kGpuErrorDeviceNotReset)) {
    while (result == kGpuErrorDeviceLost && Running()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(xk_Display_LostDeviceWaitMs()));
      // Messages are pumped between checks so that the window stays responsive and a close request
      // can reach Running().
      xk_Window_PumpMessages();
      result = device->TestCooperativeLevel();
    }
    if (result == kGpuErrorDeviceNotReset) result = xk_Display_Reset();
    xk_Window_PumpMessages();
  }
  return result;
}

int g_lostWaitMs = kLostWaitMs;

}  // namespace

int xk_Display_LostDeviceWaitMs() { return g_lostWaitMs; }
void xk_Display_SetLostDeviceWaitMs(int ms) { g_lostWaitMs = ms; }

xkDisplay& xk_Display() { return g_display; }
GpuFormat xk_Display_Format() { return g.format; }
bool xk_Display_StencilRequested() { return g.stencilRequested; }
bool xk_Display_DepthHasStencil() { return g.params.autoDepthStencilFormat == GpuFormat::D24S8; }
const GpuPresentParameters& xk_Display_PresentParameters() { return g.params; }
bool xk_Display_WaitsForGpu() { return g.waitForGpu; }
bool xk_Display_IsInitialised() { return g.initialised; }

// Works on the caller's variables in place: an unusable adapter, a tiny size or an unsupported
// flag is replaced, and the caller must go on with the replaced values. It changes g as well, but
// does not touch the device.
int xk_Display_ChooseSettings(int32_t* adapter, int32_t* width, int32_t* height, uint32_t* flags,
                              uint32_t refreshRate) {
  IGpuSystem* system = xk_Render_System();
  if (!system) return ERR_NO_D3D_INTERFACE;
  // Each side is replaced on its own: 0 x 600 becomes 640 x 600.
  if (*width < 10) *width = 640;
  if (*height < 10) *height = 480;
  if (*adapter < 0 || uint32_t(*adapter) >= system->GetAdapterCount()) *adapter = 0;
  if (*flags & XK_DISPLAY_STENCIL) *flags |= XK_DISPLAY_HIGH_PRECISION;
  g.stencilRequested = (*flags & XK_DISPLAY_STENCIL) != 0;
  const bool fullScreen = (*flags & XK_DISPLAY_FULLSCREEN) != 0;
  g.waitForGpu = fullScreen && !(*flags & (XK_DISPLAY_NO_FRAME_WAIT | XK_DISPLAY_ANTIALIAS));
  // The frame wait in xk_Display_Present locks the back buffer, which works only if the buffer was
  // created lockable.
  if (g.waitForGpu) *flags |= XK_DISPLAY_LOCKABLE;

  // Everything from the previous choice goes, including the multisample pair and the device
  // window, so xk_Display_Start has to set those again after this call.
  g.params = GpuPresentParameters{};
  GpuCaps caps;
  system->GetCaps(&caps);
  if (caps.pixelShaderVersion < 0x200) return kDisplayErrorPixelShaderLevel;
  GpuAdapterIdentifier id;
  system->GetAdapterIdentifier(uint32_t(*adapter), &id);
  // One adapter whose vertex programs must run in software.
  g.softwareVertexProcessing = id.vendorId == kNvidiaVendor && id.deviceId == 0x174 && id.subSysId == 0xD41028;

  uint32_t refresh = 0;
  if (!fullScreen) {
    GpuDisplayMode mode;
    if (system->GetAdapterDisplayMode(uint32_t(*adapter), &mode) != kGpuOk) return ERR_UNSUPPORTED_VIDEO_MODE;
    // A windowed display cannot pick its own format; it takes the desktop's.
    g.format = mode.format;
    g.params.windowed = true;
  } else {
    g.format = (*flags & XK_DISPLAY_HIGH_PRECISION) ? GpuFormat::X8R8G8B8 : GpuFormat::R5G6B5;
    const GpuDisplayMode mode = MatchMode(system->EnumerateModes(uint32_t(*adapter), GpuFormat::X8R8G8B8), *width, *height);
    *width = int32_t(mode.width);
    *height = int32_t(mode.height);
    // Follows the mode match because rates are looked up for the size actually chosen, not the one
    // requested. In a window the rate stays 0.
    refresh = xk_Display_ChooseRefreshRate(*adapter, *width, *height, *flags, refreshRate);
  }
  // A 16-bit display format has 2 bytes per pixel, so both depth requests are dropped and
  // ChooseDepthFormat goes directly to its plain list.
  if (xk_Gpu_FormatInfo(g.format).bytesPerPixel < 4)
    *flags &= ~uint32_t(XK_DISPLAY_STENCIL | XK_DISPLAY_HIGH_PRECISION);

  GpuPresentParameters& p = g.params;
  p.backBufferFormat = GpuFormat::A8R8G8B8;
  p.backBufferCount = (*flags & XK_DISPLAY_TRIPLE_BUFFER) ? 2 : 1;
  p.autoDepthStencil = true;
  p.backBufferWidth = uint32_t(*width);
  p.backBufferHeight = uint32_t(*height);
  p.fullScreenRefreshRate = refresh;
  p.lockableBackBuffer = (*flags & XK_DISPLAY_LOCKABLE) != 0;
  // The immediate flag counts only in full screen; a windowed display waits for the retrace
  // whatever the flags say.
  p.waitForVerticalRetrace = p.windowed || !(*flags & XK_DISPLAY_IMMEDIATE);

  if (!ChooseDepthFormat(*adapter, flags)) {
    xk_SetErrorLocation(__FILE__, __LINE__);
    xk_ReportError("Error in choosing depth&stencil buffer format.", "no depth format for display format %u",
                   uint32_t(g.format));
    return ERR_UNSUPPORTED_VIDEO_MODE;
  }
  return 0;
}

// A nonzero request wins without being checked against the adapter's modes; the search runs only
// for 0 together with the best-refresh flag. A result of 0 leaves the rate to the adapter's
// default, and a request for 1 is turned into 0 too.
uint32_t xk_Display_ChooseRefreshRate(int32_t adapter, int32_t width, int32_t height, uint32_t flags,
                                      uint32_t requested) {
  uint32_t rate = requested;
  if (rate == 0 && (flags & XK_DISPLAY_BEST_REFRESH)) {
    for (const GpuDisplayMode& m : xk_Render_System()->EnumerateModes(uint32_t(adapter), GpuFormat::A8R8G8B8))
      if (int32_t(m.width) == width && int32_t(m.height) == height && m.format == g.format && m.refreshRate > rate)
        rate = m.refreshRate;
  }
  return rate == 1 ? 0 : rate;
}

// Both answers are needed: the format must be usable as a depth surface under the display format,
// and it must also pair with the A8R8G8B8 back buffer. It reads g.format, so the display format
// has to be chosen first.
bool xk_Display_CheckDepthFormat(int32_t, GpuFormat candidate) {
  IGpuSystem* s = xk_Render_System();
  return s->CheckDeviceFormat(g.format, kGpuUsageDepthStencil, GpuResourceType::Surface, candidate) == kGpuOk &&
         s->CheckDepthStencilMatch(g.format, GpuFormat::A8R8G8B8, candidate) == kGpuOk;
}

int xk_Display_Start(int32_t adapter, int32_t windowWidth, int32_t windowHeight, int32_t renderWidth,
                     int32_t renderHeight, float aspect, uint32_t flags, uint32_t refreshRate,
                     const xkAntialias* antialias) {
  xk_Display_ReleaseVolatileResources();
  // A missing size is borrowed from the other pair: a 1024x768 window with a 0x0 render size
  // renders at 1024x768, and the reverse holds too. If both are missing they stay below 1 until
  // the settings choice supplies 640x480 or the matched mode.
  if (renderWidth < 1) renderWidth = windowWidth;
  if (renderHeight < 1) renderHeight = windowHeight;
  if (windowWidth < 1) windowWidth = renderWidth;
  if (windowHeight < 1) windowHeight = renderHeight;
  // Read before the settings choice, which clears g.params; the reset callback below depends on
  // the old value.
  const bool wasWindowed = g.params.windowed;
  if (int code = xk_Display_ChooseSettings(&adapter, &renderWidth, &renderHeight, &flags, refreshRate)) return code;
  g.flags = flags;
  // A size the choice replaced (0 x 0 asked for) is the window's too.
  if (windowWidth < 10) windowWidth = renderWidth;
  if (windowHeight < 10) windowHeight = renderHeight;
  xkDisplay& d = g_display;
  // Stored before the device work because xk_Display_Reset calls xk_Display_UpdateScreenRecord,
  // which derives the viewport and half sizes from these fields.
  d.windowWidth = windowWidth;
  d.windowHeight = windowHeight;
  d.renderWidth = renderWidth;
  d.renderHeight = renderHeight;
  d.adapter = adapter;
  const bool windowed = g.params.windowed;
  xkAntialias aa = (antialias && (flags & XK_DISPLAY_ANTIALIAS)) ? *antialias : g.configuredAA;
  // A pair the adapter cannot make would fail the device's creation and leave no picture at all.
  if (!xk_Display_IsAAModeOffered(windowed, aa)) {
    xk_Log_Printf("RENDER: [display] %u-sample anti-aliasing (quality %u) not offered; drawing without", aa.type, aa.quality);
    aa = {0, 0};
  }
  g.params.multiSampleType = aa.type;
  g.params.multiSampleQuality = aa.quality;
  xk_Window_SetWindowed(windowed);

  if (xk_Render_Device()) {
    g.params.deviceWindow = NativeWindow();
    if (!(flags & XK_DISPLAY_PLACE_AFTER_RESET)) xk_Window_SetPlacement(adapter, windowWidth, windowHeight);
    // The first reset may find the device lost, for example during a switch of focus; the wait
    // then repeats it until it succeeds, fails otherwise or the window closes.
    int result = WaitWhileLost(xk_Display_Reset());
    if (result != kGpuOk) {
      // Not a lost device: the device is unusable, so say so rather than carry on.
      xk_Log_Printf("RENDER: [display] device reset failed with %d", result);
      return ERR_UNSUPPORTED_VIDEO_MODE;
    }
    if (flags & XK_DISPLAY_PLACE_AFTER_RESET) xk_Window_SetPlacement(adapter, windowWidth, windowHeight);
    // Reports only a real change between windowed and full screen, not a change of size, and only
    // after the reset has succeeded.
    if (windowed != wasWindowed && g.resetCallback) g.resetCallback(windowed ? 1 : 0, g.resetArgument);
  } else {
    if (!(flags & XK_DISPLAY_NO_WINDOW)) {
      if (int code = xk_Window_Create(windowWidth, windowHeight, adapter)) return code;
    }
    g.params.deviceWindow = NativeWindow();
    int result = kGpuOk;
    std::unique_ptr<IGpuDevice> created = xk_Render_System()->CreateDevice(g.params, &result);
    if (!created) {
      xk_Log_Printf("RENDER: [display] device creation failed with %d", result);
      return ERR_UNSUPPORTED_VIDEO_MODE;
    }
    // The device must be installed before the steps below, since the caps, state and shader set-up
    // work on the current device.
    xk_Render_SetDevice(std::move(created));
    xk_D3DDevice_Set(xk_Render_System(), xk_Render_Device());
    ImageDeviceStateHooks imageHooks;
    imageHooks.unsetTargets = UnsetTargets;
    imageHooks.unsetTextureStage = UnsetTextureStage;
    xk_ImageDevice_SetStateHooks(&imageHooks);
    xk_DeviceCaps_Read();
    xk_Glow_State() |= kGlowAllowed;
    SetUpDeviceState();
    if (int code = xk_Render_StartShaders()) return code;
    xk_DrawLayer_ResetCounters();
    xk_RenderState_Set(GpuRenderState::MultisampleAntialias, (flags & XK_DISPLAY_ANTIALIAS) ? 1 : 0);
    if (g_soundStart) {
      if (int code = g_soundStart()) return code;
    }
    if (!(flags & XK_DISPLAY_NO_WINDOW)) {
      xk_Window_PumpMessages();
      IGpuDevice* device = xk_Render_Device();
      // Clears and presents one time more than there are back buffers, 2 in the normal case and 3
      // with triple buffering, so that the front buffer also turns black instead of showing old
      // memory.
      for (uint32_t i = 0; i <= g.params.backBufferCount; ++i) {
        xk_ClearTarget(true, true, 0xFF000000, 0, 1.0f);
        device->Present();
      }
    }
  }

  if (flags & XK_DISPLAY_NO_SCREEN_TARGETS) xk_Glow_State() &= ~kGlowAllowed;
  if (xk_ScreenTargets_Requested()) xk_Display_CreateScreenTargets();
  // Without screen targets the scene is drawn straight to the window's surface, so the render size
  // gives way to the window size.
  if (!xk_ScreenTargets_Exist()) {
    d.renderWidth = d.windowWidth;
    d.renderHeight = d.windowHeight;
  }
  // Repeated even after a reset, because the render size may have changed just above.
  xk_Display_UpdateScreenRecord();
  // An aspect of 0 asks for square pixels: 1280x720 gives about 1.78 and a correction of 1.
  if (aspect == 0.0f) aspect = float(d.renderWidth) / float(d.renderHeight);
  xk_Display_SetAspectRatio(aspect);
  return 0;
}

int xk_Display_Initialise(int32_t adapter, int32_t windowWidth, int32_t windowHeight, int32_t renderWidth,
                          int32_t renderHeight, float aspect, uint32_t flags, uint32_t refreshRate,
                          const xkAntialias* antialias) {
  RenderLockScope lock;
  if (int code = xk_Display_Start(adapter, windowWidth, windowHeight, renderWidth, renderHeight, aspect, flags,
                                  refreshRate, antialias))
    return code;
  // On a repeated start the glow resources and the vertex buffer pool already exist, the pool
  // having been made again by the reset, so they are released before new ones are created.
  if (g.initialised) {
    xk_Glow_Release();
    xk_DynamicGamma_Stop();
    xk_DynamicVB_ReleaseAll();
  }
  xk_Glow_Create();
  xk_Console_Print("Dynamic gamma not supported on this platform");
  xk_DynamicVB_CreatePool();
  g.initialised = true;
  return 0;
}

// Releases, resets, then rebuilds in that order. If the device refuses, the function returns with
// the resources still released, and a later successful call restores them. The lock is taken again
// here when the call comes through xk_Display_Initialise, so it has to allow nesting on one
// thread.
int xk_Display_Reset() {
  RenderLockScope lock;
  IGpuDevice* device = xk_Render_Device();
  if (!device) return kGpuErrorNoDevice;
  ReleaseDeviceResources();
  if (int result = device->Reset(g.params)) return result;
  SetUpDeviceState();
  xk_GlobalVSConstants_Clear();
  xk_DynamicVB_CreatePool();
  xk_RenderTargets_TakeSaved();
  xk_Display_UpdateScreenRecord();
  xk_Images_RestoreDeviceTextures();
  if (xk_ScreenTargets_Requested()) xk_Display_CreateScreenTargets();
  return kGpuOk;
}

void xk_Display_Present() {
  xk_Render_EndScene();
  IGpuDevice* device = xk_Render_Device();
  if (!device) return;
  if (g.waitForGpu) {
    // Reading the back buffer makes the CPU wait until the GPU has finished the frame.
    RenderLockScope lock;
    GpuLockedRect locked;
    if (device->LockRect(device->GetBackBuffer(), nullptr, kGpuLockReadOnly, &locked) == kGpuOk)
      device->UnlockRect(device->GetBackBuffer());
  }
  int result = kGpuOk;
  // With the window closing nothing is presented and result stays kGpuOk, so the wait below
  // returns at once.
  if (Running()) {
    RenderLockScope lock;
    xk_RenderState_Set(GpuRenderState::AlphaBlendEnable, 0);
    xk_DynamicVB_AgeAll();
    result = device->Present();
  }
  xk_Window_PumpMessages();
  // Called after the lock scope above has ended, so a long wait does not keep that lock; a reset
  // takes it again for itself.
  result = WaitWhileLost(result);
  // The two lost codes can remain here only when the window closed during the wait, which is a
  // normal exit and not worth a log line.
  if (result != kGpuOk && result != kGpuErrorDeviceLost && result != kGpuErrorDeviceNotReset)
    xk_Log_Printf("RENDER: [display] present failed with %d", result);
}

void xk_Display_Release() {
  RenderLockScope lock;
  // Comes first, while the device and the unbinding hooks are still installed; the hooks are
  // removed a few lines below.
  if (xk_Render_Device()) xk_Images_ReleaseDeviceTextures();
  xk_Render_StopShaders();
  xk_D3DDevice_Set(nullptr, nullptr);
  xk_ImageDevice_SetStateHooks(nullptr);
  xk_Display_ReleaseVolatileResources();
  xk_Glow_Release();
  xk_RenderTargets_ReleaseSaved();
  xk_DynamicVB_ReleaseAll();
  xk_ShadowPass_ReleasePrograms();
  xk_Device_ReleaseStateObjects();
  xk_VertexFormat_ReleaseAll();
  xk_Render_ReleaseDevice();
  g.initialised = false;
  g.params = GpuPresentParameters{};
}

void xk_Display_SetSoundStart(int (*start)()) {
  g_soundStart = start;
}

void xk_Display_SetResetCallback(xkResetCallback callback, void* argument) {
  g.resetCallback = callback;
  g.resetArgument = argument;
}

// The vendor's special pairs are tested before the general rule: 4 samples at quality 2 is named
// 8X_CSAA on that vendor and 4X elsewhere. The returned pointer refers to the caller's string and
// is good only while that string is alive and unchanged.
const char* xk_Display_GetAAModeName(uint32_t q, uint32_t s, const GpuAdapterIdentifier* id, std::string* name) {
  const bool nvidia = id && id->vendorId == kNvidiaVendor;
  if (nvidia && s == 4 && q == 2) *name = "XK_AA_MODE_8X_CSAA";
  else if (nvidia && s == 4 && q == 4) *name = "XK_AA_MODE_16X_CSAA";
  else if (nvidia && s == 8 && q == 0) *name = "XK_AA_MODE_8XQ_CSAA";
  else if (nvidia && s == 8 && q == 2) *name = "XK_AA_MODE_16XQ_CSAA";
  else if (s == 0) *name = "XK_AA_MODE_NONE";
  else if (s == 1 || s > 16) *name = "XK_AA_MODE_UNKNOWN";
  else *name = "XK_AA_MODE_" + std::to_string(s) + "X";
  return name->c_str();
}

void xk_Display_SetConfiguredAntialias(const xkAntialias& antialias) { g.configuredAA = antialias; }
const xkAntialias& xk_Display_ConfiguredAntialias() { return g.configuredAA; }

bool xk_Display_IsAAModeOffered(bool windowed, const xkAntialias& aa) {
  if (aa.type == 0 && aa.quality == 0) return true;
  IGpuSystem* s = xk_Render_System();
  // Type 1 is no multisample type at all, and the adapter is asked about 2 to 15 only.
  if (!s || aa.type == 0 || aa.type == 1 || aa.type > 15) return false;
  // The adapter answers with a count of quality levels, so valid qualities run from 0 to count -
  // 1: with 3 levels quality 2 passes and 3 does not. A count of 0 refuses every quality.
  return aa.quality < s->CheckDeviceMultiSampleType(GpuFormat::X8R8G8B8, windowed, aa.type);
}

int xk_Display_EnumerateModes(xkAdapterModes* out, int32_t adapter, bool windowed) {
  IGpuSystem* s = xk_Render_System();
  out->modes = s->EnumerateModes(uint32_t(adapter), GpuFormat::X8R8G8B8);
  out->modeCount = uint32_t(out->modes.size());
  GpuAdapterIdentifier id;
  s->GetAdapterIdentifier(uint32_t(adapter), &id);
  const bool nvidia = id.vendorId == kNvidiaVendor;
  out->aaModes.clear();
  for (uint32_t type = 0; type < 16; ++type) {
    if (type == 1) continue;
    const uint32_t levels = s->CheckDeviceMultiSampleType(GpuFormat::X8R8G8B8, windowed, type);
    for (uint32_t q = 0; q < levels; ++q) {
      // Quality 0 is listed for each offered type; higher levels appear only for the vendor pairs
      // that xk_Display_GetAAModeName has special names for.
      if (q != 0 && !(nvidia && ((type == 4 && (q == 2 || q == 4)) || (type == 8 && q == 2)))) continue;
      std::string name;
      xk_Display_GetAAModeName(q, type, &id, &name);
      out->aaModes.push_back({name, type, q});
    }
  }
  if (out->aaModes.empty()) out->aaModes.push_back({"XK_AA_MODE_NONE", 0, 0});
  return 0;
}

void xk_Display_GetDesktopMode(int32_t adapter, int32_t* width, int32_t* height, int32_t* bitsPerPixel) {
  IGpuSystem* s = xk_Render_System();
  GpuDisplayMode mode{};
  // An adapter that gives no answer is replaced by adapter 0. Without a render system the size
  // comes back as 0 x 0.
  if (s && s->GetAdapterDisplayMode(uint32_t(adapter), &mode) != kGpuOk) s->GetAdapterDisplayMode(0, &mode);
  *width = int32_t(mode.width);
  *height = int32_t(mode.height);
  *bitsPerPixel = int32_t(xk_Gpu_FormatInfo(mode.format).bytesPerPixel * 8);
}

// The correction is the wanted picture shape divided by the shape of the render surface: 4:3 on
// 1280x1024 gives 1.333 / 1.25, about 1.067. Call it after the render size is final, as nothing
// here follows later changes of size.
void xk_Display_SetAspectRatio(float aspect) {
  xkDisplay& d = g_display;
  d.aspectRatio = aspect;
  d.renderAspect = d.renderHeight ? float(d.renderWidth) / float(d.renderHeight) : 1.0f;
  d.pixelAspectCorrection = aspect / d.renderAspect;
  xk_Viewport_UpdateAllAspects();
}

// Derives its fields from g.params and the render size, so it must run again whenever either
// changes. Halves are rounded down: 1365 gives 682.
void xk_Display_UpdateScreenRecord() {
  xkDisplay& d = g_display;
  const GpuFormat f = g.params.backBufferFormat;
  d.backBufferClass = (f == GpuFormat::R5G6B5 || f == GpuFormat::X1R5G5B5 || f == GpuFormat::A1R5G5B5) ? 3 : 2;
  d.depthHasStencil = xk_Display_DepthHasStencil() ? 1 : 0;
  d.halfRenderWidth = d.renderWidth / 2;
  d.halfRenderHeight = d.renderHeight / 2;
  d.currentViewport = {0, 0, uint32_t(d.renderWidth), uint32_t(d.renderHeight), 0.0f, 1.0f};
  d.windowed = g.params.windowed ? 1 : 0;
}

// Empties the first eight stages and also the eight starting at the current texture base; with a
// base of 8 that is stages 15 to 8 as well as 7 to 0. The bases are zero meanwhile so that the
// numbers are absolute, and stages beyond kStageCount are skipped.
void xk_Device_ResetTextureStages() {
  StageBases& bases = xk_StageBases();
  const StageBases saved = bases;
  bases = {};
  for (uint32_t stage = 8; stage-- > 0;) {
    if (saved.texture + stage < kStageCount) xk_SetDeviceTextureCached(saved.texture + stage, {});
    xk_SetDeviceTextureCached(stage, {});
  }
  bases = saved;
}

void xk_ScreenTint_Set(uint32_t colour, float strength) {
  // A positive strength sets mode 4, restarts elapsed at 0 and drops the colour's top byte, so
  // 0xFF336699 is stored as 0x00336699. Otherwise only mode is cleared and the old strength and
  // colour remain, so readers must test mode first.
  if (strength > 0.0f) {
    g.tint = {strength, 4, colour & 0x00FFFFFF, 0.0f};
  } else {
    g.tint.mode = 0;
  }
}

const ScreenTint& xk_ScreenTint_Get() { return g.tint; }

}  // namespace XK
