// The adapter answers every backend shares: a capability record and a format table, both
// replaceable by tests, and the display modes: the window system's, or a fixed list for runs
// without a display.
#pragma once

#include <vector>

#include "platform/gpu/gpu.h"

namespace XK {

class GpuSystemCommon : public IGpuSystem {
 public:
  GpuSystemCommon();
  uint32_t GetAdapterCount() const override { return 1; }
  void GetAdapterIdentifier(uint32_t adapter, GpuAdapterIdentifier* out) const override;
  std::vector<GpuDisplayMode> EnumerateModes(uint32_t adapter, GpuFormat format) const override;
  int GetAdapterDisplayMode(uint32_t adapter, GpuDisplayMode* out) const override;
  void GetCaps(GpuCaps* out) const override { *out = m_caps; }
  int CheckDeviceFormat(GpuFormat displayFormat, uint32_t usage, GpuResourceType type, GpuFormat format) const override;
  int CheckDepthStencilMatch(GpuFormat displayFormat, GpuFormat renderTargetFormat, GpuFormat depthFormat) const override;
  uint32_t CheckDeviceMultiSampleType(GpuFormat format, bool windowed, uint32_t type) const override;
  void OverrideFormats(const std::vector<FormatSupport>& table) override { m_formats = table; }
  void OverrideCaps(const GpuCaps& caps) override { m_caps = caps; }

 protected:
  std::vector<FormatSupport> m_formats;
  GpuCaps m_caps;
  GpuAdapterIdentifier m_identifier{};
  std::vector<GpuDisplayMode> m_modes;  // smallest first
  GpuDisplayMode m_current;
};

}  // namespace XK
