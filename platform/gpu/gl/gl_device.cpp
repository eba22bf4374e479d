#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

#include "platform/gpu/device_common_local.h"
#include "platform/gpu/gl/gl_context_local.h"
#include "platform/gpu/gl/gl_formats_local.h"
#include "platform/gpu/gl/gl_system.h"
#include "platform/gpu/system_common_local.h"

namespace XK {
namespace {

constexpr GLenum kMaxAnisotropy = 0x84FE;

GLenum CompareFunc(uint32_t v) {
  static const GLenum k[] = {GL_ALWAYS, GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
  return v < 9 ? k[v] : GL_ALWAYS;
}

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
  return GL_ONE;
}

GLenum BlendEquation(uint32_t v) {
  static const GLenum k[] = {GL_FUNC_ADD, GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX};
  return v < 6 ? k[v] : GL_FUNC_ADD;
}

GLenum StencilOp(uint32_t v) {
  static const GLenum k[] = {GL_KEEP, GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
  return v < 9 ? k[v] : GL_KEEP;
}

GLenum AddressMode(uint32_t v) {
  static const GLenum k[] = {GL_REPEAT, GL_REPEAT, GL_MIRRORED_REPEAT, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_BORDER, GL_MIRROR_CLAMP_TO_EDGE};
  return v < 6 ? k[v] : GL_REPEAT;
}

GLenum Primitive(GpuPrimitive p) {
  switch (p) {
    case GpuPrimitive::PointList: return GL_POINTS;
    case GpuPrimitive::LineList: return GL_LINES;
    case GpuPrimitive::LineStrip: return GL_LINE_STRIP;
    case GpuPrimitive::TriangleList: return GL_TRIANGLES;
    case GpuPrimitive::TriangleStrip: return GL_TRIANGLE_STRIP;
    case GpuPrimitive::TriangleFan: return GL_TRIANGLE_FAN;
  }
  return GL_TRIANGLES;
}

const char* UsageName(GpuDeclUsage u) {
  static const char* const k[] = {"POSITION", "BLENDWEIGHT", "BLENDINDICES", "NORMAL", "PSIZE", "TEXCOORD", "TANGENT",
                                  "BINORMAL", "TESSFACTOR", "POSITIONT", "COLOR", "FOG", "DEPTH", "SAMPLE"};
  return uint32_t(u) < 14 ? k[uint32_t(u)] : "";
}

// An A8R8G8B8 value as red, green, blue and alpha from 0 to 1.
std::array<float, 4> Rgba(uint32_t argb) {
  return {float((argb >> 16) & 0xFF) / 255.0f, float((argb >> 8) & 0xFF) / 255.0f, float(argb & 0xFF) / 255.0f,
          float(argb >> 24) / 255.0f};
}

float AsFloat(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

// A vertex and a pixel program linked together, with the locations the device sets.
struct Linked {
  GLuint program = 0;
  GLint vsConstants = -1, psConstants = -1, pixelOffset = -1, alphaTest = -1, pointSprite = -1, pointSize = -1;
  struct Attribute { GLint location; GpuDeclUsage usage; uint8_t index; };
  std::vector<Attribute> attributes;
};

class GlDevice final : public GpuDeviceCommon {
 public:
  explicit GlDevice(std::unique_ptr<GlContext> context) : m_context(std::move(context)) {}
  ~GlDevice() override {
    m_context->MakeCurrent();
    for (auto& [key, f] : m_framebuffers) glDeleteFramebuffers(1, &f.fbo);
    for (auto& [key, linked] : m_linked) glDeleteProgram(linked.program);
    for (auto& [id, shader] : m_shaders) glDeleteShader(shader);
    for (auto& [id, t] : m_glTextures) glDeleteTextures(1, &t);
    for (auto& [id, b] : m_glBuffers) glDeleteBuffers(1, &b);
    glDeleteSamplers(GLsizei(kGpuSamplerCount), m_samplers);
    glDeleteVertexArrays(1, &m_vao);
    m_context->Release();
  }

  int Create(const GpuPresentParameters& params) {
    glCreateVertexArrays(1, &m_vao);
    glBindVertexArray(m_vao);
    glCreateSamplers(GLsizei(kGpuSamplerCount), m_samplers);
    // Depth 0 to 1 and the first row at the top, as the engine's projection and targets expect.
    glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    glEnable(GL_PROGRAM_POINT_SIZE);
    glEnable(GL_SCISSOR_TEST);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    return CreateBackBuffer(params);
  }

  void EnterThread() override { m_context->MakeCurrent(); }
  void LeaveThread() override {
    glFlush();
    m_context->Release();
  }
  int Reset(const GpuPresentParameters& params) override {
    if (int r = CreateBackBuffer(params)) return r;
    m_context->SetMode(params);
    return kGpuOk;
  }

  int Present() override {
    if (!m_context->HasWindow()) {
      glFlush();
      return kGpuOk;
    }
    uint32_t w, h;
    m_context->DrawableSize(&w, &h);
    const Surface& s = m_surfaces.at(m_backBuffer.id);
    const Level& l = LevelOf(s);
    // The back buffer keeps its first row at the top; the window's first row is at the bottom.
    glDisable(GL_SCISSOR_TEST);
    // A viewport on the window's framebuffer makes the driver take up a new window size now
    // rather than a frame later.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, GLsizei(w), GLsizei(h));
    glBlitNamedFramebuffer(Framebuffer(m_backBuffer.id, 0), 0, 0, 0, GLint(l.width), GLint(l.height), 0, GLint(h),
                           GLint(w), 0, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    glEnable(GL_SCISSOR_TEST);
    m_context->Swap();
    return kGpuOk;
  }

 private:
  int OnCreateTexture(uint32_t id, const Texture& t) override {
    if (t.format == GpuFormat::Null) return kGpuOk;  // a colour-less target stores nothing
    const GlFormat f = xk_Gl_Format(t.format);
    if (!f.internalFormat) return kGpuErrorUnsupported;
    GLuint texture = 0;
    glCreateTextures(t.cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D, 1, &texture);
    glTextureStorage2D(texture, GLsizei(t.levelCount), f.internalFormat, GLsizei(t.width), GLsizei(t.height));
    glTextureParameteriv(texture, GL_TEXTURE_SWIZZLE_RGBA, f.swizzle);
    if (glGetError() != GL_NO_ERROR) {
      glDeleteTextures(1, &texture);
      return kGpuErrorOutOfMemory;
    }
    m_glTextures[id] = texture;
    return kGpuOk;
  }

  void OnReleaseTexture(uint32_t id) override {
    std::erase_if(m_framebuffers, [&](const auto& entry) {
      const Fbo& f = entry.second;
      if (f.colourTexture != id && f.depthTexture != id) return false;
      glDeleteFramebuffers(1, &f.fbo);
      return true;
    });
    if (const auto it = m_glTextures.find(id); it != m_glTextures.end()) {
      glDeleteTextures(1, &it->second);
      m_glTextures.erase(it);
    }
  }

  int OnUploadLevel(uint32_t id, const Texture& t, uint32_t face, uint32_t level) override {
    const auto it = m_glTextures.find(id);
    const GlFormat f = xk_Gl_Format(t.format);
    if (it == m_glTextures.end() || xk_Gpu_FormatInfo(t.format).depth) return kGpuOk;
    const Level& l = t.levels[face * t.levelCount + level];
    const GLsizei w = GLsizei(l.width), h = GLsizei(l.height), bytes = GLsizei(l.bytes.size());
    // Cube faces are layers of the cube texture.
    if (f.compressed && t.cube)
      glCompressedTextureSubImage3D(it->second, GLint(level), 0, 0, GLint(face), w, h, 1, f.internalFormat, bytes, l.bytes.data());
    else if (f.compressed)
      glCompressedTextureSubImage2D(it->second, GLint(level), 0, 0, w, h, f.internalFormat, bytes, l.bytes.data());
    else if (t.cube)
      glTextureSubImage3D(it->second, GLint(level), 0, 0, GLint(face), w, h, 1, f.format, f.type, l.bytes.data());
    else
      glTextureSubImage2D(it->second, GLint(level), 0, 0, w, h, f.format, f.type, l.bytes.data());
    return glGetError() == GL_NO_ERROR ? kGpuOk : kGpuErrorInvalidCall;
  }

  int OnCopyLevel(const Surface& from, const Surface& to) override {
    const auto source = m_glTextures.find(from.texture), destination = m_glTextures.find(to.texture);
    if (source == m_glTextures.end() || destination == m_glTextures.end()) return kGpuErrorUnsupported;
    const Texture& st = m_textures.at(from.texture);
    const Texture& dt = m_textures.at(to.texture);
    const Level& l = LevelOf(from);
    // Cube faces are layers of the cube texture.
    glCopyImageSubData(source->second, st.cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D, GLint(from.level), 0, 0,
                       GLint(st.cube ? from.face : 0), destination->second, dt.cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D,
                       GLint(to.level), 0, 0, GLint(dt.cube ? to.face : 0), GLsizei(l.width), GLsizei(l.height), 1);
    return glGetError() == GL_NO_ERROR ? kGpuOk : kGpuErrorInvalidCall;
  }

  int OnDownloadLevel(uint32_t id, Texture& t, uint32_t face, uint32_t level) override {
    const auto it = m_glTextures.find(id);
    const GlFormat f = xk_Gl_Format(t.format);
    if (it == m_glTextures.end() || f.compressed) return kGpuOk;
    Level& l = t.levels[face * t.levelCount + level];
    glGetTextureSubImage(it->second, GLint(level), 0, 0, GLint(face), GLsizei(l.width), GLsizei(l.height), 1, f.format,
                         f.type, GLsizei(l.bytes.size()), l.bytes.data());
    return glGetError() == GL_NO_ERROR ? kGpuOk : kGpuErrorInvalidCall;
  }

  int OnCreateBuffer(uint32_t id, const Buffer& b) override {
    GLuint buffer = 0;
    glCreateBuffers(1, &buffer);
    glNamedBufferData(buffer, GLsizeiptr(b.bytes.size()), nullptr, GL_DYNAMIC_DRAW);
    if (glGetError() != GL_NO_ERROR) {
      glDeleteBuffers(1, &buffer);
      return kGpuErrorOutOfMemory;
    }
    m_glBuffers[id] = buffer;
    return kGpuOk;
  }

  int OnUploadBuffer(uint32_t id, const Buffer& b, uint32_t offset, uint32_t size) override {
    glNamedBufferSubData(m_glBuffers.at(id), GLintptr(offset), GLsizeiptr(size), b.bytes.data() + offset);
    return kGpuOk;
  }

  void OnReleaseBuffer(uint32_t id) override {
    glDeleteBuffers(1, &m_glBuffers.at(id));
    m_glBuffers.erase(id);
  }

  int OnCreateProgram(uint32_t id, const Program& p, std::string* errors) override {
    const GLuint shader = CompileShader(p.stage, p.code, errors);
    if (!shader) return kGpuErrorCompile;
    m_shaders[id] = shader;
    return kGpuOk;
  }

  // A compiled shader object, or 0 with the compiler's text in *errors.
  static GLuint CompileShader(GpuStage stage, const std::string& code, std::string* errors) {
    const GLuint shader = glCreateShader(stage == GpuStage::Vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
    const char* text = code.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok) return shader;
    *errors = InfoLog(shader, false);
    glDeleteShader(shader);
    return 0;
  }

  void OnReleaseProgram(uint32_t id) override {
    std::erase_if(m_linked, [&](const auto& entry) {
      if (entry.first.first != id && entry.first.second != id) return false;
      glDeleteProgram(entry.second.program);
      return true;
    });
    glDeleteShader(m_shaders.at(id));
    m_shaders.erase(id);
  }

  int OnClear(uint32_t flags, uint32_t argb, float z, uint32_t stencil) override {
    glBindFramebuffer(GL_FRAMEBUFFER, Framebuffer(m_renderTarget.id, m_depthStencil.id));
    // A clear covers the viewport and ignores the write masks.
    glScissor(GLint(m_viewport.x), GLint(m_viewport.y), GLsizei(m_viewport.width), GLsizei(m_viewport.height));
    GLbitfield mask = 0;
    if (flags & kGpuClearTarget) {
      glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
      const std::array<float, 4> c = Rgba(argb);
      glClearColor(c[0], c[1], c[2], c[3]);
      mask |= GL_COLOR_BUFFER_BIT;
    }
    if ((flags & kGpuClearDepth) && m_depthStencil.id) {
      glDepthMask(GL_TRUE);
      glClearDepth(z);
      mask |= GL_DEPTH_BUFFER_BIT;
    }
    if ((flags & kGpuClearStencil) && m_depthStencil.id) {
      glStencilMask(0xFF);
      glClearStencil(GLint(stencil));
      mask |= GL_STENCIL_BUFFER_BIT;
    }
    glClear(mask);
    MarkTargetsRendered();
    return kGpuOk;
  }

  int OnDraw(GpuPrimitive type, uint32_t vertices, bool indexed, int32_t baseVertex, uint32_t start) override {
    const Linked* linked = Link(m_vertexProgram.id, m_pixelProgram.id);
    if (!linked) return kGpuErrorCompile;
    glBindFramebuffer(GL_FRAMEBUFFER, Framebuffer(m_renderTarget.id, m_depthStencil.id));
    ApplyStates(*linked);
    if (!BindVertices(*linked)) return kGpuErrorInvalidCall;
    const GLsizei instances = GLsizei(m_streams[0].frequency);
    const GLenum mode = Primitive(type);
    if (indexed) {
      const Buffer& ib = m_buffers.at(m_indices.id);
      const bool wide = ib.indexFormat == GpuFormat::Index32;
      glVertexArrayElementBuffer(m_vao, m_glBuffers.at(m_indices.id));
      glDrawElementsInstancedBaseVertex(mode, GLsizei(vertices), wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                                        reinterpret_cast<const void*>(uintptr_t(start) * (wide ? 4 : 2)), instances,
                                        baseVertex);
    } else {
      glDrawArraysInstanced(mode, GLint(start), GLsizei(vertices), instances);
    }
    MarkTargetsRendered();
    return glGetError() == GL_NO_ERROR ? kGpuOk : kGpuErrorInvalidCall;
  }

  void MarkTargetsRendered() {
    for (uint32_t id : {m_renderTarget.id, m_depthStencil.id})
      if (const Surface* s = FindSurface(id)) LevelOf(*s).deviceNewer = true;
  }

  static std::string InfoLog(GLuint object, bool program) {
    GLint length = 0;
    program ? glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length) : glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    std::string log(size_t(std::max(length, 1)), '\0');
    program ? glGetProgramInfoLog(object, length, nullptr, log.data()) : glGetShaderInfoLog(object, length, nullptr, log.data());
    log.resize(std::strlen(log.c_str()));
    return log;
  }

  const Linked* Link(uint32_t vs, uint32_t ps) {
    const auto key = std::make_pair(vs, ps);
    if (const auto it = m_linked.find(key); it != m_linked.end()) return &it->second;
    // A vertex program that leaves out interpolators the pixel program reads gets a variant for
    // this pair that writes them as zero.
    std::string supplied = m_programs.at(vs).code, errors;
    GLuint variant = 0;
    if (xk_Shader_SupplyInterpolators(m_programs.at(ps).code, &supplied)) {
      variant = CompileShader(GpuStage::Vertex, supplied, &errors);
      if (!variant) {
        std::fprintf(stderr, "GPU: [link] %s\n", errors.c_str());
        return nullptr;
      }
    }
    Linked l;
    l.program = glCreateProgram();
    glAttachShader(l.program, variant ? variant : m_shaders.at(vs));
    glAttachShader(l.program, m_shaders.at(ps));
    glLinkProgram(l.program);
    if (variant) glDeleteShader(variant);  // freed with the program
    GLint ok = 0;
    glGetProgramiv(l.program, GL_LINK_STATUS, &ok);
    if (!ok) {
      std::fprintf(stderr, "GPU: [link] %s\n", InfoLog(l.program, true).c_str());
      glDeleteProgram(l.program);
      return nullptr;
    }
    l.vsConstants = glGetUniformLocation(l.program, "xk_VSConstants");
    l.psConstants = glGetUniformLocation(l.program, "xk_PSConstants");
    l.pixelOffset = glGetUniformLocation(l.program, "xk_PixelOffset");
    l.alphaTest = glGetUniformLocation(l.program, "xk_AlphaTest");
    l.pointSprite = glGetUniformLocation(l.program, "xk_PointSprite");
    l.pointSize = glGetUniformLocation(l.program, "xk_PointSize");
    GLint count = 0;
    glGetProgramiv(l.program, GL_ACTIVE_ATTRIBUTES, &count);
    for (GLint i = 0; i < count; ++i) {
      char name[64];
      GLint size;
      GLenum type;
      glGetActiveAttrib(l.program, GLuint(i), sizeof name, nullptr, &size, &type, name);
      const std::string n(name);
      if (n.rfind("xk_in_", 0) != 0) continue;
      size_t digits = n.size();
      while (digits > 6 && std::isdigit(uint8_t(n[digits - 1]))) --digits;
      const std::string usage = n.substr(6, digits - 6);
      for (uint32_t u = 0; u < 14; ++u)
        if (usage == UsageName(GpuDeclUsage(u)))
          l.attributes.push_back({glGetAttribLocation(l.program, name), GpuDeclUsage(u), uint8_t(std::atoi(n.c_str() + digits))});
    }
    return &m_linked.emplace(key, l).first->second;
  }

  uint32_t State(GpuRenderState s) const { return m_renderStates[uint32_t(s)]; }

  void ApplyStates(const Linked& l) {
    const GpuViewport& v = m_viewport;
    glViewport(GLint(v.x), GLint(v.y), GLsizei(v.width), GLsizei(v.height));
    glDepthRangef(v.minZ, v.maxZ);
    if (State(GpuRenderState::ScissorTestEnable))
      glScissor(m_scissor.left, m_scissor.top, m_scissor.right - m_scissor.left, m_scissor.bottom - m_scissor.top);
    else
      glScissor(0, 0, 1 << 14, 1 << 14);

    // Blending.
    State(GpuRenderState::AlphaBlendEnable) ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
    const bool separate = State(GpuRenderState::SeparateAlphaBlendEnable) != 0;
    const uint32_t src = State(GpuRenderState::SrcBlend), dst = State(GpuRenderState::DestBlend);
    glBlendFuncSeparate(BlendFactor(src), BlendFactor(dst),
                        BlendFactor(separate ? State(GpuRenderState::SrcBlendAlpha) : src),
                        BlendFactor(separate ? State(GpuRenderState::DestBlendAlpha) : dst));
    const uint32_t op = State(GpuRenderState::BlendOp);
    glBlendEquationSeparate(BlendEquation(op), BlendEquation(separate ? State(GpuRenderState::BlendOpAlpha) : op));
    const std::array<float, 4> factor = Rgba(State(GpuRenderState::BlendFactor));
    glBlendColor(factor[0], factor[1], factor[2], factor[3]);
    const uint32_t writes = State(GpuRenderState::ColorWriteEnable);
    glColorMask(writes & 1, (writes >> 1) & 1, (writes >> 2) & 1, (writes >> 3) & 1);

    // Depth and stencil; without a depth surface there is no test.
    const bool depth = m_depthStencil.id != 0;
    depth && State(GpuRenderState::ZEnable) ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
    glDepthMask(State(GpuRenderState::ZWriteEnable) ? GL_TRUE : GL_FALSE);
    glDepthFunc(CompareFunc(State(GpuRenderState::ZFunc)));
    depth && State(GpuRenderState::StencilEnable) ? glEnable(GL_STENCIL_TEST) : glDisable(GL_STENCIL_TEST);
    const GLint ref = GLint(State(GpuRenderState::StencilRef));
    const GLuint readMask = State(GpuRenderState::StencilMask), writeMask = State(GpuRenderState::StencilWriteMask);
    const bool twoSided = State(GpuRenderState::TwoSidedStencilMode) != 0;
    // Front faces are the engine's clockwise ones (see glFrontFace below).
    glStencilFuncSeparate(GL_FRONT, CompareFunc(State(GpuRenderState::StencilFunc)), ref, readMask);
    glStencilOpSeparate(GL_FRONT, StencilOp(State(GpuRenderState::StencilFail)), StencilOp(State(GpuRenderState::StencilZFail)),
                        StencilOp(State(GpuRenderState::StencilPass)));
    const GpuRenderState backFunc = twoSided ? GpuRenderState::CcwStencilFunc : GpuRenderState::StencilFunc;
    glStencilFuncSeparate(GL_BACK, CompareFunc(State(backFunc)), ref, readMask);
    glStencilOpSeparate(GL_BACK, StencilOp(State(twoSided ? GpuRenderState::CcwStencilFail : GpuRenderState::StencilFail)),
                        StencilOp(State(twoSided ? GpuRenderState::CcwStencilZFail : GpuRenderState::StencilZFail)),
                        StencilOp(State(twoSided ? GpuRenderState::CcwStencilPass : GpuRenderState::StencilPass)));
    glStencilMask(writeMask);

    // Culling by screen winding: front faces are the engine's clockwise triangles as seen with y
    // pointing down; the upper-left origin keeps OpenGL's winding in those terms.
    glFrontFace(GL_CW);
    const uint32_t cull = State(GpuRenderState::CullMode);
    if (cull == uint32_t(GpuCull::Clockwise) || cull == uint32_t(GpuCull::CounterClockwise)) {
      glEnable(GL_CULL_FACE);
      glCullFace(cull == uint32_t(GpuCull::Clockwise) ? GL_FRONT : GL_BACK);
    } else {
      glDisable(GL_CULL_FACE);
    }
    const uint32_t fill = State(GpuRenderState::FillMode);
    glPolygonMode(GL_FRONT_AND_BACK, fill == uint32_t(GpuFill::Point) ? GL_POINT : fill == uint32_t(GpuFill::Wireframe) ? GL_LINE : GL_FILL);
    const float bias = AsFloat(State(GpuRenderState::DepthBias)), slope = AsFloat(State(GpuRenderState::SlopeScaleDepthBias));
    if (bias != 0.0f || slope != 0.0f) {
      glEnable(GL_POLYGON_OFFSET_FILL);
      glPolygonOffset(slope, bias * float(1 << 24));
    } else {
      glDisable(GL_POLYGON_OFFSET_FILL);
    }

    // Program constants and the device's own uniforms.
    glUseProgram(l.program);
    if (l.vsConstants >= 0) glUniform4fv(l.vsConstants, GLsizei(kGpuVertexConstantCount), m_vertexConstants.data());
    if (l.psConstants >= 0) glUniform4fv(l.psConstants, GLsizei(kGpuPixelConstantCount), m_pixelConstants.data());
    if (l.pixelOffset >= 0) glUniform2f(l.pixelOffset, 1.0f / float(v.width), -1.0f / float(v.height));
    if (l.alphaTest >= 0)
      glUniform4f(l.alphaTest, float(State(GpuRenderState::AlphaFunc)), float(State(GpuRenderState::AlphaRef) & 0xFF) / 255.0f,
                  State(GpuRenderState::AlphaTestEnable) ? 1.0f : 0.0f, 0.0f);
    if (l.pointSprite >= 0) glUniform1f(l.pointSprite, State(GpuRenderState::PointSpriteEnable) ? 1.0f : 0.0f);
    if (l.pointSize >= 0) glUniform1f(l.pointSize, AsFloat(State(GpuRenderState::PointSize)));

    // Textures and samplers.
    for (uint32_t stage = 0; stage < kGpuSamplerCount; ++stage) {
      const auto t = m_glTextures.find(m_boundTextures[stage]);
      glBindTextureUnit(stage, t == m_glTextures.end() ? 0 : t->second);
      if (t == m_glTextures.end()) continue;
      const auto& s = m_samplerStates[stage];
      const GLuint sampler = m_samplers[stage];
      auto at = [&](GpuSamplerState k) { return s[uint32_t(k)]; };
      glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, GLint(AddressMode(at(GpuSamplerState::AddressU))));
      glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, GLint(AddressMode(at(GpuSamplerState::AddressV))));
      glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, GLint(AddressMode(at(GpuSamplerState::AddressW))));
      const bool magLinear = at(GpuSamplerState::MagFilter) >= uint32_t(GpuFilter::Linear);
      const bool minLinear = at(GpuSamplerState::MinFilter) >= uint32_t(GpuFilter::Linear);
      const uint32_t mip = at(GpuSamplerState::MipFilter);
      const GLenum minFilter = mip == uint32_t(GpuFilter::None) ? (minLinear ? GL_LINEAR : GL_NEAREST)
                               : mip == uint32_t(GpuFilter::Point) ? (minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST)
                                                                    : (minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR);
      glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, magLinear ? GL_LINEAR : GL_NEAREST);
      glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, GLint(minFilter));
      glSamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS, AsFloat(at(GpuSamplerState::MipMapLodBias)));
      glSamplerParameterf(sampler, GL_TEXTURE_MIN_LOD, float(at(GpuSamplerState::MaxMipLevel)));
      glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, Rgba(at(GpuSamplerState::BorderColor)).data());
      if (at(GpuSamplerState::MinFilter) == uint32_t(GpuFilter::Anisotropic))
        glSamplerParameterf(sampler, kMaxAnisotropy, float(std::max(1u, at(GpuSamplerState::MaxAnisotropy))));
      glBindSampler(stage, sampler);
    }
  }

  bool BindVertices(const Linked& l) {
    for (GLuint a = 0; a < 16; ++a) glDisableVertexArrayAttrib(m_vao, a);
    const auto& elements = m_declarations.at(m_declaration.id).elements;
    for (const Linked::Attribute& a : l.attributes) {
      if (a.location < 0) continue;
      const GpuVertexElement* e = nullptr;
      for (const GpuVertexElement& candidate : elements)
        if (candidate.usage == a.usage && candidate.usageIndex == a.index) e = &candidate;
      if (!e) continue;  // the program reads (0, 0, 0, 1)
      const GLuint location = GLuint(a.location);
      switch (e->type) {
        case GpuDeclType::Float1: case GpuDeclType::Float2: case GpuDeclType::Float3: case GpuDeclType::Float4:
          glVertexArrayAttribFormat(m_vao, location, GLint(e->type) + 1, GL_FLOAT, GL_FALSE, e->offset);
          break;
        case GpuDeclType::Color: glVertexArrayAttribFormat(m_vao, location, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, e->offset); break;
        case GpuDeclType::UByte4: glVertexArrayAttribFormat(m_vao, location, 4, GL_UNSIGNED_BYTE, GL_FALSE, e->offset); break;
        case GpuDeclType::UByte4N: glVertexArrayAttribFormat(m_vao, location, 4, GL_UNSIGNED_BYTE, GL_TRUE, e->offset); break;
        case GpuDeclType::Short2: glVertexArrayAttribFormat(m_vao, location, 2, GL_SHORT, GL_FALSE, e->offset); break;
        case GpuDeclType::Short4: glVertexArrayAttribFormat(m_vao, location, 4, GL_SHORT, GL_FALSE, e->offset); break;
        default: return false;
      }
      glVertexArrayAttribBinding(m_vao, location, e->stream);
      glEnableVertexArrayAttrib(m_vao, location);
    }
    for (uint32_t stream = 0; stream < m_streams.size(); ++stream) {
      const Stream& s = m_streams[stream];
      const auto b = m_glBuffers.find(s.buffer.id);
      glVertexArrayVertexBuffer(m_vao, stream, b == m_glBuffers.end() ? 0 : b->second, GLintptr(s.offset), GLsizei(s.stride));
      // With instancing on stream 0, the other streams advance once per instance.
      glVertexArrayBindingDivisor(m_vao, stream, stream > 0 && m_streams[0].frequency > 1 ? 1 : 0);
    }
    return true;
  }

  // The framebuffer of a colour surface and a depth surface, made on first use.
  GLuint Framebuffer(uint32_t colourSurface, uint32_t depthSurface) {
    const auto key = std::make_pair(colourSurface, depthSurface);
    if (const auto it = m_framebuffers.find(key); it != m_framebuffers.end()) return it->second.fbo;
    const Surface* c = FindSurface(colourSurface);
    const Surface* d = FindSurface(depthSurface);
    Fbo f{0, c ? c->texture : 0, d ? d->texture : 0};
    glCreateFramebuffers(1, &f.fbo);
    const auto ct = m_glTextures.find(f.colourTexture);
    if (ct != m_glTextures.end()) {
      if (m_textures.at(f.colourTexture).cube)
        glNamedFramebufferTextureLayer(f.fbo, GL_COLOR_ATTACHMENT0, ct->second, GLint(c->level), GLint(c->face));
      else
        glNamedFramebufferTexture(f.fbo, GL_COLOR_ATTACHMENT0, ct->second, GLint(c->level));
      glNamedFramebufferDrawBuffer(f.fbo, GL_COLOR_ATTACHMENT0);
    } else {
      glNamedFramebufferDrawBuffer(f.fbo, GL_NONE);
      glNamedFramebufferReadBuffer(f.fbo, GL_NONE);
    }
    if (const auto dt = m_glTextures.find(f.depthTexture); dt != m_glTextures.end()) {
      const bool stencil = xk_Gpu_FormatInfo(m_textures.at(f.depthTexture).format).stencil;
      glNamedFramebufferTexture(f.fbo, stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT, dt->second, 0);
    }
    m_framebuffers[key] = f;
    return f.fbo;
  }

  struct Fbo {
    GLuint fbo;
    uint32_t colourTexture, depthTexture;
  };
  std::unique_ptr<GlContext> m_context;
  GLuint m_vao = 0;
  GLuint m_samplers[kGpuSamplerCount] = {};
  std::map<uint32_t, GLuint> m_glTextures, m_glBuffers, m_shaders;
  std::map<std::pair<uint32_t, uint32_t>, Linked> m_linked;
  std::map<std::pair<uint32_t, uint32_t>, Fbo> m_framebuffers;
};

class GlSystem final : public GpuSystemCommon {
 public:
  explicit GlSystem(GpuPresentation presentation) : m_presentation(presentation) {}
  ~GlSystem() override {
    if (m_open) xk_Gl_CloseDisplay(m_presentation);
  }
  bool Open() {
    m_open = xk_Gl_OpenDisplay(m_presentation, &m_modes, &m_current);
    return m_open;
  }
  std::unique_ptr<IGpuDevice> CreateDevice(const GpuPresentParameters& params, int* result) override {
    auto context = xk_Gl_CreateContext(m_presentation, params, result);
    if (!context) return nullptr;
    auto device = std::make_unique<GlDevice>(std::move(context));
    *result = device->Create(params);
    if (*result) return nullptr;
    return device;
  }

 private:
  GpuPresentation m_presentation;
  bool m_open = false;
};

}  // namespace

std::unique_ptr<IGpuSystem> xk_Gpu_CreateGlSystem(GpuPresentation presentation, int* result) {
  auto system = std::make_unique<GlSystem>(presentation);
  if (system->Open()) return system;
  *result = kGpuErrorNoDevice;
  return nullptr;
}

}  // namespace XK
