// The sprite batch, the screen blit and the quad list.
#include "engine/render/draw2d/quad_batch.h"

#include <algorithm>
#include <cstring>

#include "engine/foundation/core/error.h"
#include "engine/images/image.h"
#include "engine/maths/matrix.h"
#include "engine/maths/scalar.h"
#include "engine/render/draw2d/draw_list.h"
#include "engine/render/draw2d/draw_shaders.h"
#include "engine/render/draw2d/draw_state.h"
#include "engine/render/draw2d/frame_state.h"
#include "engine/render/draw2d/quad_block_array.h"
#include "engine/render/draw_layer.h"
#include "engine/render/dynamic_vb.h"
#include "engine/render/fixed_programs.h"
#include "engine/render/pixel_shader_desc.h"
#include "engine/render/render_device.h"
#include "engine/render/state_cache.h"
#include "engine/scene/camera.h"
#include "engine/scene/lump.h"

namespace XK {
namespace {

struct SpriteVertex {
  float x, y, z;
  uint32_t colour;
  float u, v;
};
constexpr xkVertexFormat kSpriteFormat = 0x2804;
constexpr xkVertexFormat kBlitFormat = 0x2801;
constexpr xkVertexFormat kQuadListFormat = 0x3004;

// State of the one batch that may be open, filled by Begin, advanced by AddSprite and cleared by
// End. Both written and capacity count vertices, six to a sprite. The transform is kept as a
// pointer, so the caller's six floats must stay alive and unchanged until the last AddSprite.
struct SpriteBatch {
  const float* transform = nullptr;
  xkDynamicVB* buffer = nullptr;
  SpriteVertex* write = nullptr;
  int32_t written = 0;
  int32_t capacity = 0;
  int32_t firstVertex = 0;
  xkImage* image = nullptr;
};
SpriteBatch g_batch;

struct QuadListVertex {
  float x, y, z;
  uint32_t colour;
  uint32_t packed;  // alpha in the top byte, corner code below
  float cornerX, cornerY;
};
// The vertices are written straight into the buffer, so the size must stay free of padding: 12
// bytes of position, two packed words of 4 and 8 bytes of corner offset.
static_assert(sizeof(QuadListVertex) == 28);

// The quad list's vertex program: each corner is spread from the quad's centre along the
// camera's right and up axes (c21, c22, in the array's space) and taken through the
// world-view-projection rows (c11-c14). The corner code bytes give the texture coordinates and
// the packed word's top byte the quad's alpha.
constexpr const char* kQuadListProgramText =
    "float4 Wvp0 : register(c11);\nfloat4 Wvp1 : register(c12);\nfloat4 Wvp2 : register(c13);\n"
    "float4 Wvp3 : register(c14);\nfloat4 CornerRight : register(c21);\nfloat4 CornerUp : register(c22);\n"
    "struct VS_IN\n{\n\tfloat3 Pos : POSITION;\n\tfloat4 Col : COLOR0;\n\tfloat4 Packed : COLOR1;\n"
    "\tfloat2 Corner : TEXCOORD0;\n};\n"
    "struct VS_OUT\n{\n\tfloat4 Pos : POSITION;\n\tfloat4 Col : COLOR0;\n\tfloat2 UV0 : TEXCOORD0;\n};\n"
    "VS_OUT vs_main( VS_IN In )\n{\n\tVS_OUT Out;\n"
    "\tfloat3 p = In.Pos + CornerRight.xyz * In.Corner.x + CornerUp.xyz * In.Corner.y;\n"
    "\tOut.Pos = p.x * Wvp0 + p.y * Wvp1 + p.z * Wvp2 + Wvp3;\n"
    "\tOut.Col = float4( In.Col.rgb, In.Packed.a );\n"
    "\tOut.UV0 = float2( In.Packed.r, In.Packed.g );\n\treturn Out;\n}\n";

// The camera's right and up axes in the array's space (c21, c22).
void SetCornerAxes(const xkM34& arrayWorld, const xkM34& cameraWorld) {
  // The vertex program spreads the corners before the world transform is applied. Taking the
  // camera's axes through the inverse of the array's matrix first cancels that later rotation, so
  // the quads still face the camera when the array itself is turned.
  xkM34 inverse;
  xk_M34_Invert(&inverse, arrayWorld);
  xkV3 axes[2];
  for (int i = 0; i < 2; ++i)
    xk_M34_RotateVector(&axes[i], {cameraWorld.m[i][0], cameraWorld.m[i][1], cameraWorld.m[i][2]}, inverse);
  const float registers[8] = {axes[0].x, axes[0].y, axes[0].z, 0, axes[1].x, axes[1].y, axes[1].z, 0};
  xk_SetVSConstantsCached(kVsMaterial, registers, 2);
}

}  // namespace

// Reserves room for quadCount sprites up front; the batch can't grow afterwards. When no buffer is
// acquired, write stays null, AddSprite ignores its sprites and End queues nothing, so callers
// need no check of their own.
void xk_QuadBatch_Begin(const float* transform, int32_t quadCount, xkImage* image) {
  g_batch = {};
  g_batch.transform = transform;
  g_batch.image = image;
  g_batch.buffer = xk_DynamicVB_Acquire(kSpriteFormat, quadCount * 6, &g_batch.firstVertex);
  if (g_batch.buffer) {
    g_batch.write = static_cast<SpriteVertex*>(g_batch.buffer->data);
    g_batch.capacity = quadCount * 6;
  }
}

void xk_QuadBatch_AddSprite(const int16_t imageSize[2], xkV2 position, uint32_t colour, float size, float angle,
                            int32_t frame, int32_t frameWidth) {
  // Sprites beyond the reserved count are dropped whole, which keeps the copy below inside the
  // acquired range.
  if (!g_batch.write || g_batch.written + 6 > g_batch.capacity) return;
  xkV2 p = position;
  // Only the sprite's centre goes through the transform. A scale or rotation in it moves sprites
  // about but leaves their size and angle as given.
  if (const float* t = g_batch.transform) p = {t[0] * position.x + t[2] * position.y + t[4], t[1] * position.x + t[3] * position.y + t[5]};
  // The size is the full edge length. With size 32, angle 0 and centre (100, 50), s is 16 and the
  // corners run from (84, 34) to (116, 66).
  const float s = size / 2.0f, sine = xk_SinDeg(angle), cosine = xk_CosDeg(angle);
  const float cx[4] = {-s, s, s, -s}, cy[4] = {-s, -s, s, s};
  xkV2 c[4];
  for (int i = 0; i < 4; ++i) c[i] = {cx[i] * cosine - cy[i] * sine + p.x, cx[i] * sine + cy[i] * cosine + p.y};
  const float w = float(imageSize[0]), h = float(imageSize[1]);
  // Frames lie side by side, and both edges are shifted by half a texel. For frame 2 of 64-wide
  // frames in a 256-wide image, u runs from 128.5/256 to 192.5/256.
  const float uLeft = (float(frame * frameWidth) + 0.5f) / w, uRight = (float(frame * frameWidth + frameWidth) + 0.5f) / w;
  const float vTop = 0.5f / h, vBottom = (h + 0.5f) / h;
  const SpriteVertex quad[6] = {{c[0].x, c[0].y, 0, colour, uLeft, vTop},     {c[1].x, c[1].y, 0, colour, uRight, vTop},
                                {c[2].x, c[2].y, 0, colour, uRight, vBottom}, {c[0].x, c[0].y, 0, colour, uLeft, vTop},
                                {c[2].x, c[2].y, 0, colour, uRight, vBottom}, {c[3].x, c[3].y, 0, colour, uLeft, vBottom}};
  std::memcpy(g_batch.write + g_batch.written, quad, sizeof quad);
  g_batch.written += 6;
}

// Closes the batch. The global state is cleared before anything can return, so a failed End never
// leaves a stale buffer for the next batch.
int xk_QuadBatch_End() {
  const SpriteBatch batch = g_batch;
  g_batch = {};
  if (!batch.buffer) return 0;
  // The unlock comes before the command is requested, so the buffer is released from writing even
  // when the draw list has no command left.
  xk_DynamicVB_Unlock(batch.buffer);
  DrawCommand* c = xk_DrawList_AllocCommand();
  if (!c) return 0;
  c->kind = XK_DRAW_QUAD_BATCH;
  // The count is in triangles and covers the sprites really added, not the room reserved: 10
  // sprites give 60 vertices and 20 triangles.
  c->data.buffer = {batch.firstVertex, batch.written / 3, batch.buffer};
  xk_DrawList_HoldImage(c, batch.image);
  return 0;
}

// Draws at once instead of queuing a command. The buffer is acquired before the image is checked,
// so a missing buffer is the error reported when both are absent, and each later error path has to
// unlock it.
int xk_Draw2D_FullScreenImage(float x, float y, xkImage* image, bool blend) {
  int32_t first = 0;
  xkDynamicVB* buffer = xk_DynamicVB_Acquire(kBlitFormat, 4, &first);
  if (!buffer) return xk_SetLastError(ERR_UNKNOWN);
  if (!image || !image->texture.id) {
    xk_DynamicVB_Unlock(buffer);
    return xk_SetLastError(ERR_INVALID_PARAMETER);
  }
  IGpuDevice* device = xk_Render_Device();
  GpuSurface level;
  uint32_t w = 0, h = 0;
  GpuFormat format;
  if (!device || device->GetSurfaceLevel(image->texture, GpuCubeFace::PositiveX, 0, &level) != kGpuOk ||
      device->GetSurfaceDesc(level, &w, &h, &format) != kGpuOk) {
    xk_DynamicVB_Unlock(buffer);
    return xk_SetLastError(ERR_UNKNOWN);
  }
  // The size comes from the texture's top level, not from the image's own fields. A 640 by 480
  // texture at (10, 20) covers the area up to (650, 500).
  const float fw = float(w), fh = float(h);
  const DrawVertex quad[4] = {{x, y, 0, 0xFFFFFFFF, 0, 0},
                              {x + fw, y, 0, 0xFFFFFFFF, 1, 0},
                              {x + fw, y + fh, 0, 0xFFFFFFFF, 1, 1},
                              {x, y + fh, 0, 0xFFFFFFFF, 0, 1}};
  if (buffer->data) std::memcpy(buffer->data, quad, sizeof quad);
  xk_DynamicVB_Unlock(buffer);
  xk_SetFullScreenViewport();
  xk_SetTextureCached(0, image);
  // In a depth-only pass, blending is forced off and depth writes are turned on; otherwise the
  // blit leaves the depth buffer untouched.
  const bool depthOnly = xk_RenderOverrides().depthOnly;
  xk_RenderState_Set(GpuRenderState::AlphaBlendEnable, blend && !depthOnly ? 1 : 0);
  xk_RenderState_Set(GpuRenderState::SrcBlend, uint32_t(GpuBlend::SrcAlpha));
  xk_RenderState_Set(GpuRenderState::DestBlend, uint32_t(GpuBlend::InvSrcAlpha));
  xk_Draw2D_ApplyFiltering(0, 1);
  xk_SetSamplerState(0, GpuSamplerState::MipFilter, uint32_t(GpuFilter::Linear));
  xk_RenderState_Set(GpuRenderState::ZWriteEnable, depthOnly ? 1 : 0);
  xk_ShaderState_Set2D(0);
  xk_RenderState_Set(GpuRenderState::CullMode, uint32_t(GpuCull::None));
  const int32_t shader = xk_Draw2D_GetPixelShader() ? xk_Draw2D_GetPixelShader() : 1;
  xk_Draw2D_SelectShaders(shader, kBlitFormat);
  xk_DynamicVB_Draw(buffer, GpuPrimitive::TriangleFan, 2, xk_CurrentPixelShader());
  xk_SetTextureCached(0, nullptr);
  return 0;
}

int32_t xk_QuadList_Draw(Lump* lump, Lump* camera) {
  auto* array = lump ? dynamic_cast<QuadBlockArray*>(lump->object) : nullptr;
  auto* cameraObject = camera ? dynamic_cast<Camera*>(camera->object) : nullptr;
  if (!array || !cameraObject || array->quadCount <= 0) return 0;
  xk_QuadList_SetupState(*array);
  xk_SetTransformConstantsWith(&lump->world, xk_Camera_GetFrustum(cameraObject)->matrix);
  SetCornerAxes(lump->world, camera->world);
  // The three tables and kCorner run in parallel: entry k of each describes the same vertex of the
  // two triangles. Reorder them only together, or offsets, texture corners and colours will no
  // longer match.
  static constexpr float kOffsetX[6] = {-0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f};
  static constexpr float kOffsetY[6] = {0.5f, -0.5f, -0.5f, 0.5f, 0.5f, -0.5f};
  static constexpr uint32_t kCode[6] = {0x000000, 0xFFFF00, 0xFF0000, 0x000000, 0x00FF00, 0xFFFF00};
  // Corner of each vertex: 0 (-w/2, +h/2), 1 (+w/2, +h/2), 2 (+w/2, -h/2), 3 (-w/2, -h/2).
  static constexpr int kCorner[6] = {0, 2, 3, 0, 1, 2};
  const QuadBlockQuad* quads = array->quads.data();
  const int32_t count = array->quadCount;
  // Counting the visible quads first lets each buffer be sized to what is left. With 10000 visible
  // quads the batches hold 4096, 4096 and 1808, which makes three draws.
  int32_t draws = 0, remaining = int32_t(std::count_if(quads, quads + count, [](const QuadBlockQuad& q) { return q.flags & 1; }));
  int32_t first = 0, inBatch = 0;
  xkDynamicVB* buffer = nullptr;
  // Ends the current batch: the buffer is unlocked before it is drawn, and clearing buffer and
  // inBatch makes the next visible quad acquire a new one and write from its start.
  const auto Flush = [&] {
    xk_DynamicVB_Unlock(buffer);
    xk_SetVertexShaderCached(xk_FixedProgram_Get(kQuadListProgramText, true));
    xk_DynamicVB_Draw(buffer, GpuPrimitive::TriangleList, uint32_t(2 * inBatch), xk_CurrentPixelShader());
    ++draws;
    buffer = nullptr;
    inBatch = 0;
  };
  for (int32_t i = 0; i < count; ++i) {
    const QuadBlockQuad& q = quads[i];
    if (!(q.flags & 1)) continue;
    if (!buffer) {
      buffer = xk_DynamicVB_Acquire(kQuadListFormat, std::min(remaining, kQuadListBatch) * 6, &first);
      if (!buffer) return draws;
    }
    auto* out = static_cast<QuadListVertex*>(buffer->data) + inBatch * 6;
    // The lift is along the array's own z axis. With a factor of 0.5, a quad of height 2 at z 10
    // is centred at 11.
    const float lift = array->verticalFactor * q.height;
    for (int k = 0; k < 6; ++k) {
      const uint32_t colour = (q.flags & 2) ? q.cornerColours[kCorner[k]] : q.colour;
      // The quad's alpha travels in the packed word, because the vertex program takes only rgb
      // from the colour. The alpha in colour or cornerColours therefore has no effect.
      if (buffer->data) out[k] = {q.x, q.y, q.z + lift, colour, (q.alpha & 0xFF) << 24 | kCode[k], kOffsetX[k] * q.width,
                                  kOffsetY[k] * q.height};
    }
    --remaining;
    if (++inBatch == kQuadListBatch) Flush();
  }
  // Draws the last, partly filled batch. When the visible count is an exact multiple of the batch
  // size, the loop has already flushed and buffer is null, so no empty draw is made.
  if (buffer) Flush();
  xk_SetTextureCached(0, nullptr);
  return draws;
}

}  // namespace XK
