/*
 * Translates the engine's render-state words into OpenGL calls and stamps changed shader
 * constants. xk_Gl_StateGroup names the group bit a state belongs to, and bits collected in
 * m_dirty wait until Apply. Apply first settles viewport and scissor by comparing them with the
 * last values sent, then has ApplyGroups send each marked group whole, and clears the marks. The
 * small converters at the top turn engine values into OpenGL ones and fall back to a fixed choice
 * for values they don't know.
 */
#include <algorithm>
#include <cstring>

#include "platform/gpu/gl/gl_states_local.h"

namespace XK {
namespace {

GLenum BlendFactor(uint32_t v) {
  switch (GpuBlend(v)) {
    case GpuBlend::Zero: return GL_ZERO;
    case GpuBlend::One: return GL_ONE;
    case GpuBlend::SrcColor: return GL_SRC_COLOR;
    case GpuBlend::InvSrcColor: return GL_ONE_MINUS_SRC_COLOR;
    case GpuBlend::SrcAlpha: return GL_SRC_ALPHA;
    case GpuBlend::InvSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
    case GpuBlend::DestAlpha: return GL_DST_ALPHA;
    case GpuBlend::InvDestAlpha: return GL_ONE_MINUS_DST_ALPHA;
    case GpuBlend::DestColor: return GL_DST_COLOR;
    case GpuBlend::InvDestColor: return GL_ONE_MINUS_DST_COLOR;
    case GpuBlend::SrcAlphaSat: return GL_SRC_ALPHA_SATURATE;
    case GpuBlend::BlendFactor: return GL_CONSTANT_COLOR;
    case GpuBlend::InvBlendFactor: return GL_ONE_MINUS_CONSTANT_COLOR;
  }
  // A word that matches no case ends here and weighs its colour by one.
  return GL_ONE;
}

// The engine value is the index: 2 gives GL_FUNC_SUBTRACT, while 0 and anything from 6 up give
// plain addition.
GLenum BlendEquation(uint32_t v) {
  static const GLenum k[] = {GL_FUNC_ADD, GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX};
  return v < 6 ? k[v] : GL_FUNC_ADD;
}

// Values 4 and 5 clamp at the ends of the stencil range, 7 and 8 wrap around; 0 and unknown values
// keep the stored stencil.
GLenum StencilOp(uint32_t v) {
  static const GLenum k[] = {GL_KEEP, GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
  return v < 9 ? k[v] : GL_KEEP;
}

}  // namespace

// Must agree with ApplyGroups: a state read there but not listed here under the same group would
// mark nothing when set, and the driver would keep the old value.
uint32_t xk_Gl_StateGroup(GpuRenderState state) {
  using S = GpuRenderState;
  switch (state) {
    case S::AlphaBlendEnable: case S::SrcBlend: case S::DestBlend: case S::BlendOp: case S::BlendFactor:
    case S::SeparateAlphaBlendEnable: case S::SrcBlendAlpha: case S::DestBlendAlpha: case S::BlendOpAlpha:
      return kGlBlend;
    case S::ColorWriteEnable: return kGlColourMask;
    case S::ZEnable: case S::ZWriteEnable: case S::ZFunc: return kGlDepth;
    case S::StencilEnable: case S::StencilFail: case S::StencilZFail: case S::StencilPass: case S::StencilFunc:
    case S::StencilRef: case S::StencilMask: case S::StencilWriteMask: case S::TwoSidedStencilMode:
    case S::CcwStencilFail: case S::CcwStencilZFail: case S::CcwStencilPass: case S::CcwStencilFunc:
      return kGlStencil;
    case S::CullMode: return kGlCull;
    case S::FillMode: return kGlFill;
    case S::DepthBias: case S::SlopeScaleDepthBias: return kGlDepthBias;
    case S::MultisampleAntialias: return kGlMultisample;
    default: return 0;
  }
}

// 0 and values from 9 up compare as always passing, so an unset word rejects nothing.
GLenum xk_Gl_CompareFunc(uint32_t v) {
  static const GLenum k[] = {GL_ALWAYS, GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
  return v < 9 ? k[v] : GL_ALWAYS;
}

GLenum xk_Gl_AddressMode(uint32_t v) {
  static const GLenum k[] = {GL_REPEAT, GL_REPEAT, GL_MIRRORED_REPEAT, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_BORDER, GL_MIRROR_CLAMP_TO_EDGE};
  return v < 6 ? k[v] : GL_REPEAT;
}

// For example, 0x80FF0000 becomes {1, 0, 0, 0.502}: alpha moves from the top byte to the last
// place.
std::array<float, 4> xk_Gl_Rgba(uint32_t argb) {
  return {float((argb >> 16) & 0xFF) / 255.0f, float((argb >> 8) & 0xFF) / 255.0f, float(argb & 0xFF) / 255.0f,
          float(argb >> 24) / 255.0f};
}

// Reinterprets the bits and does not convert the number: 0x3F800000 gives 1.0. memcpy does this
// without breaking the aliasing rules.
float xk_Gl_AsFloat(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

// The known flag is needed besides the comparison, since the zeros m_scissor starts with say
// nothing about what the driver holds.
void GlStateApplier::SetScissorRect(GLint x, GLint y, GLsizei w, GLsizei h) {
  if (m_scissorKnown && m_scissor[0] == x && m_scissor[1] == y && m_scissor[2] == w && m_scissor[3] == h) return;
  glScissor(x, y, w, h);
  m_scissor[0] = x, m_scissor[1] = y, m_scissor[2] = w, m_scissor[3] = h;
  m_scissorKnown = true;
}

void GlStateApplier::Apply(const std::array<uint32_t, kGpuRenderStateCount>& states, const GpuViewport& v,
                           const GpuRect& scissor, bool depthAttached) {
  // Comparing bytes can at worst resend an equal viewport, for instance when 0.0 meets -0.0.
  if (!m_viewportKnown || std::memcmp(&m_viewport, &v, sizeof v) != 0) {
    glViewport(GLint(v.x), GLint(v.y), GLsizei(v.width), GLsizei(v.height));
    glDepthRangef(v.minZ, v.maxZ);
    m_viewport = v;
    m_viewportKnown = true;
  }
  // Scissoring switched off is expressed as a 16384 by 16384 rectangle rather than by toggling the
  // test. The engine's edges become a size: left 10 and right 110 give width 100.
  if (states[uint32_t(GpuRenderState::ScissorTestEnable)])
    SetScissorRect(scissor.left, scissor.top, scissor.right - scissor.left, scissor.bottom - scissor.top);
  else
    SetScissorRect(0, 0, 1 << 14, 1 << 14);
  // Without a depth surface there is no depth or stencil test, whatever the states say.
  if (depthAttached != m_depthAttached) m_dirty |= kGlDepth | kGlStencil;
  // Remembered so that attaching or detaching a depth surface resends both tests even when no
  // render state was set in between.
  m_depthAttached = depthAttached;
  if (m_dirty) ApplyGroups(m_dirty, states, depthAttached);
  m_dirty = 0;
}

// Several OpenGL calls combine more than one state, so a group is sent complete from the current
// words, whichever of its states changed.
void GlStateApplier::ApplyGroups(uint32_t groups, const std::array<uint32_t, kGpuRenderStateCount>& s,
                                 bool depth) {
  auto at = [&](GpuRenderState k) { return s[uint32_t(k)]; };
  using S = GpuRenderState;
  if (groups & kGlBlend) {
    at(S::AlphaBlendEnable) ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
    // With the switch off, alpha repeats the colour factors and operation, and the alpha words are
    // ignored.
    const bool separate = at(S::SeparateAlphaBlendEnable) != 0;
    const uint32_t src = at(S::SrcBlend), dst = at(S::DestBlend), op = at(S::BlendOp);
    glBlendFuncSeparate(BlendFactor(src), BlendFactor(dst), BlendFactor(separate ? at(S::SrcBlendAlpha) : src),
                        BlendFactor(separate ? at(S::DestBlendAlpha) : dst));
    glBlendEquationSeparate(BlendEquation(op), BlendEquation(separate ? at(S::BlendOpAlpha) : op));
    const std::array<float, 4> factor = xk_Gl_Rgba(at(S::BlendFactor));
    glBlendColor(factor[0], factor[1], factor[2], factor[3]);
  }
  if (groups & kGlColourMask) {
    // Bits 0 to 3 enable red, green, blue and alpha: 7 writes colour and leaves the target's alpha
    // alone.
    const uint32_t writes = at(S::ColorWriteEnable);
    glColorMask(writes & 1, (writes >> 1) & 1, (writes >> 2) & 1, (writes >> 3) & 1);
  }
  if (groups & kGlDepth) {
    // OpenGL also writes no depth while this test is disabled, whatever the mask below says.
    depth && at(S::ZEnable) ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
    glDepthMask(at(S::ZWriteEnable) ? GL_TRUE : GL_FALSE);
    glDepthFunc(xk_Gl_CompareFunc(at(S::ZFunc)));
  }
  if (groups & kGlStencil) {
    depth && at(S::StencilEnable) ? glEnable(GL_STENCIL_TEST) : glDisable(GL_STENCIL_TEST);
    const GLint ref = GLint(at(S::StencilRef));
    const GLuint readMask = at(S::StencilMask);
    const bool twoSided = at(S::TwoSidedStencilMode) != 0;
    // Front faces are the engine's clockwise ones (the device sets glFrontFace(GL_CW) once).
    glStencilFuncSeparate(GL_FRONT, xk_Gl_CompareFunc(at(S::StencilFunc)), ref, readMask);
    glStencilOpSeparate(GL_FRONT, StencilOp(at(S::StencilFail)), StencilOp(at(S::StencilZFail)),
                        StencilOp(at(S::StencilPass)));
    // OpenGL keeps stencil state per face, so one-sided mode must copy the front settings to the
    // back, or an earlier two-sided setup would linger there. Reference and read mask are shared
    // by both faces.
    glStencilFuncSeparate(GL_BACK, xk_Gl_CompareFunc(at(twoSided ? S::CcwStencilFunc : S::StencilFunc)), ref, readMask);
    glStencilOpSeparate(GL_BACK, StencilOp(at(twoSided ? S::CcwStencilFail : S::StencilFail)),
                        StencilOp(at(twoSided ? S::CcwStencilZFail : S::StencilZFail)),
                        StencilOp(at(twoSided ? S::CcwStencilPass : S::StencilPass)));
    // Sets the write mask for both faces; stencil clears obey it too.
    glStencilMask(at(S::StencilWriteMask));
  }
  if (groups & kGlCull) {
    // Culling by screen winding: the upper-left origin keeps OpenGL's winding in the engine's terms.
    const uint32_t cull = at(S::CullMode);
    // Clockwise faces are GL_FRONT here, so culling them culls the front. Any value other than
    // these two turns culling off.
    if (cull == uint32_t(GpuCull::Clockwise) || cull == uint32_t(GpuCull::CounterClockwise)) {
      glEnable(GL_CULL_FACE);
      glCullFace(cull == uint32_t(GpuCull::Clockwise) ? GL_FRONT : GL_BACK);
    } else {
      glDisable(GL_CULL_FACE);
    }
  }
  if (groups & kGlFill) {
    const uint32_t fill = at(S::FillMode);
    glPolygonMode(GL_FRONT_AND_BACK,
                  fill == uint32_t(GpuFill::Point) ? GL_POINT : fill == uint32_t(GpuFill::Wireframe) ? GL_LINE : GL_FILL);
  }
  if (groups & kGlMultisample) at(S::MultisampleAntialias) ? glEnable(GL_MULTISAMPLE) : glDisable(GL_MULTISAMPLE);
  if (groups & kGlDepthBias) {
    // Both words hold float bit patterns, not integers.
    const float bias = xk_Gl_AsFloat(at(S::DepthBias)), slope = xk_Gl_AsFloat(at(S::SlopeScaleDepthBias));
    if (bias != 0.0f || slope != 0.0f) {
      glEnable(GL_POLYGON_OFFSET_FILL);
      // The second argument counts depth steps, so the bias is scaled by 2^24, the steps of a
      // 24-bit buffer: 0.0001 becomes about 1678 units.
      glPolygonOffset(slope, bias * float(1 << 24));
    } else {
      glDisable(GL_POLYGON_OFFSET_FILL);
    }
  }
}

void GlConstantTracker::Changed(uint32_t first, uint32_t count) {
  // Must come before the subtraction below, which would wrap for a start past the end. With 256
  // registers, first 250 and count 10 shrink to 6.
  if (first >= m_registers) return;
  count = std::min(count, m_registers - first);
  // The whole range shares one new stamp, higher than any given before. A program synced at 7
  // finds these registers at 8 and receives them on its next Sync.
  ++m_stamp;
  std::fill_n(m_stamps.begin() + first, count, m_stamp);
}

}  // namespace XK
