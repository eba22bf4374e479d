// The per-frame movie draw: upload the newest due frame, then black over the screen and the
// picture letterboxed on top.

#include "engine/render/movie/movie.h"
#include "engine/render/movie/movie_local.h"

#include "engine/foundation/log/log.h"
#include "engine/foundation/system/render_lock.h"
#include "platform/gpu/gpu.h"
#include "platform/gpu/shader/hlsl_translate.h"
#include "platform/movie/movie.h"

#include <cstring>
#include <string>

namespace XK {

namespace {

// 28 bytes: position at 0, texture coordinates at 16, colour at 24. kQuadElements repeats these
// offsets and the stream stride is sizeof(QuadVertex), so a changed field has to be changed there
// too.
struct QuadVertex {
  float x, y, z, w;
  float u, v;
  uint32_t argb;
};

constexpr GpuVertexElement kQuadElements[] = {
  {0, 0, GpuDeclType::Float4, 0, GpuDeclUsage::Position, 0},
  {0, 16, GpuDeclType::Float2, 0, GpuDeclUsage::TexCoord, 0},
  {0, 24, GpuDeclType::Color, 0, GpuDeclUsage::Color, 0},
  kGpuDeclEnd,
};

// Positions arrive in pixels and ScreenProj turns them into clip space. Register c11 has to match
// the first register xk_Movie_Draw passes to SetVertexConstants.
constexpr const char* kVertexProgram = R"(
float4x4 ScreenProj : register(c11);
struct VS_OUT { float4 pos : POSITION; float2 uv : TEXCOORD0; float4 col : COLOR0; };
VS_OUT vs_main(float4 pos : POSITION, float2 uv : TEXCOORD0, float4 col : COLOR0)
{
  VS_OUT o;
  o.pos = mul(pos, ScreenProj);
  o.uv = uv;
  o.col = col;
  return o;
}
)";

constexpr const char* kPixelProgram = R"(
sampler2D Picture : register(s0);
float4 ps_main(float4 col : COLOR0, float2 uv : TEXCOORD0) : COLOR0
{
  return tex2D(Picture, uv) * col;
}
)";

// Translates the HLSL to GLSL and creates the program from the result. The vertex flag picks the
// entry point, the profile and the create call together, so the source must name its entry vs_main
// or ps_main.
bool Program(IGpuDevice* device, const char* source, bool vertex, GpuProgram* out) {
  std::string glsl;
  std::string errors;
  if (xk_Shader_TranslateHlsl(source, vertex ? "vs_main" : "ps_main", vertex ? "vs_3_0" : "ps_3_0", &glsl,
                              &errors) != kGpuOk) {
    xk_Log_Printf("Movie shader: %s", errors.c_str());
    return false;
  }
  const int r = vertex ? device->CreateVertexProgram(glsl, out, &errors) : device->CreatePixelProgram(glsl, out, &errors);
  return r == kGpuOk;
}

// Makes the shared quad resources on the first draw that needs them. The pixel program is created
// last, so its id stands for the whole set, here and in xk_Movie_SetDevice; keep it last when
// adding a resource.
bool EnsureQuad(IGpuDevice* device) {
  MovieQuad& q = g_movie.quad;
  if (q.pixel.id) {
    return true;
  }
  if (device->CreateVertexDeclaration(kQuadElements, &q.declaration) != kGpuOk ||
      device->CreateVertexBuffer(12 * sizeof(QuadVertex), kGpuUsageDynamic, &q.vertices) != kGpuOk ||
      device->CreateTexture(1, 1, 1, 0, GpuFormat::A8R8G8B8, &q.black) != kGpuOk ||
      !Program(device, kVertexProgram, true, &q.vertex) || !Program(device, kPixelProgram, false, &q.pixel)) {
    return false;
  }
  GpuSurface level{};
  GpuLockedRect locked{};
  if (device->GetSurfaceLevel(q.black, GpuCubeFace::PositiveX, 0, &level) == kGpuOk &&
      device->LockRect(level, nullptr, 0, &locked) == kGpuOk && locked.bits) {
    // White times the vertex colour is the vertex colour, so the tint alone decides what this
    // texel draws.
    const uint32_t white = 0xFFFFFFFF;
    std::memcpy(locked.bits, &white, 4);
    device->UnlockRect(level);
  }
  return true;
}

void Rect(QuadVertex* out, float x0, float y0, float x1, float y1, float u1, float v1, uint32_t argb) {
  // Pixel centres sit on integer coordinates: edges move by half a pixel.
  const QuadVertex a{x0 - 0.5f, y0 - 0.5f, 0.5f, 1, 0, 0, argb}, b{x1 - 0.5f, y0 - 0.5f, 0.5f, 1, u1, 0, argb},
    c{x1 - 0.5f, y1 - 0.5f, 0.5f, 1, u1, v1, argb}, d{x0 - 0.5f, y1 - 0.5f, 0.5f, 1, 0, v1, argb};
  // Corners run clockwise from the top left, split into triangles a-b-c and a-c-d. A 1280 wide
  // rectangle from 0 spans -0.5 to 1279.5 and so covers pixel centres 0 to 1279.
  const QuadVertex six[6] = {a, b, c, a, c, d};
  std::memcpy(out, six, sizeof(six));
}

void DrawRect(IGpuDevice* device, GpuTexture texture, const QuadVertex* vertices) {
  void* data = nullptr;
  // Both rectangles of a frame go through the start of the same buffer. The discard lock lets the
  // second be written without disturbing vertices the first draw may still be reading.
  if (device->LockBuffer(g_movie.quad.vertices, 0, 0, kGpuLockDiscard, &data) != kGpuOk) {
    return;
  }
  std::memcpy(data, vertices, 6 * sizeof(QuadVertex));
  device->UnlockBuffer(g_movie.quad.vertices);
  device->SetTexture(0, texture);
  device->DrawPrimitive(GpuPrimitive::TriangleList, 0, 2);
}

} // namespace

MovieRect xk_Movie_Letterbox(float videoWidth, float videoHeight, float screenWidth, float screenHeight) {
  const float aspect = videoWidth / videoHeight;
  MovieRect r{};
  // A screen wider than the video fills its height, otherwise its width. 640x360 on 1280x1024
  // compares 1.25 with 1.78, so the picture is 1280x720 at y 152; on 1920x800 it is about 1422x800
  // with bars at the sides. Both heights must be nonzero.
  if (screenWidth / screenHeight > aspect) {
    r.height = screenHeight;
    r.width = screenHeight * aspect;
  } else {
    r.width = screenWidth;
    r.height = screenWidth / aspect;
  }
  r.x = (screenWidth - r.width) / 2.0f;
  r.y = (screenHeight - r.height) / 2.0f;
  return r;
}

void xk_Movie_TextureSize(uint32_t width, uint32_t height, bool powerOfTwo, uint32_t* outWidth, uint32_t* outHeight) {
  const auto round = [powerOfTwo](uint32_t v) {
    if (!powerOfTwo) {
      return v;
    }
    // Doubles from 1 until v fits: 640 gives 1024, 360 gives 512, a power of two stays as it is,
    // and 0 gives 1.
    uint32_t p = 1;
    while (p < v) {
      p <<= 1;
    }
    return p;
  };
  *outWidth = round(width);
  *outHeight = round(height);
}

double xk_Movie_ShownSeconds() {
  return g_movie.shownSeconds;
}

void xk_Movie_Draw() {
  CAllocator* allocator = g_movie.allocator;
  IGpuDevice* device = g_movie.device;
  if (!allocator || !device || !g_movie.player) {
    return;
  }
  RenderLockScope render;
  MovieFrame frame;
  // The player is asked with the time since the movie opened. When it has no new frame, the
  // texture still holds the previous one and that is drawn again.
  if (g_movie.player->TakeFrame(xk_Movie_Now() - g_movie.startSeconds, &frame)) {
    // The texture is made here, on the first frame, because the video size comes with the frame; a
    // frame of another size replaces it.
    if (!allocator->HasTexture() || allocator->VideoWidth() != float(frame.width) ||
        allocator->VideoHeight() != float(frame.height)) {
      allocator->InitializeDevice(frame.width, frame.height);
    }
    // The shown time moves on only after a successful upload, so callers can wait on
    // xk_Movie_ShownSeconds for a frame to arrive.
    if (allocator->PresentImage(frame) == kGpuOk) {
      g_movie.shownSeconds = frame.seconds;
    }
  }
  // Until a first frame has arrived nothing is drawn, not even the black, and the target keeps its
  // content.
  if (!allocator->HasTexture() || !EnsureQuad(device)) {
    return;
  }
  uint32_t screenWidth = 0;
  uint32_t screenHeight = 0;
  GpuFormat format{};
  if (device->GetSurfaceDesc(device->GetRenderTarget(), &screenWidth, &screenHeight, &format) != kGpuOk ||
      screenWidth == 0 || screenHeight == 0) {
    return;
  }
  const float w = float(screenWidth);
  const float h = float(screenHeight);
  const MovieRect picture = xk_Movie_Letterbox(allocator->VideoWidth(), allocator->VideoHeight(), w, h);
  // The frame fills just the top left of a rounded-up texture. 640x360 in 1024x512 gives su 0.625
  // and sv 0.703125, which keeps the unused texels out of the picture.
  const float su = allocator->VideoWidth() / allocator->TextureWidth();
  const float sv = allocator->VideoHeight() / allocator->TextureHeight();

  // Each group of four is one register, dotted with the position: x from 0 to w becomes -1 to 1,
  // and y from 0 to h becomes 1 to -1, because pixel rows count downwards.
  const float projection[16] = {2.0f / w, 0, 0, -1, 0, -2.0f / h, 0, 1, 0, 0, 1, 0, 0, 0, 0, 1};
  device->SetVertexConstants(11, projection, 4);
  device->SetVertexDeclaration(g_movie.quad.declaration);
  device->SetStreamSource(0, g_movie.quad.vertices, 0, sizeof(QuadVertex));
  device->SetVertexProgram(g_movie.quad.vertex);
  device->SetPixelProgram(g_movie.quad.pixel);
  // With depth test and blending off, each rectangle overwrites what is under it, so the order of
  // the two draws decides the result.
  device->SetRenderState(GpuRenderState::ZEnable, 0);
  device->SetRenderState(GpuRenderState::AlphaBlendEnable, 0);
  device->SetRenderState(GpuRenderState::CullMode, uint32_t(GpuCull::None));
  device->SetSamplerState(0, GpuSamplerState::MinFilter, uint32_t(GpuFilter::Linear));
  device->SetSamplerState(0, GpuSamplerState::MagFilter, uint32_t(GpuFilter::Linear));
  device->SetSamplerState(0, GpuSamplerState::AddressU, uint32_t(GpuAddress::Clamp));
  device->SetSamplerState(0, GpuSamplerState::AddressV, uint32_t(GpuAddress::Clamp));

  QuadVertex quad[6];
  Rect(quad, 0, 0, w, h, 1, 1, 0xFF000000);
  DrawRect(device, g_movie.quad.black, quad);
  Rect(quad, picture.x, picture.y, picture.x + picture.width, picture.y + picture.height, su, sv, 0xFFFFFFFF);
  DrawRect(device, allocator->MovieTexture(), quad);
}

} // namespace XK
