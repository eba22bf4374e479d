#pragma once
// The post-processing chain: once per frame, in the overlay pass, the finished back buffer is
// copied into one of two full-screen work targets and every effect of the chain draws the
// full-screen quad from one into the other in turn (ping-pong); the last result is drawn back
// onto the back buffer. One manager exists from display start to display shut-down; the chain
// starts empty and runs only while enabled and not empty.
//
// Main thread, inside the render lock.

#include <cstdint>
#include <vector>

struct xkImage;

namespace XK {

struct xkVertexBuffer;

// A full-screen effect of the chain.
class PostEffect {
 public:
  virtual ~PostEffect() = default;
  virtual void Prepare() = 0;
  virtual void GetPassCount(uint32_t* count) = 0;
  virtual void BeginPass(uint32_t index) = 0;
  virtual void EndPass() = 0;
  virtual void End() = 0;
  // True when the effect reads the previous result (handed over with SetSource).
  virtual bool WantsSource() = 0;
  virtual void SetSource(::xkImage* image) = 0;
};

// One quad vertex: pixels (x, y, z), colour, (u, v).
struct PostFXVertex {
  float x, y, z;
  uint32_t colour;
  float u, v;
};
static_assert(sizeof(PostFXVertex) == 24);
inline constexpr uint32_t XK_POSTFX_QUAD_FORMAT = 0x2804;

class PostProcessManager {
 public:
  ~PostProcessManager();

  std::vector<PostEffect*> effects;  // not owned; run front to back
  uint8_t enabled = 0;
  ::xkImage* workTargets[2] = {};    // "PP RenderTarget1", "PP RenderTarget2"
  ::xkImage* depthTarget = nullptr;  // "PP depth", in the second target's chain
  xkVertexBuffer* quad = nullptr;    // 6 vertices: two triangles over the back buffer
  int32_t current = 0;               // the work target drawn into

  ::xkImage* Destination() const { return workTargets[current]; }
  ::xkImage* Source() const { return workTargets[1 - current]; }
  void PrepareEffect(PostEffect* effect);
  void DrawQuad();
  // The other work target becomes the destination and is bound.
  void Swap();
  void ReleaseQuad();
};

// The manager, or null before the display starts it.
class DebugModes {
 public:
  static PostProcessManager* Get();
};

// Makes the manager the program's one (registered for DebugModes::Get until destroyed).
void xk_PostFX_Create(PostProcessManager* manager);
void xk_PostFX_Enable(PostProcessManager* manager, bool on, bool releaseWhenOff);
// The two work targets and the depth target at the back buffer's size, when none exists; one
// that cannot be made stays null.
void xk_PostFX_CreateTargets(PostProcessManager* manager);
void xk_PostFX_ReleaseTargets(PostProcessManager* manager);
void xk_PostFX_CreateQuad(PostProcessManager* manager);
// Writes the quad for the back buffer's size (render lock held by the caller).
void xk_PostFX_FillQuad(PostProcessManager* manager);
// The frame's chain (overlay pass, render lock held); nothing while disabled or empty.
void xk_PostFX_Render(PostProcessManager* manager);
void xk_PostFX_Update();

}  // namespace XK
