// The post-processing manager, its targets and quad, and the per-frame chain.
#include "engine/render/postfx/post_process.h"

#include "engine/foundation/system/render_lock.h"
#include "engine/images/image.h"
#include "engine/materials/shaders/vertex_shader.h"
#include "engine/render/display.h"
#include "engine/render/draw2d/quad_batch.h"
#include "engine/render/draw_layer.h"
#include "engine/render/dynamic_vb.h"
#include "engine/render/render_targets.h"
#include "engine/render/state_cache.h"

namespace XK {
namespace {

// Runs a chain of full-screen effects over the finished back buffer and keeps the targets and the
// quad they draw with. Enabling makes those resources, and the frame's render call uses them while
// the manager is enabled and has effects. The back buffer is copied into the source target, each
// effect draws from source to destination, and a swap after each effect turns its output into the
// next one's source. After the last swap the source therefore holds the result, which is drawn
// back to the screen. The current index carries over between frames, so either target may receive
// the copy.
constexpr uint32_t kAllChannels = 0xF;
constexpr uint32_t kUtilitySlots = 4;
// Differs from every utility constant, so that reloading them reaches the device.
constexpr float kForgotten[4] = {999999.0f, 999999.0f, 999999.0f, 999999.0f};

// Not owned: xk_PostFX_Create sets it and the destructor of the same manager clears it.
PostProcessManager* g_manager = nullptr;

// A target image of the back buffer's size, or null when the device cannot make it.
::xkImage* CreateTarget(uint16_t flags, const char* name, int type) {
  // The size is read once, at creation; existing targets keep it until they are released and made
  // again.
  const GpuPresentParameters& p = xk_Display_PresentParameters();
  ::xkImage* image = xk_Image_Create(flags, name, int(p.backBufferWidth), int(p.backBufferHeight), type);
  // An image without a device texture is given back here, so callers need to test the pointer
  // alone.
  if (image && !image->texture.id) {
    xk_Image_Release(image);
    return nullptr;
  }
  return image;
}

// Takes the pointer by reference to null it, because xk_PostFX_CreateTargets reads a non-null
// pointer as a target that exists.
void ReleaseImage(::xkImage*& image) {
  xk_Image_Release(image);
  image = nullptr;
}

// With blending off the quad replaces what lies below it, and without culling its winding does not
// matter. Set again after the chain, since effects may change these states.
void FullScreenStates() {
  xk_RenderState_Set(GpuRenderState::AlphaBlendEnable, 0);
  xk_SetDepthStates(0, 0, uint32_t(GpuCompare::Always));
  xk_RenderState_Set(GpuRenderState::CullMode, uint32_t(GpuCull::None));
}

// All passes of one effect draw into the same destination; the swap comes once, after the last
// pass. The count starts at 0, so an effect that leaves it alone draws nothing.
void RunEffect(PostProcessManager* m, PostEffect* effect) {
  m->PrepareEffect(effect);
  uint32_t passes = 0;
  effect->GetPassCount(&passes);
  for (uint32_t i = 0; i < passes; ++i) {
    effect->BeginPass(i);
    m->DrawQuad();
    effect->EndPass();
  }
  effect->End();
  m->Swap();
}

}  // namespace

PostProcessManager::~PostProcessManager() {
  xk_PostFX_ReleaseTargets(this);
  ReleaseQuad();
  // Another manager may have been registered since, and destroying this one must not unregister
  // it.
  if (g_manager == this) g_manager = nullptr;
}

void PostProcessManager::PrepareEffect(PostEffect* effect) {
  effect->Prepare();
  // Asked for anew for each effect, because every swap changes which target is the source.
  if (effect->WantsSource()) effect->SetSource(Source());
}

void PostProcessManager::DrawQuad() { xk_DrawFullScreenQuad(quad, GpuPrimitive::TriangleList); }

void PostProcessManager::Swap() {
  // Turns 0 into 1 and 1 into 0.
  current = 1 - current;
  xk_SetColourTarget(Destination());
}

void PostProcessManager::ReleaseQuad() {
  xk_RenderLock_ReleaseResource(quad);
  quad = nullptr;
}

PostProcessManager* DebugModes::Get() { return g_manager; }

// Makes no targets or quad; they come with the first enabling. Clearing the list deletes no
// effect, as the manager does not own them.
void xk_PostFX_Create(PostProcessManager* manager) {
  manager->effects.clear();
  manager->enabled = 0;
  manager->current = 0;
  g_manager = manager;
}

void xk_PostFX_Enable(PostProcessManager* manager, bool on, bool releaseWhenOff) {
  if (on) {
    manager->enabled = 1;
    xk_PostFX_CreateTargets(manager);
    // A quad kept from an earlier enabling is used again as it stands, without being refilled.
    if (!manager->quad) {
      RenderLockScope lock;
      xk_PostFX_CreateQuad(manager);
      xk_PostFX_FillQuad(manager);
    }
    return;
  }
  manager->enabled = 0;
  if (releaseWhenOff) {
    RenderLockScope lock;
    xk_PostFX_ReleaseTargets(manager);
    manager->ReleaseQuad();
  }
}

void xk_PostFX_CreateTargets(PostProcessManager* m) {
  // One existing target is enough to skip all three, so a partly made set stays as it is until it
  // is released.
  if (m->workTargets[0] || m->workTargets[1] || m->depthTarget) return;
  m->workTargets[0] = CreateTarget(XK_IMAGE_CREATE_RENDER_TARGET, "PP RenderTarget1", XK_IMAGE_8888);
  m->workTargets[1] = CreateTarget(XK_IMAGE_CREATE_RENDER_TARGET, "PP RenderTarget2", XK_IMAGE_8888);
  // The depth image is created while the second target is the parent slot; the slot is cleared
  // afterwards so that later images do not join that chain.
  xk_Image_SetParentSlot(m->workTargets[1]);
  m->depthTarget = CreateTarget(XK_IMAGE_CREATE_DEPTH, "PP depth", XK_IMAGE_D24);
  xk_Image_SetParentSlot(nullptr);
}

void xk_PostFX_ReleaseTargets(PostProcessManager* m) {
  ReleaseImage(m->workTargets[0]);
  ReleaseImage(m->workTargets[1]);
  ReleaseImage(m->depthTarget);
}

void xk_PostFX_CreateQuad(PostProcessManager* m) { m->quad = xk_VertexBuffer_Create(6, XK_POSTFX_QUAD_FORMAT); }

void xk_PostFX_FillQuad(PostProcessManager* m) {
  auto* v = static_cast<PostFXVertex*>(xk_VertexBuffer_Lock(m->quad));
  if (!v) return;
  const GpuPresentParameters& p = xk_Display_PresentParameters();
  // Pixel centres on whole coordinates: the corners lie half a pixel outside them.
  const float l = -0.5f, t = -0.5f, r = float(p.backBufferWidth) - 0.5f, b = float(p.backBufferHeight) - 0.5f;
  // Two triangles share the diagonal from top right to bottom left. At 640 x 480 the corners run
  // from (-0.5, -0.5) to (639.5, 479.5).
  const PostFXVertex corners[6] = {{l, t, 0, 0xFFFFFFFF, 0, 0}, {r, t, 0, 0xFFFFFFFF, 1, 0}, {l, b, 0, 0xFFFFFFFF, 0, 1},
                                   {r, t, 0, 0xFFFFFFFF, 1, 0}, {r, b, 0, 0xFFFFFFFF, 1, 1}, {l, b, 0, 0xFFFFFFFF, 0, 1}};
  for (int i = 0; i < 6; ++i) v[i] = corners[i];
  xk_VertexBuffer_Unlock(m->quad);
}

void xk_PostFX_Render(PostProcessManager* m) {
  if (!m || !m->enabled || m->effects.empty()) return;
  // xk_Glow_Render sets a write mask without alpha, so the chain asks for all four channels
  // itself.
  xk_RenderState_Set(GpuRenderState::ColorWriteEnable, kAllChannels);
  // Must come before the work target is bound, while the back buffer is still the current target.
  xk_CopyRenderTargetToTexture(m->Source());
  xk_SetColourTarget(m->Destination());
  xk_SetDepthTarget(m->depthTarget);
  FullScreenStates();
  for (PostEffect* effect : m->effects) RunEffect(m, effect);
  xk_SetRenderTargets({}, {});
  // Has to precede the reload below, or these placeholder values would stay in the slots.
  for (uint32_t slot = 0; slot < kUtilitySlots; ++slot) xk_SetGlobalVSConstant(slot, kForgotten);
  xk_SetUtilityShaderConstants();
  FullScreenStates();
  // With one effect and current at 0, the copy goes to target 1, the effect draws into target 0,
  // and the swap makes target 0 the source shown here.
  xk_Draw2D_FullScreenImage(-0.5f, -0.5f, m->Source(), false);
}

void xk_PostFX_Update() {}

}  // namespace XK
