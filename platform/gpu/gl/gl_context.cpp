#include "platform/gpu/gl/gl_context_local.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <SDL2/SDL.h>

#include <cstdio>

namespace XK {
namespace {

bool EglFail(const char* what) {
  std::fprintf(stderr, "GPU: [egl] %s (error 0x%x)\n", what, unsigned(eglGetError()));
  return false;
}

bool SdlFail() {
  std::fprintf(stderr, "GPU: [sdl] %s\n", SDL_GetError());
  return false;
}

// Mesa's surfaceless display, initialised on first use. It stays initialised for the process:
// terminating it unloads the driver, which the next device would load again.
EGLDisplay HeadlessDisplay() {
  const EGLDisplay display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  EGLint major = 0, minor = 0;
  if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) {
    EglFail("no EGL display");
    return EGL_NO_DISPLAY;
  }
  return display;
}

GpuDisplayMode ModeOf(const SDL_DisplayMode& m) {
  return {uint32_t(m.w), uint32_t(m.h), uint32_t(m.refresh_rate),
          SDL_BITSPERPIXEL(m.format) >= 24 ? GpuFormat::X8R8G8B8 : GpuFormat::R5G6B5};
}

class EglContext final : public GlContext {
 public:
  ~EglContext() override {
    if (m_display == EGL_NO_DISPLAY) return;
    eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (m_context != EGL_NO_CONTEXT) eglDestroyContext(m_display, m_context);
    eglReleaseThread();
  }
  bool Create() {
    m_display = HeadlessDisplay();
    if (m_display == EGL_NO_DISPLAY) return false;
    if (!eglBindAPI(EGL_OPENGL_API)) return EglFail("EGL has no OpenGL");
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 4, EGL_CONTEXT_MINOR_VERSION, 5,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    m_context = eglCreateContext(m_display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (m_context == EGL_NO_CONTEXT) return EglFail("no OpenGL 4.5 core context");
    MakeCurrent();
    return true;
  }
  void MakeCurrent() override { eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_context); }
  void Release() override { eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT); }
  bool HasWindow() const override { return false; }
  void Swap() override {}
  void DrawableSize(uint32_t* width, uint32_t* height) const override { *width = *height = 0; }
  void SetMode(const GpuPresentParameters&) override {}

 private:
  EGLDisplay m_display = EGL_NO_DISPLAY;
  EGLContext m_context = EGL_NO_CONTEXT;
};

class SdlContext final : public GlContext {
 public:
  ~SdlContext() override {
    if (m_context) SDL_GL_DeleteContext(m_context);
    if (m_window && m_ownsWindow) SDL_DestroyWindow(m_window);
    if (m_initialised) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  bool Create(const GpuPresentParameters& params) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return SdlFail();
    m_initialised = true;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 5);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // The application's window when it gives one (made with SDL_WINDOW_OPENGL), else our own.
    m_ownsWindow = params.deviceWindow == nullptr;
    m_window = m_ownsWindow ? SDL_CreateWindow("Tolmaran", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                               int(params.backBufferWidth), int(params.backBufferHeight),
                                               SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE)
                            : static_cast<SDL_Window*>(params.deviceWindow);
    if (!m_window) return SdlFail();
    m_context = SDL_GL_CreateContext(m_window);
    if (!m_context) return SdlFail();
    SDL_GL_MakeCurrent(m_window, m_context);
    FindGlxSwitch();
    SetMode(params);
    return true;
  }
  // The render lock takes and releases the context many times a frame. SDL brackets each switch
  // with two round trips to the X server (to tell X errors from GLX ones), which a busy or remote
  // server makes slow, so on GLX the context is switched directly once SDL has made it current on
  // the thread: SDL then keeps counting it current there, which its swap and swap interval ask.
  void MakeCurrent() override {
    if (m_glxMakeCurrent && SDL_GL_GetCurrentContext() == m_context)
      m_glxMakeCurrent(m_x11Display, m_x11Window, m_context);
    else
      SDL_GL_MakeCurrent(m_window, m_context);
  }
  void Release() override {
    if (m_glxMakeCurrent) m_glxMakeCurrent(m_x11Display, 0, nullptr);
    else SDL_GL_MakeCurrent(m_window, nullptr);
  }
  bool HasWindow() const override { return true; }
  void Swap() override { SDL_GL_SwapWindow(m_window); }
  void DrawableSize(uint32_t* width, uint32_t* height) const override {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(m_window, &w, &h);
    *width = uint32_t(w);
    *height = uint32_t(h);
  }
  void SetMode(const GpuPresentParameters& params) override {
    const int width = int(params.backBufferWidth), height = int(params.backBufferHeight);
    if (params.windowed) {
      SDL_SetWindowFullscreen(m_window, 0);
      SDL_SetWindowSize(m_window, width, height);
    } else {
      const SDL_DisplayMode mode{SDL_PIXELFORMAT_UNKNOWN, width, height, int(params.fullScreenRefreshRate), nullptr};
      SDL_SetWindowDisplayMode(m_window, &mode);
      SDL_SetWindowFullscreen(m_window, SDL_WINDOW_FULLSCREEN);
    }
    SDL_GL_SetSwapInterval(params.waitForVerticalRetrace ? 1 : 0);
  }

 private:
  // GLX's own types, held opaquely: Display*, the drawable's XID and the context.
  using GlxMakeCurrent = int (*)(void*, unsigned long, void*);
  using GlxGetCurrent = void* (*)();
  using GlxGetCurrentDrawable = unsigned long (*)();
  // The direct switch, only when the context SDL made current is a GLX one (not EGL): GLX then
  // names it and the display and window it is current on.
  void FindGlxSwitch() {
    const auto context = reinterpret_cast<GlxGetCurrent>(SDL_GL_GetProcAddress("glXGetCurrentContext"));
    const auto display = reinterpret_cast<GlxGetCurrent>(SDL_GL_GetProcAddress("glXGetCurrentDisplay"));
    const auto drawable = reinterpret_cast<GlxGetCurrentDrawable>(SDL_GL_GetProcAddress("glXGetCurrentDrawable"));
    const auto makeCurrent = reinterpret_cast<GlxMakeCurrent>(SDL_GL_GetProcAddress("glXMakeCurrent"));
    if (!context || !display || !drawable || !makeCurrent || context() != m_context || !display() || !drawable()) return;
    m_x11Display = display();
    m_x11Window = drawable();
    m_glxMakeCurrent = makeCurrent;
  }

  bool m_initialised = false;
  bool m_ownsWindow = true;
  SDL_Window* m_window = nullptr;
  SDL_GLContext m_context = nullptr;
  GlxMakeCurrent m_glxMakeCurrent = nullptr;
  void* m_x11Display = nullptr;
  unsigned long m_x11Window = 0;
};

}  // namespace

std::unique_ptr<GlContext> xk_Gl_CreateContext(GpuPresentation presentation, const GpuPresentParameters& params,
                                               int* result) {
  *result = kGpuOk;
  if (presentation == GpuPresentation::Headless) {
    auto context = std::make_unique<EglContext>();
    if (context->Create()) return context;
  } else {
    auto context = std::make_unique<SdlContext>();
    if (context->Create(params)) return context;
  }
  *result = kGpuErrorNoDevice;
  return nullptr;
}

bool xk_Gl_OpenDisplay(GpuPresentation presentation, std::vector<GpuDisplayMode>* modes, GpuDisplayMode* current) {
  if (presentation == GpuPresentation::Headless) return HeadlessDisplay() != EGL_NO_DISPLAY;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return SdlFail();
  SDL_DisplayMode mode;
  if (SDL_GetDesktopDisplayMode(0, &mode) != 0) {
    SdlFail();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  *current = ModeOf(mode);
  // The window system lists the largest mode first; the engine expects the smallest first.
  modes->clear();
  for (int i = SDL_GetNumDisplayModes(0) - 1; i >= 0; --i)
    if (SDL_GetDisplayMode(0, i, &mode) == 0) modes->push_back(ModeOf(mode));
  return true;
}

void xk_Gl_CloseDisplay(GpuPresentation presentation) {
  if (presentation == GpuPresentation::Window) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace XK
