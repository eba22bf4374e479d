/*
 * Keeps the part of a GPU device that is the same for each backend: tables of buffers, textures,
 * surfaces, declarations and programs by id, and the bound state draws use. Calls check their
 * arguments against these, and device work goes to the On... hooks. Buffers and texture levels
 * keep their bytes in memory; a lock points into that copy, and the unlock uploads it where the
 * device must see the change. A level marked deviceNewer is newer on the device and is downloaded
 * before its bytes are read. Id 0 means no object. CreateBackBuffer makes the default targets and
 * resets the state, so it comes first.
 */
#include "platform/gpu/device_common_local.h"

#include <algorithm>
#include <cstring>

namespace XK {
namespace {

// Null for an unknown id, so callers can test the object and its existence in one step.
template <class Map>
auto* Find(Map& map, uint32_t id) {
  const auto it = map.find(id);
  return it == map.end() ? nullptr : &it->second;
}

// Default render states: the values a fresh device starts with.
constexpr std::pair<GpuRenderState, uint32_t> kDefaultStates[] = {
    {GpuRenderState::ZEnable, 1},
    {GpuRenderState::MultisampleAntialias, 1},
    {GpuRenderState::FillMode, uint32_t(GpuFill::Solid)},
    {GpuRenderState::ZWriteEnable, 1},
    {GpuRenderState::SrcBlend, uint32_t(GpuBlend::One)},
    {GpuRenderState::DestBlend, uint32_t(GpuBlend::Zero)},
    {GpuRenderState::CullMode, uint32_t(GpuCull::CounterClockwise)},
    {GpuRenderState::ZFunc, uint32_t(GpuCompare::LessEqual)},
    {GpuRenderState::AlphaFunc, uint32_t(GpuCompare::Always)},
    {GpuRenderState::StencilFail, uint32_t(GpuStencilOp::Keep)},
    {GpuRenderState::StencilZFail, uint32_t(GpuStencilOp::Keep)},
    {GpuRenderState::StencilPass, uint32_t(GpuStencilOp::Keep)},
    {GpuRenderState::StencilFunc, uint32_t(GpuCompare::Always)},
    {GpuRenderState::StencilMask, 0xFFFFFFFF},
    {GpuRenderState::StencilWriteMask, 0xFFFFFFFF},
    {GpuRenderState::PointSize, 0x3F800000},
    {GpuRenderState::ColorWriteEnable, 0xF},
    {GpuRenderState::BlendOp, uint32_t(GpuBlendOp::Add)},
    {GpuRenderState::CcwStencilFail, uint32_t(GpuStencilOp::Keep)},
    {GpuRenderState::CcwStencilZFail, uint32_t(GpuStencilOp::Keep)},
    {GpuRenderState::CcwStencilPass, uint32_t(GpuStencilOp::Keep)},
    {GpuRenderState::CcwStencilFunc, uint32_t(GpuCompare::Always)},
    {GpuRenderState::ColorWriteEnable1, 0xF},
    {GpuRenderState::ColorWriteEnable2, 0xF},
    {GpuRenderState::ColorWriteEnable3, 0xF},
    {GpuRenderState::BlendFactor, 0xFFFFFFFF},
    {GpuRenderState::SrcBlendAlpha, uint32_t(GpuBlend::One)},
    {GpuRenderState::DestBlendAlpha, uint32_t(GpuBlend::Zero)},
    {GpuRenderState::BlendOpAlpha, uint32_t(GpuBlendOp::Add)},
};

// Refuses empty and inverted rectangles too. Since left and top are at least 0 and lie below right
// and bottom, the casts to unsigned never see a negative value.
bool RectInside(const GpuRect& r, uint32_t width, uint32_t height) {
  return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom && uint32_t(r.right) <= width &&
         uint32_t(r.bottom) <= height;
}

}  // namespace

// Lists take fresh vertices for each primitive, while strips and fans share them: 3 triangles need
// 9 vertices as a list and 5 as a strip. Zero primitives give 0, not the 1 or 2 that the strip
// formulas would.
uint32_t xk_Gpu_VertexCount(GpuPrimitive type, uint32_t n) {
  switch (type) {
    case GpuPrimitive::PointList: return n;
    case GpuPrimitive::LineList: return 2 * n;
    case GpuPrimitive::LineStrip: return n ? n + 1 : 0;
    case GpuPrimitive::TriangleList: return 3 * n;
    case GpuPrimitive::TriangleStrip: case GpuPrimitive::TriangleFan: return n ? n + 2 : 0;
  }
  return 0;
}

const GpuDeviceCommon::Texture* GpuDeviceCommon::FindTexture(uint32_t id) const {
  const auto it = m_textures.find(id);
  return it == m_textures.end() ? nullptr : &it->second;
}

const GpuDeviceCommon::Surface* GpuDeviceCommon::FindSurface(uint32_t id) const {
  const auto it = m_surfaces.find(id);
  return it == m_surfaces.end() ? nullptr : &it->second;
}

// Levels lie face by face, each face with its whole chain: with 4 levels, face 2 level 1 is entry
// 2 * 4 + 1 = 9. The `at` relies on DestroyTexture removing a texture's surfaces along with it.
GpuDeviceCommon::Level& GpuDeviceCommon::LevelOf(const Surface& s) {
  Texture& t = m_textures.at(s.texture);
  return t.levels[s.face * t.levelCount + s.level];
}

// Puts the bound state back to that of a fresh device. The objects themselves stay alive; only
// their bindings are dropped.
void GpuDeviceCommon::ResetStates() {
  // States that kDefaultStates doesn't list start at 0.
  m_renderStates.fill(0);
  for (const auto& [state, value] : kDefaultStates) m_renderStates[uint32_t(state)] = value;
  for (auto& sampler : m_samplerStates) {
    sampler.fill(0);
    sampler[uint32_t(GpuSamplerState::AddressU)] = uint32_t(GpuAddress::Wrap);
    sampler[uint32_t(GpuSamplerState::AddressV)] = uint32_t(GpuAddress::Wrap);
    sampler[uint32_t(GpuSamplerState::AddressW)] = uint32_t(GpuAddress::Wrap);
    sampler[uint32_t(GpuSamplerState::MagFilter)] = uint32_t(GpuFilter::Point);
    sampler[uint32_t(GpuSamplerState::MinFilter)] = uint32_t(GpuFilter::Point);
    sampler[uint32_t(GpuSamplerState::MaxAnisotropy)] = 1;
  }
  m_boundTextures.fill(0);
  m_streams = {};
  m_indices = {};
  m_declaration = {};
  m_vertexProgram = m_pixelProgram = {};
  m_vertexConstants.fill(0);
  m_pixelConstants.fill(0);
  // The device's own targets, not none, are the default; m_autoDepth has id 0 when no depth
  // surface was asked for.
  m_renderTarget = m_backBuffer;
  m_depthStencil = m_autoDepth;
  m_viewport = {0, 0, m_params.backBufferWidth, m_params.backBufferHeight, 0.0f, 1.0f};
  m_scissor = {0, 0, int32_t(m_params.backBufferWidth), int32_t(m_params.backBufferHeight)};
}

int GpuDeviceCommon::CreateBackBuffer(const GpuPresentParameters& params) {
  // Checked before the release below, so a call with a zero size leaves the present targets as
  // they are.
  if (!params.backBufferWidth || !params.backBufferHeight) return kGpuErrorInvalidCall;
  // The device owns both surfaces, so this destroys their textures as well and unbinds them if
  // they are the current targets.
  if (m_backBuffer.id) ReleaseSurface(m_backBuffer);
  if (m_autoDepth.id) ReleaseSurface(m_autoDepth);
  m_backBuffer = m_autoDepth = {};
  // Must be set before ResetStates, which takes the viewport and scissor sizes from it.
  m_params = params;
  const GpuMultisample multisample{params.multiSampleType, params.multiSampleQuality};
  if (int r = CreateRenderTarget(params.backBufferWidth, params.backBufferHeight, GpuFormat::A8R8G8B8, &m_backBuffer,
                                 multisample))
    return r;
  if (params.autoDepthStencil) {
    const GpuFormat depth =
        params.autoDepthStencilFormat == GpuFormat::Unknown ? GpuFormat::D24S8 : params.autoDepthStencilFormat;
    if (int r = CreateDepthStencilSurface(params.backBufferWidth, params.backBufferHeight, depth, &m_autoDepth,
                                          multisample))
      return r;
  }
  // Runs last, because it binds the two surfaces just made.
  ResetStates();
  return kGpuOk;
}

int GpuDeviceCommon::Clear(uint32_t flags, uint32_t argb, float z, uint32_t stencil) {
  // Nothing to clear is a success and doesn't reach the backend.
  if (!flags) return kGpuOk;
  return OnClear(flags, argb, z, stencil);
}

int GpuDeviceCommon::SetViewport(const GpuViewport& v) {
  // Only an empty viewport is refused; its position and size aren't compared with the render
  // target.
  if (!v.width || !v.height) return kGpuErrorInvalidCall;
  m_viewport = v;
  return kGpuOk;
}

int GpuDeviceCommon::SetScissorRect(const GpuRect& rect) {
  m_scissor = rect;
  return kGpuOk;
}

int GpuDeviceCommon::CreateVertexBuffer(uint32_t bytes, uint32_t usage, GpuBuffer* out) {
  *out = {};
  if (!bytes) return kGpuErrorInvalidCall;
  Buffer b;
  // The copy in memory starts as zeros and stays for the buffer's life, so locks don't have to
  // read from the device.
  b.bytes.assign(bytes, 0);
  b.usage = usage;
  const uint32_t id = NextId();
  // The backend goes first: if it fails, no entry is added and `out` keeps id 0. The other create
  // calls with a hook follow the same order.
  if (int r = OnCreateBuffer(id, b)) return r;
  m_buffers.emplace(id, std::move(b));
  out->id = id;
  return kGpuOk;
}

int GpuDeviceCommon::CreateIndexBuffer(uint32_t bytes, uint32_t usage, GpuFormat format, GpuBuffer* out) {
  *out = {};
  if (format != GpuFormat::Index16 && format != GpuFormat::Index32) return kGpuErrorInvalidCall;
  if (int r = CreateVertexBuffer(bytes, usage, out)) return r;
  Buffer& b = m_buffers.at(out->id);
  // Set after the creation hook has run, so OnCreateBuffer sees an index buffer as a plain one.
  // SetIndices accepts only buffers with this mark.
  b.index = true;
  b.indexFormat = format;
  return kGpuOk;
}

int GpuDeviceCommon::LockBuffer(GpuBuffer buffer, uint32_t offset, uint32_t size, uint32_t, void** data) {
  *data = nullptr;
  Buffer* b = Find(m_buffers, buffer.id);
  if (!b || b->locked) return kGpuErrorInvalidCall;
  // Offset 0 with size 0 means the whole buffer; size 0 with another offset is refused below.
  if (offset == 0 && size == 0) size = uint32_t(b->bytes.size());
  // The 64-bit sum can't wrap. In a 100-byte buffer, offset 96 with size 8 reaches 104 and is
  // refused.
  if (uint64_t(offset) + size > b->bytes.size() || !size) return kGpuErrorInvalidCall;
  b->locked = true;
  // Kept for UnlockBuffer, which uploads this range and not the whole buffer.
  b->lockOffset = offset;
  b->lockSize = size;
  *data = b->bytes.data() + offset;
  return kGpuOk;
}

int GpuDeviceCommon::UnlockBuffer(GpuBuffer buffer) {
  Buffer* b = Find(m_buffers, buffer.id);
  if (!b || !b->locked) return kGpuErrorInvalidCall;
  // Cleared before the upload, so the buffer is unlocked even when the backend reports an error.
  b->locked = false;
  return OnUploadBuffer(buffer.id, *b, b->lockOffset, b->lockSize);
}

int GpuDeviceCommon::ReleaseBuffer(GpuBuffer buffer) {
  if (!m_buffers.erase(buffer.id)) return kGpuErrorInvalidCall;
  // Bindings to the buffer are emptied, so a later draw that needs it is refused instead of using
  // a dead id.
  for (Stream& s : m_streams)
    if (s.buffer == buffer) s.buffer = {};
  if (m_indices == buffer) m_indices = {};
  OnReleaseBuffer(buffer.id);
  return kGpuOk;
}

int GpuDeviceCommon::SetStreamSource(uint32_t stream, GpuBuffer buffer, uint32_t offset, uint32_t stride) {
  // Id 0 is let through and empties the stream. Other ids must name a live buffer.
  if (stream >= m_streams.size() || (buffer.id && !m_buffers.count(buffer.id))) return kGpuErrorInvalidCall;
  m_streams[stream].buffer = buffer;
  m_streams[stream].offset = offset;
  m_streams[stream].stride = stride;
  return kGpuOk;
}

int GpuDeviceCommon::SetStreamFrequency(uint32_t stream, uint32_t instances) {
  if (stream >= m_streams.size() || !instances) return kGpuErrorInvalidCall;
  // DrawPrimitive takes this as the number of elements that a stream other than 0 must hold.
  m_streams[stream].frequency = instances;
  return kGpuOk;
}

int GpuDeviceCommon::SetIndices(GpuBuffer buffer) {
  if (buffer.id) {
    const Buffer* b = Find(m_buffers, buffer.id);
    if (!b || !b->index) return kGpuErrorInvalidCall;
  }
  m_indices = buffer;
  return kGpuOk;
}

int GpuDeviceCommon::CreateVertexDeclaration(const GpuVertexElement* elements, GpuDeclaration* out) {
  *out = {};
  Declaration d;
  // The list has no length: an element with stream 0xFF must close it, and that element isn't
  // stored.
  for (const GpuVertexElement* e = elements; e->stream != 0xFF; ++e) {
    // DrawPrimitive indexes m_streams with these numbers unchecked, so the range is enforced here.
    if (e->stream >= m_streams.size() || (e->type > GpuDeclType::UByte4N)) return kGpuErrorInvalidCall;
    // Tested before the push, so 64 elements are accepted and a 65th is refused.
    if (d.elements.size() == 64) return kGpuErrorInvalidCall;
    d.elements.push_back(*e);
  }
  const uint32_t id = NextId();
  m_declarations.emplace(id, std::move(d));
  out->id = id;
  return kGpuOk;
}

int GpuDeviceCommon::SetVertexDeclaration(GpuDeclaration declaration) {
  if (declaration.id && !m_declarations.count(declaration.id)) return kGpuErrorInvalidCall;
  m_declaration = declaration;
  return kGpuOk;
}

int GpuDeviceCommon::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, GpuFormat format,
                                   GpuTexture* out) {
  return MakeTexture(width, height, levels, usage, format, 0, out);
}

// Shared by plain textures and by the hidden ones behind render targets and depth surfaces.
// `samples` is 0 for a texture without multisampling.
int GpuDeviceCommon::MakeTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, GpuFormat format,
                                 uint32_t samples, GpuTexture* out) {
  *out = {};
  const GpuFormatInfo info = xk_Gpu_FormatInfo(format);
  // The Null format has no pixel bytes but is allowed; other formats without a pixel size are
  // unknown here and refused.
  if (!width || !height || (!info.bytesPerPixel && format != GpuFormat::Null)) return kGpuErrorInvalidCall;
  if (width > kGpuMaxTextureSide || height > kGpuMaxTextureSide) return kGpuErrorUnsupported;
  const uint32_t full = xk_Gpu_FullLevelCount(width, height);
  // Asking for 0 levels, or for more than the size allows, gives the full chain.
  Texture t{false, width, height, levels == 0 || levels > full ? full : levels, usage, format, {}, false, samples};
  for (uint32_t l = 0; l < t.levelCount; ++l) {
    // A side stops at 1 while the other goes on halving: 256 x 64 at level 7 is 2 x 1, as 64 >> 7
    // would be 0.
    const uint32_t w = std::max(1u, width >> l), h = std::max(1u, height >> l);
    t.levels.push_back({w, h, std::vector<uint8_t>(size_t(xk_Gpu_RowPitch(format, w)) * xk_Gpu_RowCount(format, h)), false});
  }
  const uint32_t id = NextId();
  if (int r = OnCreateTexture(id, t)) return r;
  m_textures.emplace(id, std::move(t));
  out->id = id;
  return kGpuOk;
}

int GpuDeviceCommon::CreateCubeTexture(uint32_t size, uint32_t levels, uint32_t usage, GpuFormat format,
                                       GpuTexture* out) {
  *out = {};
  const GpuFormatInfo info = xk_Gpu_FormatInfo(format);
  if (!size || !info.bytesPerPixel || info.depth) return kGpuErrorInvalidCall;
  const uint32_t full = xk_Gpu_FullLevelCount(size, size);
  Texture t{true, size, size, levels == 0 || levels > full ? full : levels, usage, format, {}, false};
  // Faces outside, levels inside: LevelOf and the other users of `levels` count on this order.
  for (uint32_t face = 0; face < 6; ++face)
    for (uint32_t l = 0; l < t.levelCount; ++l) {
      const uint32_t s = std::max(1u, size >> l);
      t.levels.push_back({s, s, std::vector<uint8_t>(size_t(xk_Gpu_RowPitch(format, s)) * xk_Gpu_RowCount(format, s)), false});
    }
  const uint32_t id = NextId();
  if (int r = OnCreateTexture(id, t)) return r;
  m_textures.emplace(id, std::move(t));
  out->id = id;
  return kGpuOk;
}

// Removes a texture with all that refers to it: its surfaces, the target bindings and the sampler
// stages. The backend is told last, when no table names the id any more.
int GpuDeviceCommon::DestroyTexture(uint32_t id) {
  if (!m_textures.erase(id)) return kGpuErrorInvalidCall;
  for (auto it = m_surfaces.begin(); it != m_surfaces.end();) {
    if (it->second.texture != id) { ++it; continue; }
    // The target is left empty, not set back to the back buffer, so draws are refused until a new
    // one is set.
    if (m_renderTarget.id == it->first) m_renderTarget = {};
    if (m_depthStencil.id == it->first) m_depthStencil = {};
    it = m_surfaces.erase(it);
  }
  for (uint32_t& bound : m_boundTextures)
    if (bound == id) bound = 0;
  OnReleaseTexture(id);
  return kGpuOk;
}

int GpuDeviceCommon::ReleaseTexture(GpuTexture texture) {
  const Texture* t = FindTexture(texture.id);
  // A hidden texture is the storage of a surface and goes only through ReleaseSurface.
  if (!t || t->hidden) return kGpuErrorInvalidCall;
  return DestroyTexture(texture.id);
}

uint32_t GpuDeviceCommon::GetLevelCount(GpuTexture texture) const {
  const Texture* t = FindTexture(texture.id);
  return t ? t->levelCount : 0;
}

int GpuDeviceCommon::GetSurfaceLevel(GpuTexture texture, GpuCubeFace face, uint32_t level, GpuSurface* out) {
  *out = {};
  const Texture* t = FindTexture(texture.id);
  // The face counts only for a cube; on a plain texture it is ignored and taken as 0.
  const uint32_t f = t && t->cube ? uint32_t(face) : 0;
  if (!t || level >= t->levelCount || f >= 6) return kGpuErrorInvalidCall;
  // A level has one surface, and asking again returns the same id. The lock mark sits on the
  // surface, so a second one would let the level be locked twice.
  for (const auto& [id, s] : m_surfaces)
    if (s.texture == texture.id && s.face == f && s.level == level) { out->id = id; return kGpuOk; }
  const uint32_t id = NextId();
  // The last value is `owner`: releasing this surface doesn't destroy the texture.
  m_surfaces.emplace(id, Surface{texture.id, f, level, false});
  out->id = id;
  return kGpuOk;
}

int GpuDeviceCommon::LockRect(GpuSurface surface, const GpuRect* rect, uint32_t flags, GpuLockedRect* out) {
  *out = {};
  Surface* s = Find(m_surfaces, surface.id);
  if (!s || s->locked) return kGpuErrorInvalidCall;
  Texture& t = m_textures.at(s->texture);
  Level& level = LevelOf(*s);
  // A null rectangle locks the whole level.
  const GpuRect whole{0, 0, int32_t(level.width), int32_t(level.height)};
  const GpuRect r = rect ? *rect : whole;
  const GpuFormatInfo info = xk_Gpu_FormatInfo(t.format);
  if (!info.bytesPerPixel || !RectInside(r, level.width, level.height)) return kGpuErrorInvalidCall;
  // Compressed formats store blocks of 4 x 4 pixels, so a lock must begin on a block's corner.
  if (info.compressed && ((r.left | r.top) & 3)) return kGpuErrorInvalidCall;
  // A multisampled surface may be read but not written from memory.
  if (t.samples && !(flags & kGpuLockReadOnly)) return kGpuErrorInvalidCall;
  // The caller may read or change just a part, so the bytes must be current first. If the download
  // fails, the surface stays unlocked.
  if (level.deviceNewer) {
    if (int e = OnDownloadLevel(s->texture, t, s->face, s->level)) return e;
    level.deviceNewer = false;
  }
  const uint32_t pitch = xk_Gpu_RowPitch(t.format, level.width);
  // For a compressed format, rows and columns count blocks and bytesPerPixel is the size of a
  // block: with 16-byte blocks, left 8 and top 4 give row 1 and column 2 * 16 = 32.
  const uint32_t row = info.compressed ? uint32_t(r.top) / 4 : uint32_t(r.top);
  const uint32_t column = info.compressed ? uint32_t(r.left) / 4 * info.bytesPerPixel : uint32_t(r.left) * info.bytesPerPixel;
  s->locked = true;
  s->lockRect = r;
  s->lockFlags = flags;
  // The pitch is that of the whole level, also for a partial lock, so stepping by it lands on the
  // next row of the same rectangle.
  out->pitch = int32_t(pitch);
  out->bits = level.bytes.data() + size_t(row) * pitch + column;
  return kGpuOk;
}

int GpuDeviceCommon::UnlockRect(GpuSurface surface) {
  Surface* s = Find(m_surfaces, surface.id);
  if (!s || !s->locked) return kGpuErrorInvalidCall;
  s->locked = false;
  // Nothing changed under a read-only lock, and a staging surface has no device object to upload
  // to.
  if ((s->lockFlags & kGpuLockReadOnly) || s->staging) return kGpuOk;
  // The hook gets the level, not the locked rectangle, so the level's bytes outside the rectangle
  // must be right as well.
  return OnUploadLevel(s->texture, m_textures.at(s->texture), s->face, s->level);
}

int GpuDeviceCommon::SetTexture(uint32_t stage, GpuTexture texture) {
  if (stage >= kGpuSamplerCount || (texture.id && !m_textures.count(texture.id))) return kGpuErrorInvalidCall;
  m_boundTextures[stage] = texture.id;
  return kGpuOk;
}

// A surface made on its own is a one-level texture plus a surface that owns it, so locking,
// copying and describing work as for any texture level.
int GpuDeviceCommon::CreateSurfaceTexture(uint32_t width, uint32_t height, uint32_t usage, GpuFormat format,
                                          bool staging, uint32_t samples, GpuSurface* out) {
  *out = {};
  GpuTexture texture;
  if (staging) {
    // A CPU-only surface: bookkeeping without a device object.
    const GpuFormatInfo info = xk_Gpu_FormatInfo(format);
    if (!width || !height || !info.bytesPerPixel) return kGpuErrorInvalidCall;
    texture.id = NextId();
    Texture t{false, width, height, 1, usage, format, {}, true};
    t.levels.push_back({width, height, std::vector<uint8_t>(size_t(xk_Gpu_RowPitch(format, width)) * xk_Gpu_RowCount(format, height)), false});
    m_textures.emplace(texture.id, std::move(t));
  } else {
    if (int r = MakeTexture(width, height, 1, usage, format, samples, &texture)) return r;
    // Keeps ReleaseTexture from freeing the storage under the surface.
    m_textures.at(texture.id).hidden = true;
  }
  const uint32_t id = NextId();
  // Face 0, level 0, and `owner` true: ReleaseSurface takes the texture with it.
  Surface s{texture.id, 0, 0, true};
  s.staging = staging;
  m_surfaces.emplace(id, s);
  out->id = id;
  return kGpuOk;
}

// A multisample type the device cannot make fails here rather than at the first draw.
int GpuDeviceCommon::CreateRenderTarget(uint32_t width, uint32_t height, GpuFormat format, GpuSurface* out,
                                        GpuMultisample multisample) {
  *out = {};
  // The type is passed on as the sample count, with 0 for no multisampling; 1 is refused here and
  // for depth surfaces.
  if (multisample.type == 1) return kGpuErrorInvalidCall;
  return CreateSurfaceTexture(width, height, kGpuUsageRenderTarget, format, false, multisample.type, out);
}

int GpuDeviceCommon::CreateDepthStencilSurface(uint32_t width, uint32_t height, GpuFormat format, GpuSurface* out,
                                               GpuMultisample multisample) {
  *out = {};
  if (!xk_Gpu_FormatInfo(format).depth || multisample.type == 1) return kGpuErrorInvalidCall;
  return CreateSurfaceTexture(width, height, kGpuUsageDepthStencil, format, false, multisample.type, out);
}

int GpuDeviceCommon::CreateOffscreenPlainSurface(uint32_t width, uint32_t height, GpuFormat format, GpuSurface* out) {
  // Staging, with no usage: it lives in memory only and SetRenderTarget refuses it.
  return CreateSurfaceTexture(width, height, 0, format, true, 0, out);
}

int GpuDeviceCommon::ReleaseSurface(GpuSurface surface) {
  const Surface* s = FindSurface(surface.id);
  if (!s) return kGpuErrorInvalidCall;
  if (!s->owner) return kGpuOk;  // a texture level lives as long as its texture
  // The backend was never told of a staging texture, so only the two table entries go and no
  // release hook is called.
  if (s->staging) {
    m_textures.erase(s->texture);
    m_surfaces.erase(surface.id);
    return kGpuOk;
  }
  return DestroyTexture(s->texture);
}

int GpuDeviceCommon::GetSurfaceDesc(GpuSurface surface, uint32_t* width, uint32_t* height, GpuFormat* format) const {
  const Surface* s = FindSurface(surface.id);
  if (!s) return kGpuErrorInvalidCall;
  const Texture& t = m_textures.at(s->texture);
  // The size is that of the surface's own level, not of the texture: level 2 of a 64 x 64 texture
  // is 16 x 16.
  const Level& l = t.levels[s->face * t.levelCount + s->level];
  *width = l.width;
  *height = l.height;
  *format = t.format;
  return kGpuOk;
}

int GpuDeviceCommon::SetRenderTarget(uint32_t index, GpuSurface surface) {
  const Surface* s = FindSurface(surface.id);
  // There is one target, index 0. Its texture must have been made with the render-target usage.
  if (index != 0 || !s || s->staging || !(m_textures.at(s->texture).usage & kGpuUsageRenderTarget))
    return kGpuErrorInvalidCall;
  m_renderTarget = surface;
  // As on the original device, a new target resets the viewport to the whole target.
  const Level& l = LevelOf(*s);
  // The scissor rectangle isn't reset with it.
  m_viewport = {0, 0, l.width, l.height, 0.0f, 1.0f};
  return kGpuOk;
}

int GpuDeviceCommon::SetDepthStencilSurface(GpuSurface surface) {
  // Id 0 is valid and means drawing without a depth surface.
  if (surface.id) {
    const Surface* s = FindSurface(surface.id);
    if (!s || !xk_Gpu_FormatInfo(m_textures.at(s->texture).format).depth) return kGpuErrorInvalidCall;
  }
  m_depthStencil = surface;
  return kGpuOk;
}

// Tries the backend's own copy first and falls back to converting the pixels in memory. The
// rectangles may differ in size and the surfaces in format.
int GpuDeviceCommon::CopyRect(GpuSurface source, const GpuRect* sourceRect, GpuSurface destination,
                              const GpuRect* destinationRect, bool linear) {
  const Surface* s = FindSurface(source.id);
  const Surface* d = FindSurface(destination.id);
  // The fallback locks both surfaces, which can't work if one is locked already or both are the
  // same.
  if (!s || !d || s->locked || d->locked || source == destination) return kGpuErrorInvalidCall;
  Texture& st = m_textures.at(s->texture);
  Texture& dt = m_textures.at(d->texture);
  Level& sl = LevelOf(*s);
  Level& dl = LevelOf(*d);
  const GpuRect sr = sourceRect ? *sourceRect : GpuRect{0, 0, int32_t(sl.width), int32_t(sl.height)};
  const GpuRect dr = destinationRect ? *destinationRect : GpuRect{0, 0, int32_t(dl.width), int32_t(dl.height)};
  if (!RectInside(sr, sl.width, sl.height) || !RectInside(dr, dl.width, dl.height)) return kGpuErrorInvalidCall;
  if (dt.samples) return kGpuErrorInvalidCall;  // a multisampled surface is only drawn to
  // Staging surfaces have no device object, so they go straight to the fallback. So does a copy
  // the backend turns down, whatever its error.
  if (!s->staging && !d->staging && OnCopyRect(source.id, sr, destination.id, dr, linear) == kGpuOk) {
    // The new pixels exist on the device only; the next LockRect fetches them.
    dl.deviceNewer = true;
    return kGpuOk;
  }
  if (sl.deviceNewer) {
    if (int r = OnDownloadLevel(s->texture, st, s->face, s->level)) return r;
    sl.deviceNewer = false;
  }
  if (dl.deviceNewer && (dr.right - dr.left != int32_t(dl.width) || dr.bottom - dr.top != int32_t(dl.height))) {
    if (int r = OnDownloadLevel(d->texture, dt, d->face, d->level)) return r;
  }
  GpuLockedRect from, to;
  // Read-only, so unlocking the source uploads nothing and a multisampled source is accepted.
  if (int r = LockRect(source, &sr, kGpuLockReadOnly, &from)) return r;
  // If the second lock fails, the first must be undone, or the source would stay locked.
  if (int r = LockRect(destination, &dr, 0, &to)) { UnlockRect(source); return r; }
  const GpuPixels a{st.format, uint32_t(sr.right - sr.left), uint32_t(sr.bottom - sr.top), from.pitch, from.bits};
  const GpuPixels b{dt.format, uint32_t(dr.right - dr.left), uint32_t(dr.bottom - dr.top), to.pitch, to.bits};
  const int converted = xk_Gpu_ConvertPixels(a, b, linear);
  UnlockRect(source);
  dl.deviceNewer = false;
  // The unlock comes even after a failed conversion, so the destination isn't left locked. The
  // conversion's error is then reported before the upload's.
  const int uploaded = UnlockRect(destination);
  return converted ? converted : uploaded;
}

// Fills the chain from level 0 down, each level from the one above it: 64 x 64 gives 32 x 32,
// which gives 16 x 16. The order matters, and a texture with one level is left as it is.
int GpuDeviceCommon::GenerateMipLevels(GpuTexture texture) {
  Texture* t = Find(m_textures, texture.id);
  if (!t) return kGpuErrorInvalidCall;
  const uint32_t bpp = xk_Gpu_FormatInfo(t->format).bytesPerPixel;
  for (uint32_t face = 0; face < (t->cube ? 6u : 1u); ++face) {
    Level& top = t->levels[face * t->levelCount];
    // The backend may have drawn to level 0, and the filter works on the bytes in memory.
    if (top.deviceNewer) {
      if (int r = OnDownloadLevel(texture.id, *t, face, 0)) return r;
      top.deviceNewer = false;
    }
    for (uint32_t l = 1; l < t->levelCount; ++l) {
      Level& a = t->levels[face * t->levelCount + l - 1];
      Level& b = t->levels[face * t->levelCount + l];
      const GpuPixels src{t->format, a.width, a.height, int32_t(a.width * bpp), a.bytes.data()};
      const GpuPixels dst{t->format, b.width, b.height, int32_t(b.width * bpp), b.bytes.data()};
      if (int r = xk_Gpu_BoxFilterLevel(src, dst)) return r;
      if (int r = OnUploadLevel(texture.id, *t, face, l)) return r;
    }
  }
  return kGpuOk;
}

int GpuDeviceCommon::SetRenderState(GpuRenderState state, uint32_t value) {
  if (uint32_t(state) >= kGpuRenderStateCount) return kGpuErrorInvalidCall;
  m_renderStates[uint32_t(state)] = value;
  return kGpuOk;
}

uint32_t GpuDeviceCommon::GetRenderState(GpuRenderState state) const {
  // A state out of range reads as 0, the same as one that was set to 0.
  return uint32_t(state) < kGpuRenderStateCount ? m_renderStates[uint32_t(state)] : 0;
}

int GpuDeviceCommon::SetSamplerState(uint32_t sampler, GpuSamplerState state, uint32_t value) {
  if (sampler >= kGpuSamplerCount || uint32_t(state) >= kGpuSamplerStateCount) return kGpuErrorInvalidCall;
  m_samplerStates[sampler][uint32_t(state)] = value;
  return kGpuOk;
}

// On failure `out` has id 0 and `errors` holds what the backend wrote. The code is copied into the
// program, so the caller's text needn't live on.
int GpuDeviceCommon::CreateVertexProgram(std::string_view code, GpuProgram* out, std::string* errors) {
  *out = {};
  errors->clear();
  const uint32_t id = NextId();
  Program p{GpuStage::Vertex, std::string(code)};
  if (int r = OnCreateProgram(id, p, errors)) return r;
  m_programs.emplace(id, std::move(p));
  out->id = id;
  return kGpuOk;
}

int GpuDeviceCommon::CreatePixelProgram(std::string_view code, GpuProgram* out, std::string* errors) {
  *out = {};
  errors->clear();
  const uint32_t id = NextId();
  // The stage is stored with the program, and SetVertexProgram and SetPixelProgram each refuse the
  // other's kind.
  Program p{GpuStage::Pixel, std::string(code)};
  if (int r = OnCreateProgram(id, p, errors)) return r;
  m_programs.emplace(id, std::move(p));
  out->id = id;
  return kGpuOk;
}

int GpuDeviceCommon::ReleaseProgram(GpuProgram program) {
  if (!m_programs.erase(program.id)) return kGpuErrorInvalidCall;
  // An unbound program makes draws fail until another is set.
  if (m_vertexProgram == program) m_vertexProgram = {};
  if (m_pixelProgram == program) m_pixelProgram = {};
  OnReleaseProgram(program.id);
  return kGpuOk;
}

int GpuDeviceCommon::SetVertexProgram(GpuProgram program) {
  const Program* p = Find(m_programs, program.id);
  // Id 0 finds nothing but passes, and unbinds the program.
  if (program.id && (!p || p->stage != GpuStage::Vertex)) return kGpuErrorInvalidCall;
  m_vertexProgram = program;
  return kGpuOk;
}

int GpuDeviceCommon::SetPixelProgram(GpuProgram program) {
  const Program* p = Find(m_programs, program.id);
  if (program.id && (!p || p->stage != GpuStage::Pixel)) return kGpuErrorInvalidCall;
  m_pixelProgram = program;
  return kGpuOk;
}

int GpuDeviceCommon::SetVertexConstants(uint32_t first, const float* data, uint32_t count) {
  // `first` and `count` are registers of four floats: first 2 with count 3 reads 12 floats and
  // writes places 8 to 19. The 64-bit sum keeps a large `first` from wrapping into range.
  if (uint64_t(first) + count > kGpuVertexConstantCount) return kGpuErrorInvalidCall;
  std::copy(data, data + 4 * count, m_vertexConstants.begin() + 4 * first);
  return kGpuOk;
}

int GpuDeviceCommon::SetPixelConstants(uint32_t first, const float* data, uint32_t count) {
  if (uint64_t(first) + count > kGpuPixelConstantCount) return kGpuErrorInvalidCall;
  std::copy(data, data + 4 * count, m_pixelConstants.begin() + 4 * first);
  return kGpuOk;
}

int GpuDeviceCommon::DrawPrimitive(GpuPrimitive type, uint32_t startVertex, uint32_t primitiveCount) {
  // An empty draw succeeds before the bindings are checked.
  if (!primitiveCount) return kGpuOk;
  if (!m_declaration.id || !m_vertexProgram.id || !m_pixelProgram.id || !m_renderTarget.id) return kGpuErrorInvalidCall;
  const uint32_t vertices = xk_Gpu_VertexCount(type, primitiveCount);
  // Every stream the declaration reads must hold the vertices drawn.
  for (const GpuVertexElement& e : m_declarations.at(m_declaration.id).elements) {
    const Stream& s = m_streams[e.stream];
    // A stream without a buffer fails here, and so does a locked one, whose latest bytes haven't
    // been uploaded yet.
    const Buffer* b = Find(m_buffers, s.buffer.id);
    if (!b || b->locked) return kGpuErrorInvalidCall;
    const uint64_t count = e.stream == 0 ? uint64_t(startVertex) + vertices : s.frequency;
    // The last vertex needs only its element, not a full stride. Start 10 with 6 vertices and
    // stride 20 puts the last vertex at 15 * 20 = 300, and the element's first 4 bytes there must
    // lie in the buffer.
    if (s.offset + (count ? count - 1 : 0) * s.stride + e.offset + 4 > b->bytes.size()) return kGpuErrorInvalidCall;
  }
  return OnDraw(type, vertices, false, 0, startVertex);
}

int GpuDeviceCommon::DrawIndexedPrimitive(GpuPrimitive type, int32_t baseVertex, uint32_t startIndex,
                                          uint32_t primitiveCount) {
  if (!primitiveCount) return kGpuOk;
  const Buffer* ib = Find(m_buffers, m_indices.id);
  if (!ib || ib->locked || !m_declaration.id || !m_vertexProgram.id || !m_pixelProgram.id || !m_renderTarget.id)
    return kGpuErrorInvalidCall;
  const uint32_t vertices = xk_Gpu_VertexCount(type, primitiveCount);
  const uint32_t indexBytes = ib->indexFormat == GpuFormat::Index16 ? 2 : 4;
  // Startindex 6 and two listed triangles with 16-bit indices need (6 + 6) * 2 = 24 bytes, so a
  // buffer of exactly 24 passes. The sum is done in 64 bits.
  if ((uint64_t(startIndex) + vertices) * indexBytes > ib->bytes.size()) return kGpuErrorInvalidCall;
  return OnDraw(type, vertices, true, baseVertex, startIndex);
}

// Returns the current target as tightly packed A8R8G8B8 rows, whatever its own format. The outputs
// are emptied first, so on an error the caller finds no pixels and a size of 0.
int GpuDeviceCommon::ReadRenderTarget(std::vector<uint8_t>* argb, uint32_t* width, uint32_t* height) {
  argb->clear();
  *width = *height = 0;
  const Surface* s = FindSurface(m_renderTarget.id);
  if (!s) return kGpuErrorInvalidCall;
  Texture& t = m_textures.at(s->texture);
  Level& l = LevelOf(*s);
  if (l.deviceNewer) {
    if (int r = OnDownloadLevel(s->texture, t, s->face, s->level)) return r;
    l.deviceNewer = false;
  }
  // Four bytes a pixel without row padding: 64 x 64 takes 16384 bytes.
  argb->assign(size_t(l.width) * l.height * 4, 0);
  const GpuPixels from{t.format, l.width, l.height, int32_t(xk_Gpu_RowPitch(t.format, l.width)), l.bytes.data()};
  const GpuPixels to{GpuFormat::A8R8G8B8, l.width, l.height, int32_t(l.width * 4), argb->data()};
  // A failed conversion may have filled part of the buffer, so it is emptied again.
  if (int r = xk_Gpu_ConvertPixels(from, to, false)) { argb->clear(); return r; }
  *width = l.width;
  *height = l.height;
  return kGpuOk;
}

}  // namespace XK
