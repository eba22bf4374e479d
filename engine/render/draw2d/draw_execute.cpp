// Executing the frame list: device state per command, the vertices of each kind, the draw.
#include <cstring>

#include "engine/foundation/core/asserts.h"
#include "engine/images/image.h"
#include "engine/materials/shaders/vertex_shader.h"
#include "engine/render/draw2d/blend_presets.h"
#include "engine/render/draw2d/draw2d_local.h"
#include "engine/render/draw2d/draw_shaders.h"
#include "engine/render/draw2d/frame_state.h"
#include "engine/render/device_helpers.h"
#include "engine/render/draw_layer.h"
#include "engine/render/dynamic_vb.h"
#include "engine/render/render_device.h"
#include "engine/render/state_cache.h"
#include "engine/startup/frame.h"

namespace XK {
namespace {

// The frame counter when the list last ran.
uint32_t g_ranInFrame = UINT32_MAX;

// Field order and size must match kQuadFormat, because Fill copies these structs byte for byte:
// position, colour, then two coordinate sets, 32 bytes in all.
struct QuadVertex {
  float x, y, z;
  uint32_t colour;
  float u, v, maskU, maskV;
};
struct LineVertex {
  float x, y, z;
  uint32_t colour;
};
// The vertex program reads the colour from bits 11-12 and the number of coordinate sets from bits
// 13-16. 0x4801 gives a colour and two sets, 0x0801 a colour and none, so a struct and its format
// must change together.
constexpr xkVertexFormat kQuadFormat = 0x4801;
constexpr xkVertexFormat kLineFormat = 0x0801;

void Set(GpuRenderState state, uint32_t value) { xk_RenderState_Set(state, value); }

// Runs before each non-model command, so nothing that an earlier command or a model render left
// behind carries over. AlphaRef is not set here: it depends on the image and follows in BindImage
// or ExecuteCommand.
void SetCommandStates() {
  using enum GpuRenderState;
  Set(AlphaBlendEnable, xk_RenderOverrides().depthOnly ? 0 : 1);
  Set(AlphaTestEnable, 1);
  Set(AlphaFunc, uint32_t(GpuCompare::Greater));
  Set(SeparateAlphaBlendEnable, 1);
  Set(SrcBlendAlpha, uint32_t(GpuBlend::One));
  Set(DestBlendAlpha, uint32_t(GpuBlend::One));
  Set(BlendOpAlpha, uint32_t(GpuBlendOp::Add));
  // Both stages start wrapped. BindImage then gives stage 0 the command's own modes, while stage
  // 1, where a mask usually goes, stays wrapped.
  xk_Draw2D_ApplyAddress(0, -1, -1);
  xk_Draw2D_ApplyAddress(1, -1, -1);
  xk_SetSamplerState(0, GpuSamplerState::MipFilter, uint32_t(GpuFilter::None));
  Set(FillMode, uint32_t(GpuFill::Solid));
  xk_SetDepthStates(0, 0, uint32_t(GpuCompare::LessEqual));
  Set(CullMode, uint32_t(GpuCull::None));
  xk_ShaderState_Set2D(0x2000);
}

// Binds the image and its parent chain from stage 0; returns the number of stages used.
uint32_t BindImage(const DrawCommand& c) {
  uint32_t stage = 0;
  // An image with two ancestors takes stages 0, 1 and 2 and the result is 3. A chain longer than
  // kStageCount is cut off there.
  for (const xkImage* image = c.image; image && stage < kStageCount; image = image->parentImage) {
    xk_SetTextureCached(stage++, image);
  }
  xk_Draw2D_ApplyAddress(0, c.addressU, c.addressV);
  xk_Draw2D_ApplyFiltering(0, c.filtering);
  xk_Draw2D_ApplyFiltering(1, c.filtering);
  // The alpha test passes values greater than the reference: 254 lets through only fully opaque
  // texels (255), for one-bit alpha images in commands not marked translucent. The reference 1
  // drops just alpha 0 and 1.
  const bool alphaTested = (c.image->textureFlags & XK_IMAGE_TEX_ONE_BIT_ALPHA) != 0;
  Set(GpuRenderState::AlphaRef, !c.translucent && alphaTested ? 254 : 1);
  return stage;
}

// V must have the layout that format describes, since the copy length is sizeof(V) * count.
// Returns null when no buffer could be acquired, which Draw accepts.
template <class V>
xkDynamicVB* Fill(xkVertexFormat format, int32_t count, const V* vertices) {
  int32_t first = 0;
  xkDynamicVB* buffer = xk_DynamicVB_Acquire(format, count, &first);
  if (!buffer) return nullptr;
  if (buffer->data) std::memcpy(buffer->data, vertices, sizeof(V) * size_t(count));
  xk_DynamicVB_Unlock(buffer);
  return buffer;
}

void Draw(xkDynamicVB* buffer, xkVertexFormat format, GpuPrimitive type, uint32_t primitives, int32_t shader) {
  if (!buffer) return;
  // Selection comes first because the draw below passes on whatever xk_CurrentPixelShader returns
  // at that moment.
  xk_Draw2D_SelectShaders(shader, format);
  xk_DynamicVB_Draw(buffer, type, primitives, xk_CurrentPixelShader());
}

void DrawQuad(const DrawCommand& c, int32_t shader) {
  const DrawQuadData& q = c.data.quad;
  QuadVertex v[4];
  for (int i = 0; i < 4; ++i) v[i] = {q.x[i], q.y[i], 0.0f, q.colour[i], q.u[i], q.v[i], q.maskU[i], q.maskV[i]};
  // The fan shares corner 0: triangles 0-1-2 and 0-2-3, so the corners must run round the quad's
  // edge.
  Draw(Fill(kQuadFormat, 4, v), kQuadFormat, GpuPrimitive::TriangleFan, 2, shader);
}

void DrawLine(const DrawCommand& c, int32_t shader) {
  const DrawLineData& l = c.data.line;
  const LineVertex v[2] = {{l.x0, l.y0, 0.0f, l.colour}, {l.x1, l.y1, 0.0f, l.colour}};
  Draw(Fill(kLineFormat, 2, v), kLineFormat, GpuPrimitive::LineList, 1, shader);
}

void DrawOutline(const DrawCommand& c, int32_t shader) {
  float xy[8][2];
  uint32_t colours[8];
  xk_DrawList_OutlinePoints(c.data.outline, xy, colours);
  LineVertex v[8];
  for (int i = 0; i < 8; ++i) v[i] = {xy[i][0], xy[i][1], 0.0f, colours[i]};
  Draw(Fill(kLineFormat, 8, v), kLineFormat, GpuPrimitive::LineList, 4, shader);
}

void DrawRun(const DrawCommand& c, int32_t shader) {
  const DrawRunData& r = c.data.run;
  // A run must lie wholly inside the shared array: with 10 vertices, first 8 and count 4 would end
  // at 12, so nothing is drawn.
  if (r.first < 0 || r.vertexCount <= 0 || r.first + r.vertexCount > xk_DrawList_VertexCount()) return;
  Draw(Fill(kDrawVertexFormat, r.vertexCount, xk_DrawList_Vertices() + r.first), kDrawVertexFormat,
       GpuPrimitive::TriangleStrip, uint32_t(r.primitiveCount), shader);
}

// The vertices are already in the command's own buffer, so there is no Fill step. They must be in
// the DrawVertex layout.
void DrawBuffer(const DrawCommand& c, int32_t shader) {
  const DrawBufferData& b = c.data.buffer;
  if (!b.buffer || b.triangleCount <= 0) return;
  xk_Draw2D_SelectShaders(shader, kDrawVertexFormat);
  xk_DynamicVB_Draw(b.buffer, GpuPrimitive::TriangleList, uint32_t(b.triangleCount), xk_CurrentPixelShader());
}

void DrawCommandOfKind(const DrawCommand& c, uint32_t imageStages) {
  int32_t maskStage = -1;
  const int32_t shader = xk_DrawList_ChooseShader(c, imageStages, &maskStage);
  // The image chain is already bound, so a mask sent to stage 1 replaces a parent image that
  // BindImage put there.
  if (maskStage >= 0) xk_SetTextureCached(uint32_t(maskStage), c.maskImage);
  switch (c.kind) {
    case XK_DRAW_QUAD: DrawQuad(c, shader); break;
    case XK_DRAW_LINE: DrawLine(c, shader); break;
    case XK_DRAW_RECT_OUTLINE: DrawOutline(c, shader); break;
    case XK_DRAW_TEXT_BUFFER:
    case XK_DRAW_QUAD_BATCH: DrawBuffer(c, shader); break;
    case XK_DRAW_VERTEX_RUN: DrawRun(c, shader); break;
    default: break;
  }
}

void ExecuteCommand(DrawCommand* c) {
  SetCommandStates();
  if (c->viewport) xk_ActivateHardwareViewport(c->viewport);
  else xk_SetFullScreenViewport();
  // xk_DrawList_SetupState left the mask at 0x7. 0xF lets the command write alpha too.
  Set(GpuRenderState::ColorWriteEnable, 0xF);
  uint32_t stages = 0;
  if (c->image) {
    stages = BindImage(*c);
  } else {
    // Unbinds the image of an earlier command, which would otherwise stay on stage 0.
    xk_SetTextureCached(0, nullptr);
    Set(GpuRenderState::AlphaRef, 1);
  }
  const BlendPreset& preset = xk_RenderState_Preset(c->blendMode);
  xk_SetBlendFunction(preset.source, preset.op, preset.destination);
  DrawCommandOfKind(*c, stages);
}

}  // namespace

// Depends only on its arguments and touches no device state. Zero in pixelShader means no choice
// was made, so the kind's default number applies.
int32_t xk_DrawList_ChooseShader(const DrawCommand& c, uint32_t imageStages, int32_t* maskStage) {
  *maskStage = -1;
  const bool masked = c.maskImage != nullptr;
  switch (c.kind) {
    case XK_DRAW_QUAD:
    case XK_DRAW_VERTEX_RUN: {
      // The command's own shader counts only when there is an image; otherwise the default is 16
      // with an image and 32 without.
      int32_t shader = c.pixelShader && c.image ? c.pixelShader : c.image ? 16 : 32;
      if (!masked) return shader;
      // Shader 42 takes its mask after the image chain: an image with one parent fills stages 0
      // and 1, so the mask goes to 2.
      if (c.kind == XK_DRAW_QUAD && shader == 42) {
        *maskStage = int32_t(imageStages);
        return shader;
      }
      *maskStage = 1;
      // Masked quads keep 41 and 43; other masked cases fall back to 37, including a vertex run
      // that asked for 41, 42 or 43.
      return c.kind == XK_DRAW_QUAD && (shader == 41 || shader == 43) ? shader : 37;
    }
    case XK_DRAW_LINE:
    case XK_DRAW_RECT_OUTLINE:
      if (masked) {
        *maskStage = 1;
        return 37;
      }
      // Unlike quads, lines and outlines use the command's shader even without an image, though a
      // mask overrides it above.
      return c.pixelShader ? c.pixelShader : c.kind == XK_DRAW_LINE ? 32 : 33;
    case XK_DRAW_TEXT_BUFFER: return c.pixelShader ? c.pixelShader : 16;
    // A batch without an image (particles before set_image) draws its vertex colours: the
    // textured program would sample no texture and draw black squares.
    case XK_DRAW_QUAD_BATCH: return c.pixelShader && c.image ? c.pixelShader : c.image ? 16 : 32;
    default: return -1;
  }
}

void xk_DrawList_OutlinePoints(const DrawOutlineData& o, float xy[8][2], uint32_t colours[8]) {
  const float l = o.left - 0.5f, r = o.right - 0.5f, t = o.top - 0.5f, b = o.bottom - 0.5f;
  // Pairs of points form the top, right, bottom and left edges, in that order. Left 10 and right
  // 20 become 9.5 and 19.5.
  const float points[8][2] = {{l, t}, {r, t}, {r, t}, {r, b}, {r, b}, {l, b}, {l, b}, {l, t}};
  const uint32_t edge[4] = {o.colourA, o.colourB, o.colourB, o.colourA};
  for (int i = 0; i < 8; ++i) {
    xy[i][0] = points[i][0];
    xy[i][1] = points[i][1];
    // Two vertices share each edge entry: 0-1 and 6-7 get colourA, 2-5 get colourB.
    colours[i] = edge[i / 2];
  }
  // The left edge ends a little beyond the top so that the corner pixel is lit.
  xy[7][1] += o.bottom > o.top ? -0.51f : 0.51f;
}

void xk_DrawList_Execute() {
  // Recorded before the empty-list return, so a later xk_DrawList_ExecuteOnce in this frame does
  // nothing even if commands have been queued since.
  g_ranInFrame = xk_Frame_Counter();
  xk_DrawList_BeginFrame();
  xk_DrawList_SetupState();
  if (!xk_DrawList_Head()) return;
  if (!xk_Render_InScene()) {
    xk_Render_BeginScene();
    xk_SetUtilityShaderConstants();
  }
  // The list is detached first, so a command queued while these are drawn starts a new list and is
  // not reached by this loop.
  for (DrawCommand* c = xk_DrawList_TakeAll(); c;) {
    // Read now, because xk_DrawList_ReturnToPool overwrites next with the pool's link.
    DrawCommand* next = c->next;
    if (c->kind == XK_DRAW_MODEL) {
      // Models skip ExecuteCommand: their image, blend and mask fields are not used. The next 2D
      // command sets its own states again.
      xk_SetDepthStates(0, 1, uint32_t(GpuCompare::LessEqual));
      xk_ClearTarget(false, true, 0xFF000000, 0, 1.0f);
      xk_DrawList_RenderModelCommand(c);
    } else {
      ExecuteCommand(c);
    }
    // Must come before the command is pooled: xk_DrawList_AllocCommand sets image to null without
    // releasing it, which would leak the reference.
    xk_DrawList_ReleaseImage(c);
    xk_DrawList_ReturnToPool(c);
    c = next;
  }
  Set(GpuRenderState::SeparateAlphaBlendEnable, 0);
  xk_SetTextureCached(0, nullptr);
  // Vertex runs index into this array, so it can be emptied only once the whole list is drawn.
  xk_DrawList_ClearVertices();
}

void xk_DrawList_ExecuteOnce() {
  // Tests for inequality, not order, so a wrapped frame counter does no harm.
  if (g_ranInFrame != xk_Frame_Counter()) xk_DrawList_Execute();
}

}  // namespace XK
