/*
 * Answers questions about the adapter from tables held in memory, without asking a device. The
 * constructor fills the format table, the capabilities, the identifier and the display modes, and
 * the queries then only read them. Depth matching goes through the general format check, so a
 * format table replaced by a test changes both answers. The mode queries refuse an adapter index
 * at or above the adapter count, which is 1.
 */
#include "platform/gpu/system_common_local.h"

#include <cstring>

namespace XK {
namespace {

// No usage bit at all: a query that asks for neither target nor depth use is met by any format in
// the table.
constexpr uint32_t kTexture = 0;
constexpr uint32_t kTarget = kGpuUsageRenderTarget;
constexpr uint32_t kDepth = kGpuUsageDepthStencil;

// What the OpenGL device stores natively. Formats it lacks (palettes, 24-bit packed, 3-3-2, the
// bump-map formats, the vendor depth formats) are left out, so the engine's fallbacks choose.
const std::vector<IGpuSystem::FormatSupport> kDefaultFormats = {
    {GpuFormat::A8R8G8B8, kTexture | kTarget},
    {GpuFormat::X8R8G8B8, kTexture | kTarget},
    {GpuFormat::R5G6B5, kTexture | kTarget},
    {GpuFormat::X1R5G5B5, kTexture},
    {GpuFormat::A1R5G5B5, kTexture},
    {GpuFormat::A4R4G4B4, kTexture | kTarget},
    {GpuFormat::A8, kTexture},
    {GpuFormat::L8, kTexture},
    {GpuFormat::A8L8, kTexture},
    {GpuFormat::DXT1, kTexture},
    {GpuFormat::DXT3, kTexture},
    {GpuFormat::DXT5, kTexture},
    {GpuFormat::R32F, kTexture | kTarget},
    {GpuFormat::G32R32F, kTexture | kTarget},
    {GpuFormat::A32B32G32R32F, kTexture | kTarget},
    {GpuFormat::Null, kTarget},
    {GpuFormat::D16, kDepth},
    {GpuFormat::D24S8, kDepth},
    {GpuFormat::D24X8, kDepth},
    {GpuFormat::D32, kDepth},
};

}  // namespace

GpuSystemCommon::GpuSystemCommon() : m_formats(kDefaultFormats) {
  m_caps = GpuCaps{0x300, 0x300, kGpuVertexConstantCount, kGpuMaxTextureSide, kGpuMaxTextureSide, 16, true, false, true, 64.0f};
  // Copying one byte less than the array holds leaves its last byte at the zero m_identifier was
  // initialised with, so the text stays terminated.
  std::strncpy(m_identifier.description, "Tolmaran GPU layer", sizeof m_identifier.description - 1);
  m_modes = {{640, 480, 60, GpuFormat::X8R8G8B8}, {800, 600, 60, GpuFormat::X8R8G8B8},
             {1024, 768, 60, GpuFormat::X8R8G8B8}, {1280, 720, 60, GpuFormat::X8R8G8B8},
             {1920, 1080, 60, GpuFormat::X8R8G8B8}};
  // Relies on the list being ordered smallest first: the last mode, 1920 x 1080, becomes the
  // current one.
  m_current = m_modes.back();
}

void GpuSystemCommon::GetAdapterIdentifier(uint32_t, GpuAdapterIdentifier* out) const { *out = m_identifier; }

std::vector<GpuDisplayMode> GpuSystemCommon::EnumerateModes(uint32_t adapter, GpuFormat format) const {
  if (adapter >= GetAdapterCount()) return {};
  // A8R8G8B8 asks for the 32-bit modes, which the display reports as X8R8G8B8.
  const GpuFormat wanted = format == GpuFormat::A8R8G8B8 ? GpuFormat::X8R8G8B8 : format;
  // The result keeps the order of m_modes. With the default modes a format such as R5G6B5 matches
  // nothing and gives an empty list.
  std::vector<GpuDisplayMode> modes;
  for (const GpuDisplayMode& m : m_modes)
    if (m.format == wanted) modes.push_back(m);
  return modes;
}

int GpuSystemCommon::GetAdapterDisplayMode(uint32_t adapter, GpuDisplayMode* out) const {
  // On this failure *out is left untouched.
  if (adapter >= GetAdapterCount()) return kGpuErrorInvalidCall;
  *out = m_current;
  return kGpuOk;
}

int GpuSystemCommon::CheckDeviceFormat(GpuFormat, uint32_t usage, GpuResourceType type, GpuFormat format) const {
  // Other usage bits are dropped here, so they cannot make a format fail.
  const uint32_t wanted = usage & (kGpuUsageRenderTarget | kGpuUsageDepthStencil);
  for (const FormatSupport& f : m_formats) {
    if (f.format != format) continue;
    // All the wanted bits must be listed: X1R5G5B5 has none, so asking for it as a target is
    // refused, while asking for it as a plain texture succeeds.
    if ((f.usages & wanted) != wanted) return kGpuErrorUnsupported;
    // Depth formats are surfaces or textures; colour-less targets are surfaces only.
    if (type == GpuResourceType::CubeTexture && (wanted & kGpuUsageDepthStencil)) return kGpuErrorUnsupported;
    return kGpuOk;
  }
  return kGpuErrorUnsupported;
}

// The render target's format plays no part: a depth format listed with depth use matches whatever
// target it is paired with.
int GpuSystemCommon::CheckDepthStencilMatch(GpuFormat displayFormat, GpuFormat, GpuFormat depthFormat) const {
  return CheckDeviceFormat(displayFormat, kGpuUsageDepthStencil, GpuResourceType::Surface, depthFormat);
}

// Only type 0 is answered with 1; any other type gets 0, whatever the format.
uint32_t GpuSystemCommon::CheckDeviceMultiSampleType(GpuFormat, bool, uint32_t type) const {
  return type == 0 ? 1 : 0;
}

}  // namespace XK
