// The one OpenGL 4.5 core context of the gl backend: an SDL2 window for players or an EGL
// surfaceless context (Mesa, no display needed) for headless runs.
#pragma once

#include <memory>
#include <vector>

#include "platform/gpu/gpu.h"

namespace XK {

class GlContext {
 public:
  virtual ~GlContext() = default;
  virtual void MakeCurrent() = 0;   // on the calling thread
  virtual void Release() = 0;       // the calling thread lets the context go
  virtual bool HasWindow() const = 0;
  virtual void Swap() = 0;          // shows the default framebuffer (windowed only)
  virtual void DrawableSize(uint32_t* width, uint32_t* height) const = 0;
  // Sizes the window for a back buffer and puts it in or out of full screen, where a full-screen
  // window takes the display mode nearest the back-buffer size. Nothing without a window.
  virtual void SetMode(const GpuPresentParameters& params) = 0;
};

// Creates the context and leaves it current on the calling thread. Null with *result set to
// kGpuErrorNoDevice when it cannot be made.
std::unique_ptr<GlContext> xk_Gl_CreateContext(GpuPresentation presentation, const GpuPresentParameters& params,
                                               int* result);

// Opens the display a presentation needs and, for a window, lists the first screen's modes and
// its current mode. False when there is none (no window system, no EGL device). Every
// successful open is paired with a close.
bool xk_Gl_OpenDisplay(GpuPresentation presentation, std::vector<GpuDisplayMode>* modes, GpuDisplayMode* current);
void xk_Gl_CloseDisplay(GpuPresentation presentation);

}  // namespace XK
