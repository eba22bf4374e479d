#pragma once
// The display: chooses the presentation parameters from the application's request and the
// adapter's answers, creates the window and the device at start-up, switches between windowed
// and full screen by resetting the device, presents each frame and waits out a lost device.
// The device is created once and reset in place for every later mode change.
//
// Main thread. Start, reset and present take the render lock themselves.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gpu/gpu_types.h"

namespace XK {

enum xkDisplayFlags : uint32_t {
  XK_DISPLAY_STENCIL = 0x1,               // depth with stencil; implies high precision
  XK_DISPLAY_HIGH_PRECISION = 0x2,        // 24- or 32-bit depth; a 32-bit full-screen mode
  XK_DISPLAY_FULLSCREEN = 0x4,
  XK_DISPLAY_ANTIALIAS = 0x8,
  XK_DISPLAY_NO_WINDOW = 0x20,            // the window exists already: neither create nor clear it
  XK_DISPLAY_PLACE_AFTER_RESET = 0x40,
  XK_DISPLAY_IMMEDIATE = 0x80,            // full screen: no wait for the vertical retrace
  XK_DISPLAY_LOCKABLE = 0x100,            // set by the settings choice
  XK_DISPLAY_NO_SCREEN_TARGETS = 0x200,
  XK_DISPLAY_BEST_REFRESH = 0x400,
  XK_DISPLAY_REFERENCE = 0x2000,
  XK_DISPLAY_TRIPLE_BUFFER = 0x4000,
  XK_DISPLAY_NO_FRAME_WAIT = 0x8000,
};

// The engine-wide display record.
struct xkDisplay {
  int32_t windowWidth, windowHeight;
  int32_t renderWidth, renderHeight;
  int32_t halfRenderWidth, halfRenderHeight;
  float aspectRatio;
  float renderAspect;
  float pixelAspectCorrection;
  int32_t backBufferClass;  // 3 for 16-bit back buffers, else 2
  uint8_t depthHasStencil;
  uint8_t windowed;
  int32_t adapter;
  GpuViewport currentViewport;
};
xkDisplay& xk_Display();

struct xkAntialias {
  uint32_t type;     // samples
  uint32_t quality;
};

struct xkAdapterModes {
  uint32_t modeCount = 0;
  std::vector<GpuDisplayMode> modes;  // X8R8G8B8, in the adapter's order
  struct AAMode {
    std::string name;
    uint32_t type, quality;
  };
  std::vector<AAMode> aaModes;
};

// Error codes beyond the engine's table: 274, pixel programs below 2.0.
inline constexpr int kDisplayErrorPixelShaderLevel = 274;

// Start-up and every later mode change; holds the render lock throughout.
int xk_Display_Initialise(int32_t adapter, int32_t windowWidth, int32_t windowHeight, int32_t renderWidth,
                          int32_t renderHeight, float aspect, uint32_t flags, uint32_t refreshRate,
                          const xkAntialias* antialias);
int xk_Display_Start(int32_t adapter, int32_t windowWidth, int32_t windowHeight, int32_t renderWidth,
                     int32_t renderHeight, float aspect, uint32_t flags, uint32_t refreshRate,
                     const xkAntialias* antialias);
// Fills the presentation parameters; may change adapter, size and flags. 0, 9 or 274.
int xk_Display_ChooseSettings(int32_t* adapter, int32_t* width, int32_t* height, uint32_t* flags,
                              uint32_t refreshRate);
uint32_t xk_Display_ChooseRefreshRate(int32_t adapter, int32_t width, int32_t height, uint32_t flags,
                                      uint32_t requested);
bool xk_Display_CheckDepthFormat(int32_t adapter, GpuFormat candidate);
// kGpuOk, a device error, or kGpuErrorNoDevice without a device.
int xk_Display_Reset();
// End of frame: ends the scene, presents and waits out a lost device.
void xk_Display_Present();
// Releases the device and everything made on it (engine shut-down).
void xk_Display_Release();

// The sound system's start-up, run by the display start-up once the device exists (its code is
// returned); the sound area installs it (xk_Sound_InstallEngineHooks), null leaves it out.
void xk_Display_SetSoundStart(int (*start)());

using xkResetCallback = void (*)(int windowed, void* argument);
// Called after a switch between windowed and full screen.
void xk_Display_SetResetCallback(xkResetCallback callback, void* argument);
int xk_Display_EnumerateModes(xkAdapterModes* out, int32_t adapter, bool windowed);
const char* xk_Display_GetAAModeName(uint32_t quality, uint32_t samples, const GpuAdapterIdentifier* identifier,
                                     std::string* name);
// The engine's configured anti-aliasing pair (default {0, 0}): the display takes it unless the
// caller passes its own pair with XK_DISPLAY_ANTIALIAS. Applies from the next start or reset.
void xk_Display_SetConfiguredAntialias(const xkAntialias& antialias);
const xkAntialias& xk_Display_ConfiguredAntialias();
// True when the device system can multisample the display format with the pair ({0, 0} always).
bool xk_Display_IsAAModeOffered(bool windowed, const xkAntialias& antialias);
// The adapter's current desktop mode: width, height and bits per pixel.
void xk_Display_GetDesktopMode(int32_t adapter, int32_t* width, int32_t* height, int32_t* bitsPerPixel);
void xk_Display_SetAspectRatio(float aspect);
void xk_Display_UpdateScreenRecord();
void xk_Device_ResetTextureStages();

struct ScreenTint {
  float strength;
  int32_t mode;
  uint32_t colour;
  float elapsed;
};
void xk_ScreenTint_Set(uint32_t colour, float strength);
const ScreenTint& xk_ScreenTint_Get();

// Chosen by the settings choice.
GpuFormat xk_Display_Format();
bool xk_Display_StencilRequested();
bool xk_Display_DepthHasStencil();
const GpuPresentParameters& xk_Display_PresentParameters();
bool xk_Display_WaitsForGpu();
bool xk_Display_IsInitialised();
// The pause between checks of a lost device (1000 ms; tests shorten it).
int xk_Display_LostDeviceWaitMs();
void xk_Display_SetLostDeviceWaitMs(int ms);

}  // namespace XK
