#include "platform/gpu/gl/gl_context_local.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <SDL2/SDL.h>

#include <cstdio>

namespace XK {
namespace {

class EglContext final : public GlContext {
 public:
  ~EglContext() override {
    if (m_display == EGL_NO_DISPLAY) return;
    eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (m_context != EGL_NO_CONTEXT) eglDestroyContext(m_display, m_context);
    // The display stays initialised: it is one per process, and terminating it unloads the
    // driver, which the next device would load again.
    eglReleaseThread();
  }
  bool Create() {
    m_display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (m_display == EGL_NO_DISPLAY || !eglInitialize(m_display, &major, &minor)) return Fail("no EGL display");
    if (!eglBindAPI(EGL_OPENGL_API)) return Fail("EGL has no OpenGL");
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 4, EGL_CONTEXT_MINOR_VERSION, 5,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    m_context = eglCreateContext(m_display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (m_context == EGL_NO_CONTEXT) return Fail("no OpenGL 4.5 core context");
    MakeCurrent();
    return true;
  }
  void MakeCurrent() override { eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_context); }
  void Release() override { eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT); }
  bool HasWindow() const override { return false; }
  void Swap() override {}
  void DrawableSize(uint32_t* width, uint32_t* height) const override { *width = *height = 0; }

 private:
  static bool Fail(const char* what) {
    std::fprintf(stderr, "GPU: [egl] %s (error 0x%x)\n", what, unsigned(eglGetError()));
    return false;
  }
  EGLDisplay m_display = EGL_NO_DISPLAY;
  EGLContext m_context = EGL_NO_CONTEXT;
};

class SdlContext final : public GlContext {
 public:
  ~SdlContext() override {
    if (m_context) SDL_GL_DeleteContext(m_context);
    if (m_window) SDL_DestroyWindow(m_window);
    if (m_initialised) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  bool Create(uint32_t width, uint32_t height) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return Fail();
    m_initialised = true;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 5);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    m_window = SDL_CreateWindow("Tolmaran", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, int(width), int(height),
                                SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE);
    if (!m_window) return Fail();
    m_context = SDL_GL_CreateContext(m_window);
    if (!m_context) return Fail();
    MakeCurrent();
    return true;
  }
  void MakeCurrent() override { SDL_GL_MakeCurrent(m_window, m_context); }
  void Release() override { SDL_GL_MakeCurrent(m_window, nullptr); }
  bool HasWindow() const override { return true; }
  void Swap() override { SDL_GL_SwapWindow(m_window); }
  void DrawableSize(uint32_t* width, uint32_t* height) const override {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(m_window, &w, &h);
    *width = uint32_t(w);
    *height = uint32_t(h);
  }

 private:
  static bool Fail() {
    std::fprintf(stderr, "GPU: [sdl] %s\n", SDL_GetError());
    return false;
  }
  bool m_initialised = false;
  SDL_Window* m_window = nullptr;
  SDL_GLContext m_context = nullptr;
};

}  // namespace

std::unique_ptr<GlContext> xk_Gl_CreateContext(GpuPresentation presentation, uint32_t width, uint32_t height,
                                               int* result) {
  *result = kGpuOk;
  if (presentation == GpuPresentation::Headless) {
    auto context = std::make_unique<EglContext>();
    if (context->Create()) return context;
  } else {
    auto context = std::make_unique<SdlContext>();
    if (context->Create(width, height)) return context;
  }
  *result = kGpuErrorNoDevice;
  return nullptr;
}

}  // namespace XK
