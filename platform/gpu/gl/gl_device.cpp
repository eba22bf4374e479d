/*
 * Implements the engine's device and system interfaces on one OpenGL 4.5 context. The common base
 * class keeps the CPU records of resources and state and calls the On... hooks here, which keep
 * matching OpenGL objects in maps under the same ids. Setters only mark what changed; a draw links
 * the program pair, binds the framebuffer, then sends the states, constants, textures and vertex
 * bindings that differ from what the driver is recorded to hold. Those records are shared by
 * draws, clears, copies and Present, so code that changes OpenGL state directly must update or
 * drop the matching record. The context must be current on the calling thread for all of this
 * work.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <unordered_map>

#include "platform/gpu/device_common_local.h"
#include "platform/gpu/gl/gl_context_local.h"
#include "platform/gpu/gl/gl_formats_local.h"
#include "platform/gpu/gl/gl_states_local.h"
#include "platform/gpu/gl/gl_system.h"
#include "platform/gpu/system_common_local.h"

namespace XK {
namespace {

// Name of the sampler parameter through which BindTextures sets the anisotropy limit.
constexpr GLenum kMaxAnisotropy = 0x84FE;

GLenum Primitive(GpuPrimitive p) {
  switch (p) {
    case GpuPrimitive::PointList: return GL_POINTS;
    case GpuPrimitive::LineList: return GL_LINES;
    case GpuPrimitive::LineStrip: return GL_LINE_STRIP;
    case GpuPrimitive::TriangleList: return GL_TRIANGLES;
    case GpuPrimitive::TriangleStrip: return GL_TRIANGLE_STRIP;
    case GpuPrimitive::TriangleFan: return GL_TRIANGLE_FAN;
  }
  // Reached only by a value outside the enumeration; it is drawn as a triangle list.
  return GL_TRIANGLES;
}

// Indexed by the numeric value of the usage, so the table must keep the order of GpuDeclUsage.
// Link compares these names with the part of a shader input's name after "xk_in_"; a value of 14
// or more gives an empty string.
const char* UsageName(GpuDeclUsage u) {
  static const char* const k[] = {"POSITION", "BLENDWEIGHT", "BLENDINDICES", "NORMAL", "PSIZE", "TEXCOORD", "TANGENT",
                                  "BINORMAL", "TESSFACTOR", "POSITIONT", "COLOR", "FOG", "DEPTH", "SAMPLE"};
  return uint32_t(u) < 14 ? k[uint32_t(u)] : "";
}

// A vertex and a pixel program linked together, with the locations the device sets.
// Each keeps the constant stamps it was last brought up to and the device uniforms it last
// received, so a draw sends a program only what changed for it.
struct Linked {
  GLuint program = 0;
  // Minus one is OpenGL's answer for a uniform the linked program does not have, and the send
  // functions skip such locations.
  GLint vsConstants = -1, psConstants = -1, pixelOffset = -1, alphaTest = -1, pointSprite = -1, pointSize = -1;
  // Registers the program declares (the compiler trims an array to the last one it reads) and
  // whether their locations follow each other, so a run can be sent from its first register.
  uint32_t vsRegisters = 0, psRegisters = 0;
  bool vsConsecutive = false, psConsecutive = false;
  // Uniform values live in the program object and survive a switch to another program, which is
  // why these stamps are kept per program and not per device.
  uint64_t vsSynced = 0, psSynced = 0;
  std::array<float, 8> uniforms{};  // pixel offset (2), alpha test (4), point sprite, point size
  // False until SendDeviceUniforms has run once for this program, so the zeros the array starts
  // with are not mistaken for values already sent.
  bool uniformsSent = false;
  // One vertex input, parsed by Link from its name: xk_in_TEXCOORD3 gives usage TEXCOORD and index
  // 3. BindAttributes looks up the declaration element with the same pair.
  struct Attribute { GLint location; GpuDeclUsage usage; uint8_t index; };
  std::vector<Attribute> attributes;
};

// The single-sample twin of a multisampled surface, which reads and copies go through.
struct Resolved {
  // A zero texture means the twin has not been made yet; Resolve creates both objects together and
  // OnReleaseTexture deletes them together.
  GLuint texture = 0, fbo = 0;
};

// A resource id without an entry in the OpenGL maps is a normal case, not an error: a Null-format
// target has a CPU record but no texture. Lookups by find() therefore treat a missing entry as
// nothing to bind, upload or read.
class GlDevice final : public GpuDeviceCommon {
 public:
  // Takes ownership of the context, which must already be current; Create has to follow before the
  // device is used.
  explicit GlDevice(std::unique_ptr<GlContext> context) : m_context(std::move(context)) {}
  // Deleting OpenGL objects needs the context, which the calling thread may have let go, so it is
  // made current first. It is released again before the member itself is destroyed.
  ~GlDevice() override {
    m_context->MakeCurrent();
    for (auto& [key, f] : m_framebuffers) glDeleteFramebuffers(1, &f.fbo);
    for (auto& [id, r] : m_resolved) {
      glDeleteFramebuffers(1, &r.fbo);
      glDeleteTextures(1, &r.texture);
    }
    for (auto& [key, linked] : m_linked) glDeleteProgram(linked.program);
    for (auto& [id, shader] : m_shaders) glDeleteShader(shader);
    for (auto& [id, t] : m_glTextures) glDeleteTextures(1, &t);
    for (auto& [id, b] : m_glBuffers) glDeleteBuffers(1, &b);
    glDeleteSamplers(GLsizei(kGpuSamplerCount), m_samplers);
    glDeleteVertexArrays(1, &m_vao);
    m_context->Release();
  }

  // Sets the state that stays fixed for the life of the device. Forget does not send it again, so
  // code that changes it must put it back, as Present does with the scissor test. Forget comes
  // last because making the back buffer may itself touch tracked state.
  int Create(const GpuPresentParameters& params) {
    glCreateVertexArrays(1, &m_vao);
    // A core profile draws only with a vertex array bound. This single one stays bound, and its
    // formats and bindings are edited in place.
    glBindVertexArray(m_vao);
    glCreateSamplers(GLsizei(kGpuSamplerCount), m_samplers);
    // Depth 0 to 1 and the first row at the top, as the engine's projection and targets expect.
    glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    // Makes OpenGL take the point size from what the vertex program writes instead of from fixed
    // state.
    glEnable(GL_PROGRAM_POINT_SIZE);
    // The test stays on, so work that must cover a whole surface sets a large rectangle rather
    // than switching it off.
    glEnable(GL_SCISSOR_TEST);
    // Makes OpenGL take rows as tightly packed. With its default of 4, a row of three 2-byte
    // pixels would be stepped as 8 bytes instead of 6 and the image would shear.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Front faces are the engine's clockwise triangles as seen with y pointing down; the
    // upper-left origin keeps OpenGL's winding in those terms.
    glFrontFace(GL_CW);
    // A sampler object on a unit overrides the filter and wrap parameters of whichever texture is
    // bound there, so sampling state can follow the stage and not the texture.
    for (uint32_t stage = 0; stage < kGpuSamplerCount; ++stage) glBindSampler(stage, m_samplers[stage]);
    if (int r = CreateBackBuffer(params)) return r;
    Forget();
    return kGpuOk;
  }

  void EnterThread() override { m_context->MakeCurrent(); }
  // The flush hands queued commands to the driver before another thread can take the context, so
  // they do not wait for the next entry.
  void LeaveThread() override {
    glFlush();
    m_context->Release();
  }
  // The window changes mode only after the new back buffer exists, so a failed reset leaves the
  // window as it was.
  int Reset(const GpuPresentParameters& params) override {
    if (int r = CreateBackBuffer(params)) return r;
    Forget();
    m_context->SetMode(params);
    return kGpuOk;
  }

  // The setters mark what the next draw must send.
  int SetRenderState(GpuRenderState state, uint32_t value) override {
    // The old value has to be read before the base overwrites it. Setting a state to the value it
    // already has then marks nothing, and the next draw sends nothing for it.
    const uint32_t before = GetRenderState(state);
    if (int r = GpuDeviceCommon::SetRenderState(state, value)) return r;
    if (before != value) m_states.Mark(xk_Gl_StateGroup(state));
    return kGpuOk;
  }
  int SetSamplerState(uint32_t sampler, GpuSamplerState state, uint32_t value) override {
    if (int r = GpuDeviceCommon::SetSamplerState(sampler, state, value)) return r;
    // One bit per sampler. It stays set until BindTextures finds a texture on the stage and sends
    // the sampler's whole state.
    m_samplerDirty |= 1u << sampler;
    return kGpuOk;
  }
  int SetVertexConstants(uint32_t firstRegister, const float* data, uint32_t count) override {
    if (int r = GpuDeviceCommon::SetVertexConstants(firstRegister, data, count)) return r;
    // The base has already stored the values in m_vertexConstants; the tracker only notes which
    // registers changed, and SendConstants reads the data from the base's array at the next draw.
    m_vsTracker.Changed(firstRegister, count);
    return kGpuOk;
  }
  int SetPixelConstants(uint32_t firstRegister, const float* data, uint32_t count) override {
    if (int r = GpuDeviceCommon::SetPixelConstants(firstRegister, data, count)) return r;
    m_psTracker.Changed(firstRegister, count);
    return kGpuOk;
  }
  GpuDeviceStats GetStats() const override { return m_stats; }

  // Copies the back buffer to the window, scaled to the drawable size, and swaps. Without a window
  // there is nothing to show, so the queued commands are only flushed.
  int Present() override {
    if (!m_context->HasWindow()) {
      glFlush();
      return kGpuOk;
    }
    uint32_t w, h;
    m_context->DrawableSize(&w, &h);
    const auto back = m_surfaces.find(m_backBuffer.id);
    if (back == m_surfaces.end()) return kGpuErrorInvalidCall;  // a reset that could not make it
    const Level& l = LevelOf(back->second);
    // The back buffer keeps its first row at the top; the window's first row is at the bottom.
    glDisable(GL_SCISSOR_TEST);
    // A viewport on the window's framebuffer makes the driver take up a new window size now
    // rather than a frame later.
    BindFramebuffer(0);
    // Set behind the state applier's back, so its record of the viewport is dropped straight
    // after; otherwise the next draw could keep the window's size.
    glViewport(0, 0, GLsizei(w), GLsizei(h));
    m_states.ForgetViewport();
    // The destination's vertical edges are swapped to flip the image: in a window 720 high, source
    // row 0 lands on row 719 counted from the bottom, which is the top row. A multisampled back
    // buffer goes through its resolve first, because OpenGL does not scale while resolving.
    glBlitNamedFramebuffer(ReadFramebuffer(m_backBuffer.id), 0, 0, 0, GLint(l.width), GLint(l.height), 0, GLint(h),
                           GLint(w), 0, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    glEnable(GL_SCISSOR_TEST);
    m_context->Swap();
    return kGpuOk;
  }

 private:
  // Allocates storage only; the pixels come later through OnUploadLevel. The id enters
  // m_glTextures only once the storage exists, so a failure leaves no entry behind.
  int OnCreateTexture(uint32_t id, const Texture& t) override {
    if (t.format == GpuFormat::Null) return kGpuOk;  // a colour-less target stores nothing
    const GlFormat f = xk_Gl_Format(t.format);
    if (!f.internalFormat) return kGpuErrorUnsupported;
    GLuint texture = 0;
    if (t.samples) {
      // Drawn to and resolved, never sampled: no swizzle.
      glCreateTextures(GL_TEXTURE_2D_MULTISAMPLE, 1, &texture);
      glTextureStorage2DMultisample(texture, GLsizei(t.samples), f.internalFormat, GLsizei(t.width), GLsizei(t.height),
                                    GL_TRUE);
    } else {
      glCreateTextures(t.cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D, 1, &texture);
      glTextureStorage2D(texture, GLsizei(t.levelCount), f.internalFormat, GLsizei(t.width), GLsizei(t.height));
      // The swizzle rearranges channels when a shader samples the texture. Framebuffer blits
      // ignore it, which is why OnCopyRect compares the swizzles of both formats.
      glTextureParameteriv(texture, GL_TEXTURE_SWIZZLE_RGBA, f.swizzle);
    }
    if (glGetError() != GL_NO_ERROR) {
      glDeleteTextures(1, &texture);
      return kGpuErrorOutOfMemory;
    }
    m_glTextures[id] = texture;
    return kGpuOk;
  }

  // Removes everything derived from the texture as well: framebuffers it is attached to, its
  // resolve twin and the records of units it is bound to. OpenGL may hand a deleted name out
  // again, and a stale record would then make a needed bind look redundant.
  void OnReleaseTexture(uint32_t id) override {
    std::erase_if(m_framebuffers, [&](const auto& entry) {
      const Fbo& f = entry.second;
      if (f.colourTexture != id && f.depthTexture != id) return false;
      glDeleteFramebuffers(1, &f.fbo);
      // Deleting the bound framebuffer makes OpenGL fall back to framebuffer 0. The marker matches
      // no real name, so the next BindFramebuffer sends its call.
      if (m_boundFbo == f.fbo) m_boundFbo = ~0u;
      return true;
    });
    if (const auto it = m_resolved.find(id); it != m_resolved.end()) {
      glDeleteFramebuffers(1, &it->second.fbo);
      glDeleteTextures(1, &it->second.texture);
      m_resolved.erase(it);
    }
    if (const auto it = m_glTextures.find(id); it != m_glTextures.end()) {
      // Deleting a texture unbinds it from every unit.
      for (GLuint& unit : m_unitTextures)
        if (unit == it->second) unit = 0;
      glDeleteTextures(1, &it->second);
      m_glTextures.erase(it);
    }
  }

  int OnUploadLevel(uint32_t id, const Texture& t, uint32_t face, uint32_t level) override {
    const auto it = m_glTextures.find(id);
    const GlFormat f = xk_Gl_Format(t.format);
    // Depth and multisampled textures get their contents from drawing, and a Null target has no
    // texture, so there is nothing to send and this counts as success.
    if (it == m_glTextures.end() || xk_Gpu_FormatInfo(t.format).depth || t.samples) return kGpuOk;
    // Levels are stored face by face: with 3 levels per face, level 1 of face 2 is entry 2 * 3 + 1
    // = 7. A plain texture uses face 0.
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

  // Colour copies are drawn by the blitter, which converts between formats that sample the same
  // channels and scales; it queues behind the draws like any other. Only what it cannot draw
  // (depth, block-compressed levels) is copied as it is, whole levels of one format: the
  // software rasteriser finishes every queued draw before such a copy.
  int OnCopyRect(uint32_t fromId, const GpuRect& sr, uint32_t toId, const GpuRect& dr, bool linear) override {
    // Both ids must name existing surfaces, since at() throws for one that is missing.
    const Surface& from = m_surfaces.at(fromId);
    const Surface& to = m_surfaces.at(toId);
    const auto source = m_glTextures.find(from.texture), destination = m_glTextures.find(to.texture);
    if (source == m_glTextures.end() || destination == m_glTextures.end()) return kGpuErrorUnsupported;
    const Texture& st = m_textures.at(from.texture);
    const Texture& dt = m_textures.at(to.texture);
    const Level& sl = LevelOf(from);
    const Level& dl = LevelOf(to);
    const int32_t sw = sr.right - sr.left, sh = sr.bottom - sr.top, dw = dr.right - dr.left, dh = dr.bottom - dr.top;
    // Compares sizes only. A rectangle as large as its level and lying inside it can only start at
    // 0, 0, which is where the raw copy below starts on both sides.
    const bool whole = sw == int32_t(sl.width) && sh == int32_t(sl.height) && dw == sw && dh == sh &&
                       sl.width == dl.width && sl.height == dl.height;
    const GpuFormatInfo si = xk_Gpu_FormatInfo(st.format), di = xk_Gpu_FormatInfo(dt.format);
    const GlFormat sf = xk_Gl_Format(st.format), df = xk_Gl_Format(dt.format);
    // A blit moves channels as they are stored, without the sampling swizzle. Two formats that
    // keep, say, red in different stored channels would come out with colours exchanged, so their
    // swizzles must be equal.
    const bool blittable = !si.depth && !di.depth && !sf.compressed && !df.compressed &&
                           std::equal(sf.swizzle, sf.swizzle + 4, df.swizzle);
    if (!blittable && whole && st.format == dt.format && !st.samples) {
      // Cube faces are layers of the cube texture.
      glCopyImageSubData(source->second, st.cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D, GLint(from.level), 0, 0,
                         GLint(st.cube ? from.face : 0), destination->second, dt.cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D,
                         GLint(to.level), 0, 0, GLint(dt.cube ? to.face : 0), GLsizei(sl.width), GLsizei(sl.height), 1);
      return glGetError() == GL_NO_ERROR ? kGpuOk : kGpuErrorUnsupported;
    }
    if (!blittable) return kGpuErrorUnsupported;
    // The blitter honours the scissor test, which a copy must not.
    m_states.SetScissorRect(0, 0, 1 << 14, 1 << 14);
    // Linear filtering is used only when the size changes; a copy of equal size takes each pixel
    // exactly.
    const bool scaled = sw != dw || sh != dh;
    glBlitNamedFramebuffer(ReadFramebuffer(fromId), Framebuffer(toId, 0), sr.left, sr.top, sr.right, sr.bottom, dr.left,
                           dr.top, dr.right, dr.bottom, GL_COLOR_BUFFER_BIT, linear && scaled ? GL_LINEAR : GL_NEAREST);
    return glGetError() == GL_NO_ERROR ? kGpuOk : kGpuErrorUnsupported;
  }

  // The framebuffer a colour surface is read from: a multisampled one is resolved first.
  GLuint ReadFramebuffer(uint32_t surfaceId) {
    const Surface& s = m_surfaces.at(surfaceId);
    // The resolve runs again on each call for a multisampled surface, so the reader sees the
    // latest draws.
    return m_textures.at(s.texture).samples ? Resolve(surfaceId).fbo : Framebuffer(surfaceId, 0);
  }

  // Averages the samples of a multisampled surface into its single-sample twin, made on first use.
  const Resolved& Resolve(uint32_t surfaceId) {
    const Surface& s = m_surfaces.at(surfaceId);
    const Texture& t = m_textures.at(s.texture);
    // Creates an empty entry on first use. The returned reference stays valid while other textures
    // gain twins, because unordered_map does not move its elements when it grows; it ends when
    // OnReleaseTexture erases the entry.
    Resolved& r = m_resolved[s.texture];
    if (!r.texture) {
      glCreateTextures(GL_TEXTURE_2D, 1, &r.texture);
      glTextureStorage2D(r.texture, 1, xk_Gl_Format(t.format).internalFormat, GLsizei(t.width), GLsizei(t.height));
      glCreateFramebuffers(1, &r.fbo);
      glNamedFramebufferTexture(r.fbo, GL_COLOR_ATTACHMENT0, r.texture, 0);
    }
    // A blit is cut by the scissor rectangle, so it is opened to 16384 x 16384. Going through
    // m_states instead of calling glScissor keeps the record of the driver's state true.
    m_states.SetScissorRect(0, 0, 1 << 14, 1 << 14);
    // Both rectangles are the same because a multisampled source can only be resolved at its own
    // size; scaling has to be a second blit from the twin.
    glBlitNamedFramebuffer(Framebuffer(surfaceId, 0), r.fbo, 0, 0, GLint(t.width), GLint(t.height), 0, 0, GLint(t.width),
                           GLint(t.height), GL_COLOR_BUFFER_BIT, GL_NEAREST);
    return r;
  }

  // Reads a level back into its CPU bytes, which must already have the level's size. Compressed
  // levels and targets without a texture keep the bytes they have.
  int OnDownloadLevel(uint32_t id, Texture& t, uint32_t face, uint32_t level) override {
    const auto it = m_glTextures.find(id);
    const GlFormat f = xk_Gl_Format(t.format);
    if (it == m_glTextures.end() || f.compressed) return kGpuOk;
    Level& l = t.levels[face * t.levelCount + level];
    GLuint texture = it->second;
    if (t.samples) {
      // A multisampled texture belongs to one surface; it is read through its resolve.
      const auto s = std::find_if(m_surfaces.begin(), m_surfaces.end(), [&](const auto& e) { return e.second.texture == id; });
      if (s == m_surfaces.end()) return kGpuErrorInvalidCall;
      texture = Resolve(s->first).texture;
    }
    // The face is passed as the layer, 0 for a plain texture. The byte count lets OpenGL refuse
    // the read rather than write past the end of the vector.
    glGetTextureSubImage(texture, GLint(level), 0, 0, GLint(face), GLsizei(l.width), GLsizei(l.height), 1, f.format,
                         f.type, GLsizei(l.bytes.size()), l.bytes.data());
    return glGetError() == GL_NO_ERROR ? kGpuOk : kGpuErrorInvalidCall;
  }

  int OnCreateBuffer(uint32_t id, const Buffer& b) override {
    GLuint buffer = 0;
    glCreateBuffers(1, &buffer);
    // Reserves the size without contents; OnUploadBuffer fills it from the CPU copy.
    glNamedBufferData(buffer, GLsizeiptr(b.bytes.size()), nullptr, GL_DYNAMIC_DRAW);
    if (glGetError() != GL_NO_ERROR) {
      glDeleteBuffers(1, &buffer);
      return kGpuErrorOutOfMemory;
    }
    m_glBuffers[id] = buffer;
    return kGpuOk;
  }

  int OnUploadBuffer(uint32_t id, const Buffer& b, uint32_t offset, uint32_t size) override {
    // The same offset applies on both sides: offset 256 with size 64 sends bytes 256 to 319 of the
    // CPU copy to the same place in the buffer. The range must lie inside b.bytes.
    glNamedBufferSubData(m_glBuffers.at(id), GLintptr(offset), GLsizeiptr(size), b.bytes.data() + offset);
    return kGpuOk;
  }

  void OnReleaseBuffer(uint32_t id) override {
    // Deleting a buffer detaches it from the vertex array; its name may come back for another.
    for (AppliedStream& a : m_appliedStreams) a.known = false;
    m_elementBuffer = ~0u;
    glDeleteBuffers(1, &m_glBuffers.at(id));
    m_glBuffers.erase(id);
  }

  int OnCreateProgram(uint32_t id, const Program& p, std::string* errors) override {
    // Each stage is compiled on its own here so that its errors reach the caller at creation.
    // Linking waits until Link first sees the pair in a draw.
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

  // Drops each linked pair that uses the program in either stage. m_attributesFor points into the
  // erased entry and would dangle, and the number in m_program may be given to a later program, so
  // both are reset when they refer to it.
  void OnReleaseProgram(uint32_t id) override {
    std::erase_if(m_linked, [&](const auto& entry) {
      if (entry.first.first != id && entry.first.second != id) return false;
      if (m_attributesFor == &entry.second) m_attributesFor = nullptr;
      if (m_program == entry.second.program) m_program = ~0u;
      glDeleteProgram(entry.second.program);
      return true;
    });
    glDeleteShader(m_shaders.at(id));
    m_shaders.erase(id);
  }

  // OpenGL limits a clear by the scissor rectangle and not by the viewport, so the viewport is set
  // as the scissor. Depth and stencil flags are ignored when no depth surface is bound.
  int OnClear(uint32_t flags, uint32_t argb, float z, uint32_t stencil) override {
    BindFramebuffer(Framebuffer(m_renderTarget.id, m_depthStencil.id));
    // A clear covers the viewport and ignores the write masks; the next draw sends its own.
    m_states.SetScissorRect(GLint(m_viewport.x), GLint(m_viewport.y), GLsizei(m_viewport.width),
                            GLsizei(m_viewport.height));
    // The masks below are set directly, so these groups are marked for the next draw whichever
    // flags were given.
    m_states.Mark(kGlColourMask | kGlDepth | kGlStencil);
    GLbitfield mask = 0;
    if (flags & kGpuClearTarget) {
      glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
      const std::array<float, 4> c = xk_Gl_Rgba(argb);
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

  // Linking comes first because the states and the vertex bindings both depend on the linked
  // program. A pair that does not link, or a declaration that cannot be bound, ends the call
  // before anything is drawn.
  int OnDraw(GpuPrimitive type, uint32_t vertices, bool indexed, int32_t baseVertex, uint32_t start) override {
    Linked* linked = Link(m_vertexProgram.id, m_pixelProgram.id);
    if (!linked) return kGpuErrorCompile;
    BindFramebuffer(Framebuffer(m_renderTarget.id, m_depthStencil.id));
    ApplyStates(*linked);
    if (!BindVertices(*linked)) return kGpuErrorInvalidCall;
    // The frequency of stream 0 is the instance count, so 1 is an ordinary draw.
    const GLsizei instances = GLsizei(m_streams[0].frequency);
    const GLenum mode = Primitive(type);
    if (indexed) {
      const Buffer& ib = m_buffers.at(m_indices.id);
      const bool wide = ib.indexFormat == GpuFormat::Index32;
      const GLuint elements = m_glBuffers.at(m_indices.id);
      if (m_elementBuffer != elements) {
        glVertexArrayElementBuffer(m_vao, elements);
        m_elementBuffer = elements;
      }
      // The start is an index number while OpenGL wants a byte offset: start 300 becomes 600 with
      // 16-bit indices and 1200 with 32-bit ones.
      glDrawElementsInstancedBaseVertex(mode, GLsizei(vertices), wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                                        reinterpret_cast<const void*>(uintptr_t(start) * (wide ? 4 : 2)), instances,
                                        baseVertex);
    } else {
      glDrawArraysInstanced(mode, GLint(start), GLsizei(vertices), instances);
    }
    ++m_stats.draws;
    MarkTargetsRendered();
    return glGetError() == GL_NO_ERROR ? kGpuOk : kGpuErrorInvalidCall;
  }

  // Nothing sent before is trusted any more: after the device is made or reset.
  void Forget() {
    m_states.Invalidate();
    m_vsTracker.ChangedAll();
    m_psTracker.ChangedAll();
    m_samplerDirty = ~0u;
    // Zero would not do as the unknown value, since it is the real state of an empty unit and the
    // unbind would then be skipped.
    m_unitTextures.fill(~0u);
    for (AppliedStream& a : m_appliedStreams) a.known = false;
    m_attributesFor = nullptr;
    m_program = m_boundFbo = m_elementBuffer = ~0u;
  }

  void MarkTargetsRendered() {
    // Flags the drawn levels as newer on the device than in their CPU bytes. An id without a
    // surface, such as a missing depth target, is passed over.
    for (uint32_t id : {m_renderTarget.id, m_depthStencil.id})
      if (const Surface* s = FindSurface(id)) LevelOf(*s).deviceNewer = true;
  }

  static std::string InfoLog(GLuint object, bool program) {
    // The length OpenGL reports includes the terminating zero. The buffer holds at least one
    // character, so an object without a log gives an empty string, and the final resize cuts the
    // terminator off.
    GLint length = 0;
    program ? glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length) : glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    std::string log(size_t(std::max(length, 1)), '\0');
    program ? glGetProgramInfoLog(object, length, nullptr, log.data()) : glGetShaderInfoLog(object, length, nullptr, log.data());
    log.resize(std::strlen(log.c_str()));
    return log;
  }

  // Returns the linked pair, building it on the first draw that uses it, or null after printing
  // the log. Only successful links are stored. The pointer stays valid until OnReleaseProgram
  // erases the entry, because a std::map does not move its elements.
  Linked* Link(uint32_t vs, uint32_t ps) {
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
    ConstantArray(l.program, "xk_VSConstants", l.vsConstants, &l.vsRegisters, &l.vsConsecutive);
    ConstantArray(l.program, "xk_PSConstants", l.psConstants, &l.psRegisters, &l.psConsecutive);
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
      // Other active inputs, such as OpenGL's own gl_VertexID, are not fed from a vertex stream.
      if (n.rfind("xk_in_", 0) != 0) continue;
      // Splits the trailing index off the name. For xk_in_TEXCOORD12, 16 characters long, digits
      // stops at 14, so the usage is the 8 characters from position 6 and the index is 12. A name
      // without digits gives index 0.
      size_t digits = n.size();
      while (digits > 6 && std::isdigit(uint8_t(n[digits - 1]))) --digits;
      const std::string usage = n.substr(6, digits - 6);
      for (uint32_t u = 0; u < 14; ++u)
        if (usage == UsageName(GpuDeclUsage(u)))
          l.attributes.push_back({glGetAttribLocation(l.program, name), GpuDeclUsage(u), uint8_t(std::atoi(n.c_str() + digits))});
    }
    return &m_linked.emplace(key, l).first->second;
  }

  // The registers a program declares of a constant array and whether their locations run on
  // from the first one's.
  static void ConstantArray(GLuint program, const char* name, GLint location, uint32_t* registers, bool* consecutive) {
    *registers = 0;
    *consecutive = false;
    // The linked program has no such array, so the count stays 0 and SendConstants skips it.
    if (location < 0) return;
    const std::string element = std::string(name) + "[0]";
    const char* names[] = {element.c_str()};
    GLuint index = GL_INVALID_INDEX;
    glGetUniformIndices(program, 1, names, &index);
    // Drivers list an array uniform under its first element's name; the bare name is tried when
    // that one is not found.
    if (index == GL_INVALID_INDEX) glGetUniformIndices(program, 1, &name, &index);
    GLint size = 0;
    if (index != GL_INVALID_INDEX) glGetActiveUniformsiv(program, 1, &index, GL_UNIFORM_SIZE, &size);
    *registers = uint32_t(std::max(size, 1));
    // Checks the two ends only: with 12 registers, element 11 must sit at the first location plus
    // 11.
    const std::string last = std::string(name) + "[" + std::to_string(*registers - 1) + "]";
    *consecutive = *registers == 1 || glGetUniformLocation(program, last.c_str()) == location + GLint(*registers - 1);
  }

  uint32_t State(GpuRenderState s) const { return m_renderStates[uint32_t(s)]; }

  void ApplyStates(Linked& l) {
    // The last argument tells the applier whether a depth surface is bound.
    m_states.Apply(m_renderStates, m_viewport, m_scissor, m_depthStencil.id != 0);
    // The program must be current before the uniforms are sent, because glUniform calls write to
    // the program in use.
    if (m_program != l.program) {
      glUseProgram(l.program);
      m_program = l.program;
    }
    SendConstants(l);
    SendDeviceUniforms(l);
    BindTextures();
  }

  // The constant registers changed since this program last drew, clipped to the ones it declares.
  void SendConstants(Linked& l) {
    // Sends one stage's constants. The stamp belongs to the program and the tracker to the device,
    // so comparing them shows what this program has missed, even while others were drawing.
    auto send = [&](GLint location, bool consecutive, uint32_t registers, const float* file, uint64_t* synced,
                    const GlConstantTracker& tracker) {
      if (location < 0) return;
      if (!consecutive) {
        // Locations that do not follow each other leave only the whole array as one call.
        if (*synced == tracker.Stamp()) return;
        glUniform4fv(location, GLsizei(registers), file);
        m_stats.constantBytes += uint64_t(registers) * 16;
        *synced = tracker.Stamp();
        return;
      }
      // Registers are four floats each. A changed run of 4 from register 8 goes to the first
      // location plus 8, reads from float 32 of the file and adds 64 bytes to the statistics.
      const uint32_t sent = tracker.Sync(synced, registers, [&](uint32_t first, uint32_t count) {
        glUniform4fv(location + GLint(first), GLsizei(count), file + size_t(first) * 4);
      });
      m_stats.constantBytes += uint64_t(sent) * 16;
    };
    send(l.vsConstants, l.vsConsecutive, l.vsRegisters, m_vertexConstants.data(), &l.vsSynced, m_vsTracker);
    send(l.psConstants, l.psConsecutive, l.psRegisters, m_pixelConstants.data(), &l.psSynced, m_psTracker);
  }

  // The device's own uniforms (pixel offset, alpha test, point sprites), when they differ from
  // what the program last received.
  void SendDeviceUniforms(Linked& l) {
    const GpuViewport& v = m_viewport;
    // The first two are half a pixel right and down in clip space, which is 2 units wide: a 1280 x
    // 720 viewport gives 1/1280 and -1/720. The alpha reference uses its low 8 bits, so 0x80
    // becomes 128/255, about 0.502. The sixth value only fills the vec4.
    const std::array<float, 8> u = {1.0f / float(v.width), -1.0f / float(v.height), float(State(GpuRenderState::AlphaFunc)),
                                    float(State(GpuRenderState::AlphaRef) & 0xFF) / 255.0f,
                                    State(GpuRenderState::AlphaTestEnable) ? 1.0f : 0.0f, 0.0f,
                                    State(GpuRenderState::PointSpriteEnable) ? 1.0f : 0.0f,
                                    xk_Gl_AsFloat(State(GpuRenderState::PointSize))};
    if (l.uniformsSent && u == l.uniforms) return;
    if (l.pixelOffset >= 0) glUniform2f(l.pixelOffset, u[0], u[1]);
    if (l.alphaTest >= 0) glUniform4f(l.alphaTest, u[2], u[3], u[4], u[5]);
    if (l.pointSprite >= 0) glUniform1f(l.pointSprite, u[6]);
    if (l.pointSize >= 0) glUniform1f(l.pointSize, u[7]);
    l.uniforms = u;
    l.uniformsSent = true;
  }

  // Texture bindings that changed, and the sampler objects (bound to their units once) of
  // bound stages whose states changed.
  void BindTextures() {
    for (uint32_t stage = 0; stage < kGpuSamplerCount; ++stage) {
      // An empty stage, or one holding a target without a texture, resolves to 0 and the unit is
      // unbound.
      const auto t = m_glTextures.find(m_boundTextures[stage]);
      const GLuint texture = t == m_glTextures.end() ? 0 : t->second;
      if (m_unitTextures[stage] != texture) {
        glBindTextureUnit(stage, texture);
        m_unitTextures[stage] = texture;
      }
      // The dirty bit of a stage without a texture is kept, so the state set meanwhile is sent
      // once a texture arrives.
      if (!texture || !(m_samplerDirty & (1u << stage))) continue;
      m_samplerDirty &= ~(1u << stage);
      const auto& s = m_samplerStates[stage];
      const GLuint sampler = m_samplers[stage];
      auto at = [&](GpuSamplerState k) { return s[uint32_t(k)]; };
      glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, GLint(xk_Gl_AddressMode(at(GpuSamplerState::AddressU))));
      glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, GLint(xk_Gl_AddressMode(at(GpuSamplerState::AddressV))));
      glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, GLint(xk_Gl_AddressMode(at(GpuSamplerState::AddressW))));
      const bool magLinear = at(GpuSamplerState::MagFilter) >= uint32_t(GpuFilter::Linear);
      const bool minLinear = at(GpuSamplerState::MinFilter) >= uint32_t(GpuFilter::Linear);
      const uint32_t mip = at(GpuSamplerState::MipFilter);
      // OpenGL folds the minifying and mip filters into one value: linear with mip filter Point
      // gives GL_LINEAR_MIPMAP_NEAREST. Mip filter None picks a filter that does not use the
      // chain.
      const GLenum minFilter = mip == uint32_t(GpuFilter::None) ? (minLinear ? GL_LINEAR : GL_NEAREST)
                               : mip == uint32_t(GpuFilter::Point) ? (minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST)
                                                                    : (minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR);
      glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, magLinear ? GL_LINEAR : GL_NEAREST);
      glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, GLint(minFilter));
      glSamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS, xk_Gl_AsFloat(at(GpuSamplerState::MipMapLodBias)));
      // The state names the most detailed level allowed, which is OpenGL's lowest level of detail:
      // a value of 2 keeps levels 0 and 1 from being sampled.
      glSamplerParameterf(sampler, GL_TEXTURE_MIN_LOD, float(at(GpuSamplerState::MaxMipLevel)));
      glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, xk_Gl_Rgba(at(GpuSamplerState::BorderColor)).data());
      // One means no anisotropic filtering. The setting is raised to at least 1 because OpenGL
      // rejects smaller values.
      glSamplerParameterf(sampler, kMaxAnisotropy,
                          at(GpuSamplerState::MinFilter) == uint32_t(GpuFilter::Anisotropic)
                              ? float(std::max(1u, at(GpuSamplerState::MaxAnisotropy)))
                              : 1.0f);
    }
  }

  // Attribute formats follow the program and the declaration; stream bindings follow the
  // streams. Each is sent again only when what it follows changed.
  bool BindVertices(const Linked& l) {
    if (m_attributesFor != &l || m_attributesDeclaration != m_declaration.id) {
      // Cleared before the attempt, so if BindAttributes gives up half way, the next draw starts
      // over instead of trusting a partly set vertex array.
      m_attributesFor = nullptr;
      if (!BindAttributes(l)) return false;
      m_attributesFor = &l;
      m_attributesDeclaration = m_declaration.id;
    }
    for (uint32_t stream = 0; stream < m_streams.size(); ++stream) {
      const Stream& s = m_streams[stream];
      // A stream without a buffer binds 0. With a frequency of 50 on stream 0, that stream still
      // advances per vertex while the others get divisor 1.
      const auto b = m_glBuffers.find(s.buffer.id);
      // With instancing on stream 0, the other streams advance once per instance.
      const AppliedStream a{b == m_glBuffers.end() ? 0 : b->second, s.offset, s.stride,
                            stream > 0 && m_streams[0].frequency > 1 ? 1u : 0u, true};
      AppliedStream& applied = m_appliedStreams[stream];
      if (applied.known && applied.buffer == a.buffer && applied.offset == a.offset && applied.stride == a.stride &&
          applied.divisor == a.divisor)
        continue;
      glVertexArrayVertexBuffer(m_vao, stream, a.buffer, GLintptr(a.offset), GLsizei(a.stride));
      glVertexArrayBindingDivisor(m_vao, stream, a.divisor);
      applied = a;
    }
    return true;
  }

  bool BindAttributes(const Linked& l) {
    // Inputs enabled for the previous program would otherwise stay on and be fetched with formats
    // that no longer apply.
    for (GLuint a = 0; a < 16; ++a) glDisableVertexArrayAttrib(m_vao, a);
    const auto& elements = m_declarations.at(m_declaration.id).elements;
    for (const Linked::Attribute& a : l.attributes) {
      if (a.location < 0) continue;
      const GpuVertexElement* e = nullptr;
      // There is no early exit, so if two elements share a usage and index, the later one is used.
      for (const GpuVertexElement& candidate : elements)
        if (candidate.usage == a.usage && candidate.usageIndex == a.index) e = &candidate;
      if (!e) continue;  // the program reads (0, 0, 0, 1)
      const GLuint location = GLuint(a.location);
      switch (e->type) {
        case GpuDeclType::Float1: case GpuDeclType::Float2: case GpuDeclType::Float3: case GpuDeclType::Float4:
          // Relies on Float1 to Float4 being numbered 0 to 3: Float3 is 2 and so gives 3
          // components.
          glVertexArrayAttribFormat(m_vao, location, GLint(e->type) + 1, GL_FLOAT, GL_FALSE, e->offset);
          break;
        // Colours are stored with blue in the first byte. GL_BGRA puts red back in x, and OpenGL
        // accepts it only with normalised values.
        case GpuDeclType::Color: glVertexArrayAttribFormat(m_vao, location, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, e->offset); break;
        // Not normalised, so a byte of 3 reaches the shader as 3.0, as an index needs; in the
        // UByte4N case 255 becomes 1.0.
        case GpuDeclType::UByte4: glVertexArrayAttribFormat(m_vao, location, 4, GL_UNSIGNED_BYTE, GL_FALSE, e->offset); break;
        case GpuDeclType::UByte4N: glVertexArrayAttribFormat(m_vao, location, 4, GL_UNSIGNED_BYTE, GL_TRUE, e->offset); break;
        case GpuDeclType::Short2: glVertexArrayAttribFormat(m_vao, location, 2, GL_SHORT, GL_FALSE, e->offset); break;
        case GpuDeclType::Short4: glVertexArrayAttribFormat(m_vao, location, 4, GL_SHORT, GL_FALSE, e->offset); break;
        default: return false;
      }
      glVertexArrayAttribBinding(m_vao, location, e->stream);
      glEnableVertexArrayAttrib(m_vao, location);
    }
    return true;
  }

  // Binds for both drawing and reading. Other code must bind through here, or m_boundFbo goes
  // wrong and a needed bind is skipped.
  void BindFramebuffer(GLuint fbo) {
    if (m_boundFbo == fbo) return;
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    m_boundFbo = fbo;
  }

  // The framebuffer of a colour surface and a depth surface, made on first use.
  GLuint Framebuffer(uint32_t colourSurface, uint32_t depthSurface) {
    const auto key = std::make_pair(colourSurface, depthSurface);
    if (const auto it = m_framebuffers.find(key); it != m_framebuffers.end()) return it->second.fbo;
    const Surface* c = FindSurface(colourSurface);
    const Surface* d = FindSurface(depthSurface);
    // The texture ids are kept beside the framebuffer so that OnReleaseTexture can find it when
    // either texture goes.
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
      // With no colour texture, from no surface or a Null format, the colour buffers are switched
      // off so that a depth-only framebuffer can be used.
      glNamedFramebufferDrawBuffer(f.fbo, GL_NONE);
      glNamedFramebufferReadBuffer(f.fbo, GL_NONE);
    }
    if (const auto dt = m_glTextures.find(f.depthTexture); dt != m_glTextures.end()) {
      // A format with stencil is attached to both points at once, so the stencil test and clear
      // reach it too.
      const bool stencil = xk_Gpu_FormatInfo(m_textures.at(f.depthTexture).format).stencil;
      glNamedFramebufferTexture(f.fbo, stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT, dt->second, 0);
    }
    m_framebuffers[key] = f;
    return f.fbo;
  }

  struct Fbo {
    // An OpenGL name, unlike the two fields below, which are the engine's texture ids with 0 for
    // none.
    GLuint fbo;
    uint32_t colourTexture, depthTexture;
  };
  struct AppliedStream {
    GLuint buffer;
    uint32_t offset, stride;
    GLuint divisor;
    bool known;
  };
  std::unique_ptr<GlContext> m_context;
  GLuint m_vao = 0;
  GLuint m_samplers[kGpuSamplerCount] = {};
  std::unordered_map<uint32_t, GLuint> m_glTextures, m_glBuffers, m_shaders;
  // Keyed by vertex and pixel program id. m_attributesFor holds the address of an entry, so the
  // container must keep its elements in place.
  std::map<std::pair<uint32_t, uint32_t>, Linked> m_linked;
  std::map<std::pair<uint32_t, uint32_t>, Fbo> m_framebuffers;
  std::unordered_map<uint32_t, Resolved> m_resolved;  // by multisampled texture

  // What the driver holds (see gl_states_local.h); Forget() drops it all.
  GlStateApplier m_states;
  GlConstantTracker m_vsTracker{kGpuVertexConstantCount}, m_psTracker{kGpuPixelConstantCount};
  // One bit per sampler, so kGpuSamplerCount must not exceed 32.
  uint32_t m_samplerDirty = ~0u;
  std::array<GLuint, kGpuSamplerCount> m_unitTextures{};
  // Indexed by stream in BindVertices, so it must have at least as many entries as m_streams.
  std::array<AppliedStream, 3> m_appliedStreams{};
  const Linked* m_attributesFor = nullptr;
  uint32_t m_attributesDeclaration = 0;
  GLuint m_program = 0, m_boundFbo = 0, m_elementBuffer = 0;
};

class GlSystem final : public GpuSystemCommon {
 public:
  explicit GlSystem(GpuPresentation presentation) : m_presentation(presentation) {}
  ~GlSystem() override {
    // Closes only what Open managed to open, which keeps the display's opens and closes paired.
    if (m_open) xk_Gl_CloseDisplay(m_presentation);
  }
  bool Open() {
    m_open = xk_Gl_OpenDisplay(m_presentation, &m_modes, &m_current);
    return m_open;
  }
  // Every OpenGL 4.5 device draws with 4 samples at least (GL_MAX_SAMPLES); one quality level each.
  uint32_t CheckDeviceMultiSampleType(GpuFormat format, bool, uint32_t type) const override {
    // The result is the number of quality levels, 0 for unsupported. Type 0, no multisampling,
    // gives 1 for whatever format; type 4 gives 1 only if the format has an OpenGL equivalent;
    // type 8 gives 0.
    if (type != 0 && type != 2 && type != 4) return 0;
    return type == 0 || xk_Gl_Format(format).internalFormat ? 1 : 0;
  }

  std::unique_ptr<IGpuDevice> CreateDevice(const GpuPresentParameters& params, int* result) override {
    auto context = xk_Gl_CreateContext(m_presentation, params, result);
    if (!context) return nullptr;
    auto device = std::make_unique<GlDevice>(std::move(context));
    *result = device->Create(params);
    // The device already owns the context, so leaving here destroys both. On success the context
    // stays current on the calling thread.
    if (*result) return nullptr;
    // The adapter is named by the driver's renderer, so the game can tell a software rasteriser.
    if (const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER))) {
      // A name that fills the field is cut without a terminator by strncpy, so the last byte is
      // set by hand.
      std::strncpy(m_identifier.description, renderer, sizeof m_identifier.description - 1);
      m_identifier.description[sizeof m_identifier.description - 1] = '\0';
    }
    return device;
  }

 private:
  GpuPresentation m_presentation;
  bool m_open = false;
};

}  // namespace

// The result is written only on failure. A system that did not open is destroyed without closing
// the display.
std::unique_ptr<IGpuSystem> xk_Gpu_CreateGlSystem(GpuPresentation presentation, int* result) {
  auto system = std::make_unique<GlSystem>(presentation);
  if (system->Open()) return system;
  *result = kGpuErrorNoDevice;
  return nullptr;
}

}  // namespace XK
