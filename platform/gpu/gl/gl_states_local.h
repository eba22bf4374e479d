// What the OpenGL device last handed the driver, so a draw sends only what changed since.
//
// Render states fall into groups that map onto one set of OpenGL calls each (blending, colour
// mask, depth, stencil, culling, fill, depth bias); the viewport and scissor rectangle are
// compared with what was sent. Setting a state marks its group;
// a draw applies the marked groups and clears the marks. Calls outside a draw that change the
// same OpenGL state (a clear, a present) mark what they touched, so nothing is trusted that the
// driver no longer holds. Constant registers are tracked by GlConstantTracker: every register
// carries the stamp of its last change, and each linked program receives only the registers
// stamped after it last drew.
#pragma once

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <array>
#include <cstdint>

#include "platform/gpu/gpu_types.h"

namespace XK {

enum GlStateGroup : uint32_t {
  kGlBlend = 1u << 0,
  kGlColourMask = 1u << 1,
  kGlDepth = 1u << 2,
  kGlStencil = 1u << 3,
  kGlCull = 1u << 4,
  kGlFill = 1u << 5,
  kGlDepthBias = 1u << 6,
  kGlMultisample = 1u << 7,
  kGlAllGroups = (1u << 8) - 1,
};

// The group a render state belongs to; 0 for states the device reads at every draw (the scissor
// switch), sends as program uniforms (alpha test, point size) or does not honour.
uint32_t xk_Gl_StateGroup(GpuRenderState state);

// OpenGL's names for the engine's sampler and comparison values.
GLenum xk_Gl_CompareFunc(uint32_t value);
GLenum xk_Gl_AddressMode(uint32_t value);
// An A8R8G8B8 value as red, green, blue and alpha from 0 to 1.
std::array<float, 4> xk_Gl_Rgba(uint32_t argb);
float xk_Gl_AsFloat(uint32_t bits);

// The render-state side of the device's OpenGL state.
class GlStateApplier {
 public:
  // Everything counts as unknown: the next Apply sends every group and the viewport.
  void Invalidate() {
    m_dirty = kGlAllGroups;
    m_viewportKnown = false;
    m_scissorKnown = false;
  }
  void Mark(uint32_t groups) { m_dirty |= groups; }
  // The scissor rectangle changed behind the applier's back (a clear covers the viewport).
  void SetScissorRect(GLint x, GLint y, GLsizei w, GLsizei h);
  void ForgetViewport() { m_viewportKnown = false; }

  // Sends the marked groups from the render-state words, the viewport when it changed and the
  // scissor rectangle (the device's when the scissor test is on, else the whole target).
  void Apply(const std::array<uint32_t, kGpuRenderStateCount>& states, const GpuViewport& viewport,
             const GpuRect& scissor, bool depthAttached);

 private:
  void ApplyGroups(uint32_t groups, const std::array<uint32_t, kGpuRenderStateCount>& states, bool depthAttached);

  uint32_t m_dirty = kGlAllGroups;
  bool m_depthAttached = false;
  bool m_viewportKnown = false, m_scissorKnown = false;
  GpuViewport m_viewport{};
  GLint m_scissor[4] = {};
};

// Stamps of the last change of each constant register of one stage.
class GlConstantTracker {
 public:
  explicit GlConstantTracker(uint32_t registers) : m_registers(registers) {}
  void Changed(uint32_t first, uint32_t count);
  // Every register counts as changed (after a reset zeroes them).
  void ChangedAll() { Changed(0, m_registers); }
  uint64_t Stamp() const { return m_stamp; }

  // Calls send(first, count) for each run of registers below limit changed after *synced,
  // then brings *synced up to date. Runs a few registers apart are sent as one, which costs
  // fewer calls than the bytes it adds. Returns the registers sent.
  template <class Send>
  uint32_t Sync(uint64_t* synced, uint32_t limit, Send send) const {
    if (*synced == m_stamp) return 0;
    constexpr uint32_t kJoinGap = 4;
    uint32_t sent = 0, first = 0, end = 0;
    bool open = false;
    for (uint32_t r = 0; r < limit && r < m_registers; ++r) {
      if (m_stamps[r] <= *synced) continue;
      if (open && r - end < kJoinGap) {
        end = r + 1;
        continue;
      }
      if (open) sent += end - first, send(first, end - first);
      first = r, end = r + 1, open = true;
    }
    if (open) sent += end - first, send(first, end - first);
    *synced = m_stamp;
    return sent;
  }

 private:
  uint32_t m_registers;
  uint64_t m_stamp = 0;
  std::array<uint64_t, kGpuVertexConstantCount> m_stamps{};
};

}  // namespace XK
