// A lit, textured, fogged cube with one directional light, drawn with the generated vertex and
// pixel programs on the headless OpenGL device, against a CPU reference of the same maths
// (per-vertex light, the texture times the doubled vertex colour, per-vertex fog interpolated
// across each triangle). Both pictures are written as PNG beside the test's output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/materials/shaders/pixel_shader.h"
#include "engine/materials/shaders/shader_table.h"
#include "engine/materials/shaders/tests/shader_test_device.h"
#include "engine/materials/shaders/vertex_shader.h"
#include "engine/render/vertex_format.h"

namespace XK::Test {
namespace {

constexpr int kSize = 128;
constexpr uint32_t kFormat = 0x2084;  // position, normal, one coordinate set
// A face turned away from the light gets 0.2 * 0.5 = 0.1, one squarely facing it 0.1 + 0.8 * 0.5 =
// 0.5. Doubled, that is at most 1, so lighting alone does not saturate the texture.
constexpr float kAmbient = 0.2f, kLight = 0.8f, kDiffuse = 0.5f;
// The cube's corners are sqrt(3), about 1.73, from its centre at distance 5.5, so they lie between
// about 3.77 and 7.23: the fog varies visibly but is never complete.
constexpr float kFogStart = 4.5f, kFogEnd = 8.5f;
constexpr float kFogColour[3] = {0.3f, 0.35f, 0.5f};
constexpr float kBackground[3] = {0.1f, 0.1f, 0.1f};
constexpr float kTexels[2][3] = {{0.8f, 0.3f, 0.15f}, {0.25f, 0.6f, 0.85f}};

using M4 = std::array<std::array<float, 4>, 4>;  // row vectors: p' = p M

// With row vectors the left factor acts first, so Multiply(w, p) goes from model space through the
// world to clip space.
M4 Multiply(const M4& a, const M4& b) {
  M4 r{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k) r[i][j] += a[i][k] * b[k][j];
  return r;
}

// A fourth component of 1 makes p a point that picks up the translation in row 3; 0 makes it a
// direction that does not.
std::array<float, 4> Transform(const std::array<float, 4>& p, const M4& m) {
  std::array<float, 4> r{};
  for (int j = 0; j < 4; ++j)
    for (int k = 0; k < 4; ++k) r[j] += p[k] * m[k][j];
  return r;
}

// The cube's world matrix: turned about y, then x, 5.5 units ahead of the camera.
M4 World() {
  const float a = 0.6f, b = 0.45f;
  const M4 ry = {{{std::cos(a), 0, -std::sin(a), 0}, {0, 1, 0, 0}, {std::sin(a), 0, std::cos(a), 0}, {0, 0, 0, 1}}};
  const M4 rx = {{{1, 0, 0, 0}, {0, std::cos(b), std::sin(b), 0}, {0, -std::sin(b), std::cos(b), 0}, {0, 0, 0, 1}}};
  M4 w = Multiply(ry, rx);
  // The product of two rotations has (0, 0, 0, 1) as its last row, so replacing that row adds the
  // translation and nothing else.
  w[3] = {0.0f, 0.0f, 5.5f, 1.0f};
  return w;
}

// Left-handed perspective, 60 degrees, depth 0..1 from 1 to 20.
M4 Projection() {
  // 0.5236 is half of 60 degrees in radians, so s is about 1.732. Depth check: z = 1 gives 0, and
  // z = 20 gives 20 / 20 = 1 after the divide by w.
  const float s = 1.0f / std::tan(0.5236f), n = 1.0f, f = 20.0f;
  return {{{s, 0, 0, 0}, {0, s, 0, 0}, {0, 0, f / (f - n), 1}, {0, 0, -n * f / (f - n), 0}}};
}

// The light's travel direction in world space, and seen from the cube's own axes.
std::array<float, 3> LightInModelSpace(const M4& w) {
  std::array<float, 3> d = {0.6f, -0.7f, 0.5f};
  const float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  for (float& c : d) c /= len;
  // Dot products with the rows of w multiply by its transpose, which for a pure rotation is the
  // inverse.
  return {d[0] * w[0][0] + d[1] * w[0][1] + d[2] * w[0][2], d[0] * w[1][0] + d[1] * w[1][1] + d[2] * w[1][2],
          d[0] * w[2][0] + d[1] * w[2][1] + d[2] * w[2][2]};
}

// Copied to the vertex buffer as raw bytes, so the order and size must agree with kFormat; the
// test checks the size.
struct Vertex {
  float p[3], n[3], uv[2];
};

// Face f (axis a = f / 2, side s): corners by (u, v) over the other two axes b and c.
void FaceCorner(int f, float u, float v, float p[3], float n[3]) {
  // Face 3 gives a = 1, b = 2, c = 0 and side +1, so (u, v) = (1, 0) is the point (-1, 1, 1) with
  // normal (0, 1, 0).
  const int a = f / 2, b = (a + 1) % 3, c = (a + 2) % 3;
  const float s = (f & 1) ? 1.0f : -1.0f;
  p[a] = s;
  p[b] = u * 2 - 1;
  p[c] = v * 2 - 1;
  n[0] = n[1] = n[2] = 0;
  n[a] = s;
}

float FaceLight(int f, const std::array<float, 3>& l) {
  float p[3], n[3];
  FaceCorner(f, 0, 0, p, n);
  // l is the direction of travel, so light strikes the face when it runs against the normal, hence
  // the minus sign. All four corners share the normal, so one value serves the whole face.
  return kAmbient * kDiffuse + std::max(-(l[0] * n[0] + l[1] * n[1] + l[2] * n[2]), 0.0f) * kLight * kDiffuse;
}

// The per-vertex fog factor at a model-space point.
float FogAt(const float p[3], const M4& w) {
  const auto c = Transform({p[0], p[1], p[2], 1}, w);
  // Left unclamped: a near corner can exceed 1, and Reference clamps only after interpolating. At
  // distance 5.5 the factor is 3 / 4 = 0.75.
  return (kFogEnd - std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2])) / (kFogEnd - kFogStart);
}

struct Picture {
  std::vector<float> rgb;          // kSize * kSize * 3
  std::vector<uint8_t> compare;    // 0: too near an edge or a texel border to compare
};

// Casts a ray through each pixel centre into the cube (model space) and shades the first face hit.
Picture Reference(const M4& w, const M4& p) {
  Picture out{std::vector<float>(kSize * kSize * 3), std::vector<uint8_t>(kSize * kSize, 1)};
  const auto light = LightInModelSpace(w);
  // The inverse of the rigid world transform.
  M4 inv{};
  // Transposing undoes the rotation; the next loop then turns the negated translation into the
  // cube's axes.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) inv[i][j] = w[j][i];
  for (int j = 0; j < 3; ++j) inv[3][j] = -(w[3][0] * w[j][0] + w[3][1] * w[j][1] + w[3][2] * w[j][2]);
  inv[3][3] = 1;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      // Pixel centres lie on whole numbers, as in Direct3D 9, so no half is added: x = 64 gives 0.
      // Row 0 is the top, so y is flipped.
      const float ndcX = float(x) / kSize * 2 - 1, ndcY = 1 - float(y) / kSize * 2;
      const auto o = Transform({0, 0, 0, 1}, inv);
      // The direction has a camera-space z of 1 and is not normalised, so the t values below are
      // depths in front of the camera.
      const auto d = Transform({ndcX / p[0][0], ndcY / p[1][1], 1, 0}, inv);
      float tNear = -1e9f, tFar = 1e9f;
      int face = -1;
      for (int a = 0; a < 3; ++a) {
        // Distances to the planes at -1 and +1 of this axis. The ray is inside the cube from the
        // latest entry to the earliest exit over the three axes.
        const float t1 = (-1 - o[a]) / d[a], t2 = (1 - o[a]) / d[a];
        const float lo = std::min(t1, t2), hi = std::max(t1, t2);
        if (lo > tNear) {
          tNear = lo;
          // Entering through the -1 plane gives the even face and through the +1 plane the odd
          // one, the numbering FaceCorner uses.
          face = 2 * a + (t1 < t2 ? 0 : 1);
        }
        tFar = std::min(tFar, hi);
      }
      float* rgb = &out.rgb[size_t(y * kSize + x) * 3];
      if (tNear > tFar || tNear < 0) {
        std::copy(kBackground, kBackground + 3, rgb);
        // A miss is compared only when it is clear: entry 5.50 and exit 5.47 is left out as too
        // near the silhouette, exit 5.40 is compared.
        out.compare[size_t(y * kSize + x)] = tFar - tNear < -0.05f;
        continue;
      }
      const float hit[3] = {o[0] + d[0] * tNear, o[1] + d[1] * tNear, o[2] + d[2] * tNear};
      const int a = face / 2, b = (a + 1) % 3, c = (a + 2) % 3;
      const float u = (hit[b] + 1) / 2, v = (hit[c] + 1) / 2;
      // The distances to the middle lines count too, because the texture changes texel at 0.5.
      const float fromEdge = std::min({u, v, 1 - u, 1 - v, std::fabs(u - 0.5f), std::fabs(v - 0.5f)});
      out.compare[size_t(y * kSize + x)] = fromEdge > 0.04f && tFar - tNear > 0.05f;
      // Fog: per-vertex factors over the triangle (0,0) (1,0) (1,1) or (0,0) (1,1) (0,1).
      float corner[4][3], n[3];
      FaceCorner(face, 0, 0, corner[0], n);
      FaceCorner(face, 1, 0, corner[1], n);
      FaceCorner(face, 1, 1, corner[2], n);
      FaceCorner(face, 0, 1, corner[3], n);
      // The weights sum to 1 on each side of the diagonal: (0.75, 0.25) takes 0.25, 0.5 and 0.25
      // of corners 0, 1 and 2. The split must follow the index order 0 1 2, 0 2 3, since four
      // corner factors interpolate differently over the other diagonal.
      const float fog = u >= v ? (1 - u) * FogAt(corner[0], w) + (u - v) * FogAt(corner[1], w) + v * FogAt(corner[2], w)
                               : (1 - v) * FogAt(corner[0], w) + u * FogAt(corner[2], w) + (v - u) * FogAt(corner[3], w);
      const float f = std::clamp(fog, 0.0f, 1.0f);
      // Equal halves pick texel 0, unequal ones texel 1; the texture upload in the test uses the
      // same rule.
      const float* texel = kTexels[(u < 0.5f) ^ (v < 0.5f)];
      const float lit = std::min(FaceLight(face, light), 1.0f) * 2.0f;
      // The product saturates before fog is mixed in. Red 0.8 with lit 1 and f 0.75 gives 0.3 +
      // 0.5 * 0.75 = 0.675.
      for (int k = 0; k < 3; ++k) rgb[k] = kFogColour[k] + (std::min(texel[k] * lit, 1.0f) - kFogColour[k]) * f;
    }
  return out;
}

std::vector<Vertex> CubeVertices() {
  std::vector<Vertex> v;
  // This order is shared with the corner array in Reference and with the index list; changing one
  // alone moves the diagonal or twists the faces.
  const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int f = 0; f < 6; ++f)
    for (const auto& c : corners) {
      // Corners are not shared between faces, because each face needs its own normal: 6 * 4 = 24
      // vertices.
      Vertex x{};
      FaceCorner(f, c[0], c[1], x.p, x.n);
      x.uv[0] = c[0];
      x.uv[1] = c[1];
      v.push_back(x);
    }
  return v;
}

void SetRegisters(IGpuDevice* d, bool vertex, uint32_t first, const std::vector<std::array<float, 4>>& rows) {
  for (size_t i = 0; i < rows.size(); ++i)
    vertex ? d->SetVertexConstants(first + uint32_t(i), rows[i].data(), 1) : d->SetPixelConstants(first + uint32_t(i), rows[i].data(), 1);
}

// A 4 x 3 row-vector matrix as three registers, one column each (translation in w).
std::vector<std::array<float, 4>> Columns(const M4& m) {
  return {{m[0][0], m[1][0], m[2][0], m[3][0]}, {m[0][1], m[1][1], m[2][1], m[3][1]}, {m[0][2], m[1][2], m[2][2], m[3][2]}};
}

std::vector<uint8_t> ToArgb(const std::vector<float>& rgb) {
  std::vector<uint8_t> out(rgb.size() / 3 * 4);
  for (size_t i = 0; i < rgb.size() / 3; ++i) {
    // A8R8G8B8 lies in memory as blue, green, red, alpha, so red (k = 0) goes to byte 2.
    for (int k = 0; k < 3; ++k) out[i * 4 + 2 - size_t(k)] = uint8_t(std::lround(std::clamp(rgb[i * 3 + size_t(k)], 0.0f, 1.0f) * 255));
    out[i * 4 + 3] = 255;
  }
  return out;
}

using LitCube = ShaderDeviceTest;

TEST_F(LitCube, MatchesTheCpuReference) {
  IGpuDevice* d = Device();
  InstallDeclarationHooks();
  GpuSurface target, depth;
  ASSERT_EQ(d->CreateRenderTarget(kSize, kSize, GpuFormat::A8R8G8B8, &target), kGpuOk);
  ASSERT_EQ(d->CreateDepthStencilSurface(kSize, kSize, GpuFormat::D24S8, &depth), kGpuOk);
  d->SetRenderTarget(0, target);
  d->SetDepthStencilSurface(depth);
  d->SetViewport({0, 0, kSize, kSize, 0.0f, 1.0f});

  // Programs: vertex-lit with one directional light, one textured layer, fog.
  xkShaderKey key;
  for (int b : {13, 20, 43}) key.Set(b);
  key.SetLayerCount(1);
  xk_VertexRenderState() = XK_VRS_COLOUR_FROM_MATERIAL | XK_VRS_ALPHA_FROM_MATERIAL;
  xk_PassOutputFlags() = XK_PASS_FOG_ALLOWED;
  xk_VertexLights() = {1, {0}};
  xk_PixelState().header = 1u << 20 | 1u << 24;
  xk_PixelState().operations[0] = xk_PixelOp(1, 3, 0, XK_PSRC_TEXTURE, 0, XK_PSRC_DIFFUSE, 0);
  // Runs once the key bits and draw state are set and before either generator, so both programs
  // are made from the same expanded key.
  xk_ShaderKey_ExpandForLighting(&key, nullptr, {});
  // Cached index 0 means nothing to reuse, so the call goes straight to the table.
  const int record = xk_SetVertexShaderForFormat(false, key, 0, kFormat, nullptr, 0, 0);
  ASSERT_GT(record, 0);
  const GpuProgram pixel = xk_ShaderGen_GeneratePixelShader(0, key, nullptr, {});
  ASSERT_NE(pixel.id, 0u);
  d->SetPixelProgram(pixel);

  // Constants.
  const M4 w = World(), p = Projection(), wp = Multiply(w, p);
  xk_SetUtilityShaderConstants();
  // The combined matrix goes up as four rows, whereas the world matrix below goes up as three
  // columns.
  SetRegisters(d, true, 11, {wp[0], wp[1], wp[2], wp[3]});
  SetRegisters(d, true, 8, Columns(w));
  SetRegisters(d, true, 15, Columns(w));  // the camera sits at the world origin looking along +z
  const auto l = LightInModelSpace(w);
  SetRegisters(d, true, 18, {{kAmbient, kAmbient, kAmbient, 1}});
  SetRegisters(d, true, 20, {{kDiffuse, kDiffuse, kDiffuse, 1}});
  SetRegisters(d, true, 22, {{0, 0, 0, 0.5f}});
  // The scale is 1 / 4 = 0.25 beside the end distance, the two values FogAt needs for (end -
  // distance) * scale.
  SetRegisters(d, true, 24, {{1.0f / (kFogEnd - kFogStart), kFogEnd, 0, 0}});
  // The direction is given in the cube's own axes, as in FaceLight, so the normals need no
  // transform.
  SetRegisters(d, true, 30, {{kLight, kLight, kLight, 1}, {l[0], l[1], l[2], 0}, {1, 0, 0, 0}});
  xkPSConstantLayout layout;
  xk_ShaderConstants_BuildLayout(&layout, key, nullptr);
  // The register depends on the key. A negative one would turn into a huge register number in the
  // cast below.
  ASSERT_GE(layout.slots[XK_PSC_FOG_COLOUR].reg, 0);
  SetRegisters(d, false, uint32_t(layout.slots[XK_PSC_FOG_COLOUR].reg), {{kFogColour[0], kFogColour[1], kFogColour[2], 1}});

  // A 2 x 2 checker texture, point sampled.
  GpuTexture texture;
  ASSERT_EQ(d->CreateTexture(2, 2, 1, 0, GpuFormat::A8R8G8B8, &texture), kGpuOk);
  GpuSurface level;
  d->GetSurfaceLevel(texture, GpuCubeFace::PositiveX, 0, &level);
  GpuLockedRect locked;
  ASSERT_EQ(d->LockRect(level, nullptr, 0, &locked), kGpuOk);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) {
      // Rows are stepped by the pitch the lock returned, which may be larger than the 8 bytes of
      // two texels.
      uint8_t* texel = static_cast<uint8_t*>(locked.bits) + y * locked.pitch + x * 4;
      const float* c = kTexels[(x == 0) ^ (y == 0)];
      texel[0] = uint8_t(std::lround(c[2] * 255));
      texel[1] = uint8_t(std::lround(c[1] * 255));
      texel[2] = uint8_t(std::lround(c[0] * 255));
      texel[3] = 255;
    }
  d->UnlockRect(level);
  d->SetTexture(0, texture);
  // Point sampling gives hard texel borders, which the reference's choice by halves relies on.
  for (auto [s, v] : {std::pair{GpuSamplerState::MinFilter, GpuFilter::Point}, {GpuSamplerState::MagFilter, GpuFilter::Point},
                      {GpuSamplerState::MipFilter, GpuFilter::None}})
    d->SetSamplerState(0, s, uint32_t(v));
  d->SetSamplerState(0, GpuSamplerState::AddressU, uint32_t(GpuAddress::Clamp));
  d->SetSamplerState(0, GpuSamplerState::AddressV, uint32_t(GpuAddress::Clamp));

  // Geometry.
  const std::vector<Vertex> vertices = CubeVertices();
  ASSERT_EQ(xk_VertexFormat_GetVertexSize(kFormat), sizeof(Vertex));
  std::vector<uint16_t> indices;
  // Face 1 gives 4 5 6 and 4 6 7, so both triangles share the diagonal from corner 0 to corner 2.
  for (uint16_t f = 0; f < 6; ++f)
    for (uint16_t i : {0, 1, 2, 0, 2, 3}) indices.push_back(uint16_t(f * 4 + i));
  GpuBuffer vb, ib;
  void* data = nullptr;
  ASSERT_EQ(d->CreateVertexBuffer(uint32_t(vertices.size() * sizeof(Vertex)), kGpuUsageWriteOnly, &vb), kGpuOk);
  d->LockBuffer(vb, 0, 0, 0, &data);
  std::memcpy(data, vertices.data(), vertices.size() * sizeof(Vertex));
  d->UnlockBuffer(vb);
  ASSERT_EQ(d->CreateIndexBuffer(uint32_t(indices.size() * 2), kGpuUsageWriteOnly, GpuFormat::Index16, &ib), kGpuOk);
  d->LockBuffer(ib, 0, 0, 0, &data);
  std::memcpy(data, indices.data(), indices.size() * 2);
  d->UnlockBuffer(ib);

  d->SetRenderState(GpuRenderState::ZEnable, 1);
  d->SetRenderState(GpuRenderState::ZWriteEnable, 1);
  d->SetRenderState(GpuRenderState::ZFunc, uint32_t(GpuCompare::LessEqual));
  // Opposite faces list their corners in the same order and so wind opposite ways seen from
  // outside; culling would drop visible faces. The depth test sorts them instead.
  d->SetRenderState(GpuRenderState::CullMode, uint32_t(GpuCull::None));
  // Rounded the same way as in ToArgb, so untouched pixels equal the expected background.
  const uint32_t clear = 0xFF000000u | uint32_t(std::lround(kBackground[0] * 255)) << 16 |
                         uint32_t(std::lround(kBackground[1] * 255)) << 8 | uint32_t(std::lround(kBackground[2] * 255));
  d->Clear(kGpuClearTarget | kGpuClearDepth, clear, 1.0f, 0);
  d->SetStreamSource(0, vb, 0, sizeof(Vertex));
  d->SetIndices(ib);
  ASSERT_EQ(d->DrawIndexedPrimitive(GpuPrimitive::TriangleList, 0, 0, 12), kGpuOk);

  std::vector<uint8_t> drawn;
  uint32_t width = 0, height = 0;
  ASSERT_EQ(d->ReadRenderTarget(&drawn, &width, &height), kGpuOk);
  ASSERT_EQ(width, uint32_t(kSize));
  const Picture reference = Reference(w, p);
  const std::vector<uint8_t> expected = ToArgb(reference.rgb);
  EXPECT_EQ(xk_Gpu_WritePng("lit_fogged_cube.png", drawn.data(), width, height), kGpuOk);
  EXPECT_EQ(xk_Gpu_WritePng("lit_fogged_cube_reference.png", expected.data(), width, height), kGpuOk);
  int compared = 0, differing = 0, cube = 0;
  for (size_t i = 0; i < reference.compare.size(); ++i) {
    if (!reference.compare[i]) continue;
    ++compared;
    // Background pixels were copied from this constant, so the exact comparison is sound and
    // counts just the cube's pixels.
    cube += reference.rgb[i * 3] != kBackground[0];
    // Each colour channel may be off by 6 of 255; alpha is not compared, and the break counts a
    // pixel once however many channels differ.
    for (int k = 0; k < 3; ++k)
      if (std::abs(int(expected[i * 4 + size_t(k)]) - int(drawn[i * 4 + size_t(k)])) > 6) {
        ++differing;
        break;
      }
  }
  // Guards against an empty picture passing: more than 1638 of the 16384 pixels must show the
  // cube.
  EXPECT_GT(cube, kSize * kSize / 10);  // the cube fills a good part of the picture
  EXPECT_LE(differing, compared / 100) << differing << " of " << compared << " pixels differ";
  d->ReleaseBuffer(vb);
  d->ReleaseBuffer(ib);
  d->ReleaseTexture(texture);
}

}  // namespace
}  // namespace XK::Test
