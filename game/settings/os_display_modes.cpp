// The display settings' view of the OS layer's monitors: the modes and the desktop mode the
// window system reports, the same for a window and for full screen.
#include "game/settings/game_config_file.h"

#include "platform/os/os.h"

namespace {

class OsDisplayModes final : public IDisplayModeSource {
public:
  explicit OsDisplayModes(XK::IOs* os) : m_os(os) {}

  DisplayModeRecord GetDesktopMode(int adapter) override
  {
    XK::OsDisplayMode mode{};
    if (!m_os->GetDesktopMode(adapter, &mode) && !m_os->GetDesktopMode(0, &mode))
      return {};
    return Record(mode);
  }

  void GetScreenMetrics(uint32_t* width, uint32_t* height) override
  {
    const DisplayModeRecord desktop = GetDesktopMode(0);
    *width = desktop.width;
    *height = desktop.height;
  }

  std::vector<DisplayModeRecord> EnumerateModes(int adapter, bool) override
  {
    std::vector<XK::OsDisplayMode> modes;
    m_os->GetDisplayModes(adapter, &modes);
    std::vector<DisplayModeRecord> out;
    out.reserve(modes.size());
    for (const XK::OsDisplayMode& mode : modes)
      out.push_back(Record(mode));
    return out;
  }

private:
  // A negative size or rate from the window system reads as 0 (unknown).
  static DisplayModeRecord Record(const XK::OsDisplayMode& mode)
  {
    auto positive = [](int v) { return v > 0 ? uint32_t(v) : 0u; };
    return {positive(mode.width), positive(mode.height), positive(mode.refresh), 0};
  }

  XK::IOs* m_os;
};

} // namespace

std::unique_ptr<IDisplayModeSource> xk_GameConfig_OsDisplayModes(XK::IOs* os)
{
  return std::make_unique<OsDisplayModes>(os);
}
