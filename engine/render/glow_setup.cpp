// Glow parameters, tint and tap quads; the dynamic gamma interface.
#include "engine/render/glow_setup.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/console/console.h"
#include "engine/foundation/system/render_lock.h"
#include "engine/render/device_helpers.h"
#include "engine/render/display.h"
#include "engine/render/dynamic_vb.h"
#include "engine/render/state_cache.h"

namespace XK {
namespace {

constexpr float kTapOffsets[8] = {-4, -3, -2, -1, 1, 2, 3, 4};

GlowParams g_params = [] {
  GlowParams p;
  p.tint = xk_Glow_ComputeTint(p.glowColour, p.intensity);
  return p;
}();
uint32_t g_state = 0;
bool g_wanted = true;
bool g_mergedVertical = false;
std::array<xkVertexBuffer*, 5> g_quads{};

void FillQuad(xkVertexBuffer* quad, float width, float height, bool vertical, float targetWidth, float targetHeight) {
  if (!quad) return;
  auto* vertices = static_cast<GlowTapVertex*>(xk_VertexBuffer_Lock(quad));
  if (!vertices) return;
  xk_Glow_ComputeTapQuad(vertices, width, height, vertical, targetWidth, targetHeight);
  xk_VertexBuffer_Unlock(quad);
}

// The discrete kernel of one eight-tap pass whose taps lie `step` texels apart, each sampled
// bilinearly: texel offsets from -kReach to kReach.
constexpr int kReach = 12;
using Kernel = std::array<double, 2 * kReach + 1>;
constexpr double kTapWeights[8] = {0.0625, 0.0625, 0.125, 0.25, 0.25, 0.125, 0.0625, 0.0625};

Kernel PassKernel(double step) {
  Kernel k{};
  for (int t = 0; t < 8; ++t) {
    const double at = kTapOffsets[t] * step, below = std::floor(at), f = at - below;
    const int i = int(below) + kReach;
    if (i < 0 || i + 1 >= int(k.size())) continue;
    k[size_t(i)] += kTapWeights[t] * (1.0 - f);
    k[size_t(i) + 1] += kTapWeights[t] * f;
  }
  return k;
}

Kernel Convolve(const Kernel& a, const Kernel& b) {
  Kernel c{};
  for (int i = 0; i < int(a.size()); ++i)
    for (int j = 0; j < int(b.size()); ++j) {
      const int at = i + j - kReach;
      if (at >= 0 && at < int(c.size())) c[size_t(at)] += a[size_t(i)] * b[size_t(j)];
    }
  return c;
}

// A vertical tap quad over a target of that size with the taps `offsets` texels from the middle.
void FillTapQuad(xkVertexBuffer* quad, const float offsets[8], float targetWidth, float targetHeight) {
  if (!quad) return;
  auto* v = static_cast<GlowTapVertex*>(xk_VertexBuffer_Lock(quad));
  if (!v) return;
  xk_Glow_ComputeTapQuad(v, targetWidth, targetHeight, true, targetWidth, targetHeight);
  for (int i = 0; i < 4; ++i)
    for (int t = 0; t < 8; ++t) v[i].uv[t][1] = (i < 2 ? 1.0f : 0.0f) + 0.5f / targetHeight + offsets[t] / targetHeight;
  xk_VertexBuffer_Unlock(quad);
}

void FillForDisplay() {
  const xkDisplay& d = xk_Display();
  xk_Glow_FillQuads(float(d.renderWidth), float(d.renderHeight), float(d.renderWidth / 2), float(d.renderHeight / 2));
}

} // namespace

const GlowParams& xk_Glow_Params() { return g_params; }
uint32_t& xk_Glow_State() { return g_state; }

void xk_Glow_SetWanted(bool wanted) { g_wanted = wanted; }
bool xk_Glow_Wanted() { return g_wanted; }

uint32_t xk_Glow_ComputeTint(uint32_t glowColour, float intensity) {
  uint32_t tint = 0;
  for (int shift : {16, 8, 0}) {
    const float channel = float((glowColour >> shift) & 0xFF) / 255.0f * intensity * 255.0f;
    tint |= (uint32_t(channel) & 0xFF) << shift;
  }
  return tint;
}

void xk_Glow_SetParams(uint32_t glowColour, float intensity, float blurScale, float reserved) {
  g_params.glowColour = glowColour;
  g_params.intensity = intensity;
  g_params.blurScale = blurScale;
  g_params.reserved = reserved;
  FillForDisplay();
  g_params.tint = xk_Glow_ComputeTint(glowColour, intensity);
}

void xk_Glow_ComputeTapQuad(GlowTapVertex v[4], float width, float height, bool vertical, float targetWidth,
                            float targetHeight) {
  const float du = 0.5f / (targetWidth > 0.0f ? targetWidth : width);
  const float dv = 0.5f / (targetHeight > 0.0f ? targetHeight : height);
  const float positions[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
  const float base[4][2] = {{du, 1 + dv}, {1 + du, 1 + dv}, {du, dv}, {1 + du, dv}};
  const float step = g_params.blurScale / (vertical ? height : width);
  for (int i = 0; i < 4; ++i) {
    v[i].x = positions[i][0], v[i].y = positions[i][1], v[i].z = 0;
    for (int t = 0; t < 8; ++t) {
      v[i].uv[t][0] = base[i][0] + (vertical ? 0 : kTapOffsets[t] * step);
      v[i].uv[t][1] = base[i][1] + (vertical ? kTapOffsets[t] * step : 0);
    }
  }
}

void xk_Glow_Create() {
  if (!(g_state & kGlowAllowed) || xk_DeviceCaps().maxSimultaneousTextures <= 3) return;
  for (xkVertexBuffer*& quad : g_quads)
    if (!quad) quad = xk_VertexBuffer_Create(4, XK_GLOW_TAP_FORMAT);
  FillForDisplay();
  g_params.tint = xk_Glow_ComputeTint(g_params.glowColour, g_params.intensity);
}

void xk_Glow_FillQuads(float fullWidth, float fullHeight, float halfWidth, float halfHeight) {
  const float quarterWidth = std::max(1.0f, std::floor(fullWidth / 4.0f));
  const float quarterHeight = std::max(1.0f, std::floor(fullHeight / 4.0f));
  float offsets[8];
  const bool merged = xk_Glow_MergedVerticalTaps(quarterHeight * g_params.blurScale / fullHeight,
                                                 quarterHeight * g_params.blurScale / halfHeight, offsets);
  RenderLockScope lock;
  FillQuad(g_quads[0], fullWidth, fullHeight, false, quarterWidth, quarterHeight);
  FillQuad(g_quads[1], fullWidth, fullHeight, true, quarterWidth, quarterHeight);
  FillQuad(g_quads[2], halfWidth, halfHeight, false, quarterWidth, quarterHeight);
  FillQuad(g_quads[3], halfWidth, halfHeight, true, quarterWidth, quarterHeight);
  g_mergedVertical = merged && g_quads[4];
  if (g_mergedVertical) FillTapQuad(g_quads[4], offsets, quarterWidth, quarterHeight);
}

bool xk_Glow_MergedVerticalTaps(double fullStep, double halfStep, float offsets[8]) {
  const Kernel full = PassKernel(fullStep);
  const Kernel k = Convolve(Convolve(full, PassKernel(halfStep)), full);
  // What each texel on one side still needs: half the middle one, then each in full.
  std::array<double, kReach + 1> need{};
  need[0] = k[kReach] / 2.0;
  for (int j = 1; j <= kReach; ++j) need[size_t(j)] = k[size_t(kReach + j)];
  // The taps of one side, from the middle out, each over a texel and the next: the filter's
  // weights are fixed, so a tap's place says how it splits between the two.
  double placed[4];
  size_t j = 0;
  for (int t = 0; t < 4; ++t) {
    const double w = kTapWeights[4 + t];
    while (j < kReach && need[j] <= 1e-9) ++j;
    if (j >= kReach) return false;
    const double here = std::min(need[j], w);
    need[j] -= here;
    need[j + 1] -= w - here;
    placed[t] = double(j) + (w - here) / w;
  }
  // The taps end where the four run out; what the kernel has beyond them is moved onto the last
  // texel they reach. Too much beyond (a wide blur scale) and the three passes stay.
  double beyond = 0.0;
  for (size_t i = j + 2; i < need.size(); ++i) beyond += std::fabs(need[i]);
  if (beyond > 0.01) return false;
  for (int t = 0; t < 4; ++t) {
    offsets[4 + t] = float(placed[t]);
    offsets[3 - t] = float(-placed[t]);
  }
  return true;
}

bool xk_Glow_HasMergedVerticalPass() { return g_mergedVertical; }

void xk_Glow_Release() {
  for (xkVertexBuffer*& quad : g_quads) {
    xk_RenderLock_ReleaseResource(quad);
    quad = nullptr;
  }
  g_mergedVertical = false;
}

xkVertexBuffer* xk_Glow_Quad(int which) { return which >= 0 && which < 5 ? g_quads[size_t(which)] : nullptr; }

void xk_Glow_SetTintConstant(uint32_t argb) {
  const float value[4] = {float((argb >> 16) & 0xFF) / 255.0f, float((argb >> 8) & 0xFF) / 255.0f,
                          float(argb & 0xFF) / 255.0f, float(argb >> 24) / 255.0f};
  xk_SetGlobalVSConstant(kVsFlatColour, value);
}

// Nothing starts dynamic gamma, so its step passes the value through.
float xk_DynamicGamma_Step(float value) { return value; }
bool xk_DynamicGamma_IsStarted() { return false; }
bool xk_DynamicGamma_IsActive() { return false; }
void xk_DynamicGamma_ResetValue() {}
void xk_DynamicGamma_Stop() { xk_Console_Print("Dynamic gamma not started!"); }
void xk_DynamicGamma_ReportUnsupported() { xk_Console_Print("Dynamic gamma not supported on this platform"); }

} // namespace XK
